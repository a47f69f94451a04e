#include "elements/flow2d/elem2d.hpp"
#include "solvers/element_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/units.hpp"
#include "elements/geometry/point_routines_2d.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "solvers/assembly.hpp"

namespace flowfe::flow2d {

GaussQ::GaussQ() {
  for (int n = 1; n <= 3; ++n)
    for (int l = 1; l <= n; ++l) {
      XGQ[n][l] = flowfe::XGQ(n, l);
      WGQ[n][l] = flowfe::WGQ(n, l);
    }
}

const GaussQ& gauss_q() {
  static const GaussQ g;
  return g;
}

void quad_point(double r, double s, int KIND, const double* UEL, int N, const double* XE,
                const double* YE, double PENALT, int INDAX, double AKT, QuadPoint& P,
                const KernelMsg& msg) {
  // The element's arrays are 1-based; the kernel takes them from their first
  // entry.
  QuadPointOut out;
  QuadPointIn in;
  in.R = r;
  in.S = s;
  in.KIND = KIND;
  in.UEL = UEL + 1;
  in.X = XE + 1;
  in.Y = YE + 1;
  in.N = N;
  in.PENALT = PENALT;
  in.INDAX = INDAX;
  in.AKT = AKT;
  in.NBREL = msg.NBREL;
  in.IIZLAZ = msg.IIZLAZ;
  out.DL = P.DL;
  out.ANX = P.ANX;
  out.ANY = P.ANY;
  out.PGP = P.PGP;
  if (msg.units) {
    SHPQ9(*msg.units, in, out);
  } else {
    // A caller without units (a test of the element alone): a Jacobian
    // report goes to units of its own.
    Units own;
    SHPQ9(own, in, out);
  }
  for (int i = 1; i <= N; ++i) {
    P.SHF[i] = out.SHF[i - 1];
    P.SHDX[i] = out.SHDX[i - 1];
    P.SHDY[i] = out.SHDY[i - 1];
  }
  for (int k = 1; k <= 4; ++k) P.SHFP[k] = out.SHFP[k - 1];
  P.VX = out.VX;
  P.VY = out.VY;
  P.DTDX = out.DTDX;
  P.DTDY = out.DTDY;
  P.DET = out.DET;
  P.DL = out.DL;
  P.ANX = out.ANX;
  P.ANY = out.ANY;
  P.DVXDX = out.DVXDX;
  P.DVYDY = out.DVYDY;
  P.DVXDY = out.DVXDY;
  P.DVYDX = out.DVYDX;
  P.PGP = out.PGP;
}

void Flow2DBlocks::clear() {
  for (Blk* blk : {&V, &C, &M, &K, &Gxx, &Gxy, &Gyx, &Gyy, &Hx, &Hy, &Pxx, &Pyy, &Pxy, &Pyx, &Rx,
                   &Ry, &Ax, &Ay})
    for (auto& row : *blk) row.fill(0.0);
  for (PBlk* blk : {&Bx, &By, &Br})
    for (auto& row : *blk) row.fill(0.0);
  for (NVec* v : {&fx, &fy, &tx, &ty, &cx0, &cy0, &ct0}) v->fill(0.0);
}

namespace {

// The radius factor: 1 in plane problems, the interpolated x otherwise.
double radius(int INDAX, const Elem2DLocal& e, const QuadPoint& P) {
  double R = 1.0;
  RADGP(INDAX, R, e.XE.data() + 1, P.SHF.data() + 1, e.N);
  return R;
}

// The convection of the previous step's values at one point, added into the
// old-level vectors of the blocks.
void add_old_convection(const Flow2DParams& p, const Elem2DLocal& e, const QuadPoint& P, double w,
                        Flow2DBlocks& b) {
  const int N = e.N;
  const auto& U0 = e.UELP;
  double u0 = 0, v0 = 0, ux = 0, uy = 0, vx = 0, vy = 0, tx = 0, ty = 0;
  for (int j = 1; j <= N; ++j) {
    const double uj = U0[j], vj = U0[N + j], tj = U0[2 * N + 4 + j];
    u0 += P.SHF[j] * uj;
    v0 += P.SHF[j] * vj;
    ux += P.SHDX[j] * uj;
    uy += P.SHDY[j] * uj;
    vx += P.SHDX[j] * vj;
    vy += P.SHDY[j] * vj;
    tx += P.SHDX[j] * tj;
    ty += P.SHDY[j] * tj;
  }
  const double cu = p.GUSM * (u0 * ux + v0 * uy) * w;
  const double cv = p.GUSM * (u0 * vx + v0 * vy) * w;
  const double ct = p.GUSM * p.CC * (u0 * tx + v0 * ty) * w;
  for (int i = 1; i <= N; ++i) {
    b.cx0[i] += P.SHF[i] * cu;
    b.cy0[i] += P.SHF[i] * cv;
    b.ct0[i] += P.SHF[i] * ct;
  }
}

}  // namespace

namespace {

// The blocks of the main rule at one point of weight w.  The factors that do
// not change over the point's node pairs are formed once, in the order the
// terms multiply (a * b * c is (a * b) * c), so every sum gets the same
// rounding as the term written out; the blocks are held apart from the
// parameters, so the loops keep the factors in registers.
struct MainPointTerms {
  int N;
  bool axisymmetric, mixed;
  double ami, akt, gusm, gxx, gyy, gxy, gyx, hx, hy, fbx, fby;
};

// The blocks whose every term is symmetric in the node pair (i, j): products
// of N_i N_j or of grad N_i . grad N_j, whose factors commute exactly, so
// entry (j, i) is entry (i, j) to the last bit.  K is one of them in plane
// problems only (the axisymmetric term is not symmetric).
template <class F>
void for_symmetric_blocks(Flow2DBlocks& b, bool with_K, F f) {
  for (Blk* blk : {&b.V, &b.M, &b.Gxx, &b.Gyy, &b.Gxy, &b.Gyx, &b.Hx, &b.Hy}) f(*blk);
  if (with_K) f(b.K);
}

void add_main_point(const MainPointTerms& t, const QuadPoint& P, double u, double v, double w,
                    double R, Flow2DBlocks& b) {
  const int N = t.N;
  const bool K_symmetric = !t.axisymmetric;
  std::array<double, MAXN + 1> conv{};  // u . grad N_j
  for (int j = 1; j <= N; ++j) conv[j] = u * P.SHDX[j] + v * P.SHDY[j];
  for (int i = 1; i <= N; ++i) {
    const double Ni = P.SHF[i], dxi = P.SHDX[i], dyi = P.SHDY[i];
    auto& V = b.V[i];
    auto& M = b.M[i];
    auto& K = b.K[i];
    auto& Gxx = b.Gxx[i];
    auto& Gyy = b.Gyy[i];
    auto& Gxy = b.Gxy[i];
    auto& Gyx = b.Gyx[i];
    auto& Hx = b.Hx[i];
    auto& Hy = b.Hy[i];
    // The symmetric blocks on and above the diagonal (mirrored once the
    // element's points are summed).
    for (int j = i; j <= N; ++j) {
      const double lap = dxi * P.SHDX[j] + dyi * P.SHDY[j];
      const double NN = Ni * P.SHF[j] * w;
      V[j] += t.ami * lap * w;
      M[j] += t.gusm * NN;
      if (K_symmetric) K[j] += t.akt * lap * w;
      Gxx[j] += t.gxx * NN;
      Gyy[j] += t.gyy * NN;
      Gxy[j] += t.gxy * NN;
      Gyx[j] += t.gyx * NN;
      Hx[j] += t.hx * NN;
      Hy[j] += t.hy * NN;
    }
    const double gNi = t.gusm * Ni;
    auto& C = b.C[i];
    for (int j = 1; j <= N; ++j) C[j] += gNi * conv[j] * w;
    if (t.axisymmetric) {
      const double kNi = t.akt * Ni, mNi = t.ami * Ni;
      for (int j = 1; j <= N; ++j) {
        const double Nj = P.SHF[j], dxj = P.SHDX[j];
        const double lap = dxi * dxj + dyi * P.SHDY[j];
        K[j] += t.akt * lap * w;
        K[j] -= kNi * dxj / R * w;
        b.Ax[i][j] -= mNi * (dxj / R - Nj / (R * R)) * w;
        b.Ay[i][j] -= mNi * dxj / R * w;
      }
    }
    if (t.mixed) {
      for (int k = 1; k <= 4; ++k) {
        b.Bx[i][k] -= dxi * P.SHFP[k] * w;
        b.By[i][k] -= dyi * P.SHFP[k] * w;
        if (t.axisymmetric) b.Br[i][k] -= Ni * P.SHFP[k] / R * w;
      }
    }
    b.fx[i] += t.fbx * Ni * w;
    b.fy[i] += t.fby * Ni * w;
  }
}

}  // namespace

void integrate_main(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                    const KernelMsg& msg, MainPointHook* hook) {
  Visc2dWords visc_words;
  const GaussQ& g = gauss_q();
  const int N = e.N, NG = p.NG;
  QuadPoint P;
  const double body = p.GUSM * ((p.buoyancy_only ? 0.0 : 1.0) + p.BETA * p.TETAO);
  const bool old = old_level(p);
  MainPointTerms t{};
  t.N = N;
  t.axisymmetric = p.INDAX == 1;
  t.mixed = p.PENALT < 1;
  t.ami = p.AMI;
  t.akt = p.AKT;
  t.gusm = p.GUSM;
  t.fbx = p.FB2 * body;
  t.fby = p.FB3 * body;
  const double gc = p.GUSM * p.CC;
  for (int I = 1; I <= NG; ++I) {
    for (int J = 1; J <= NG; ++J) {
      quad_point(g.XGQ[NG][I], g.XGQ[NG][J], 0, e.UEL.data(), N, e.XE.data(), e.YE.data(),
                 p.PENALT, p.INDAX, p.AKT, P, msg);
      double u = P.VX, v = P.VY;
      if (p.IALE == 1)  // convection relative to the mesh
        RELV2D(e.UEL.data() + 1, e.WEL.data() + 1, u, v, N, P.SHF.data() + 1);
      const double R = radius(p.INDAX, e, P);
      const double w = P.DET * g.WGQ[NG][I] * g.WGQ[NG][J];
      // The Casson law of the plane element is evaluated into a word that no
      // term reads (and with its node count at 0 it changes nothing): the
      // viscosity is AMI whatever INDAMI is.
      if (p.INDAMI == 1 && msg.units)
        VISC2D(*msg.units, P.SHDX.data() + 1, P.SHDY.data() + 1, e.UELP.data() + 1, visc_words);
      t.gxx = p.GUSM * P.DVXDX;
      t.gyy = p.GUSM * P.DVYDY;
      t.gxy = p.GUSM * P.DVXDY;
      t.gyx = p.GUSM * P.DVYDX;
      t.hx = gc * P.DTDX;
      t.hy = gc * P.DTDY;
      add_main_point(t, P, u, v, w, R, b);
      if (old) add_old_convection(p, e, P, w, b);
      if (hook) hook->at_point((I - 1) * NG + J, P, u, v, w, R);
    }
  }
  for_symmetric_blocks(b, !t.axisymmetric, [N](Blk& x) {
    for (int i = 1; i <= N; ++i)
      for (int j = i + 1; j <= N; ++j) x[j][i] = x[i][j];
  });
}

void integrate_reduced(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                       const KernelMsg& msg) {
  if (!(p.PENALT > 0) || p.NG < 2) return;
  const GaussQ& g = gauss_q();
  const int N = e.N, NR = p.NG - 1;
  QuadPoint P;
  for (int I = 1; I <= NR; ++I) {
    for (int J = 1; J <= NR; ++J) {
      quad_point(g.XGQ[NR][I], g.XGQ[NR][J], 0, e.UEL.data(), N, e.XE.data(), e.YE.data(),
                 p.PENALT, p.INDAX, p.AKT, P, msg);
      const double R = radius(p.INDAX, e, P);
      const double w = P.DET * g.WGQ[NR][I] * g.WGQ[NR][J];
      const double lw = p.PENALT * w;
      for (int i = 1; i <= N; ++i) {
        const double Ni = P.SHF[i], dxi = P.SHDX[i], dyi = P.SHDY[i];
        for (int j = 1; j <= N; ++j) {
          const double Nj = P.SHF[j], dxj = P.SHDX[j], dyj = P.SHDY[j];
          b.Pxx[i][j] += lw * dxi * dxj;
          b.Pyy[i][j] += lw * dyi * dyj;
          b.Pxy[i][j] += lw * dxi * dyj;
          b.Pyx[i][j] += lw * dyi * dxj;
          if (p.INDAX == 1) {
            b.Rx[i][j] += lw * dxi * Nj / R;
            b.Ry[i][j] += lw * dyi * Nj / R;
          }
        }
        for (int k = 1; k <= 4; ++k) {
          b.Bx[i][k] -= dxi * P.SHFP[k] * w;
          b.By[i][k] -= dyi * P.SHFP[k] * w;
          if (p.INDAX == 1) b.Br[i][k] -= Ni * P.SHFP[k] / R * w;
        }
      }
    }
  }
}

int side_of(const std::int32_t* c, int a, int b) {
  auto pair = [&](int x, int y) { return (a == x && b == y) || (a == y && b == x); };
  if (pair(c[1], c[4])) return 1;
  if (pair(c[2], c[3])) return 2;
  if (pair(c[1], c[2])) return 3;
  if (pair(c[3], c[4])) return 4;
  return 0;
}

bool side_points(const Flow2DParams& p, const Elem2DLocal& e, int a, int b, int KIND,
                 SidePointHook& hook, const KernelMsg& msg) {
  const int side = side_of(e.node.data(), a, b);
  if (side == 0) return false;
  const GaussQ& g = gauss_q();
  const int n = p.PENALT <= 1 ? p.NG : p.NG - 1;
  QuadPoint P;
  for (int l = 1; l <= n; ++l) {
    double r = 0, s = 0;
    switch (side) {
      case 1:
        r = 1.0;
        s = g.XGQ[n][l];
        break;
      case 2:
        r = -1.0;
        s = g.XGQ[n][l];
        break;
      case 3:
        s = 1.0;
        r = g.XGQ[n][l];
        break;
      default:
        s = -1.0;
        r = g.XGQ[n][l];
        break;
    }
    quad_point(r, s, KIND, e.UEL.data(), e.N, e.XE.data(), e.YE.data(), p.PENALT, p.INDAX, p.AKT,
               P, msg);
    hook.at_side_point(P, radius(p.INDAX, e, P), g.WGQ[n][l]);
  }
  return true;
}

namespace {

// The side load of ELEM2D: the record's integer factors times the outward
// normal (or, KIND 2, the heat flux in ANX).
struct FactorTraction final : SidePointHook {
  Flow2DBlocks* bl = nullptr;
  int N = 4, f4 = 0, f5 = 0;
  void at_side_point(const QuadPoint& P, double R, double wgq) override {
    const double ws = wgq * R * P.DL;
    for (int i = 1; i <= N; ++i) {
      bl->tx[i] += f4 * P.ANX * P.SHF[i] * ws;
      bl->ty[i] += f5 * P.ANY * P.SHF[i] * ws;
    }
  }
};

}  // namespace

bool integrate_side(const Flow2DParams& p, const Elem2DLocal& e, int a, int b, int f4, int f5,
                    Flow2DBlocks& bl, const KernelMsg& msg) {
  FactorTraction t;
  t.bl = &bl;
  t.N = e.N;
  t.f4 = f4;
  t.f5 = f5;
  return side_points(p, e, a, b, f4 == 3 ? 2 : 1, t, msg);
}

namespace {

// Where the unknowns of node i (1..N) and corner k (1..4) sit in the element's
// equations: x and y velocity, pressure, temperature.
struct Layout2D {
  int N;
  int vx(int i) const { return i; }
  int vy(int i) const { return N + i; }
  int pk(int k) const { return 2 * N + k; }
  int T(int i) const { return 2 * N + 4 + i; }
};

// The element matrix from the blocks.  With ALFA below 1 the operator terms
// carry ALFA; the penalty, pressure, continuity and mass terms stay whole, as
// they are taken at the new level.
void fill_matrix(const Flow2DParams& p, const Layout2D& at, const Flow2DBlocks& b, RMat SKE,
                 int cleared) {
  for (int c = 1; c <= cleared; ++c)
    for (int r = 1; r <= cleared; ++r) SKE(r, c) = 0.0;
  const int N = at.N;
  const bool ax = p.INDAX == 1, tr = p.NSTAC == 0;
  const double A = tr ? p.ALFA : 1.0, c = p.CC, dt = p.DT;
  const bool theta = A != 1.0;
  for (int i = 1; i <= N; ++i) {
    for (int j = 1; j <= N; ++j) {
      double xx, yy, yx, xy;
      if (!theta) {
        xx = b.V[i][j] + b.Pxx[i][j] + b.C[i][j] + b.Gxx[i][j];
        yy = b.V[i][j] + b.Pyy[i][j] + b.C[i][j] + b.Gyy[i][j];
        yx = b.Gyx[i][j] + b.Pyx[i][j];
        xy = b.Gxy[i][j] + b.Pxy[i][j];
        if (ax) {
          xx += b.Ax[i][j] + b.Rx[i][j];
          yx += b.Ry[i][j];
          yy += b.Ay[i][j];
        }
      } else {
        xx = A * (b.V[i][j] + b.C[i][j] + b.Gxx[i][j]) + b.Pxx[i][j];
        yy = A * (b.V[i][j] + b.C[i][j] + b.Gyy[i][j]) + b.Pyy[i][j];
        yx = A * b.Gyx[i][j] + b.Pyx[i][j];
        xy = A * b.Gxy[i][j] + b.Pxy[i][j];
        if (ax) {
          xx += A * b.Ax[i][j] + b.Rx[i][j];
          yx += b.Ry[i][j];
          yy += A * b.Ay[i][j];
        }
      }
      double tt = A * (b.K[i][j] + c * b.C[i][j]);
      if (tr) {
        xx += b.M[i][j] / dt;
        yy += b.M[i][j] / dt;
        tt += c * b.M[i][j] / dt;
      }
      SKE(at.vx(i), at.vx(j)) = xx;
      SKE(at.vx(i), at.vy(j)) = xy;
      SKE(at.vy(i), at.vx(j)) = yx;
      SKE(at.vy(i), at.vy(j)) = yy;
      SKE(at.vx(i), at.T(j)) = A * (p.BETA * p.FB2 * b.M[i][j]);  // the buoyancy
      SKE(at.vy(i), at.T(j)) = A * (p.BETA * p.FB3 * b.M[i][j]);
      SKE(at.T(i), at.vx(j)) = A * b.Hx[i][j];
      SKE(at.T(i), at.vy(j)) = A * b.Hy[i][j];
      SKE(at.T(i), at.T(j)) = tt;
    }
    for (int k = 1; k <= 4; ++k) {
      SKE(at.vx(i), at.pk(k)) = b.Bx[i][k];
      SKE(at.vy(i), at.pk(k)) = b.By[i][k];
      SKE(at.pk(k), at.vx(i)) = b.Bx[i][k] + (ax ? b.Br[i][k] : 0.0);
      SKE(at.pk(k), at.vy(i)) = b.By[i][k];
    }
  }
}

// The residual: loads minus the internal terms of the current values, the
// whole operator taken at the new level.
void fill_residual(const Flow2DParams& p, const Layout2D& at, const Elem2DLocal& e,
                   const Flow2DBlocks& b, double* RHSE, int NDES) {
  for (int q = 1; q <= NDES; ++q) RHSE[q - 1] = 0.0;
  const int N = at.N;
  const bool ax = p.INDAX == 1, tr = p.NSTAC == 0;
  const double c = p.CC, dt = p.DT;
  const auto& U = e.UEL;
  const auto& U0 = e.UELP;
  for (int i = 1; i <= N; ++i) {
    double rx = b.fx[i] + b.tx[i], ry = b.fy[i] + b.ty[i], rt = 0;
    for (int j = 1; j <= N; ++j) {
      const double uj = U[at.vx(j)], vj = U[at.vy(j)], Tj = U[at.T(j)];
      rx -= (b.V[i][j] + b.Pxx[i][j] + b.C[i][j]) * uj + b.Pxy[i][j] * vj +
            p.BETA * p.FB2 * b.M[i][j] * Tj;
      ry -= (b.V[i][j] + b.Pyy[i][j] + b.C[i][j]) * vj + b.Pyx[i][j] * uj +
            p.BETA * p.FB3 * b.M[i][j] * Tj;
      rt -= b.Hx[i][j] * uj + b.Hy[i][j] * vj + b.K[i][j] * Tj;
      if (tr) {
        rx -= b.M[i][j] * (uj - U0[at.vx(j)]) / dt;
        ry -= b.M[i][j] * (vj - U0[at.vy(j)]) / dt;
        rt -= c * b.M[i][j] * (Tj - U0[at.T(j)]) / dt;
      }
      if (ax) {
        rx -= (b.Ax[i][j] + b.Rx[i][j]) * uj;
        ry -= b.Ay[i][j] * vj + b.Ry[i][j] * uj;
      }
    }
    for (int k = 1; k <= 4; ++k) {
      rx -= b.Bx[i][k] * U[at.pk(k)];
      ry -= b.By[i][k] * U[at.pk(k)];
    }
    RHSE[at.vx(i) - 1] = rx;
    RHSE[at.vy(i) - 1] = ry;
    RHSE[at.T(i) - 1] = rt;
  }
  for (int k = 1; k <= 4; ++k) {
    double rp = 0;
    for (int j = 1; j <= N; ++j)
      rp -= (b.Bx[j][k] + (ax ? b.Br[j][k] : 0.0)) * U[at.vx(j)] + b.By[j][k] * U[at.vy(j)];
    RHSE[at.pk(k) - 1] = rp;
  }
}

// A transient step with ALFA below 1: the residual took the whole operator at
// the new level; the share 1 - ALFA of it moves to the previous step's
// values.
void shift_to_old_level(const Flow2DParams& p, const Layout2D& at, const Elem2DLocal& e,
                        const Flow2DBlocks& b, double* RHSE) {
  const int N = at.N;
  const bool ax = p.INDAX == 1;
  const auto& U = e.UEL;
  const auto& U0 = e.UELP;
  const double w0 = 1.0 - p.ALFA;
  for (int i = 1; i <= N; ++i) {
    double dx = -b.cx0[i], dy = -b.cy0[i], dt_ = -b.ct0[i];
    for (int j = 1; j <= N; ++j) {
      const double du = U[at.vx(j)] - U0[at.vx(j)], dv = U[at.vy(j)] - U0[at.vy(j)];
      const double dT = U[at.T(j)] - U0[at.T(j)];
      dx += b.V[i][j] * du + b.C[i][j] * U[at.vx(j)] + p.BETA * p.FB2 * b.M[i][j] * dT;
      dy += b.V[i][j] * dv + b.C[i][j] * U[at.vy(j)] + p.BETA * p.FB3 * b.M[i][j] * dT;
      dt_ += b.Hx[i][j] * U[at.vx(j)] + b.Hy[i][j] * U[at.vy(j)] + b.K[i][j] * dT;
      if (ax) {
        dx += b.Ax[i][j] * du;
        dy += b.Ay[i][j] * dv;
      }
    }
    RHSE[at.vx(i) - 1] += w0 * dx;
    RHSE[at.vy(i) - 1] += w0 * dy;
    RHSE[at.T(i) - 1] += w0 * dt_;
  }
}

}  // namespace

void fill_elem2d(const Flow2DParams& p, const Elem2DLocal& e, const Flow2DBlocks& b, RMat SKE,
                 double* RHSE, int NDES, int cleared) {
  const Layout2D at{e.N};
  fill_matrix(p, at, b, SKE, cleared > 0 ? std::min(cleared, NDES) : NDES);
  fill_residual(p, at, e, b, RHSE, NDES);
  const bool tr = p.NSTAC == 0;
  if (tr && p.ALFA != 1.0) shift_to_old_level(p, at, e, b, RHSE);
}

int numbered_extent(const Elem2DLocal& e, int NDES) {
  const int last = 3 * e.N + 4;
  for (int q = std::min(NDES, MAXND); q > last; --q)
    if (e.LM[static_cast<std::size_t>(q)] != 0) return q;
  return std::min(last, NDES);
}

void start_element(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                   const KernelMsg& msg, MainPointHook* hook) {
  b.clear();
  integrate_main(p, e, b, msg, hook);
}

void elem2d_element(const Flow2DParams& p, const Elem2DLocal& e, const SideRec* sides, int nsides,
                    RMat SKE, double* RHSE, int NDES, Flow2DBlocks& b, const KernelMsg& msg) {
  start_element(p, e, b, msg);
  integrate_reduced(p, e, b, msg);
  for (int m = 0; m < nsides; ++m)
    integrate_side(p, e, sides[m].a, sides[m].b, sides[m].f4, sides[m].f5, b, msg);
  fill_elem2d(p, e, b, SKE, RHSE, NDES, numbered_extent(e, NDES));
}

KernelMsg enter_element(ElemCtx& ctx, int iel, Elem2DLocal& e, const ElementOpening& how) {
  ctx.NBREL = iel;
  gather_elem2d(ctx, iel, e, how.zero_corner_pressure, how.last_field);
  if (how.after_gather) how.after_gather->gathered(iel, e);
  return KernelMsg{ctx.units, ctx.IIZLAZ(), iel};
}

KernelMsg open_element(ElemCtx& ctx, const Flow2DParams& p, int iel, Elem2DLocal& e,
                       Flow2DBlocks& b, const ElementOpening& how) {
  const KernelMsg msg = enter_element(ctx, iel, e, how);
  start_element(p, e, b, msg, how.at_point);
  return msg;
}

void side_records(const ElemCtx& ctx, int iel, std::vector<SideRec>& out) {
  out.clear();
  for (int m = 1; m <= ctx.MAXSIL(); ++m)
    if (ctx.NGPSI(1, m) == iel)
      out.push_back(SideRec{ctx.NGPSI(2, m), ctx.NGPSI(3, m), ctx.NGPSI(4, m), ctx.NGPSI(5, m)});
}

void gather_elem2d(const ElemCtx& ctx, int iel, Elem2DLocal& e, bool zero_corner_pressure,
                   int last_field) {
  const int N = ctx.NDIM();
  e.N = N;
  e.LM.fill(0);
  e.UEL.fill(0.0);
  e.UELP.fill(0.0);
  for (int j = 1; j <= N; ++j) {
    const int n = ctx.NEL(j, iel);
    e.node[j] = n;
    if (ctx.IALE() == 1) {
      e.WEL[j] = ctx.WMESH(1, n);
      e.WEL[N + j] = ctx.WMESH(2, n);
    }
    e.XE[j] = ctx.CCORD(1, n);
    e.YE[j] = ctx.CCORD(2, n);
    e.LM[j] = ctx.ID(1, n);
    e.LM[N + j] = ctx.ID(2, n);
    e.UEL[j] = ctx.GNODE(2, 1, n);
    e.UEL[N + j] = ctx.GNODE(2, 2, n);
    e.UELP[j] = ctx.GNODE(1, 1, n);
    e.UELP[N + j] = ctx.GNODE(1, 2, n);
    // field f = 5, 6, ... at 2N+4 + (f-5)N + j
    for (int f = 5; f <= last_field; ++f) {
      const int q = 2 * N + 4 + (f - 5) * N + j;
      e.LM[q] = ctx.ID(f, n);
      e.UEL[q] = ctx.GNODE(2, f, n);
      e.UELP[q] = ctx.GNODE(1, f, n);
    }
    if (j <= 4) {
      e.LM[2 * N + j] = ctx.ID(4, n);
      if (!zero_corner_pressure) {
        e.UEL[2 * N + j] = ctx.GNODE(2, 4, n);
        e.UELP[2 * N + j] = ctx.GNODE(1, 4, n);
      }
    }
  }
  if (ctx.KKORAK() == 1 && ctx.ITER == 1)
    for (int q = 1; q <= 2 * N + 4 + (last_field - 4) * N; ++q) e.UELP[q] = e.UEL[q];
}

Flow2DParams params_from(const ElemCtx& ctx) {
  Flow2DParams p;
  p.N = ctx.NDIM();
  p.NG = ctx.NGAUS;
  p.GUSM = ctx.GUSM();
  p.CC = ctx.CC();
  p.AKT = ctx.AKT();
  p.AMI = ctx.AMI();
  p.BETA = ctx.BETA();
  p.TETAO = ctx.TETAO();
  p.FB2 = ctx.FB2();
  p.FB3 = ctx.FB3();
  p.PENALT = ctx.PENALT();
  p.NSTAC = ctx.NSTAC();
  p.INDAX = ctx.INDAX();
  p.IALE = ctx.IALE();
  p.INDAMI = ctx.INDAMI();
  p.ALFA = ctx.NSTAC() == 0 ? ctx.ALFA : 1.0;  // a steady run has no previous level
  p.DT = ctx.DT;
  return p;
}

void assemble_element(ElemCtx& ctx, RMat SKE, const double* RHSE, const std::int32_t* LM,
                      int NDES, PackedTriangle& SP) {
  assemble_element_matrix(ctx, NDES, LM, SKE, RHSE, SP.data(), Symmetrize::UpperTriangle);
}

}  // namespace flowfe::flow2d

namespace flowfe {

void ELEM2D(ElemCtx& ctx) {
  using namespace flow2d;
  ctx.NBREL = 1;
  const int NET = ctx.NET();
  if (NET < 1) return;
  const Flow2DParams p = params_from(ctx);
  const int NDES = ctx.NDES();
  RMat SKE = ctx.SKE;
  ElementOpening how;
  // With the penalty recovery (PENALT > 1) the driver writes the recovered
  // pressures -PENALT*div v into GNODE field 4 between iterations.  They are
  // not unknowns: the penalty terms already stand for the pressure, and
  // reading them back into the pressure coupling would count it twice (the
  // iterations stall and the pressure settles at a wrong level).  So the
  // corner pressures of the residual stay 0 then.
  how.zero_corner_pressure = p.PENALT > 1;
  const auto work = std::make_unique<Elem2DWork>();
  Elem2DWork& w = *work;
  w.sides.reserve(static_cast<std::size_t>(std::max(ctx.MAXSIL(), 0)));
  for (int iel = 1; iel <= NET; ++iel) {
    const KernelMsg msg = enter_element(ctx, iel, w.e, how);
    side_records(ctx, iel, w.sides);
    elem2d_element(p, w.e, w.sides.data(), static_cast<int>(w.sides.size()), SKE, w.RHSE.data(),
                   NDES, w.b, msg);
    assemble_element(ctx, SKE, w.RHSE.data(), w.e.LM.data() + 1, NDES, w.SP);
  }
  ctx.NBREL = NET + 1;
}

}  // namespace flowfe
