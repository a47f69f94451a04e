#include "schemes/fractional_step.hpp"

#include <array>
#include <memory>

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/point_routines_2d.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "solvers/assembly.hpp"
#include "solvers/finite_check.hpp"
#include "solvers/pass_solvers.hpp"

namespace flowfe {

void EXPUPD(RArr3 GNODE, const RMat& W3B, const RVec& XMLUMP, int NP, int LEV) {
  for (int n = 1; n <= NP; ++n) {
    const double m = XMLUMP(n);
    for (int k = 1; k <= 3; ++k)
      GNODE(2, k, n) = GNODE(LEV, k, n) + (m != 0.0 ? W3B(k, n) / m : 0.0);
  }
}

void SCATV3(RMat W3B, const double* RHSE, const IMat& NEL, int IEL, int NDIM, const IMat& IDV) {
  for (int i = 1; i <= NDIM; ++i) {
    const int n = NEL(i, IEL);
    for (int k = 1; k <= 3; ++k)
      if (IDV(k, n) != 0) W3B(k, n) += RHSE[(k - 1) * NDIM + i - 1];
  }
}

void LUMPMS(RVec XMLUMP, double VOLEL, const IMat& NEL, int NDIM, int IEL, int NSD) {
  double share = 0.0;
  if (NDIM == 8 && NSD == 3) share = 0.125;
  if (NDIM == 4 && NSD == 2) share = 0.25;
  if (share == 0.0) return;
  for (int i = 1; i <= NDIM; ++i) XMLUMP(NEL(i, IEL)) += share * VOLEL;
}

namespace {

// Work storage of one call of either driver, sized for the largest element
// they meet (9-node quadrilateral, 21-node hexahedron): made once per call
// and reused for every element and point of every sub-step.
constexpr int MXN = 21;
constexpr int MXUEL = 5 * MXN + 8;

struct FrsElement {
  int N = 0, NPR = 0, NSD = 0;
  std::array<double, MXN> X{}, Y{}, Z{};
  std::array<double, 3 * MXN> WEL{};    // mesh velocities: x(N), y(N), z(N)
  std::array<double, 3 * MXN> XYZEL{};  // hexahedron coordinates (21,3)
  std::array<double, MXUEL> UEL{}, UELOLD{};
  std::array<std::array<double, MXN>, MXN> AKONV{}, AKVX{}, AKVY{};
  std::array<std::array<double, 8>, MXN> CPX{}, CPY{}, CPZ{};
  std::array<std::array<double, 8>, 8> APP{};
  std::array<double, MXN> FBX{}, FBY{}, FBP{};
  double VOLEL = 0.0;
  // Element vector (velocity blocks, then the pressure block) and the
  // pressure block of the sub-step-4 matrix with its equations.
  std::array<double, 3 * MXN + 8> RHSE{};
  std::array<double, 64> SKP{};
  std::array<double, 8> RHSP{};
  std::array<std::int32_t, 8> LMP{};
  // Outputs of the point kernel of the element type in use.
  QuadPointOut P2;
  HexPointOut P3;

  void clear_terms() {
    for (int a = 0; a < N; ++a) {
      AKONV[a].fill(0.0);
      AKVX[a].fill(0.0);
      AKVY[a].fill(0.0);
      CPX[a].fill(0.0);
      CPY[a].fill(0.0);
      CPZ[a].fill(0.0);
    }
    for (auto& row : APP) row.fill(0.0);
    FBX.fill(0.0);
    FBY.fill(0.0);
    FBP.fill(0.0);
    VOLEL = 0.0;
  }
};

// (dt/rho) (f - K u2 + C p2) of the element, velocity rows only
// (sub-steps 2 and 5).
void explicit_velocity_rows(const ElemCtx& c, FrsElement& E) {
  const int N = E.N, nsd = E.NSD, npr = E.NPR;
  const int poff = nsd * N;  // first pressure slot (0-based)
  const double f = c.DT / c.GUSM();
  const std::array<std::array<double, 8>, MXN>* cp[3] = {&E.CPX, &E.CPY, &E.CPZ};
  for (int m = 0; m < nsd; ++m) {
    const auto& AKV = m == 1 ? E.AKVY : E.AKVX;
    const auto& CP = *cp[m];
    for (int a = 0; a < N; ++a) {
      double s = m == 0 ? E.FBX[a] : m == 1 ? E.FBY[a] : 0.0;
      for (int b = 0; b < N; ++b) s -= AKV[a][b] * E.UEL[m * N + b];
      for (int q = 0; q < npr; ++q) s += CP[a][q] * E.UEL[poff + q];
      E.RHSE[m * N + a] = f * s;
    }
  }
}

// -(dt/rho) A u1 of the element (sub-step 3).
void convection_rows(const ElemCtx& c, FrsElement& E) {
  const int N = E.N;
  const double f = c.DT / c.GUSM();
  for (int m = 0; m < E.NSD; ++m)
    for (int a = 0; a < N; ++a) {
      double s = 0.0;
      for (int b = 0; b < N; ++b) s += E.AKONV[a][b] * E.UELOLD[m * N + b];
      E.RHSE[m * N + a] = -f * s;
    }
}

// The pressure block L, g - (rho/dt) C^T u2 and the pressure equations of
// element e (sub-step 4).
void pressure_rows(const ElemCtx& c, FrsElement& E, int e) {
  const int N = E.N, nsd = E.NSD, npr = E.NPR;
  for (int q = 0; q < npr; ++q) {
    for (int r = 0; r < npr; ++r) E.SKP[q + npr * r] = E.APP[q][r];
    double div = 0.0;
    for (int a = 0; a < N; ++a) {
      div += E.CPX[a][q] * E.UEL[a] + E.CPY[a][q] * E.UEL[N + a];
      if (nsd == 3) div += E.CPZ[a][q] * E.UEL[2 * N + a];
    }
    E.RHSP[q] = E.FBP[q] - (c.GUSM() / c.DT) * div;
    E.LMP[q] = c.ID(4, c.NEL(q + 1, e));
  }
}

// Element vector and matrix of one sub-step from the element terms (the same
// forms in two and three dimensions; NSD velocity blocks).
void substep_arrays(const ElemCtx& c, FrsElement& E, int istep, int e) {
  E.RHSE.fill(0.0);
  if (istep == 2 || istep == 5)
    explicit_velocity_rows(c, E);
  else if (istep == 3)
    convection_rows(c, E);
  else
    pressure_rows(c, E, e);
}

// The sub-step loop shared by the two drivers: `terms` fills the element
// terms of element e (and for sub-step 2 adds to XMLUMP).
template <class Terms>
void run_substeps(ElemCtx& c, FrsElement& E, Terms&& terms) {
  Units& u = *c.units;
  const int np = c.NPT(), net = c.NET();
  CLEAR(first_of(c.XMLUMP), np);
  for (int istep = 2; istep <= 5; ++istep) {
    CLEAR(first_of(c.ASKYU), c.NWK);
    CLEAR(first_of(c.ASKYL), c.NWK);
    CLEAR(first_of(c.RHSVEC), c.NEQ);
    CLEAR(c.W3B.data(), 3LL * np);
    for (int e = 1; e <= net; ++e) {
      c.NBREL = e;
      terms(e, istep);
      substep_arrays(c, E, istep, e);
      if (istep == 2) LUMPMS(c.XMLUMP, E.VOLEL, c.NEL, c.NDIM(), e, E.NSD);
      if (istep == 4) {
        ADDSTF(first_of(c.ASKYU), first_of(c.RHSVEC), first_of(c.ASKYL), E.SKP.data(),
               E.RHSP.data(), first_of(c.MAXA), E.LMP.data(), E.NPR, 1, u, *c.sw);
      } else {
        SCATV3(c.W3B, E.RHSE.data(), c.NEL, e, E.N, c.IDV);
      }
    }
    c.NBREL = net + 1;
    if (istep == 2 || istep == 3) EXPUPD(c.GNODE, c.W3B, c.XMLUMP, np, 1);
    if (istep == 5) EXPUPD(c.GNODE, c.W3B, c.XMLUMP, np, 2);
    if (istep == 4 && c.NEQ > 0) {
      pass_unsym_solve(c, 1);
      pass_unsym_solve(c, 2);
      for (int n = 1; n <= np; ++n)
        if (c.ID(4, n) != 0) c.GNODE(2, 4, n) = c.RHSVEC(c.ID(4, n));
    }
    const FinitePlace at{c.KKORAK(), c.ITER, E.NSD == 3 ? "FRSTEP3D" : "FRSTEP2D", "SUB-STEP",
                         istep};
    check_finite_fields(u, c.IIZLAZ(), at, c.GNODE, np, 1, 4);
    u.write_list(SCREEN, {"ISTEP= ", istep});
  }
}

// ---- two dimensions ----------------------------------------------------------

void gather_2d(const ElemCtx& c, FrsElement& E, int e) {
  const int N = E.N;
  E.UEL.fill(0.0);
  E.UELOLD.fill(0.0);
  for (int a = 0; a < N; ++a) {
    const int n = c.NEL(a + 1, e);
    E.X[a] = c.CCORD(1, n);
    E.Y[a] = c.CCORD(2, n);
    E.WEL[a] = c.WMESH(1, n);
    E.WEL[N + a] = c.WMESH(2, n);
    for (int l = 1; l <= 2; ++l) {
      auto& U = l == 2 ? E.UEL : E.UELOLD;
      U[a] = c.GNODE(l, 1, n);
      U[N + a] = c.GNODE(l, 2, n);
      U[2 * N + 4 + a] = c.GNODE(l, 5, n);
      if (a < 4) U[2 * N + a] = c.GNODE(l, 4, n);
    }
  }
  if (c.KKORAK() == 1 && c.ITER == 1) E.UELOLD = E.UEL;
}

void point_2d(const ElemCtx& c, const FrsElement& E, double r, double s, int kind, int e,
              QuadPointOut& P) {
  QuadPointIn in;
  in.R = r;
  in.S = s;
  in.KIND = kind;
  in.UEL = E.UEL.data();
  in.X = E.X.data();
  in.Y = E.Y.data();
  in.N = E.N;
  in.PENALT = c.PENALT();
  in.INDAX = c.INDAX();
  in.AKT = c.AKT();
  in.IUPW = c.IUPW;
  in.NBREL = e;
  in.IIZLAZ = c.IIZLAZ();
  SHPQ9(*c.units, in, P);
}

// The full rule of the quadrilateral: convection, viscous, coupling,
// pressure Laplacian and body-force terms, and the element area.
void full_rule_2d(ElemCtx& c, FrsElement& E, int e) {
  QuadPointOut& P = E.P2;
  const int N = E.N, n = c.NGAUS;
  const double rho = c.GUSM(), mu = c.AMI(), pen = c.PENALT();
  const double bt = 1.0 + c.BETA() * c.TETAO();
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      point_2d(c, E, XGQ(n, i), XGQ(n, j), 0, e, P);
      double VX = 0.0, VY = 0.0;
      RELV2D(E.UEL.data(), E.WEL.data(), VX, VY, N, P.SHF.data());
      const double w = P.DET * WGQ(n, i) * WGQ(n, j);
      E.VOLEL += w;
      for (int a = 0; a < N; ++a) {
        for (int b = 0; b < N; ++b) {
          E.AKONV[a][b] += rho * w * P.SHF[a] * (VX * P.SHDX[b] + VY * P.SHDY[b]);
          const double visc = mu * w * (P.SHDX[a] * P.SHDX[b] + P.SHDY[a] * P.SHDY[b]);
          E.AKVX[a][b] += visc;
          E.AKVY[a][b] += visc;
        }
        if (pen < 1.0)
          for (int q = 0; q < 4; ++q) {
            E.CPX[a][q] += w * P.SHDX[a] * P.SHFP[q];
            E.CPY[a][q] += w * P.SHDY[a] * P.SHFP[q];
          }
        E.FBX[a] += rho * c.FB2() * bt * w * P.SHF[a];
        E.FBY[a] += rho * c.FB3() * bt * w * P.SHF[a];
        E.FBP[a] += rho * w * (c.FB2() * P.SHDX[a] + c.FB3() * P.SHDY[a]);
      }
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
          E.APP[a][b] += w * (P.SHDX[a] * P.SHDX[b] + P.SHDY[a] * P.SHDY[b]);
    }
}

// The reduced rule of the penalty terms.
void penalty_rule_2d(ElemCtx& c, FrsElement& E, int e) {
  QuadPointOut& P = E.P2;
  const int N = E.N, n = c.NGAUS;
  const double pen = c.PENALT();
  if (!(pen > 0.0 && n > 1)) return;
  const int m = n - 1;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) {
      point_2d(c, E, XGQ(m, i), XGQ(m, j), 0, e, P);
      const double w = P.DET * WGQ(m, i) * WGQ(m, j);
      for (int a = 0; a < N; ++a) {
        for (int b = 0; b < N; ++b) {
          E.AKVX[a][b] += pen * w * P.SHDX[a] * P.SHDX[b];
          E.AKVY[a][b] += pen * w * P.SHDY[a] * P.SHDY[b];
        }
        for (int b = 0; b < 4; ++b) {
          E.CPX[a][b] -= w * P.SHDX[a] * P.SHFP[b];
          E.CPY[a][b] -= w * P.SHDY[a] * P.SHFP[b];
        }
      }
    }
}

// The side of element e between its corners na and nb (QUAD_SIDES,
// shape_topology.hpp): the coordinate fixed on it (1 r, 2 s) and, in `at`,
// its value; 0 when they are no side of it.
int side_of(const ElemCtx& c, int e, int na, int nb, double& at) {
  at = 0.0;
  for (int f = 1; f <= 4; ++f) {
    const auto [p, q] = QUAD_SIDES[static_cast<std::size_t>(f - 1)];
    const int cp = c.NEL(p, e), cq = c.NEL(q, e);
    if ((na == cp && nb == cq) || (na == cq && nb == cp)) {
      at = face_at(f);
      return face_kfix(f);
    }
  }
  return 0;
}

// Loaded sides: the kernel is evaluated at the side points and each point
// writes its line; nothing from the sides enters a sub-step.
void side_points_2d(ElemCtx& c, FrsElement& E, int e) {
  QuadPointOut& P = E.P2;
  Units& u = *c.units;
  const double pen = c.PENALT();
  for (int k = 1; k <= c.MAXSIL(); ++k) {
    if (c.NGPSI(1, k) != e) continue;
    const int ngaus0 = c.NGAUS;
    if (pen <= 1.0) ++c.NGAUS;
    const int g = c.NGAUS - 1;
    const int kind = c.NGPSI(4, k) == 3 ? 2 : 1;
    double at = 0.0;
    const int fixed = side_of(c, e, c.NGPSI(2, k), c.NGPSI(3, k), at);
    for (int i = 1; i <= g; ++i) {
      if (fixed != 0) {
        const double t = XGQ(g, i);
        point_2d(c, E, fixed == 1 ? at : t, fixed == 1 ? t : at, kind, e, P);
      }
      double rad = 1.0;
      RADGP(c.INDAX(), rad, E.X.data(), P.SHF.data(), E.N);
      u.write_list(c.IIZLAZ(), {"NBREL= ", e, "TAU= ", 0.0});
    }
    c.NGAUS = ngaus0;
  }
}

void terms_2d(ElemCtx& c, FrsElement& E, int e) {
  gather_2d(c, E, e);
  E.clear_terms();
  full_rule_2d(c, E, e);
  penalty_rule_2d(c, E, e);
  side_points_2d(c, E, e);
}

// ---- three dimensions ----------------------------------------------------------

void gather_3d(const ElemCtx& c, FrsElement& E, int e) {
  const int N = E.N;
  E.UEL.fill(0.0);
  E.UELOLD.fill(0.0);
  E.XYZEL.fill(0.0);
  for (int a = 0; a < N; ++a) {
    const int n = c.NEL(a + 1, e);
    for (int d = 0; d < 3; ++d) {
      E.XYZEL[d * 21 + a] = c.CCORD(d + 1, n);
      E.WEL[d * N + a] = c.WMESH(d + 1, n);
    }
    for (int l = 1; l <= 2; ++l) {
      auto& U = l == 2 ? E.UEL : E.UELOLD;
      for (int d = 0; d < 3; ++d) U[d * N + a] = c.GNODE(l, d + 1, n);
      U[3 * N + 8 + a] = c.GNODE(l, 5, n);
      if (a < 8) U[3 * N + a] = c.GNODE(l, 4, n);
    }
  }
}

void point_3d(const ElemCtx& c, const FrsElement& E, double r, double s, double t, int kfix,
              int e, HexPointOut& P) {
  HexPointIn in;
  in.R = r;
  in.S = s;
  in.T = t;
  in.KFIX = kfix;
  in.N = E.N;
  in.XYZEL = E.XYZEL.data();
  in.UEL = E.UEL.data();
  in.NBREL = e;
  in.NEL = c.NEL;
  in.LANG = c.LANG();
  in.IIZLAZ = c.IIZLAZ();
  in.IUPW = c.IUPW;
  SHPH21(*c.units, in, P);
}

// The volume rule of the hexahedron: convection, viscous, pressure
// Laplacian, coupling and body-force terms, and the element volume.
void volume_rule_3d(ElemCtx& c, FrsElement& E, int e) {
  HexPointOut& P = E.P3;
  const int N = E.N, n = c.NGAUS;
  const double rho = c.GUSM(), mu = c.AMI();
  const double bt = 1.0 + c.BETA() * c.TETAO();
  const bool coupling = c.PENALT() < 1.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= n; ++k) {
        point_3d(c, E, gauss_x(n, i), gauss_x(n, j), gauss_x(n, k), 0, e, P);
        double VX = 0.0, VY = 0.0, VZ = 0.0;
        RELV3D(E.UEL.data(), E.WEL.data(), VX, VY, VZ, N, P.SHF.data());
        const double w = P.DET * gauss_w(n, i) * gauss_w(n, j) * gauss_w(n, k);
        E.VOLEL += w;
        for (int a = 1; a <= N; ++a) {
          const double dxa = P.shd3(1, a), dya = P.shd3(2, a), dza = P.shd3(3, a);
          for (int b = 1; b <= N; ++b) {
            const double dxb = P.shd3(1, b), dyb = P.shd3(2, b), dzb = P.shd3(3, b);
            E.AKONV[a - 1][b - 1] += rho * w * P.shf(a) * (VX * dxb + VY * dyb + VZ * dzb);
            E.AKVX[a - 1][b - 1] += mu * w * (dxa * dxb + dya * dyb + dza * dzb);
          }
          if (a <= 8)
            for (int q = 1; q <= 8; ++q)
              E.APP[a - 1][q - 1] +=
                  w * (dxa * P.shd3(1, q) + dya * P.shd3(2, q) + dza * P.shd3(3, q));
          if (coupling)
            for (int q = 0; q < 8; ++q) {
              E.CPX[a - 1][q] += w * dxa * P.SHFP[q];
              E.CPY[a - 1][q] += w * dya * P.SHFP[q];
              E.CPZ[a - 1][q] += w * dza * P.SHFP[q];
            }
          E.FBX[a - 1] += rho * c.FB2() * bt * w * P.shf(a);
          E.FBY[a - 1] += rho * c.FB3() * bt * w * P.shf(a);
          E.FBP[a - 1] += rho * w * (c.FB2() * dxa + c.FB3() * dya);
        }
      }
}

// Face records: the kernel is evaluated at the face points (it checks the
// face); the face loads enter no sub-step.  A record whose nodes form no
// face of the element is passed over.
void face_points_3d(ElemCtx& c, FrsElement& E, int e) {
  HexPointOut& P = E.P3;
  const int n = c.NGAUS;
  for (int k = 1; k <= c.MAXSIL(); ++k) {
    if (c.NGPSI(1, k) != e) continue;
    const std::array<int, 5> frec{c.NGPSI(1, k), c.NGPSI(2, k), c.NGPSI(3, k), c.NGPSI(4, k),
                                  c.NGPSI(5, k)};
    const int face = HEXFAC(c.NEL, frec);
    if (face == 0) continue;
    const int kfix = face_kfix(face);
    const double at = face_at(face);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        const double p = gauss_x(n, i), q = gauss_x(n, j);
        if (kfix == 1) point_3d(c, E, at, p, q, kfix, e, P);
        if (kfix == 2) point_3d(c, E, p, at, q, kfix, e, P);
        if (kfix == 3) point_3d(c, E, p, q, at, kfix, e, P);
      }
  }
}

void terms_3d(ElemCtx& c, FrsElement& E, int e) {
  gather_3d(c, E, e);
  E.clear_terms();
  volume_rule_3d(c, E, e);
  E.AKVY = E.AKVX;  // one viscous matrix for the three components
  face_points_3d(c, E, e);
}

}  // namespace

void FRSTEP2D(ElemCtx& c) {
  auto work = std::make_unique<FrsElement>();
  FrsElement& E = *work;
  E.N = c.NDIM();
  E.NPR = 4;
  E.NSD = 2;
  run_substeps(c, E, [&](int e, int) { terms_2d(c, E, e); });
}

void FRSTEP3D(ElemCtx& c) {
  auto work = std::make_unique<FrsElement>();
  FrsElement& E = *work;
  E.N = c.NDIM();
  E.NPR = 8;
  E.NSD = 3;
  run_substeps(c, E, [&](int e, int) { terms_3d(c, E, e); });
}

}  // namespace flowfe
