// ELEM3DM1: the transport-model hexahedron.
//
// Wall elements (type word 2) solve six coupled diffusion-reaction equations
// for the fields 6 oxidized LDL (c6), 7 macrophages (c7), 8 cytokines (c8),
// 9 wall pressure (c9), 10 potential atherosclerosis growth (c10) and 11 wall
// LDL (c11), with the constants k1..k19 of PARLDL.  Per element, with
// L(i,j) = w gradN_i.gradN_j, Q(i,j) = w N_i N_j, point values c̄f and point
// gradients gf, the residual rows are (n = nodes per element, nodal values
// c_f,i where the model takes them so):
//   r6  = -k6 L c6 - 2 k1 c̄6 c̄7 w N_i
//   r7  = -k7 L c7 - 2 k1 c̄6 c̄7 w N_i
//   r8  = -k8 L c8 - k4 Q c8 - w N_i (g6.g11) + 2 k1 c̄6 c̄7 w N_i
//   r9  = -L c9  + n k1 c6,i c7,i w N_i
//   r10 = -L c10 + n k1 c6,i c7,i w N_i
//   r11 = -k9 L c11 - 1e-18 k10 (g9x+g9y+g9z) Q c11 + n k11 c11,i w N_i
// The faces named by surface records (word 6 not 4) add the filtration
// k12 N_i a (p_i - c9,i) to row 9 and, for word 6 = 2, the recruitment
// k17 N_i a c8/(1+c8) to row 7 and the shear-stress term
// k18 N_i a tau^-k19 / 1e7 to rows 6 and 11; an element with a record gets
// the source n k2 (c6,i - k3) w N_i in row 8.
//
// In transient runs (NSTAC = 0) fields 5 to 10 of a wall element carry the
// capacity CC Q (c_f - c_f,prev)/DT in the residual, with CC Q/DT in the
// tangent, as the plane element does: with SPECH > 0 the wall integrates in
// time (backward Euler), with SPECH = 0 (no heat cards) it is quasi-steady.
// A capacity in the tangent alone only damps the iterations, which then
// close part of the gap each: with SPECH 1 every such run stopped in its
// first step at the iteration limit, field 6 not converged.
//
// The tangent SKE is the derivative of minus the residual with respect to the
// transport fields (ALFA times it), plus the capacity without ALFA.
#include "elements/flow3d/elem3d_transport.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/time_functions.hpp"
#include "core/units.hpp"
#include "elements/flow3d/hex_element.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "elements/geometry/recruitment.hpp"
#include "solvers/element_assembly.hpp"

namespace flowfe {

namespace {

// The terms of one element beyond the flow blocks, added at the volume and
// face points.  Wall-element terms go straight into SKE and RHSE, which are
// cleared before the element's integration.
struct TransportTerms final : HexVolumeHook, HexFaceHook {
  const double* K = nullptr;  // PARLDL, 1-based
  HexElemWork* W = nullptr;
  ElemCtx* c = nullptr;
  RMat SKE;
  int N = 8;
  int type = 1;
  double A = 1.0, CC = 0.0, DT = 1.0;
  bool transient = false;
  int word6 = 0;                          // word 6 of the record being integrated
  double F = 0.0;                         // load factor of word-6 = 4 records
  double VOL = 0.0;                       // fluid volume of the call
  std::array<double, HEX_NMAX + 1> SN{};  // sum over the points of w N_i

  int P(int f, int i) const { return hex_pos(f, i, N); }
  double& S(int f, int i, int g, int j) { return SKE(P(f, i), P(g, j)); }
  double& R(int f, int i) { return W->RHSE[P(f, i) - 1]; }
  double U(int f, int i) const { return W->U(f, i); }

  void start(int t) {
    type = t;
    SN.fill(0.0);
  }

  void at_point(const HexPointOut& po, double w) override {
    if (type == 1) {
      VOL += w;
      return;
    }
    if (type != 2) {
      // An element of another type keeps only the capacity of field 5.
      if (transient) add_capacity(po, w, 5, 5);
      return;
    }
    auto Ni = [&](int i) { return po.SHF[i - 1]; };
    auto dN = [&](int a, int i) { return po.SHD3[3 * (i - 1) + a]; };
    // Point values and gradients of the fields.
    std::array<double, 12> cb{};
    std::array<std::array<double, 3>, 12> g{};
    for (int f = 5; f <= 11; ++f)
      for (int k = 1; k <= N; ++k) {
        cb[f] += Ni(k) * U(f, k);
        for (int a = 0; a < 3; ++a) g[f][a] += dN(a, k) * U(f, k);
      }
    const double c6 = cb[6], c7 = cb[7], c8 = cb[8], c11 = cb[11];
    const double g6g11 = g[6][0] * g[11][0] + g[6][1] * g[11][1] + g[6][2] * g[11][2];
    const double gs9 = 1e-18 * K[10] * (g[9][0] + g[9][1] + g[9][2]);
    const double reac = 2 * K[1] * c6 * c7;  // the c6.c7 reaction, both terms
    for (int i = 1; i <= N; ++i) {
      const double wN = w * Ni(i);
      SN[i] += wN;
      auto dg = [&](int f) {
        return w * (dN(0, i) * g[f][0] + dN(1, i) * g[f][1] + dN(2, i) * g[f][2]);
      };
      R(6, i) -= K[6] * dg(6) + reac * wN;
      R(7, i) -= K[7] * dg(7) + reac * wN;
      R(8, i) -= K[8] * dg(8) + K[4] * c8 * wN + g6g11 * wN - reac * wN;
      R(9, i) -= dg(9);
      R(10, i) -= dg(10);
      R(11, i) -= K[9] * dg(11) + gs9 * c11 * wN;
      for (int j = 1; j <= N; ++j) {
        const double L = w * (dN(0, i) * dN(0, j) + dN(1, i) * dN(1, j) + dN(2, i) * dN(2, j));
        const double Q = wN * Ni(j);
        const double gj11 = dN(0, j) * g[11][0] + dN(1, j) * g[11][1] + dN(2, j) * g[11][2];
        const double gj6 = dN(0, j) * g[6][0] + dN(1, j) * g[6][1] + dN(2, j) * g[6][2];
        S(6, i, 6, j) += A * (K[6] * L + 2 * K[1] * c7 * Q);   // dr6/dc6
        S(6, i, 7, j) += A * 2 * K[1] * c6 * Q;                // dr6/dc7
        S(7, i, 6, j) += A * 2 * K[1] * c7 * Q;                // dr7/dc6
        S(7, i, 7, j) += A * (K[7] * L + 2 * K[1] * c6 * Q);   // dr7/dc7
        S(8, i, 6, j) += A * (wN * gj11 - 2 * K[1] * c7 * Q);  // dr8/dc6
        S(8, i, 7, j) -= A * 2 * K[1] * c6 * Q;                // dr8/dc7
        S(8, i, 8, j) += A * K[8] * L + K[4] * Q;              // dr8/dc8
        S(8, i, 11, j) += A * wN * gj6;                        // dr8/dc11
        S(9, i, 9, j) += A * L;
        S(10, i, 10, j) += A * L;
        S(11, i, 11, j) += A * (K[9] * L + gs9 * Q);  // dr11/dc11
        S(11, i, 9, j) +=
            A * 1e-18 * K[10] * (dN(0, j) + dN(1, j) + dN(2, j)) * wN * c11;  // dr11/dc9
      }
    }
    if (transient) add_capacity(po, w, 5, 10);
  }

  // The capacity CC Q/DT of fields first..last at a volume point: in the
  // tangent, and against the field's previous step in the residual.
  void add_capacity(const HexPointOut& po, double w, int first, int last) {
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) {
        const double m = CC * w * po.SHF[i - 1] * po.SHF[j - 1] / DT;
        for (int f = first; f <= last; ++f) {
          S(f, i, f, j) += m;
          R(f, i) -= m * (U(f, j) - W->UP(f, j));
        }
      }
  }

  void at_face_point(const HexPointOut& po, double a) override {
    if (word6 == 4) {
      // A normal pressure load of a fluid element.
      if (type != 1) return;
      const double n[3] = {po.ANX, po.ANY, po.ANZ};
      for (int ax = 0; ax < 3; ++ax)
        for (int i = 0; i < N; ++i) W->B.t[ax][i] += a * n[ax] * po.SHF[i] * F;
      return;
    }
    if (type != 2) return;
    for (int i = 1; i <= N; ++i) {
      const int node = W->node[i];
      const double aN = a * po.SHF[i - 1];
      // Filtration into the wall pressure.
      R(9, i) += K[12] * aN * (c->GNODE(2, 4, node) - U(9, i));
      S(9, i, 9, i) += A * K[12] * aN;
      if (word6 != 2) continue;
      // Macrophage recruitment c8/(1+c8).
      const Recruitment rc = recruitment(U(8, i));
      R(7, i) += K[17] * aN * rc.value;
      S(7, i, 8, i) -= A * K[17] * aN * rc.slope;
      double tau =
          std::sqrt(c->WSS(1, node) * c->WSS(1, node) + c->WSS(2, node) * c->WSS(2, node) +
                    c->WSS(3, node) * c->WSS(3, node));
      if (tau < 1e-10) tau = 0.001;
      const double shear = K[18] * aN * std::pow(tau, -K[19]) / 1e7;
      R(6, i) += shear;
      R(11, i) += shear;
    }
  }

  // The nodal source terms of a wall element, after its points and faces.
  void finish_wall(bool has_record) {
    const double n = N;
    for (int i = 1; i <= N; ++i) {
      const double s = SN[i];
      const double c6 = U(6, i), c7 = U(7, i);
      for (int f : {9, 10}) {
        R(f, i) += n * K[1] * c6 * c7 * s;
        S(f, i, 6, i) -= A * n * K[1] * c7 * s;
        S(f, i, 7, i) -= A * n * K[1] * c6 * s;
      }
      R(11, i) += n * K[11] * U(11, i) * s;
      S(11, i, 11, i) -= A * n * K[11] * s;
      if (has_record) {
        R(8, i) += n * K[2] * (c6 - K[3]) * s;
        S(8, i, 6, i) -= A * n * K[2] * s;
      }
    }
  }
};

}  // namespace

void ELEM3DM1(ElemCtx& c) {
  const int N = c.NDIM();
  const int NET = c.NET();
  const int NDES = c.NDES();
  const int NP = c.NPT();

  // Per-node counts: the fluid wall faces in pass 1, the surface records in
  // pass 2.
  if (c.IPASS == 1) {
    WALFAC(c.NEL, c.INDEL, NET, NP, N, c.ID);
  } else {
    for (int n = 1; n <= NP; ++n) c.INDEL(n) = 0;
    for (int m = 1; m <= c.MAXSIL(); ++m)
      for (int k = 2; k <= 5; ++k) {
        const int n = c.NGPSI(k, m);
        if (n >= 1 && n <= NP) c.INDEL(n) += 1;
      }
  }

  auto w = std::make_unique<HexElemWork>();
  HexElemWork& W = *w;
  hex_bind(c, W);
  ElementAssembler assembler(c, NDES);
  RMat SKE = c.SKE;
  const FlowBlocks3D::Terms terms = hex_terms(c);

  TransportTerms T;
  T.K = c.sw->PARLDL.data();
  T.W = &W;
  T.c = &c;
  T.SKE = SKE;
  T.N = N;
  T.A = c.ALFA;
  T.CC = c.CC();
  T.DT = c.DT;
  T.transient = c.NSTAC() == 0;
  // The load factor: time function 4 at the time of the step, evaluated at the
  // first load of the call.  A deck with fewer than four time functions has no
  // function 4: its load records carry no load.
  bool have_F = false;

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    hex_gather(c, nbrel, W, 11);
    const int type = c.NEL(N + 1, nbrel);
    W.B.clear();
    T.start(type);
    if (type != 1) {
      for (int col = 1; col <= NDES; ++col) std::fill_n(SKE.col(col), NDES, 0.0);
      std::fill_n(W.RHSE.data(), NDES, 0.0);
    }
    hex_integrate_volume(c, W, &T);
    hex_integrate_penalty(c, W);
    bool has_record = false;
    for (int m = 1; m <= c.MAXSIL(); ++m) {
      if (c.NGPSI(1, m) != nbrel) continue;
      has_record = true;
      T.word6 = c.NGPSI(6, m);
      if (T.word6 == 4 && type == 1 && !have_F) {
        have_F = true;
        T.F = 0.0;
        if (c.NTABFT() >= 4) {
          TIMFUN(*c.units, c.TABF.data(), T.F, c.VVREME(), c.ITFMA(4), 4, c.NTABFT(), c.IIZLAZ());
          note_load_function_outside(c);
        }
      }
      hex_integrate_face(c, W, nbrel, m, T);
    }

    if (type == 1) {
      W.B.tangent(SKE, NDES, terms);
      W.B.residual(W.RHSE.data(), NDES, W.UEL.data(), W.UELP.data(), terms);
      if (c.IPASS == 1) hex_wall_shear(c, W, nbrel);
    } else if (type == 2) {
      T.finish_wall(has_record);
    }
    assembler.add(W.LM.data(), SKE, W.RHSE.data());
  }
  c.units->write_list(c.IIZLAZ(), {"VOLUME= ", T.VOL});
}

}  // namespace flowfe
