#include "elements/flow3d/elem3d_old.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "control/load_cards.hpp"
#include "control/run_stop.hpp"
#include "control/units.hpp"
#include "control/utilities.hpp"
#include "elements/flow3d/hex_element.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "elements/geometry/wall_shear_3d.hpp"
#include "solvers/assembly.hpp"
#include "solvers/element_assembly.hpp"
#include "solvers/element_files.hpp"

namespace flowfe {

namespace {

constexpr int N8 = 8;
constexpr int NM = FlowBlocks3D::NMAX;

// The element node that each point of the 2x2x2 rule feeds in W3B.
constexpr std::array<int, 8> POINT_NODE = {1, 5, 4, 8, 2, 6, 3, 7};

// Per-element sums of the older routine beyond the flow blocks.
struct OldTerms : HexVolumeHook, HexFaceHook {
  ElemCtx* c = nullptr;
  HexElemWork* W = nullptr;
  const double* K = nullptr;  // PARLDL, 1-based
  bool wall = false;
  int point = 0;
  // Face record in hand.
  int word6 = 0;
  double F = 0.0;
  // w grad N_i . grad N_j and w N_i N_j.
  std::array<double, NM * NM> L{}, Mw{};
  std::array<double, N8> R{}, Q{}, S{}, qs{}, qm{}, qv{};

  void start(bool is_wall) {
    wall = is_wall;
    point = 0;
    L.fill(0.0);
    Mw.fill(0.0);
    for (auto* v : {&R, &Q, &S, &qs, &qm, &qv}) v->fill(0.0);
  }
  double U(int f, int i) const { return W->U(f, i); }

  void at_point(const HexPointOut& po, double wt) override {
    for (int j = 0; j < N8; ++j)
      for (int i = 0; i < N8; ++i) {
        L[i + NM * j] += wt * (po.SHD3[3 * i] * po.SHD3[3 * j] +
                               po.SHD3[3 * i + 1] * po.SHD3[3 * j + 1] +
                               po.SHD3[3 * i + 2] * po.SHD3[3 * j + 2]);
        Mw[i + NM * j] += wt * po.SHF[i] * po.SHF[j];
      }
    if (wall)
      for (int i = 0; i < N8; ++i) {
        // Node values (not interpolated), added once for every column j.
        const double wn = N8 * wt * po.SHF[i];
        const double u67 = U(6, i + 1) * U(7, i + 1);
        R[i] += K[1] * wn * u67;
        Q[i] += wn * u67;
        S[i] += wn * (U(6, i + 1) - K[3]);
      }
    // The nodal gradient of the wall pressure (field 9), shared by the wall-
    // face counts of the element's nodes; nodes on no wall face give nothing.
    const int t = W->node[POINT_NODE[point++]];
    for (int d = 0; d < 3; ++d) {
      double g = 0.0;
      for (int k = 0; k < N8; ++k) {
        const int nwf = c->INDEL(W->node[k + 1]);
        if (nwf != 0) g += po.SHD3[3 * k + d] * U(9, k + 1) / nwf;
      }
      c->W3B(d + 1, t) += g;
    }
  }

  void at_face_point(const HexPointOut& po, double fw) override {
    const double n[3] = {po.ANX, po.ANY, po.ANZ};
    for (int i = 0; i < N8; ++i) {
      const double wn = fw * po.SHF[i];
      if (word6 == 4) {
        for (int a = 0; a < 3; ++a) W->B.t[a][i] += F * wn * n[a];
        continue;
      }
      const int node = W->node[i + 1];
      const double dp = U(4, i + 1) - U(9, i + 1);
      qs[i] += ((U(5, i + 1) - U(6, i + 1)) * K[14] +
                (1.0 - K[15]) * 0.5 * (U(6, i + 1) + U(5, i + 1)) * K[12] * dp) * wn;
      qm[i] += U(8, i + 1) / (1.0 + U(8, i + 1)) * wn;
      qv[i] += K[12] * dp * wn;
      c->sw->PARLDL[13] = c->GNODE(2, 4, node) - c->GNODE(2, 9, node);
    }
  }

  // sum_j L(i,j) U_f(j)
  double LU(int i, int f) const {
    double s = 0.0;
    for (int j = 0; j < N8; ++j) s += L[i + NM * j] * U(f, j + 1);
    return s;
  }
};

}  // namespace

void ELEM3DOLD(ElemCtx& c, RMat XSENS, RVec YSENS) {
  Units& units = *c.units;
  const Switches& sw = *c.sw;
  const int N = c.NDIM(), NET = c.NET(), NDES = c.NDES(), NP = c.NPT(), NEQF = c.NEQF();
  if (N != N8 || c.NGAUS != 2) {
    units.write_list(SCREEN, {"ELEM3DOLD: ONLY 8-NODE HEXAHEDRA WITH 2X2X2 POINTS, NDIM= ", N,
                              " NGAUS= ", c.NGAUS});
    stop_run("ELEM3DOLD: element kind");
  }
  // Wall-face counts of the fluid elements; with the numbering of the second
  // pass every face would count, so they are formed in the first pass only.
  if (c.IPASS == 1) WALFAC(c.NEL, c.INDEL, NET, NP, N, c.ID);
  if (sw.ISPARS == 1) {
    if (c.ITER == 0) ELTSTR(units, sw, c.NEL, c.ID, NEQF, NET, N, c.NETIP());
    units.rewind(sw.IUELVL);
  }
  for (int e = 1; e <= NEQF; ++e) {
    YSENS(e) = 0.0;
    for (int k = 1; k <= 5; ++k) XSENS(k, e) = 0.0;
  }

  auto w = std::make_unique<HexElemWork>();
  HexElemWork& W = *w;
  hex_bind(c, W);
  ElementAssembler assembler(c, NDES);
  std::vector<double> sp(sw.ISYMSK == 1 ? static_cast<std::size_t>(NDES) * (NDES + 1) / 2 : 0);
  RMat SKE = c.SKE;
  FlowBlocks3D::Terms terms = hex_terms(c);
  const double* K = sw.PARLDL.data();
  const double A = c.ALFA, CC = c.CC(), DT = c.DT, GUSM = c.GUSM();
  const bool transient = c.NSTAC() == 0;
  const double rdt = transient ? 1.0 / DT : 0.0;
  const double coef[11] = {0, 0, 0, 0, 0, 0, K[6], K[7], K[8], K[5], K[5]};  // fields 6..10

  OldTerms T;
  T.c = &c;
  T.W = &W;
  T.K = K;
  bool have_F = false;

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    hex_gather(c, nbrel, W, 10);
    const int type = c.NEL(N + 1, nbrel);
    const bool wall = type == 2;
    W.B.clear();
    T.start(wall);
    hex_integrate_volume(c, W, &T);
    if (type == 1) hex_integrate_penalty(c, W);
    bool has_record = false;
    for (int m = 1; m <= c.MAXSIL(); ++m) {
      if (c.NGPSI(1, m) != nbrel) continue;
      has_record = true;
      T.word6 = c.NGPSI(6, m);
      if (T.word6 == 4 && !have_F) {
        have_F = true;
        T.F = 0.0;  // a deck without function 4 loads nothing
        if (c.NTABFT() >= 4)
          TIMFUN(units, c.TABF.data(), T.F, c.VVREME(), c.ITFMA(4), 4, c.NTABFT(), c.IIZLAZ());
      }
      hex_integrate_face(c, W, nbrel, m, T);
    }

    auto pos = [&](int f, int i) { return hex_pos(f, i, N); };
    double* RHSE = W.RHSE.data();
    if (type == 1) {
      for (int q = 0; q < NM * NM; ++q) W.B.K[q] = K[5] * T.L[q];
      W.B.tangent(SKE, NDES, terms);
      W.B.residual(RHSE, NDES, W.UEL.data(), W.UELP.data(), terms);
      // Momentum rows: pressure, penalty and loads only.
      for (int a = 0; a < 3; ++a)
        for (int i = 0; i < N; ++i) {
          double r = W.B.f[a][i] + W.B.t[a][i];
          for (int k = 0; k < 8; ++k) r -= W.B.G[a][i + NM * k] * W.U(4, k + 1);
          if (terms.penalty)
            for (int b = 0; b < 3; ++b)
              for (int j = 0; j < N; ++j) r -= W.B.P[3 * a + b][i + NM * j] * W.U(b + 1, j + 1);
          RHSE[pos(a + 1, i + 1) - 1] = r;
        }
      if (has_record)
        for (int i = 0; i < N; ++i) RHSE[pos(5, i + 1) - 1] += T.qs[i];
    } else {
      for (int col = 1; col <= NDES; ++col) std::fill_n(SKE.col(col), NDES, 0.0);
      std::fill_n(RHSE, NDES, 0.0);
      if (wall)
        for (int f = 6; f <= 10; ++f)
          for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
              double v = A * coef[f] * T.L[i + NM * j];
              if (f == 8) v += K[4] * GUSM * T.Mw[i + NM * j];
              SKE(pos(f, i + 1), pos(f, j + 1)) = v;
            }
      if (wall && transient)
        for (int j = 0; j < N; ++j)
          for (int i = 0; i < N; ++i) SKE(pos(5, i + 1), pos(5, j + 1)) = CC * W.B.M[i + NM * j] * rdt;
    }
    // Capacity of fields 5 to 10 in fluid and wall elements alike.
    if (transient && (type == 1 || wall))
      for (int f = 5; f <= 10; ++f)
        for (int j = 0; j < N; ++j)
          for (int i = 0; i < N; ++i) SKE(pos(f, i + 1), pos(f, j + 1)) += CC * T.Mw[i + NM * j] * rdt;

    if (wall) {
      for (int i = 0; i < N; ++i) {
        const double Ri = T.R[i];
        RHSE[pos(6, i + 1) - 1] = -Ri - coef[6] * T.LU(i, 6) + T.qs[i];
        RHSE[pos(7, i + 1) - 1] = -Ri - coef[7] * T.LU(i, 7) + T.qm[i];
        RHSE[pos(8, i + 1) - 1] = Ri - K[4] * W.U(8, i + 1) - coef[8] * T.LU(i, 8);
        RHSE[pos(9, i + 1) - 1] = Ri - coef[9] * T.LU(i, 9) + T.qv[i];
        RHSE[pos(10, i + 1) - 1] = Ri - coef[10] * T.LU(i, 10);
      }
      // Estimation sums of the equations of this element's nodes.
      for (int i = 0; i < N; ++i) {
        int e[11] = {};
        for (int f = 6; f <= 10; ++f) e[f] = W.LM[pos(f, i + 1) - 1];
        auto X = [&](int k, int f, double v) {
          if (e[f] != 0) XSENS(k, e[f]) += v;
        };
        auto Y = [&](int f, double v) {
          if (e[f] != 0) YSENS(e[f]) += v;
        };
        X(1, 6, A * T.LU(i, 6));
        X(2, 7, A * T.LU(i, 7));
        X(3, 8, A * T.LU(i, 8));
        X(4, 6, T.Q[i]);
        X(4, 7, T.Q[i]);
        X(4, 8, -T.Q[i]);
        X(4, 9, -T.Q[i]);
        X(4, 10, -T.Q[i]);
        Y(9, -A * K[5] * T.LU(i, 9));
        Y(10, -A * K[5] * T.LU(i, 10));
        if (has_record) {
          Y(6, T.qs[i]);
          Y(7, T.qm[i]);
          X(5, 8, -T.S[i]);
          Y(8, -K[4] * W.U(8, i + 1));
        }
      }
    }

    if (type == 1 && c.IPASS == 1) {
      Wss3dArgs wa;
      wa.NEL = c.NEL;
      wa.N = N;
      wa.ID = c.ID;
      wa.XYZEL = W.XYZEL.data();
      wa.UEL = W.UEL.data();
      wa.AMI = c.AMI();
      wa.LANG = c.LANG();
      wa.IIZLAZ = c.IIZLAZ();
      wa.IUPW = c.IUPW;
      wa.WSS = c.WSS;
      wa.NWF = c.INDEL;
      wa.NBREL = nbrel;
      WSS3D(units, wa);
    }

    if (sw.ISPARS == 1) {
      // The element values go to the element file; the sparse assembler is
      // not fed.
      if (sw.ISYMSK == 1) {
        for (int r = 1; r <= NDES; ++r)
          for (int col = 1; col <= NDES; ++col) SKE(r, col) = (SKE(r, col) + SKE(col, r)) * 0.5;
        UTPACK(SKE.data(), sp.data(), NDES);
      }
      ELTVAL(units, sw, SKE, c.NEL, c.ID, NDES, nbrel, N, c.NETIP());
      ADDRHS(c.RHSVEC.data(), RHSE, W.LM.data(), NDES);
    } else {
      assembler.add(W.LM.data(), SKE, RHSE);
    }
  }

  // Least-squares estimates of the five constants.
  std::array<double, 25> AN{};
  std::array<double, 5> b{}, x{};
  for (int e = 1; e <= NEQF; ++e)
    for (int k = 1; k <= 5; ++k) {
      b[k - 1] += XSENS(k, e) * YSENS(e);
      for (int l = 1; l <= 5; ++l) AN[(k - 1) + 5 * (l - 1)] += XSENS(k, e) * XSENS(l, e);
    }
  std::array<int, 5> lw{}, mw{};
  MINV(AN.data(), 5, lw.data(), mw.data());
  for (int k = 0; k < 5; ++k)
    for (int l = 0; l < 5; ++l) x[k] += AN[k + 5 * l] * b[l];
  for (int k = 1; k <= std::min(5, NEQF); ++k) YSENS(k) = x[k - 1];
  const int iu = c.IIZLAZ();
  units.write_list(iu, {"RESENJA SU: "});
  for (int k = 0; k < 5; ++k) units.write_list(iu, {x[k]});
  units.write_list(iu, {K[6], K[7], K[8], K[4], K[2], K[1]});
}

}  // namespace flowfe
