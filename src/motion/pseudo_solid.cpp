/*
 * Moves a quadrilateral mesh as a linear-elastic pseudo-solid. PSOLID turns interface pairs into a
 * prescribed-displacement list and fixes the material, then hands over to PSOLIL. PSOLIL reads the
 * constraint codes, numbers the equations, sizes the symmetric skyline, reserves its arrays in
 * WORK and calls PSSTIF. PSSTIF integrates each element's plane-strain stiffness at Gauss points,
 * assembles it, imposes the list by penalty and solves. WRPSOL then adds the solved displacements
 * to the coordinates and lists them. PSSTIF adds into A, RHS and DISP, so it needs the zeroed
 * arrays that PSOLIL reserves.
 */
#include "motion/pseudo_solid.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "motion/mesh_solve.hpp"
#include "motion/standalone_checks.hpp"
#include "solvers/assembly.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/skyline_symmetric.hpp"

namespace flowfe {

namespace {

constexpr int ISOLID = 31;  // "SOLID.DAT"
constexpr int IRESLT = 32;  // "SOLID.OUT"
constexpr double PENALTY = 1e35;
constexpr int MAXN = 9;  // nodes per element served
constexpr int MAXND = 2 * MAXN;

// Abscissae and weights of the 1-, 2- and 3-point rules in the order the
// element loop takes them.
double gauss_r(int ng, int i) {
  // The 2-point abscissae are plus and minus 1/sqrt(3), the 3-point ones 0 and plus and minus
  // sqrt(3/5), both held to single precision. One point sits at 0. Any ng other than 1 or 2 takes
  // the 3-point table, and i runs from 1 to ng.
  static constexpr double X2[2] = {0.5773502588272095, -0.5773502588272095};
  static constexpr double X3[3] = {-0.7745966911315918, 0.0, 0.7745966911315918};
  return ng == 1 ? 0.0 : ng == 2 ? X2[i - 1] : X3[i - 1];
}
double gauss_wt(int ng, int i) {
  // The 3-point weights are 5/9, 8/9 and 5/9 in single precision. One point weighs 2 and each of
  // two points weighs 1.
  static constexpr double W3[3] = {0.5555555820465088, 0.8888888955116272, 0.5555555820465088};
  return ng == 1 ? 2.0 : ng == 2 ? 1.0 : W3[i - 1];
}

// Shape functions of the 4-, 8- and 9-node quadrilateral (node 1 at (+1,+1),
// 2 (-1,+1), 3 (-1,-1), 4 (+1,-1), 5..8 the side middles from side 1-2 on,
// 9 the centre) and their r- and s-derivatives.
void quad_shape(double r, double s, int ndim, std::array<double, MAXN>& N,
                std::array<double, MAXN>& Nr, std::array<double, MAXN>& Ns) {
  // All nine slots are cleared, so the slots beyond ndim hold zeros for 4- and 8-node elements.
  N.fill(0.0);
  Nr.fill(0.0);
  Ns.fill(0.0);
  const double rp = 1 + r, rm = 1 - r, sp = 1 + s, sm = 1 - s;
  N[0] = 0.25 * rp * sp, Nr[0] = 0.25 * sp, Ns[0] = 0.25 * rp;
  N[1] = 0.25 * rm * sp, Nr[1] = -0.25 * sp, Ns[1] = 0.25 * rm;
  N[2] = 0.25 * rm * sm, Nr[2] = -0.25 * sm, Ns[2] = -0.25 * rm;
  N[3] = 0.25 * rp * sm, Nr[3] = 0.25 * sm, Ns[3] = -0.25 * rp;
  // For 4 nodes the bilinear functions are final and the corner correction below is skipped.
  if (ndim <= 4) return;
  const double r2 = 1 - r * r, s2 = 1 - s * s;
  // Q is the centre bubble and exists only for 9 nodes. For 8 nodes it and its derivatives are
  // zero, which leaves the serendipity side functions.
  const double Q = ndim == 9 ? r2 * s2 : 0.0;
  const double Qr = ndim == 9 ? -2 * r * s2 : 0.0;
  const double Qs = ndim == 9 ? -2 * s * r2 : 0.0;
  // Each side function is the quadratic in one direction times the linear in the other, less half
  // the bubble. At the centre of a 9-node element that gives 0.5*(1*1 - 1) = 0.
  N[4] = 0.5 * (r2 * sp - Q), Nr[4] = 0.5 * (-2 * r * sp - Qr), Ns[4] = 0.5 * (r2 - Qs);
  N[5] = 0.5 * (rm * s2 - Q), Nr[5] = 0.5 * (-s2 - Qr), Ns[5] = 0.5 * (-2 * s * rm - Qs);
  N[6] = 0.5 * (r2 * sm - Q), Nr[6] = 0.5 * (-2 * r * sm - Qr), Ns[6] = 0.5 * (-r2 - Qs);
  N[7] = 0.5 * (rp * s2 - Q), Nr[7] = 0.5 * (s2 - Qr), Ns[7] = 0.5 * (-2 * s * rp - Qs);
  if (ndim == 9) N[8] = Q, Nr[8] = Qr, Ns[8] = Qs;
  // Corners: the bilinear function less the share of the centre and halves of
  // the two neighbouring side functions.
  const int side_a[4] = {4, 4, 5, 6}, side_b[4] = {7, 5, 6, 7};
  // Trace for 8 nodes at the middle of side 1-2 (r = 0, s = 1): the bilinear N1 is 0.5, N5 is 1
  // and N8 is 0, so N1 becomes 0.5 - 0.5*1 = 0. At node 1 (r = s = 1) both side functions are 0
  // and N1 stays 1. The tables pair each corner with its two neighbouring sides, for node 1 the
  // nodes 5 and 8.
  for (int c = 0; c < 4; ++c) {
    N[c] = N[c] - 0.25 * Q - 0.5 * (N[side_a[c]] + N[side_b[c]]);
    Nr[c] = Nr[c] - 0.25 * Qr - 0.5 * (Nr[side_a[c]] + Nr[side_b[c]]);
    Ns[c] = Ns[c] - 0.25 * Qs - 0.5 * (Ns[side_a[c]] + Ns[side_b[c]]);
  }
}

// The elasticity matrix D(4,4): strains xx, yy, xy and the out-of-plane one.
void plane_dmat(double* D, double E, double ANU) {
  std::fill(D, D + 16, 0.0);
  // C is the plane-strain modulus E(1-nu)/((1+nu)(1-2nu)). With E = 2,000,000 and nu = 0.3, C is
  // about 2.69e6, the coupling term about 1.15e6, and the shear term about 7.69e5; the shear term
  // equals E/(2(1+nu)).
  const double C = E * (1 - ANU) / ((1 + ANU) * (1 - 2 * ANU));
  const double off = ANU * C / (1 - ANU);
  D[0] = D[5] = D[15] = C;
  // The matrix is symmetric, so the row-major pairs (0,1), (0,3) and (1,3) are filled together
  // with their mirrors. The out-of-plane strain couples with both in-plane normal strains but not
  // with shear.
  D[1] = D[4] = D[3] = D[12] = D[7] = D[13] = off;
  D[10] = (1 - 2 * ANU) * C / (2 * (1 - ANU));
}

}  // namespace

void PSSTIF(Units& units, const Switches& sw, PsstifArgs& a) {
  std::array<double, 16> D{};
  plane_dmat(D.data(), a.E, a.ANU);
  const int nd = a.ND;
  // Two points per direction serve the bilinear element and three serve the quadratic ones.
  const int ng = a.NDIM == 4 ? 2 : 3;
  std::array<double, MAXN> x{}, y{}, N{}, Nr{}, Ns{};
  std::array<std::int32_t, MAXND> LM{};
  std::array<double, MAXND> RHSE{};
  std::array<double, 4 * MAXND> B{};
  for (int e = 1; e <= a.NE; ++e) {
    for (int m = 1; m <= a.NDIM; ++m) {
      const int n = a.NELS(m, e);
      // LM holds the x and y equation numbers of each element node, in node order, for INTEGK and
      // ADDSYM. Direction 3 never enters the element.
      LM[2 * m - 2] = a.IDS(1, n);
      LM[2 * m - 1] = a.IDS(2, n);
      x[m - 1] = a.XCUR(1, n);
      y[m - 1] = a.XCUR(2, n);
    }
    // SP is cleared once per element because every Gauss point of that element is integrated into
    // it. RHSE stays zero, so assembly adds no load, and the right side comes only from the
    // penalties below.
    std::fill(a.SP, a.SP + nd * (nd + 1) / 2, 0.0);
    RHSE.fill(0.0);
    for (int i = 1; i <= ng; ++i)
      for (int j = 1; j <= ng; ++j) {
        quad_shape(gauss_r(ng, i), gauss_r(ng, j), a.NDIM, N, Nr, Ns);
        const double J11 = DOT(Nr.data(), x.data(), a.NDIM);
        const double J12 = DOT(Nr.data(), y.data(), a.NDIM);
        const double J21 = DOT(Ns.data(), x.data(), a.NDIM);
        const double J22 = DOT(Ns.data(), y.data(), a.NDIM);
        const double DET = J11 * J22 - J12 * J21;
        if (DET < 0.0) {
          units.write_list(SCREEN, {"DETERMINANT LESS THEN ZERO!!!"});
          units.write_list(SCREEN, {"FOR ELEMENT NUMBER ", e});
        }
        if (DET == 0.0) continue;  // no derivatives: the point adds nothing
        B.fill(0.0);
        for (int m = 0; m < a.NDIM; ++m) {
          const double dx = (J22 * Nr[m] - J12 * Ns[m]) / DET;
          const double dy = (J11 * Ns[m] - J21 * Nr[m]) / DET;
          // B has four strain rows per column and one column per element freedom. The x column
          // gets dN/dx in the xx row and dN/dy in the shear row, and the y column mirrors it. Row
          // 4, the out-of-plane strain, stays zero.
          double* bx = &B[4 * (2 * m)];
          double* by = &B[4 * (2 * m + 1)];
          bx[0] = dx, bx[2] = dy;
          by[1] = dy, by[2] = dx;
        }
        // The point weight is the product of the two Gauss weights times DET, so a negative
        // determinant flips the sign of that point's contribution.
        INTEGK(a.SP, B.data(), D.data(), LM.data(), gauss_wt(ng, i) * gauss_wt(ng, j) * DET, nd,
               4, 4, units, sw);
      }
    ADDSYM(a.A, a.MAXA, a.RHS, a.SP, RHSE.data(), LM.data(), nd, 1);
  }
  // Each entry names node n, direction d and a value. The diagonal of its equation is replaced by
  // 1e35 and its right side is set to 1e35 times the value, so the solved displacement matches the
  // value up to the other terms over 1e35. Directions without an equation are skipped. A later
  // entry for the same equation overrides an earlier one, since both steps are assignments.
  // MAXA[k-1] is the 1-based address of equation k's diagonal in A.
  for (int j = 1; j <= a.NLIST; ++j) {
    const int n = a.LIST(1, j), d = a.LIST(2, j);
    if (n < 1 || n > a.IDS.dim2() || d < 1 || d > 3)
      refuse_data(units, "PSSTIF: PRESCRIBED ENTRY " + std::to_string(j) + " NAMES NODE " +
                             std::to_string(n) + " DIRECTION " + std::to_string(d));
    const int k = a.IDS(d, n);
    if (k == 0) continue;
    a.RHS[k - 1] = a.VALUES(j) * PENALTY;
    a.A[a.MAXA[k - 1] - 1] = PENALTY;
  }
  // SACTCL is called twice on the same arrays, with flags 1 and then 2. The solution it leaves in
  // RHS is added to DISP, which PSOLIL reserves zeroed, so DISP ends as the solution itself.
  SACTCL(a.A, a.RHS, a.MAXA, a.NEQ, a.NWK, 1, units, sw);
  SACTCL(a.A, a.RHS, a.MAXA, a.NEQ, a.NWK, 2, units, sw);
  for (int k = 0; k < a.NEQ; ++k) a.DISP[k] += a.RHS[k];
}

// Only nodes 1..NN are moved and listed, and a direction without an equation keeps its coordinate.
// XCUR is updated in place, so a second call would move the nodes again.
void WRPSOL(Units& units, RMat XCUR, const double* DISP, IMat IDS, int NN, int IUNIT) {
  units.write_list(IUNIT, {"RESULTS "});
  for (int j = 1; j <= NN; ++j) {
    for (int c = 1; c <= 3; ++c)
      if (IDS(c, j) != 0) XCUR(c, j) = XCUR(c, j) + DISP[IDS(c, j) - 1];
    units.write(IUNIT, "(I5,3(D13.5))", {j, XCUR(1, j), XCUR(2, j), XCUR(3, j)});
  }
}

void PSOLIL(Units& units, Switches& sw, PsolidArgs& a) {
  // Both switches are set before any input is read, whatever the caller left in them.
  sw.INDFOR = 2;
  sw.IDEBUG = 0;
  if (a.NDIM != 4 && a.NDIM != 8 && a.NDIM != 9)
    refuse_data(units, "PSOLID: ELEMENTS OF " + std::to_string(a.NDIM) + " NODES");

  // Constraint codes and numbering.
  units.open_read(ISOLID, "SOLID.DAT");
  units.open(IRESLT, "SOLID.OUT");
  units.rewind(ISOLID);
  // The second word of the first record is read and never used.
  int nn = 0, unused = 0;
  units.read(ISOLID, "(2I5)", {nn, unused});
  a.NN = nn;
  const long nodes = a.IDS.dim2();
  if (nn > nodes || nn > a.XCUR.dim2())
    refuse_data(units, "SOLID.DAT: " + std::to_string(nn) + " NODES, THE MESH HAS " +
                           std::to_string(std::min(nodes, a.XCUR.dim2())));
  // Every node of the mesh starts with no equations, so nodes absent from SOLID.DAT stay fixed.
  for (long n = 1; n <= nodes; ++n)
    for (int c = 1; c <= 3; ++c) a.IDS(c, n) = 0;
  int neq = 0;
  for (int r = 1; r <= nn; ++r) {
    int N = 0, c1 = 0, c2 = 0, c3 = 0;
    units.read(ISOLID, "(I5,1X,3I2)", {N, c1, c2, c3});
    if (N < 1 || N > nodes)
      refuse_data(units, "SOLID.DAT: NODE " + std::to_string(N) + " IS NOT A NODE OF THE MESH");
    const int codes[3] = {c1, c2, c3};
    // Code 0 gives the direction the next equation number in file order, and any other code fixes
    // it. Example: a first record for node 5 with codes 0 1 0 gives IDS(1,5) = 1, IDS(2,5) = 0 and
    // IDS(3,5) = 2.
    for (int c = 0; c < 3; ++c) a.IDS(c + 1, N) = codes[c] == 0 ? ++neq : 0;
  }

  // Symmetric skyline of the numbering.
  Work& w = *a.work;
  // The sizing writes MAXA(2) even without equations.
  const std::int64_t lmaxa = WALLOC(units, a.LMAX, std::max(neq + 1, 2), 1, a.NTOT, IRESLT);
  // lmht is passed only to MAXASY, which returns in nwk the length of the skyline store A.
  const std::int64_t lmht = WALLOC(units, a.LMAX, std::max(neq + 1, 2), 1, a.NTOT, IRESLT);
  std::int64_t nwk = 0;
  MAXASY(w.ints(lmaxa), w.ints(lmht), a.IDS.data(), a.NELS.data(), a.NE, a.NDIM, neq, nwk, 3);

  const int nd = 2 * a.NDIM;
  const std::int64_t nsp = nd * (nd + 1) / 2;
  const std::int64_t lsp = WALLOC(units, a.LMAX, nsp, 2, a.NTOT, IRESLT);
  // Room of the full element matrix: the element loop packs its points
  // straight into SP, but the reservations keep their order and sizes.
  const std::int64_t lske = WALLOC(units, a.LMAX, nd * nd, 2, a.NTOT, IRESLT);
  const std::int64_t la = WALLOC(units, a.LMAX, nwk, 2, a.NTOT, IRESLT);
  const std::int64_t lrhs = WALLOC(units, a.LMAX, neq, 2, a.NTOT, IRESLT);
  const std::int64_t ldisp = WALLOC(units, a.LMAX, neq, 2, a.NTOT, IRESLT);
  // Each real reservation is cleared as twice its count of integer words, matching the 2 given to
  // its WALLOC. A, RHS and DISP must start at zero for PSSTIF.
  WCLEAR(w.ints(lsp), 2 * nsp);
  WCLEAR(w.ints(lske), 2 * nd * nd);
  WCLEAR(w.ints(la), 2 * nwk);
  WCLEAR(w.ints(lrhs), 2 * neq);
  WCLEAR(w.ints(ldisp), 2 * neq);

  PsstifArgs s;
  s.XCUR = a.XCUR;
  s.IDS = a.IDS;
  s.NELS = a.NELS;
  s.MAXA = w.ints(lmaxa);
  s.DISP = w.reals(ldisp);
  s.A = w.reals(la);
  s.RHS = w.reals(lrhs);
  s.LIST = a.LIST;
  s.VALUES = a.VALUES;
  s.SP = w.reals(lsp);
  s.NE = a.NE;
  s.NDIM = a.NDIM;
  s.ND = nd;
  s.NEQ = neq;
  s.NLIST = a.NLIST;
  s.E = a.E;
  s.ANU = a.ANU;
  s.NWK = nwk;
  PSSTIF(units, sw, s);

  // WRPSOL gets the solved displacements and moves a.XCUR, for the nn nodes of SOLID.DAT only.
  WRPSOL(units, a.XCUR, s.DISP, a.IDS, nn, IRESLT);
}

void PSOLID(Units& units, Switches& sw, PsolidArgs& a) {
  int nlist = 0;
  // Each pair (v, wn) gives NCPAIR entries on solid node v, one per direction j. The structural
  // equation of direction j is IDSTR(u+50, j), and 0 there means a structural displacement of 0.
  for (int u = 1; u <= a.NPAIR; ++u) {
    const int v = a.PAIRS(1, u), wn = a.PAIRS(2, u);
    if (u + 50 > a.IDSTR.dim1())
      refuse_data(units, "PSOLID: PAIR " + std::to_string(u) +
                             " HAS NO ROW IN THE STRUCTURAL EQUATION TABLE");
    for (int j = 1; j <= a.NCPAIR; ++j) {
      if (nlist + j > a.LIST.dim2() || nlist + j > a.VALUES.size())
        refuse_data(units, "PSOLID: MORE THAN " + std::to_string(a.LIST.dim2()) +
                               " PRESCRIBED DISPLACEMENTS");
      const int k = a.IDSTR(u + 50, j);
      if (k > a.USTR.size())
        refuse_data(units,
                    "PSOLID: STRUCTURAL EQUATION " + std::to_string(k) + " HAS NO DISPLACEMENT");
      const double us = k != 0 ? a.USTR(k) : 0.0;
      a.LIST(1, nlist + j) = v;
      a.LIST(2, nlist + j) = j;
      a.LIST(3, nlist + j) = 1;
      // The value is the structural displacement less what node wn has already moved from XREF, so
      // only the remaining increment is prescribed. Example: USTR(k) = 0.3, XCUR(1,wn) = 10.1 and
      // XREF(1,wn) = 10.0 give 0.2.
      a.VALUES(nlist + j) = us - (a.XCUR(j, wn) - a.XREF(j, wn));
    }
    nlist += a.NCPAIR;
  }
  a.NLIST = nlist;
  // The material is set here whatever the caller put in a.E and a.ANU.
  a.E = 2.0e6;
  a.ANU = 0.3;
  PSOLIL(units, sw, a);
}

}  // namespace flowfe
