#include "elements/flow2d/elem2d_older.hpp"

#include "core/units.hpp"
#include "elements/geometry/point_routines_2d.hpp"
#include "elements/geometry/quad_kernel.hpp"

namespace flowfe {

void MATRNG(double& A1, double& A2, double& A3, double& A4, int IEL, int NMAX) {
  auto set = [&](double a1, double a2, double a3, double a4) {
    A1 = a1, A2 = a2, A3 = a3, A4 = a4;
  };
  if (IEL >= 1 && IEL <= 360)
    set(2.15e-05, 132.0, 0.071, 4000.0);
  else if (IEL >= 361 && IEL <= 570)
    set(1.2e-06, 3200.0, 0.0007, 0.00061);
  else if (IEL >= 571 && IEL <= 600)
    set(9.8e-07, 4184.0, 0.000628, 0.00135);
  else if (IEL >= 601 && IEL <= NMAX)
    set(1.2e-06, 3200.0, 0.0007, 0.00061);
}

namespace flow2d {

namespace {

// Fixed storage of the older routines' extra blocks.
struct OlderBlocks {
  Blk AKL, AKJH;
};

QuadPointIn kernel_input(const Flow2DParams& p, const Elem2DLocal& e, double r, double s,
                         int KIND, const KernelMsg& msg) {
  QuadPointIn in;
  in.R = r;
  in.S = s;
  in.KIND = KIND;
  in.UEL = e.UEL.data() + 1;
  in.X = e.XE.data() + 1;
  in.Y = e.YE.data() + 1;
  in.N = e.N;
  in.AMI = p.AMI;
  in.PENALT = p.PENALT;
  in.INDAX = p.INDAX;
  in.AKT = p.AKT;
  in.NBREL = msg.NBREL;
  in.IIZLAZ = msg.IIZLAZ;
  return in;
}

Units& message_units(const KernelMsg& msg) {
  static Units console;
  return msg.units ? *msg.units : console;
}

// Laplace block of F and, with heating, the heating block, at the main rule.
void integrate_f(const Flow2DParams& p, const Elem2DLocal& e, double SIG, bool heating,
                 OlderBlocks& o, const KernelMsg& msg) {
  static QuadPointOut out;
  for (auto& row : o.AKL) row.fill(0.0);
  for (auto& row : o.AKJH) row.fill(0.0);
  const GaussQ& g = gauss_q();
  const int N = e.N, NG = p.NG;
  for (int I = 1; I <= NG; ++I)
    for (int J = 1; J <= NG; ++J) {
      SHPQ9V(message_units(msg), kernel_input(p, e, g.XGQ[NG][I], g.XGQ[NG][J], 0, msg), out);
      double R = 1.0;
      RADGP(p.INDAX, R, e.XE.data() + 1, out.SHF.data(), N);
      const double w = out.DET * g.WGQ[NG][I] * g.WGQ[NG][J];
      for (int i = 1; i <= N; ++i) {
        const double Ni = out.SHF[i - 1], dxi = out.SHDX[i - 1], dyi = out.SHDY[i - 1];
        for (int j = 1; j <= N; ++j) {
          const double dxj = out.SHDX[j - 1], dyj = out.SHDY[j - 1];
          double akl = (dxi * dxj + dyi * dyj) * w;
          if (p.INDAX == 1) akl -= Ni * dxj / R * w;
          o.AKL[i][j] += SIG * akl;
          if (heating) o.AKJH[i][j] -= SIG * w * Ni * (out.DF4DX * dxj + out.DF4DY * dyj);
        }
      }
    }
}

}  // namespace

// Tractions of the current solution on one side record; false when the two
// nodes are not the corners of one side of the element.
bool traction_side(const Flow2DParams& p, const Elem2DLocal& e, const SideRec& rec,
                   Flow2DBlocks& b, const KernelMsg& msg) {
  static QuadPointOut out;
  const int side = side_of(e.node.data(), rec.a, rec.b);
  if (side == 0) return false;
  const GaussQ& g = gauss_q();
  const int n = p.PENALT <= 1 ? p.NG : p.NG - 1;
  const int KIND = rec.f4 == 3 ? 2 : 1;
  for (int l = 1; l <= n; ++l) {
    const double x = g.XGQ[n][l];
    const double r = side == 1 ? 1.0 : side == 2 ? -1.0 : x;
    const double s = side == 3 ? 1.0 : side == 4 ? -1.0 : x;
    SHPQ9V(message_units(msg), kernel_input(p, e, r, s, KIND, msg), out);
    if (rec.f4 == 3) continue;  // heat-flux records load nothing here
    const double ws = g.WGQ[n][l] * out.DL;
    for (int a = 1; a <= e.N; ++a) {
      b.tx[a] += rec.f4 * out.ANX * ws * out.SHF[a - 1];
      b.ty[a] += rec.f5 * out.ANY * ws * out.SHF[a - 1];
    }
  }
  return true;
}

void gather_older(const ElemCtx& ctx, int iel, Elem2DLocal& e, bool zero_corner_pressure) {
  gather_elem2d(ctx, iel, e, zero_corner_pressure, 5);
  const int N = e.N;
  for (int j = 1; j <= N; ++j) {
    const int n = e.node[j];
    e.LM[3 * N + 4 + j] = ctx.ID(9, n);
    e.UEL[3 * N + 4 + j] = ctx.GNODE(2, 11, n);
  }
}

void older_begin(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                 const KernelMsg& msg) {
  b.clear();
  integrate_main(p, e, b, msg);
  integrate_reduced(p, e, b, msg);
}

void older_element(const Flow2DParams& p, const Elem2DLocal& e, const SideRec* sides,
                   int nsides, double SIG, bool heating, RMat SKE, double* RHSE, int NDES,
                   Flow2DBlocks& b, const KernelMsg& msg) {
  older_begin(p, e, b, msg);
  for (int m = 0; m < nsides; ++m) traction_side(p, e, sides[m], b, msg);
  older_finish(p, e, b, SIG, heating, SKE, RHSE, NDES, msg);
}

void older_finish(const Flow2DParams& p, const Elem2DLocal& e, const Flow2DBlocks& b, double SIG,
                  bool heating, RMat SKE, double* RHSE, int NDES, const KernelMsg& msg) {
  static OlderBlocks o;
  fill_elem2d(p, e, b, SKE, RHSE, NDES);
  integrate_f(p, e, SIG, heating, o, msg);
  const int N = e.N;
  const double A = p.ALFA;
  auto T = [&](int i) { return 2 * N + 4 + i; };
  auto F = [&](int i) { return 3 * N + 4 + i; };
  for (int i = 1; i <= N; ++i) {
    double rf = 0.0, rt = 0.0;
    for (int j = 1; j <= N; ++j) {
      SKE(F(i), F(j)) = A * o.AKL[i][j];
      rf -= o.AKL[i][j] * e.UEL[F(j)];
      if (heating) {
        SKE(T(i), F(j)) = 2.0 * A * o.AKJH[i][j];
        rt -= o.AKJH[i][j] * e.UEL[F(j)];
      }
    }
    RHSE[F(i) - 1] = rf;
    RHSE[T(i) - 1] += rt;
  }
}

}  // namespace flow2d

namespace {

void older_loop(ElemCtx& ctx, bool ranges) {
  using namespace flow2d;
  static Elem2DLocal e;
  static Flow2DBlocks b;
  static std::array<double, MAXND> RHSE;
  ctx.NBREL = 1;
  const int NET = ctx.NET();
  if (NET < 1) return;
  Flow2DParams p = params_from(ctx);
  const int NDES = ctx.NDES();
  RMat SKE = ctx.SKE;
  // As in the standard element: recovered penalty pressures are not unknowns
  // and stay out of the pressure coupling of the residual.
  const bool zero_p = p.PENALT > 1;
  double SIG = 1.0;
  for (int iel = 1; iel <= NET; ++iel) {
    ctx.NBREL = iel;
    if (ranges) MATRNG(p.GUSM, p.CC, p.AKT, SIG, iel, NET);
    const KernelMsg msg{ctx.units, ctx.IIZLAZ(), iel};
    gather_older(ctx, iel, e, zero_p);
    older_begin(p, e, b, msg);
    for (int m = 1; m <= ctx.MAXSIL(); ++m) {
      if (ctx.NGPSI(1, m) != iel) continue;
      const SideRec rec{ctx.NGPSI(2, m), ctx.NGPSI(3, m), ctx.NGPSI(4, m), ctx.NGPSI(5, m)};
      traction_side(p, e, rec, b, msg);
    }
    older_finish(p, e, b, SIG, ranges, SKE, RHSE.data(), NDES, msg);
    assemble_element(ctx, SKE, RHSE.data(), e.LM.data() + 1, NDES);
  }
  ctx.NBREL = NET + 1;
}

}  // namespace

void ELEM2DM2X(ElemCtx& ctx) { older_loop(ctx, false); }
void ELEM2DMR(ElemCtx& ctx) { older_loop(ctx, true); }

}  // namespace flowfe
