// Zero pivots on the skyline path, through the time step with the program's
// own skyline sizing and solvers: an equation that no element term reaches
// (a node of no element, a group without elements) leaves its value open,
// and the run stops naming it; a zero pivot that only the order of
// elimination makes (a coupled equation) leaves a usable factor, and the run
// converges and ends normally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "core/test_dir_support.hpp"
#include "driver/driver_support.hpp"

namespace flowfe {
namespace {

using drv::Console;
using drv::Problem;

// What the test element assembles into the skyline of the pass, for the
// target x* = (1, 2, 3, ...): 4 on the diagonal of every equation of the
// nodes it reaches (all but `orphan`; none when `empty`), and with `saddle`
// the first two equations coupled as [[0, 1], [1, d22]] (a zero first pivot).
struct Assembly {
  int orphan = 0;
  bool empty = false;
  bool saddle = false;
  double d22 = 0.0;
};

CtxRoutine test_element(const Assembly& a) {
  return [a](ElemCtx& c) {
    if (a.empty) return;
    const bool matrix = c.ITER == 0 || c.IFACT1() != 1;
    std::vector<double> x(static_cast<std::size_t>(c.NEQ) + 1, 0.0);
    for (int n = 1; n <= c.NPT(); ++n)
      for (int k = 1; k <= 11; ++k)
        if (c.ID(k, n) != 0) x[static_cast<std::size_t>(c.ID(k, n))] = c.GNODE(2, k, n);
    for (int n = 1; n <= c.NPT(); ++n) {
      if (n == a.orphan) continue;
      for (int k = 1; k <= 11; ++k) {
        const int i = c.ID(k, n);
        if (i == 0) continue;
        if (a.saddle && i <= 2) {
          const int j = 3 - i;  // the other one of the pair: K(i,j) = 1
          if (matrix) {
            // Entry (1,2) sits just above the diagonal of column 2, (2,1) at
            // the same address of the lower triangle's row 2 (unsymmetric
            // profile); the symmetric layout holds (1,2) once, just after
            // the diagonal of column 2.
            const std::int64_t at = c.ISYMSK() == 1 ? c.MAXA(2) + 1 : c.MAXA(2) - 1;
            if (i == 1) c.ASKYU(at) = 1.0;
            if (i == 2 && c.ISYMSK() == 0) c.ASKYL(at) = 1.0;
          }
          c.RHSVEC(i) += j - x[static_cast<std::size_t>(j)];
          if (i == 2) {
            if (matrix) c.ASKYU(c.MAXA(2)) += a.d22;
            c.RHSVEC(2) += a.d22 * (2 - x[2]);
          }
          continue;
        }
        if (matrix) c.ASKYU(c.MAXA(i)) += 4.0;
        c.RHSVEC(i) += 4.0 * (i - x[static_cast<std::size_t>(i)]);
      }
    }
  };
}

struct PivotCase {
  const char* name;
  int isymsk;
  Assembly assembly;
  int maxit;
  bool stops;
  const char* message;  // a line the screen and the listing hold
  double epstr = 1e-6;
  // The last lines of the screen and the listing: the stop of a singular
  // system, the same bytes in both layouts.
  const char* ending = nullptr;
};

// An equation that no element term reaches stops as a singular system from
// the iteration of its first factor, in either layout.
constexpr const char* kOrphanEnding =
    " SINGULAR SYSTEM: THE SOLUTION AT FIELD  1 OF NODE       3 IS UNDETERMINED BY ITS "
    "EQUATIONS\n IN PASS  1 FROM ITERATION    0 OF STEP     1\n STOPPING CALCULATION\n";
constexpr const char* kEmptyEnding =
    " SINGULAR SYSTEM: THE SOLUTION AT FIELD  1 OF NODE       1 IS UNDETERMINED BY ITS "
    "EQUATIONS\n IN PASS  1 FROM ITERATION    0 OF STEP     1\n STOPPING CALCULATION\n";

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void PrintTo(const PivotCase& p, std::ostream* os) { *os << p.name; }

class ZeroPivot : public ::testing::TestWithParam<PivotCase> {};

// The strip of two quadrilaterals (nodes 1 to 6, fields 1 to 3 free: 18
// equations of pass 1, numbered node by node).  Each stopping row would catch
// a run that printed "ZERO PIVOT" and exited 0 with an arbitrary value at the
// equation; the converging rows catch a stop on a factor that is sound.
TEST_P(ZeroPivot, UndeterminedEquationStopsTheRunAndAnOrderingZeroDoesNot) {
  const PivotCase& p = GetParam();
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  run.sw.ISYMSK = p.isymsk;
  Routines r = program_routines();
  r.ELEM2D = test_element(p.assembly);
  r.MOVBND = {};
  r.PRNODV = r.STAGP1 = r.WRSTPN = r.WRPOSV = {};
  Problem prob;
  prob.nx = 2;
  prob.maxit = p.maxit;
  prob.epstr = p.epstr;
  const int status = MAINPR(run, drv::stages_for(prob, r));
  const std::string screen = con.screen.str(), listing = read_file("fort.56");
  EXPECT_EQ(status != 0, p.stops) << screen;
  EXPECT_NE(screen.find(p.message), std::string::npos) << screen;
  EXPECT_NE(listing.find(p.message), std::string::npos) << listing;
  EXPECT_EQ(screen.find("END OF CALCULATION") == std::string::npos, p.stops);
  if (p.ending != nullptr) {
    EXPECT_TRUE(ends_with(screen, p.ending)) << screen;
    EXPECT_TRUE(ends_with(listing, p.ending)) << listing;
  }
  if (p.stops) return;
  // The converged values are x*: equation i (field k of node n) holds i.
  Work& w = run.work;
  IVec ictrl = ivec(w, w.word(3), 46);
  RArr3 gnode = rarr3(w, ictrl(ictrl::LGNODE), 2, 11, prob.np());
  for (int n = 1; n <= prob.np(); ++n)
    for (int k = 1; k <= 3; ++k)
      EXPECT_NEAR(gnode(2, k, n), 3 * (n - 1) + k, 1e-12) << "node " << n << " field " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Skyline, ZeroPivot,
    ::testing::Values(
        // Node 3 (equations 7 to 9) belongs to no element.  Its factors
        // have had the zero pivot since iteration 0, which the stop names
        // (the sparse path stops at the factor of iteration 0).
        PivotCase{"UnsymmetricOrphanNode",
                  0,
                  {3, false, false},
                  5,
                  true,
                  " ZERO PIVOT IN EQUATION       7 (FIELD  1 OF NODE       3) IN ITERATION    1 "
                  "OF STEP     1 (ELEM2D)\n NO ELEMENT TERM REACHES THIS EQUATION: ITS VALUE IS "
                  "UNDETERMINED\n SINGULAR SYSTEM: THE SOLUTION AT FIELD  1 OF NODE       3 IS "
                  "UNDETERMINED BY ITS EQUATIONS\n IN PASS  1 FROM ITERATION    0 OF STEP     1\n"
                  " STOPPING CALCULATION\n",
                  1e-6,
                  kOrphanEnding},
        // The symmetric solver divides by 1e-15 in place of the zero when a
        // later column spans the equation: the pass converges with 0 there.
        PivotCase{"SymmetricOrphanNode",
                  1,
                  {3, false, false},
                  5,
                  true,
                  " ZERO PIVOT IN EQUATION       7 (FIELD  1 OF NODE       3) IN ITERATION    1 "
                  "OF STEP     1 (ELEM2D)\n",
                  1e-6,
                  kOrphanEnding},
        // No element assembles anything.  The symmetric solver divides by
        // the zero itself: the first solution is not finite, and the zero
        // pivot is named as its cause.
        PivotCase{"UnsymmetricEmptyGroup",
                  0,
                  {0, true, false},
                  5,
                  true,
                  " ZERO PIVOT IN EQUATION       1 (FIELD  1 OF NODE       1) IN ITERATION    0 "
                  "OF STEP     1 (ELEM2D)\n",
                  1e-6,
                  kEmptyEnding},
        PivotCase{"SymmetricEmptyGroup",
                  1,
                  {0, true, false},
                  5,
                  true,
                  " ZERO PIVOT IN EQUATION       1 (FIELD  1 OF NODE       1) IN ITERATION    0 "
                  "OF STEP     1 (ELEM2D)\n",
                  1e-6,
                  kEmptyEnding},
        // An iteration that never converges with the zero pivot ends at the
        // iteration limit, nonzero as well.
        PivotCase{"OrphanNodeWithoutConvergence",
                  0,
                  {3, false, false},
                  0,
                  true,
                  "IT IS ACHIEVED MAXIMUM     0 ITERATIONS WITHOUT MAKING CONVERGENCE !!"},
        // Equations 1 and 2 coupled only to each other with a zero
        // diagonal: the first pivot is zero by the order of elimination, the
        // factor with it converges to x*, and the run ends normally.
        PivotCase{"CoupledZeroPivotConverges",
                  0,
                  {0, false, true},
                  5,
                  false,
                  " ZERO PIVOT IN EQUATION       1 (FIELD  1 OF NODE       1)"
                  " - NOT DIVIDED BY.\n"},
        // The pair [[0, 1], [1, -99]]: the factor that skips the first
        // pivot solves [[1, 1], [1, -99]], and its iterations shrink the
        // error by 0.99 only.  The first increment after the start is 4e-4 of
        // the field, below EPSTR = 1e-3, with x1 at 0.02 for 1.  Its solve
        // leaves a residual of 6e-5 of the first right-hand side, so the pass
        // goes on to the iteration limit and stops naming the pivot.  Catches
        // a pass that takes the small increment for convergence and ends
        // normally with the wrong x1.
        PivotCase{"CoupledZeroPivotStalls",
                  0,
                  {0, false, true, -99.0},
                  5,
                  true,
                  " ZERO PIVOT IN EQUATION       1 (FIELD  1 OF NODE       1) IN ITERATION    5 "
                  "OF STEP     1 (ELEM2D)\n THE SOLUTION LEAVES A RESIDUAL |B - A X| =",
                  1e-3},
        // The pair [[0, 1], [1, 0]] in the symmetric solver, which divides
        // by 1e-15 in place of the first pivot (and reports it on the screen
        // only): its factor is noise there, and the pass converges to x* once
        // the right-hand side the iterations assemble has fallen to
        // round-off.  Catches a check that stops on the first solve of such
        // a factor.
        PivotCase{"SymmetricCoupledZeroPivot", 1, {0, false, true}, 5, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
