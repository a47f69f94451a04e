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
  double F = 0.0;       // time function 4, for word-6 = 4 records
  bool have_F = false;  // F evaluated in this call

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

// The rows of one element from the sums of OldTerms: accessors to the
// element matrix and vector by field and node, and the call's constants.
struct OldRows {
  OldRows(ElemCtx& ctx, HexElemWork& w, OldTerms& t)
      : c(ctx), W(w), T(t), SKE(ctx.SKE), K(ctx.sw->PARLDL.data()) {}
  ElemCtx& c;
  HexElemWork& W;
  OldTerms& T;
  RMat SKE;
  const double* K;  // PARLDL, 1-based
  int N = 8, NDES = 0;
  double A = 1.0, CC = 0.0, DT = 1.0;  // ALFA, CC, DT
  bool transient = false;

  int P(int f, int i) const { return hex_pos(f, i, N); }
  double& R(int f, int i) { return W.RHSE[P(f, i) - 1]; }
  double& S(int f, int i, int g, int j) { return SKE(P(f, i), P(g, j)); }
  double L(int i, int j) const { return T.L[OldTerms::ij(i, j)]; }
  double Q(int i, int j) const { return T.Q[OldTerms::ij(i, j)]; }
  // (L c_f)(i), the diffusion integral of field f without its coefficient.
  double Lc(int f, int i) const {
    double s = 0.0;
    for (int j = 1; j <= N; ++j) s += L(i, j) * W.U(f, j);
    return s;
  }
  int eq(int f, int i) const { return W.LM[P(f, i) - 1]; }
};

// The start of a call: the wall-face counts of the fluid elements, the
// estimation sums cleared.  In pass 2 no node
// has a velocity equation and every fluid face would count; the counts of
// pass 1 stay.
void old_start_call(ElemCtx& c, RMat XSENS, RVec YSENS) {
  const int N = c.NDIM(), NET = c.NET();
  if (c.IPASS == 1) WALFAC(c.NEL, c.INDEL, NET, c.NPT(), N, c.ID);
  for (std::int64_t e = 1; e <= YSENS.size(); ++e) YSENS(e) = 0.0;
  for (std::int64_t e = 1; e <= XSENS.dim2(); ++e)
    for (int k = 1; k <= 5; ++k) XSENS(k, e) = 0.0;
}

// The sums of element nbrel: flow blocks and L, Q, SN at the volume points,
// the penalty of a fluid element, and the face loads and flux amounts of its
// surface records.  Returns whether a record names the element.
bool old_integrate(ElemCtx& c, HexElemWork& W, OldTerms& T, int nbrel) {
  hex_gather(c, nbrel, W, 10);
  const int type = c.NEL(W.N + 1, nbrel);
  W.B.clear();
  T.start(type);
  hex_integrate_volume(c, W, &T);
  if (type == 1) hex_integrate_penalty(c, W);
  bool has_record = false;
  for (int m = 1; m <= c.MAXSIL(); ++m) {
    if (c.NGPSI(1, m) != nbrel) continue;
    has_record = true;
    T.word6 = c.NGPSI(6, m);
    if (T.word6 == 4 && !T.have_F) {
      T.have_F = true;
      T.F = 0.0;
      if (c.NTABFT() >= 4) {
        TIMFUN(*c.units, c.TABF.data(), T.F, c.VVREME(), c.ITFMA(4), 4, c.NTABFT(), c.IIZLAZ());
        note_load_function_outside(c);
      }
    }
    hex_integrate_face(c, W, nbrel, m, T);
  }
  return has_record;
}

// A fluid element: the flow element's tangent and residual with the
// conduction PARLDL(5), the solute flux in the temperature rows.  Other
// elements start from zero.
void old_fluid_rows(OldRows& r, const FlowBlocks3D::Terms& terms, bool has_record) {
  HexElemWork& W = r.W;
  if (r.T.type != 1) {
    for (int col = 1; col <= r.NDES; ++col) std::fill_n(r.SKE.col(col), r.NDES, 0.0);
    std::fill_n(W.RHSE.data(), r.NDES, 0.0);
    return;
  }
  for (int j = 1; j <= r.N; ++j)
    for (int i = 1; i <= r.N; ++i) W.B.K[FlowBlocks3D::ij(i - 1, j - 1)] = r.K[5] * r.L(i, j);
  W.B.tangent(r.SKE, r.NDES, terms);
  W.B.residual(W.RHSE.data(), r.NDES, W.UEL.data(), W.UELP.data(), terms);
  if (has_record)
    for (int i = 1; i <= r.N; ++i) r.R(5, i) += r.T.qs[i];
}

// The derivatives of the wall residuals of node i with respect to the five
// constants, and the part taken as known, at the equations that the node's
// fields carry.
void old_estimation_sums(OldRows& r, int i, bool has_record, RMat XSENS, RVec YSENS) {
  const double* K = r.K;
  const HexElemWork& W = r.W;
  const double n = r.N, A = r.A;
  const double Qi = n * r.T.SN[i] * W.U(6, i) * W.U(7, i);
  const double Si = n * r.T.SN[i] * (W.U(6, i) - K[3]);
  const int e6 = r.eq(6, i), e7 = r.eq(7, i), e8 = r.eq(8, i), e9 = r.eq(9, i), e10 = r.eq(10, i);
  if (e6 > 0) {
    XSENS(1, e6) += A * r.Lc(6, i);
    XSENS(4, e6) += Qi;
  }
  if (e7 > 0) {
    XSENS(2, e7) += A * r.Lc(7, i);
    XSENS(4, e7) += Qi;
  }
  if (e8 > 0) {
    XSENS(3, e8) += A * r.Lc(8, i);
    XSENS(4, e8) -= Qi;
  }
  if (e9 > 0) {
    XSENS(4, e9) -= Qi;
    YSENS(e9) -= A * K[5] * r.Lc(9, i);
  }
  if (e10 > 0) {
    XSENS(4, e10) -= Qi;
    YSENS(e10) -= A * K[5] * r.Lc(10, i);
  }
  if (!has_record) return;
  if (e6 > 0) YSENS(e6) += r.T.qs[i];
  if (e7 > 0) YSENS(e7) += r.T.qm[i];
  if (e8 > 0) {
    XSENS(5, e8) -= Si;
    YSENS(e8) -= K[4] * W.U(8, i);
  }
}

// A wall element: the diffusion, decay and capacity tangent of fields 6 to
// 10, their residuals with the reactions and fluxes, and the estimation sums.
void old_wall_rows(OldRows& r, bool has_record, RMat XSENS, RVec YSENS) {
  if (r.T.type != 2) return;
  const double* K = r.K;
  const HexElemWork& W = r.W;
  const int N = r.N;
  const double A = r.A, GUSM = r.c.GUSM();
  const double ck[11] = {0, 0, 0, 0, 0, 0, K[6], K[7], K[8], K[5], K[5]};
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      for (int f = 6; f <= 10; ++f) r.S(f, i, f, j) = A * ck[f] * r.L(i, j);
      r.S(8, i, 8, j) += K[4] * GUSM * r.Q(i, j);
      if (r.transient) r.S(5, i, 5, j) += r.CC * GUSM * r.Q(i, j) / r.DT;
    }
  const double n = N;
  for (int i = 1; i <= N; ++i) {
    const double Ri = n * K[1] * r.T.SN[i] * W.U(6, i) * W.U(7, i);
    r.R(6, i) = -Ri - K[6] * r.Lc(6, i);
    r.R(7, i) = -Ri - K[7] * r.Lc(7, i);
    r.R(8, i) = Ri - K[4] * W.U(8, i) - K[8] * r.Lc(8, i);
    r.R(9, i) = Ri - K[5] * r.Lc(9, i);
    r.R(10, i) = Ri - K[5] * r.Lc(10, i);
    if (has_record) {
      r.R(6, i) += r.T.qs[i];
      r.R(7, i) += r.T.qm[i];
      r.R(9, i) += r.T.qv[i];
    }
    old_estimation_sums(r, i, has_record, XSENS, YSENS);
  }
}

// With NSTAC = 0 every element's capacity CC Q / DT on the diagonal blocks
// of fields 5 to 10.
void old_capacity(OldRows& r) {
  if (!r.transient) return;
  for (int f = 5; f <= 10; ++f)
    for (int i = 1; i <= r.N; ++i)
      for (int j = 1; j <= r.N; ++j) r.S(f, i, f, j) += r.CC * r.Q(i, j) / r.DT;
}

// The least-squares estimate of the five constants from the sums of the
// call, into YSENS(1..5) and the listing.
void old_estimate(ElemCtx& c, RMat XSENS, RVec YSENS) {
  Units& units = *c.units;
  const double* K = c.sw->PARLDL.data();
  std::array<double, 25> a{};
  std::array<double, 5> b{}, x{};
  const std::int64_t neq = std::min<std::int64_t>({c.NEQF(), XSENS.dim2(), YSENS.size()});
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

}  // namespace

void ELEM3DOLD(ElemCtx& c, RMat XSENS, RVec YSENS) {
  old_start_call(c, XSENS, YSENS);
  const int NET = c.NET();
  // The element files: the sparse setting, in a pass with equations (a pass
  // without any leaves the files of the last system that had some).
  const bool files_on = c.ISPARS() == 1 && c.NEQ > 0;

  auto w = std::make_unique<HexElemWork>();
  HexElemWork& W = *w;
  hex_bind(c, W);
  ElementFileWork files;
  if (files_on) {
    // The structure of the pass: every element's equations in the positions
    // of its matrix, as the assembly below adds them.
    const int nd = c.NDES();
    if (c.ITER == 0)
      write_element_structure(*c.units, *c.sw, c.NEQ, NET, nd, [&](int e, std::int32_t* LM) {
        hex_gather(c, e, W, 10);
        std::copy_n(W.LM.data(), nd, LM);
      });
    c.units->rewind(c.sw->IUELVL);
  }
  ElementAssembler assembler(c, c.NDES());
  FlowBlocks3D::Terms terms = hex_terms(c);
  terms.momentum_operator = false;

  auto T = std::make_unique<OldTerms>();
  T->c = &c;
  T->W = &W;
  T->K = c.sw->PARLDL.data();
  T->N = W.N;
  T->w3b = c.NGAUS == 2 && c.W3B.data() != nullptr;
  OldRows r(c, W, *T);
  r.N = W.N;
  r.NDES = c.NDES();
  r.A = c.ALFA;
  r.CC = c.CC();
  r.DT = c.DT;
  r.transient = c.NSTAC() == 0;

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    const bool has_record = old_integrate(c, W, *T, nbrel);
    old_fluid_rows(r, terms, has_record);
    old_wall_rows(r, has_record, XSENS, YSENS);
    old_capacity(r);
    // The wall shear stress of the fluid elements (pass 1).
    if (T->type == 1 && c.IPASS == 1) hex_wall_shear(c, W, nbrel);
    // With ISYMSK = 1 the assembler symmetrises SKE in place first, and the
    // element file receives that matrix.
    assembler.add(W.LM.data(), r.SKE, W.RHSE.data());
    if (files_on) write_element_values(*c.units, *c.sw, r.SKE, W.LM.data(), r.NDES, files);
  }
  if (files_on) ELTRHS(*c.units, *c.sw, c.RHSVEC, c.NEQ);
  old_estimate(c, XSENS, YSENS);
}

}  // namespace flowfe
