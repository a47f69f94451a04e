// ELEM2DM1 and ELEM2DM2: the quadrilateral elements of the transport models.
//
// The flow rows (velocity, pressure) are those of the standard quadrilateral
// (elem2d.hpp): its main and reduced rules, blocks and element fill are used
// as they are.  The rows of field 5 and of the transport fields are built
// here from blocks integrated at the same points (a MainPointHook):
//   AKL(i,j)  = W (gradN_i.gradN_j - I_ax N_i dN_j/dx / R)   Laplacian
//   AKLW(i,j) = W gradN_i.gradN_j                             planar Laplacian
//   CV(i,j)   = W N_i (v.gradN_j)                             convection
//   TX, TY    = W N_i N_j dT/dx, dT/dy                        its Newton terms
//   Q(i,j)    = W N_i N_j,  S(i) = W N_i                      mass, lumped mass
// and, at the points of the sides named by surface records with word 4 not
// 4, SV(i) = R WGQ DL N_i.  The reaction and exchange terms of the models
// take nodal values (c_f,i), so they are S(i) or SV(i) times a function of
// the values of node i.
//
// The element matrix is the derivative of minus the residual with respect
// to the nodal values (ALFA times the stiffness part, capacity terms without
// it), so the iterations of both passes are Newton iterations.
#include "elements/flow2d/transport2d.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/time_functions.hpp"
#include "core/units.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/geometry/recruitment.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "elements/geometry/wall_shear_2d.hpp"

namespace flowfe {

namespace {

using namespace flow2d;

// The interface source of oxidized LDL acts on elements whose YM (a quarter
// of the sum of the nodes' y values: the mean y of a 4-node element) lies
// below this value (the single-precision 0.024).
constexpr double YM_LIMIT = 0.024000000208616257;

// Blocks of field 5 and of the transport fields, and the side loads.
struct TransportBlocks final : MainPointHook, SidePointHook {
  int model = 1;
  const double* K = nullptr;  // PARLDL, 1-based
  const Elem2DLocal* e = nullptr;
  Flow2DBlocks* flow = nullptr;
  int N = 4, NG = 2, ityp = 1;
  int flow_INDAX = 0;  // 1: AKL carries the axisymmetric term
  double YM = 0.0;     // a quarter of the sum of the nodes' y values
  Blk AKL, AKLW, CV, TX, TY, Q, AKGP, GP9;
  NVec S, SV;
  // Side mode: a traction under time function 4 (word 4 = 4) or an
  // interface side.
  bool traction = false;
  bool traction_radius = false;  // the radius weights the traction
  double F = 0.0;
  // W3B of model 1 (empty view: not accumulated) and the element counts.
  RMat W3B;
  IVec INDEL;

  double u(int f, int i) const { return e->UEL[field_pos(f, i, N)]; }

  void clear() {
    for (Blk* b : {&AKL, &AKLW, &CV, &TX, &TY, &Q, &AKGP, &GP9})
      for (auto& row : *b) row.fill(0.0);
    S.fill(0.0);
    SV.fill(0.0);
  }

  // The element node that receives the W3B sums of point k: the table
  // (1, 3, 2, 4) of the 2 x 2 rule, the nearest node for other rules.
  int w3b_node(int k) const {
    static constexpr int TABLE[5] = {0, 1, 3, 2, 4};
    if (NG <= 2) return TABLE[k <= 4 ? k : 1];
    const GaussQ& g = gauss_q();
    const double r = g.XGQ[NG][(k - 1) / NG + 1], s = g.XGQ[NG][(k - 1) % NG + 1];
    int best = 1;
    double dbest = 1e30;
    for (int n = 1; n <= N; ++n) {
      const auto& [rn, sn] = QUAD9_NODES[static_cast<std::size_t>(n - 1)];
      const double d = (r - rn) * (r - rn) + (s - sn) * (s - sn);
      if (d < dbest) dbest = d, best = n;
    }
    return best;
  }

  void at_point(int k, const QuadPoint& P, double uc, double vc, double W, double R) override {
    const bool ax = flow_INDAX == 1;
    double c11 = 0, g9 = 0;
    for (int m = 1; m <= N; ++m) {
      c11 += P.SHF[m] * u(11, m);
      g9 += (P.SHDX[m] + P.SHDY[m]) * u(9, m);
    }
    const bool wall1 = model == 1 && ityp == 2;
    for (int i = 1; i <= N; ++i) {
      const double Ni = P.SHF[i], dxi = P.SHDX[i], dyi = P.SHDY[i];
      S[i] += W * Ni;
      for (int j = 1; j <= N; ++j) {
        const double Nj = P.SHF[j], dxj = P.SHDX[j], dyj = P.SHDY[j];
        const double lap = W * (dxi * dxj + dyi * dyj);
        AKLW[i][j] += lap;
        AKL[i][j] += ax ? lap - W * Ni * dxj / R : lap;
        CV[i][j] += W * Ni * (uc * dxj + vc * dyj);
        TX[i][j] += W * Ni * Nj * P.DTDX;
        TY[i][j] += W * Ni * Nj * P.DTDY;
        Q[i][j] += W * Ni * Nj;
        if (wall1) {
          AKGP[i][j] += 2.86e-16 * W * Ni * Nj * g9 * K[10];
          GP9[i][j] += 2.86e-16 * K[10] * W * Ni * c11 * (dxj + dyj);  // d(AKGP f11)/df9
        }
      }
    }
    if (model == 1 && W3B.data() != nullptr) {
      double gx = 0, gy = 0;
      for (int i = 1; i <= N; ++i) {
        const int cnt = INDEL(e->node[i]);
        if (cnt <= 0) continue;
        gx += P.SHDX[i] * u(10, i) / cnt;
        gy += P.SHDY[i] * u(10, i) / cnt;
      }
      const int n = e->node[w3b_node(k)];
      W3B(1, n) += gx;
      W3B(2, n) += gy;
    }
  }

  void at_side_point(const QuadPoint& P, double R, double wgq) override {
    if (traction) {
      const double ws = (traction_radius ? R : 1.0) * wgq * P.DL * F;
      for (int i = 1; i <= N; ++i) {
        flow->tx[i] += P.ANX * P.SHF[i] * ws;
        flow->ty[i] += P.ANY * P.SHF[i] * ws;
      }
      return;
    }
    for (int i = 1; i <= N; ++i) SV[i] += R * wgq * P.DL * P.SHF[i];
  }
};

// The work storage of one call of a routine, refilled per element.
struct Transport2DWork {
  Elem2DLocal e;
  Flow2DBlocks b;
  TransportBlocks t;
  std::array<double, MAXND> RHSE{};
  PackedTriangle SP{};
  QuadPointOut kern;
};

// The element's type word and mean y, read before its main rule.
struct TransportGather final : GatherHook {
  const ElemCtx* ctx = nullptr;
  TransportBlocks* t = nullptr;
  void gathered(int iel, Elem2DLocal& e) override {
    t->ityp = ctx->NEL(t->N + 1, iel);
    t->clear();
    double ysum = 0;
    for (int i = 1; i <= t->N; ++i) ysum += e.YE[i];
    t->YM = ysum / 4;  // the mean y of a 4-node element
  }
};

// The per-call setting shared by both models.
struct CallSetting {
  Flow2DParams p;
  bool zero_p = false;
  bool have_F = false;
  double F = 0.0;
};

// Time function 4 at the time of the step, evaluated at the first load of a
// call.  A deck with fewer than four time functions has no function 4: its
// load records carry no load.
double load_factor(ElemCtx& ctx, CallSetting& cs) {
  if (!cs.have_F) {
    cs.have_F = true;
    cs.F = 0.0;
    if (ctx.NTABFT() >= 4) {
      TIMFUN(*ctx.units, ctx.TABF.data(), cs.F, ctx.VVREME(), ctx.ITFMA(4), 4, ctx.NTABFT(),
             ctx.IIZLAZ());
      note_load_function_outside(ctx);
    }
  }
  return cs.F;
}

// Integrates the surface records of element iel: traction records (word 4 =
// 4) into the flow loads, the others into SV.  Returns whether an interface
// side was integrated.  A record whose nodes are no side of the element is
// skipped.
bool integrate_records(ElemCtx& ctx, CallSetting& cs, Transport2DWork& w, int iel, int model,
                       const KernelMsg& msg) {
  bool interface = false;
  for (int m = 1; m <= ctx.MAXSIL(); ++m) {
    if (ctx.NGPSI(1, m) != iel) continue;
    const int word4 = ctx.NGPSI(4, m);
    w.t.traction = word4 == 4;
    if (w.t.traction) w.t.F = load_factor(ctx, cs);
    const int KIND = model == 1 && word4 == 3 ? 2 : 1;
    const bool ok = side_points(cs.p, w.e, ctx.NGPSI(2, m), ctx.NGPSI(3, m), KIND, w.t, msg);
    if (ok && !w.t.traction) interface = true;
  }
  return interface;
}

// Per node the number of fluid elements (type word other than 2) that
// contain it: the divisor of the nodal wall shear stress.  Wall elements add
// nothing to the stress (their sides meet no flow), so counting them would
// scale the fluid's stress at the lumen by the share of fluid elements there.
void count_fluid_elements(const ElemCtx& ctx, std::vector<std::int32_t>& count) {
  const int N = ctx.NDIM();
  count.assign(static_cast<std::size_t>(ctx.NPT()), 0);
  for (int e = 1; e <= ctx.NET(); ++e) {
    if (ctx.NEL(N + 1, e) == 2) continue;
    for (int k = 1; k <= N; ++k) ++count[static_cast<std::size_t>(ctx.NEL(k, e)) - 1];
  }
}

// The wall shear stress of a fluid element's wall sides, averaged at each
// node over the fluid elements there (`fluid_count`).
void wall_shear(ElemCtx& ctx, Transport2DWork& w, int iel, const Flow2DParams& p,
                std::vector<std::int32_t>& fluid_count) {
  if (ctx.NEL(w.e.N + 1, iel) == 2) return;
  Wss2dArgs a;
  a.NEL = ctx.NEL;
  a.ID = ctx.ID;
  a.UEL = w.e.UEL.data() + 1;
  a.X = w.e.XE.data() + 1;
  a.Y = w.e.YE.data() + 1;
  a.N = w.e.N;
  a.AMI = ctx.AMI();
  a.PENALT = p.PENALT;
  a.INDAX = p.INDAX;
  a.AKT = ctx.AKT();
  a.IUPW = ctx.IUPW;
  a.NBREL = iel;
  a.IIZLAZ = ctx.IIZLAZ();
  a.NG = p.NG;
  a.WSS = ctx.WSS;
  a.NWF = IVec(fluid_count.data(), static_cast<std::int64_t>(fluid_count.size()));
  WSS2D(*ctx.units, a, w.kern);
}

// Clears the field-5 rows that the flow fill wrote; they are rebuilt here.
void clear_field5_rows(RMat SKE, double* RHSE, int N, int NDES) {
  for (int i = 1; i <= N; ++i) {
    const int r = field_pos(5, i, N);
    for (int c = 1; c <= NDES; ++c) SKE(r, c) = 0.0;
    RHSE[r - 1] = 0.0;
  }
}

// ---------------------------------------------------------------------------
// Model 1.

// The flow rows of a model-1 element; a wall element takes the flow blocks
// without the axisymmetric, buoyancy and mass terms.  The field-5 rows that
// the flow fill writes are cleared.
void model1_flow_rows(const Flow2DParams& p, const Transport2DWork& w, RMat SKE, double* RHSE,
                      int NDES) {
  const Elem2DLocal& e = w.e;
  const Flow2DBlocks& b = w.b;
  const int N = e.N;
  if (w.t.ityp == 1) {
    fill_elem2d(p, e, b, SKE, RHSE, NDES);
  } else {
    Flow2DParams q = p;
    q.INDAX = 0;
    q.NSTAC = 1;
    q.BETA = 0.0;
    fill_elem2d(q, e, b, SKE, RHSE, NDES);
    if (p.INDAX == 1)  // the continuity keeps its radial term
      for (int k = 1; k <= 4; ++k)
        for (int i = 1; i <= N; ++i) {
          SKE(2 * N + k, i) += p.ALFA * b.Br[i][k];
          RHSE[2 * N + k - 1] -= b.Br[i][k] * e.UEL[i];
        }
  }
  clear_field5_rows(SKE, RHSE, N, NDES);
}

// The element matrix and vector of one model-1 element by field and node.
struct Model1Rows {
  Model1Rows(const Transport2DWork& w, RMat ske, double* rhse, double* k)
      : e(w.e), t(w.t), SKE(ske), RHSE(rhse), K(k), N(w.e.N) {}
  const Elem2DLocal& e;
  const TransportBlocks& t;
  RMat SKE;
  double* RHSE;
  double* K;  // PARLDL, 1-based
  int N = 4;
  double A = 1.0;  // ALFA

  int P(int f, int i) const { return field_pos(f, i, N); }
  double& S(int f, int i, int g, int j) { return SKE(P(f, i), P(g, j)); }
  double& R(int f, int i) { return RHSE[P(f, i) - 1]; }
  double u(int f, int i) const { return e.UEL[P(f, i)]; }
  double uo(int f, int i) const { return e.UELP[P(f, i)]; }
};

// The blocks of the model-1 fields: field 5 convected and diffused with
// PARLDL(5) in fluid elements, the capacity of fields 5 to 11 in every
// element of a transient run, the diffusion of the wall fields and the
// pressure-gradient term of field 11 in wall elements.
void model1_field_blocks(Model1Rows& r, const Flow2DParams& p) {
  const TransportBlocks& t = r.t;
  const Elem2DLocal& e = r.e;
  const double* K = r.K;
  const int N = r.N;
  const bool fluid = t.ityp == 1, wall = t.ityp == 2, tr = p.NSTAC == 0;
  const double A = r.A, CC = p.CC, DT = p.DT;
  const double D5 = K[5];
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      if (fluid) {
        r.S(5, i, 5, j) = A * (D5 * t.AKL[i][j] + CC * t.CV[i][j]);
        r.SKE(r.P(5, i), j) = A * CC * t.TX[i][j];
        r.SKE(r.P(5, i), N + j) = A * CC * t.TY[i][j];
        r.R(5, i) -= D5 * t.AKL[i][j] * r.u(5, j) + CC * t.TX[i][j] * e.UEL[j] +
                     CC * t.TY[i][j] * e.UEL[N + j];
      }
      if (tr)
        for (int f = 5; f <= 11; ++f) {
          r.S(f, i, f, j) += CC * t.Q[i][j] / DT;
          r.R(f, i) -= CC * t.Q[i][j] * (r.u(f, j) - r.uo(f, j)) / DT;
        }
      if (wall) {
        const double dif[12] = {0, 0, 0, 0, 0, 0, K[6], K[7], K[8], 0, 0, K[9]};
        for (int f : {6, 7, 8, 11}) {
          r.S(f, i, f, j) += A * dif[f] * t.AKL[i][j];
          r.R(f, i) -= dif[f] * t.AKL[i][j] * r.u(f, j);
        }
        r.S(9, i, 9, j) += A * K[5] * t.AKLW[i][j];
        r.R(9, i) -= K[5] * t.AKLW[i][j] * r.u(9, j);
        r.S(10, i, 10, j) += A * t.AKLW[i][j];
        r.R(10, i) -= t.AKLW[i][j] * r.u(10, j);
        r.S(11, i, 11, j) += A * t.AKGP[i][j];  // dr11/dc11 of the pressure-gradient term
        r.S(11, i, 9, j) += A * t.GP9[i][j];    // dr11/dc9
        r.R(11, i) -= t.AKGP[i][j] * r.u(11, j);
      }
    }
}

// The reactions of the wall fields at node i, with nodal values, each
// counted once per column (n times).
void model1_wall_reactions(Model1Rows& r, int i) {
  const double* K = r.K;
  const double A = r.A, n = r.N;
  const double s = r.t.S[i];
  const double f6 = r.u(6, i), f7 = r.u(7, i), f8 = r.u(8, i), f11 = r.u(11, i);
  const double RX1 = n * K[1] * s * f6 * f7, RX2 = n * K[2] * s * (f6 - K[3]);
  const double RX4 = n * K[4] * s * f8, RX11 = n * K[11] * s * f11;
  r.R(6, i) -= RX1 + RX11;
  r.R(7, i) -= RX1;
  r.R(8, i) += RX1 + RX2 - RX4;
  r.R(9, i) += RX1;
  r.R(10, i) += RX1;
  r.R(11, i) += RX11;
  const double d6 = n * K[1] * s * f7, d7 = n * K[1] * s * f6;  // dRX1/dc6, dRX1/dc7
  r.S(6, i, 6, i) += A * d6;
  r.S(6, i, 7, i) += A * d7;
  r.S(6, i, 11, i) += A * n * K[11] * s;
  r.S(7, i, 6, i) += A * d6;
  r.S(7, i, 7, i) += A * d7;
  r.S(8, i, 6, i) -= A * (d6 + n * K[2] * s);
  r.S(8, i, 7, i) -= A * d7;
  r.S(8, i, 8, i) += A * n * K[4] * s;
  for (int f : {9, 10}) {
    r.S(f, i, 6, i) -= A * d6;
    r.S(f, i, 7, i) -= A * d7;
  }
  r.S(11, i, 11, i) -= A * n * K[11] * s;
}

// The lumen-wall exchange of node i at the interface sides: the transfer
// between fields 5 and 11, macrophage recruitment, the oxidized-LDL source
// (WSSM the wall shear stress it divides by) and, in a wall element, the
// filtration into the wall pressure.
void model1_interface(Model1Rows& r, const ElemCtx& ctx, int i, double WSSM) {
  double* K = r.K;
  const double A = r.A;
  const double sv = r.t.SV[i];
  const int node = r.e.node[i];
  const double VFL = K[14] * sv * (r.u(5, i) - r.u(11, i));
  r.R(5, i) += VFL;
  r.R(11, i) += VFL;
  r.S(5, i, 5, i) -= A * K[14] * sv;
  r.S(5, i, 11, i) += A * K[14] * sv;
  r.S(11, i, 5, i) -= A * K[14] * sv;
  r.S(11, i, 11, i) += A * K[14] * sv;
  // Macrophage recruitment f8/(f8+1).
  const Recruitment rc = recruitment(r.u(8, i));
  r.R(7, i) += sv * rc.value;
  r.S(7, i, 8, i) -= A * sv * rc.slope;
  // Oxidized-LDL source: one value for every row of the element, with the
  // wall shear stress of the element's last node.
  if (r.t.YM < YM_LIMIT) r.R(6, i) += 1e-13 / WSSM;
  // Filtration into the wall pressure.
  K[13] = ctx.GNODE(2, 4, node) - r.u(9, i);
  if (r.t.ityp == 2) {
    r.R(9, i) += sv * K[12] * K[13];
    r.S(9, i, 9, i) += A * K[12] * sv;
  }
}

// The wall shear stress magnitude at the element's last node, floored at 1.
double last_node_wss(const ElemCtx& ctx, const Elem2DLocal& e) {
  double WSSM = 0.0;
  for (int a = 1; a <= 3; ++a) WSSM += ctx.WSS(a, e.node[e.N]) * ctx.WSS(a, e.node[e.N]);
  WSSM = std::sqrt(WSSM);
  if (WSSM < 1e-10) WSSM = 1.0;
  return WSSM;
}

void fill_model1(ElemCtx& ctx, const CallSetting& cs, Transport2DWork& w, bool interface,
                 RMat SKE, int NDES) {
  const Flow2DParams& p = cs.p;
  double* RHSE = w.RHSE.data();
  model1_flow_rows(p, w, SKE, RHSE, NDES);
  Model1Rows r(w, SKE, RHSE, ctx.sw->PARLDL.data());
  r.A = p.ALFA;
  model1_field_blocks(r, p);
  const double WSSM = last_node_wss(ctx, w.e);
  for (int i = 1; i <= r.N; ++i) {
    if (w.t.ityp == 2) model1_wall_reactions(r, i);
    if (interface) model1_interface(r, ctx, i, WSSM);
  }
}

// ---------------------------------------------------------------------------
// Model 2.

void fill_model2(ElemCtx& ctx, const CallSetting& cs, Transport2DWork& w, bool interface,
                 RMat SKE, int NDES) {
  const Flow2DParams& p = cs.p;
  const Elem2DLocal& e = w.e;
  const TransportBlocks& t = w.t;
  double* RHSE = w.RHSE.data();
  const double* K = ctx.sw->PARLDL.data();
  const int N = e.N;
  const bool fluid = t.ityp == 1, wall = t.ityp == 2, tr = p.NSTAC == 0;
  const double A = p.ALFA, CC = p.CC, DT = p.DT;
  const double K7 = 1e-18 / ctx.AMI();

  fill_elem2d(p, e, w.b, SKE, RHSE, NDES);
  clear_field5_rows(SKE, RHSE, N, NDES);

  auto P = [&](int f, int i) { return field_pos(f, i, N); };
  auto S = [&](int f, int i, int g, int j) -> double& { return SKE(P(f, i), P(g, j)); };
  auto R = [&](int f, int i) -> double& { return RHSE[P(f, i) - 1]; };
  auto u = [&](int f, int i) { return e.UEL[P(f, i)]; };
  auto uo = [&](int f, int i) { return e.UELP[P(f, i)]; };

  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      if (fluid) {
        S(5, i, 5, j) = A * (K[5] * t.AKL[i][j] + t.CV[i][j]);
        SKE(P(5, i), j) = A * t.TX[i][j];
        SKE(P(5, i), N + j) = A * t.TY[i][j];
        R(5, i) -=
            K[5] * t.AKL[i][j] * u(5, j) + t.TX[i][j] * e.UEL[j] + t.TY[i][j] * e.UEL[N + j];
      }
      if (tr)
        for (int f : {5, 6}) {
          S(f, i, f, j) += CC * t.Q[i][j] / DT;
          R(f, i) -= CC * t.Q[i][j] * (u(f, j) - uo(f, j)) / DT;
        }
      if (wall) {
        S(6, i, 6, j) += A * K[6] * t.AKL[i][j];
        R(6, i) -= K[6] * t.AKL[i][j] * u(6, j);
        S(7, i, 7, j) += A * K7 * t.AKLW[i][j];
        R(7, i) -= K7 * t.AKLW[i][j] * u(7, j);
      }
    }
  for (int i = 1; i <= N; ++i) {
    // Consumption of field 6 (nodal values).
    R(6, i) -= K[2] * t.S[i] * u(6, i);
    S(6, i, 6, i) += A * K[2] * t.S[i];
    if (!interface) continue;
    // Transmural volume flux Jv and solute flux Js of the interface sides.
    const double sv = t.SV[i];
    const double f5 = u(5, i), f6 = u(6, i), f7 = u(7, i);
    const double Jv = K[3] * (ctx.GNODE(2, 4, e.node[i]) - f7);
    const double Js = K[7] * (f5 - f6) + (1 - K[8]) * Jv * (f5 + f6) / 2;
    const double dJs5 = K[7] + (1 - K[8]) * Jv / 2, dJs6 = -K[7] + (1 - K[8]) * Jv / 2;
    const double dJs7 = -(1 - K[8]) * K[3] * (f5 + f6) / 2;
    for (int f : {5, 6}) {
      R(f, i) += sv * Js;
      S(f, i, 5, i) -= A * sv * dJs5;
      S(f, i, 6, i) -= A * sv * dJs6;
      S(f, i, 7, i) -= A * sv * dJs7;
    }
    R(7, i) += sv * Jv;
    S(7, i, 7, i) += A * sv * K[3];
  }
}

// ---------------------------------------------------------------------------

void run_transport(ElemCtx& ctx, int model) {
  ctx.NBREL = 1;
  if (model == 2) {
    ctx.AKT() = ctx.sw->PARLDL[5];
    ctx.sw->PARLDL[11] = ctx.sw->PARLDL[2];
  }
  const int NET = ctx.NET();
  if (NET < 1) return;
  CallSetting cs;
  cs.p = params_from(ctx);
  // The recovered penalty pressures are no unknowns (see ELEM2D).
  cs.zero_p = cs.p.PENALT > 1;
  const int NDES = ctx.NDES();
  const int N = ctx.NDIM();
  const int last_field = model == 1 ? 11 : 9;
  RMat SKE = ctx.SKE;
  const auto work = std::make_unique<Transport2DWork>();
  Transport2DWork& w = *work;
  TransportBlocks& t = w.t;
  t.model = model;
  t.K = ctx.sw->PARLDL.data();
  t.e = &w.e;
  t.flow = &w.b;
  t.N = N;
  t.NG = cs.p.NG;
  t.flow_INDAX = cs.p.INDAX;
  t.traction_radius = model == 2;
  t.W3B = model == 1 ? ctx.W3B : RMat();
  t.INDEL = ctx.INDEL;

  // Model 1: the wall shear stress of the step, from the velocities of pass
  // 1, before the element loop.  In pass 2 no node has a velocity equation,
  // every side would count as a wall side, and the stress that the transport
  // terms read must stay that of pass 1.
  std::vector<std::int32_t> fluid_count;
  if (ctx.IPASS == 1) count_fluid_elements(ctx, fluid_count);
  if (model == 1 && ctx.IPASS == 1)
    for (int iel = 1; iel <= NET; ++iel) {
      gather_elem2d(ctx, iel, w.e, cs.zero_p, last_field);
      wall_shear(ctx, w, iel, cs.p, fluid_count);
    }

  TransportGather type;
  type.ctx = &ctx;
  type.t = &t;
  ElementOpening how;
  how.zero_corner_pressure = cs.zero_p;
  how.last_field = last_field;
  how.after_gather = &type;
  how.at_point = &t;
  for (int iel = 1; iel <= NET; ++iel) {
    const KernelMsg msg = open_element(ctx, cs.p, iel, w.e, w.b, how);
    if (model == 1 || t.ityp == 1) integrate_reduced(cs.p, w.e, w.b, msg);
    const bool interface = integrate_records(ctx, cs, w, iel, model, msg);
    if (model == 1) {
      fill_model1(ctx, cs, w, interface, SKE, NDES);
    } else {
      fill_model2(ctx, cs, w, interface, SKE, NDES);
      if (ctx.IPASS == 1) wall_shear(ctx, w, iel, cs.p, fluid_count);
    }
    assemble_element(ctx, SKE, w.RHSE.data(), w.e.LM.data() + 1, NDES, w.SP);
  }
  ctx.NBREL = NET + 1;
}

}  // namespace

void ELEM2DM1(ElemCtx& ctx) { run_transport(ctx, 1); }

void ELEM2DM2(ElemCtx& ctx) { run_transport(ctx, 2); }

}  // namespace flowfe
