#include "elements/flow3d/elem3d_old.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "core/time_functions.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/flow3d/hex_element.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "elements/geometry/recruitment.hpp"
#include "solvers/element_assembly.hpp"
#include "solvers/element_files.hpp"

namespace flowfe {

namespace {

constexpr int NM = HEX_NMAX;
using Block = std::array<double, (NM + 1) * (NM + 1)>;  // (i, j) 1-based at i + (NM+1) j

// Sums of one element at the volume points (both element types) and at the
// face points of its surface records.
struct OldTerms final : HexVolumeHook, HexFaceHook {
  ElemCtx* c = nullptr;
  HexElemWork* W = nullptr;
  const double* K = nullptr;  // PARLDL, 1-based
  int N = 8;
  int type = 1;
  int point = 0;  // volume point of the element, in loop order
  bool w3b = false;
  Block L{}, Q{};                               // w gradN.gradN, w N N
  std::array<double, NM + 1> SN{};              // w N_i
  std::array<double, NM + 1> qs{}, qm{}, qv{};  // flux amounts of the faces
  int word6 = 0;
  double F = 0.0;  // time function 4, for word-6 = 4 records

  static int ij(int i, int j) { return i + (NM + 1) * j; }
  double U(int f, int i) const { return W->U(f, i); }

  void start(int t) {
    type = t;
    point = 0;
    L.fill(0.0);
    Q.fill(0.0);
    SN.fill(0.0);
    qs.fill(0.0);
    qm.fill(0.0);
    qv.fill(0.0);
  }

  void at_point(const HexPointOut& po, double w) override {
    ++point;
    for (int i = 1; i <= N; ++i) {
      const double ni = po.SHF[i - 1];
      SN[i] += w * ni;
      for (int j = 1; j <= N; ++j) {
        const double gg = po.SHD3[3 * (i - 1)] * po.SHD3[3 * (j - 1)] +
                          po.SHD3[3 * (i - 1) + 1] * po.SHD3[3 * (j - 1) + 1] +
                          po.SHD3[3 * (i - 1) + 2] * po.SHD3[3 * (j - 1) + 2];
        L[ij(i, j)] += w * gg;
        Q[ij(i, j)] += w * ni * po.SHF[j - 1];
      }
    }
    // Nodal gradient of the growth field, shared by the wall-face counts.
    if (!w3b || point > 8) return;
    // The corner nearest each point of the rule, r outermost, every rule from
    // its negative abscissa: (-,-,-) is node 7, ..., (+,+,+) node 1.
    static constexpr int t[9] = {0, 7, 3, 6, 2, 8, 4, 5, 1};
    std::array<double, 3> g{};
    for (int k = 1; k <= N; ++k) {
      const int cnt = c->INDEL(W->node[k]);
      if (cnt <= 0) continue;
      for (int a = 0; a < 3; ++a) g[a] += po.SHD3[3 * (k - 1) + a] * U(10, k) / cnt;
    }
    const int n = W->node[t[point]];
    for (int a = 0; a < 3; ++a) c->W3B(a + 1, n) += g[a];
  }

  void at_face_point(const HexPointOut& po, double fw) override {
    if (word6 == 4) {
      if (type != 1) return;  // only the momentum rows of fluid elements
      const double nrm[3] = {po.ANX, po.ANY, po.ANZ};
      for (int a = 0; a < 3; ++a)
        for (int i = 0; i < N; ++i) W->B.t[a][i] += F * fw * nrm[a] * po.SHF[i];
      return;
    }
    for (int i = 1; i <= N; ++i) {
      const double aN = fw * po.SHF[i - 1];
      const double u4 = i <= 8 ? U(4, i) : 0.0;
      const double jv = K[12] * (u4 - U(9, i));
      qs[i] += ((U(5, i) - U(6, i)) * K[14] + (1 - K[15]) * 0.5 * (U(6, i) + U(5, i)) * jv) * aN;
      qm[i] += recruitment(U(8, i)).value * aN;  // uptake c8/(1+c8)
      qv[i] += jv * aN;
      const int node = W->node[i];
      c->sw->PARLDL[13] = c->GNODE(2, 4, node) - c->GNODE(2, 9, node);
    }
  }
};

}  // namespace

void ELEM3DOLD(ElemCtx& c, RMat XSENS, RVec YSENS) {
  Units& units = *c.units;
  const int N = c.NDIM();
  const int NET = c.NET();
  const int NDES = c.NDES();
  const int NEQF = c.NEQF();
  const bool sparse = c.ISPARS() == 1;
  double* K = c.sw->PARLDL.data();

  // ---- start of the call ---------------------------------------------------------
  // Wall-face counts of the fluid elements.  In pass 2 no node has a
  // velocity equation and every fluid face would count; the counts of pass 1
  // stay.
  if (c.IPASS == 1) WALFAC(c.NEL, c.INDEL, NET, c.NPT(), N, c.ID);
  if (sparse) {
    if (c.ITER == 0) ELTSTR(units, *c.sw, c.NEL, c.ID, NEQF, NET, N, c.NETIP());
    units.rewind(c.sw->IUELVL);
  }
  for (std::int64_t e = 1; e <= YSENS.size(); ++e) YSENS(e) = 0.0;
  for (std::int64_t e = 1; e <= XSENS.dim2(); ++e)
    for (int k = 1; k <= 5; ++k) XSENS(k, e) = 0.0;

  auto w = std::make_unique<HexElemWork>();
  HexElemWork& W = *w;
  hex_bind(c, W);
  ElementAssembler assembler(c, NDES);
  RMat SKE = c.SKE;
  FlowBlocks3D::Terms terms = hex_terms(c);
  terms.momentum_operator = false;
  const double A = c.ALFA, CC = c.CC(), DT = c.DT;
  const bool transient = c.NSTAC() == 0;

  auto T = std::make_unique<OldTerms>();
  T->c = &c;
  T->W = &W;
  T->K = K;
  T->N = N;
  T->w3b = c.NGAUS == 2 && c.W3B.data() != nullptr;
  bool have_F = false;

  auto P = [&](int f, int i) { return hex_pos(f, i, N); };
  auto R = [&](int f, int i) -> double& { return W.RHSE[P(f, i) - 1]; };
  auto S = [&](int f, int i, int g, int j) -> double& { return SKE(P(f, i), P(g, j)); };
  auto L = [&](int i, int j) { return T->L[OldTerms::ij(i, j)]; };
  auto Q = [&](int i, int j) { return T->Q[OldTerms::ij(i, j)]; };
  // (L c_f)(i), the diffusion integral of field f without its coefficient.
  auto Lc = [&](int f, int i) {
    double s = 0.0;
    for (int j = 1; j <= N; ++j) s += L(i, j) * W.U(f, j);
    return s;
  };

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    hex_gather(c, nbrel, W, 10);
    const int type = c.NEL(N + 1, nbrel);
    W.B.clear();
    T->start(type);
    hex_integrate_volume(c, W, T.get());
    if (type == 1) hex_integrate_penalty(c, W);
    bool has_record = false;
    for (int m = 1; m <= c.MAXSIL(); ++m) {
      if (c.NGPSI(1, m) != nbrel) continue;
      has_record = true;
      T->word6 = c.NGPSI(6, m);
      if (T->word6 == 4 && !have_F) {
        have_F = true;
        T->F = 0.0;
        if (c.NTABFT() >= 4)
          TIMFUN(units, c.TABF.data(), T->F, c.VVREME(), c.ITFMA(4), 4, c.NTABFT(), c.IIZLAZ());
      }
      hex_integrate_face(c, W, nbrel, m, *T);
    }

    // ---- tangent and residual --------------------------------------------------------
    if (type == 1) {
      // Conduction with PARLDL(5).
      for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) W.B.K[FlowBlocks3D::ij(i - 1, j - 1)] = K[5] * L(i, j);
      W.B.tangent(SKE, NDES, terms);
      W.B.residual(W.RHSE.data(), NDES, W.UEL.data(), W.UELP.data(), terms);
      if (has_record)
        for (int i = 1; i <= N; ++i) R(5, i) += T->qs[i];
    } else {
      for (int col = 1; col <= NDES; ++col) std::fill_n(SKE.col(col), NDES, 0.0);
      std::fill_n(W.RHSE.data(), NDES, 0.0);
    }
    if (type == 2) {
      const double ck[11] = {0, 0, 0, 0, 0, 0, K[6], K[7], K[8], K[5], K[5]};
      for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
          for (int f = 6; f <= 10; ++f) S(f, i, f, j) = A * ck[f] * L(i, j);
          S(8, i, 8, j) += K[4] * c.GUSM() * Q(i, j);
          if (transient) S(5, i, 5, j) += CC * c.GUSM() * Q(i, j) / DT;
        }
      const double n = N;
      for (int i = 1; i <= N; ++i) {
        const double Ri = n * K[1] * T->SN[i] * W.U(6, i) * W.U(7, i);
        R(6, i) = -Ri - K[6] * Lc(6, i);
        R(7, i) = -Ri - K[7] * Lc(7, i);
        R(8, i) = Ri - K[4] * W.U(8, i) - K[8] * Lc(8, i);
        R(9, i) = Ri - K[5] * Lc(9, i);
        R(10, i) = Ri - K[5] * Lc(10, i);
        if (has_record) {
          R(6, i) += T->qs[i];
          R(7, i) += T->qm[i];
          R(9, i) += T->qv[i];
        }
        // Estimation sums, at the equations the node's fields carry.
        auto eq = [&](int f) { return W.LM[P(f, i) - 1]; };
        const double Qi = n * T->SN[i] * W.U(6, i) * W.U(7, i);
        const double Si = n * T->SN[i] * (W.U(6, i) - K[3]);
        if (eq(6) > 0) {
          XSENS(1, eq(6)) += A * Lc(6, i);
          XSENS(4, eq(6)) += Qi;
        }
        if (eq(7) > 0) {
          XSENS(2, eq(7)) += A * Lc(7, i);
          XSENS(4, eq(7)) += Qi;
        }
        if (eq(8) > 0) {
          XSENS(3, eq(8)) += A * Lc(8, i);
          XSENS(4, eq(8)) -= Qi;
        }
        if (eq(9) > 0) {
          XSENS(4, eq(9)) -= Qi;
          YSENS(eq(9)) -= A * K[5] * Lc(9, i);
        }
        if (eq(10) > 0) {
          XSENS(4, eq(10)) -= Qi;
          YSENS(eq(10)) -= A * K[5] * Lc(10, i);
        }
        if (has_record) {
          if (eq(6) > 0) YSENS(eq(6)) += T->qs[i];
          if (eq(7) > 0) YSENS(eq(7)) += T->qm[i];
          if (eq(8) > 0) {
            XSENS(5, eq(8)) -= Si;
            YSENS(eq(8)) -= K[4] * W.U(8, i);
          }
        }
      }
    }
    if (transient)
      for (int f = 5; f <= 10; ++f)
        for (int i = 1; i <= N; ++i)
          for (int j = 1; j <= N; ++j) S(f, i, f, j) += CC * Q(i, j) / DT;

    // ---- wall shear stress of the fluid elements (pass 1) ----------------------------
    if (type == 1 && c.IPASS == 1) hex_wall_shear(c, W, nbrel);

    // With ISYMSK = 1 the assembler symmetrises SKE in place first, and the
    // element file receives that matrix.
    assembler.add(W.LM.data(), SKE, W.RHSE.data());
    if (sparse) ELTVAL(units, *c.sw, SKE, c.NEL, c.ID, NDES, nbrel, N, c.NETIP());
  }

  // ---- the least-squares estimate of the five constants --------------------------------
  std::array<double, 25> a{};
  std::array<double, 5> b{}, x{};
  const std::int64_t neq = std::min<std::int64_t>({NEQF, XSENS.dim2(), YSENS.size()});
  for (std::int64_t e = 1; e <= neq; ++e)
    for (int i = 0; i < 5; ++i) {
      b[i] += XSENS(i + 1, e) * YSENS(e);
      for (int j = 0; j < 5; ++j) a[i + 5 * j] += XSENS(i + 1, e) * XSENS(j + 1, e);
    }
  std::array<int, 5> l{}, mm{};
  const double det = MINV(a.data(), 5, l.data(), mm.data());
  // The estimates are formed with the matrix as the inversion leaves it.  A
  // singular system (no wall element, or sensitivities that do not tell the
  // constants apart) ends the inversion early, and its estimates mean
  // nothing: the listing says so before them.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) x[i] += a[i + 5 * j] * b[j];
  for (int i = 0; i < 5 && i < YSENS.size(); ++i) YSENS(i + 1) = x[i];
  const int lst = c.IIZLAZ();
  if (det == 0.0)
    units.write_list(lst, {"NORMAL EQUATIONS OF THE ESTIMATE ARE SINGULAR: NO ESTIMATE"});
  units.write_list(lst, {"RESENJA SU: "});
  for (int i = 0; i < 5; ++i) units.write_list(lst, {x[i]});
  units.write_list(lst, {K[6], K[7], K[8], K[4], K[2], K[1]});
}

}  // namespace flowfe
