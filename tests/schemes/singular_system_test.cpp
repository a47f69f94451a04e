// Decks whose systems have no unique solution, per scheme and solver path:
// each run stops nonzero with a message naming the equation, its node and
// field, and writes no nodal table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "elements/flow2d/flow2d_deck_support.hpp"

namespace flowfe {
namespace {

using testing2d::DeckInput;
using testing2d::RunResult;

// A closed unit cavity whose lid y = 1 moves with u = 1.
DeckInput cavity(int n, int cells, int metod) {
  DeckInput s;
  s.title = "CLOSED CAVITY";
  s.N = n;
  s.nx = s.ny = cells;
  s.METOD = metod;
  s.MAXIT = 12;
  s.EPSTR = 1e-4;
  s.fixp = {{0, 0}};
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = fv = x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0;
    u = y == 1.0 && x > 0.0 && x < 1.0 ? 1.0 : 0.0;
    v = 0.0;
  };
  return s;
}

struct SingularCase {
  const char* name;
  DeckInput deck;
  int ispars;
  std::vector<const char*> lines;  // lines the screen and the listing hold
};

void PrintTo(const SingularCase& c, std::ostream* os) { *os << c.name; }

class SingularSystem : public ::testing::TestWithParam<SingularCase> {};

TEST_P(SingularSystem, StopsNamingTheEquation) {
  const SingularCase& c = GetParam();
  DeckInput s = c.deck;
  s.ISPARS = c.ispars;
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  EXPECT_NE(r.status, 0) << r.screen;
  for (const char* line : c.lines) {
    EXPECT_NE(r.screen.find(line), std::string::npos) << line << "\n" << r.screen;
    EXPECT_NE(r.listing.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(r.listing.find("END OF CALCULATION"), std::string::npos);
  EXPECT_TRUE(r.u.empty()) << "a nodal table of the singular step was written";
}

DeckInput newton_modes() {
  DeckInput s = cavity(4, 4, 1);
  s.AMI = 0.01;
  s.EPSTR = 1e-3;
  s.MAXIT = 30;
  return s;
}

DeckInput inviscid() {
  DeckInput s = cavity(9, 3, 3);
  s.AMI = 0.0;
  return s;
}

DeckInput free_level() {
  DeckInput s = cavity(9, 3, 3);
  s.fixp.clear();
  return s;
}

DeckInput steady_fractional_step() {
  DeckInput s = cavity(4, 4, 2);
  s.DT = 1.0;
  return s;
}

// A 4 x 4 cavity of 4-node penalty elements (PENALT 1e6) whose u is
// prescribed nowhere (v held on the walls), transient, of density `dens`,
// driven along x by a body force: a uniform u is strained by no viscous or
// penalty term, and only the mass term holds it (the penalty's rounding
// hides the missing pivot from the solvers).
DeckInput free_u_transient(double dens) {
  DeckInput s = cavity(4, 4, 1);
  s.IPENAL = 1;
  s.PENALT = 1e6;
  s.fixp.clear();
  s.NSTAC = 0;
  s.NKORP = 2;
  s.DT = 0.1;
  s.DENS = dens;
  s.GX = 1.0;
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = false;
    fv = x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0;
    u = v = 0.0;
  };
  return s;
}

// The sparse solver meets a null pivot at a pressure in the first factor.
constexpr const char* kSparse = " SINGULAR SYSTEM: THE SOLUTION AT FIELD  4 OF NODE";
constexpr const char* kSparseWhere =
    " IS UNDETERMINED BY ITS EQUATIONS\n IN PASS  1 FROM ITERATION    0 OF STEP     1\n"
    " STOPPING CALCULATION\n";

INSTANTIATE_TEST_SUITE_P(
    Schemes, SingularSystem,
    ::testing::Values(
        // Newton iterations on 4-node elements with a pressure at every
        // node: the pressure modes of the cavity leave the system without a
        // solution.  The bottom row comes first, so the skyline factor skips
        // the zero pivot of the first free pressure; its iterations met
        // EPSTR with velocities of 2.8e5 for a lid speed of 1.  Catches a
        // convergence that takes small increments for a solution.
        SingularCase{
            "NewtonPressureModes_Skyline",
            newton_modes(),
            0,
            {" ZERO PIVOT IN EQUATION       1 (FIELD  4 OF NODE       2) IN ITERATION   30 "
             "OF STEP     1 (ELEM2D)\n",
             " (SINGULAR SYSTEM, OR AN EQUATION ELIMINATED BEFORE THOSE THAT MAKE ITS "
             "PIVOT NONZERO)\n"}},
        SingularCase{"NewtonPressureModes_Sparse", newton_modes(), 1, {kSparse, kSparseWhere}},
        // Without viscosity the momentum rows of one solve from rest are
        // empty but for the pressure and the velocities are undetermined: the
        // deck is refused at input on either path, before any solve.  Catches
        // a division by a pivot of round-off (velocities of 1e6 and more,
        // exit 0).
        SingularCase{"RefusedWithoutViscosity_Skyline",
                     inviscid(),
                     0,
                     {"GRAVITY AND VISCOSITY CARD AT LINE",
                      "VISCOSITY AMI = 0.000E+00 IS NOT "
                      "POSITIVE"}},
        SingularCase{"RefusedWithoutViscosity_Sparse",
                     inviscid(),
                     1,
                     {"VISCOSITY AMI = 0.000E+00 IS NOT POSITIVE"}},
        // One solve of a closed cavity with no pressure fixed: the level of
        // the pressure is free.  Catches a run that reports some level.
        SingularCase{"OneSolveFreePressureLevel_Skyline",
                     free_level(),
                     0,
                     {" ZERO PIVOT IN EQUATION", " (FIELD  4 OF NODE",
                      " THE PIVOT CANCELS TO ROUND-OFF: THE SOLUTION AT THIS EQUATION IS "
                      "UNDETERMINED (SINGULAR SYSTEM)\n"}},
        SingularCase{
            "OneSolveFreePressureLevel_Sparse", free_level(), 1, {kSparse, kSparseWhere}},
        // The fractional step (METOD 2) only advances in time: a steady run
        // of it is refused at input on either path.  Catches a run of one
        // explicit step of DT 1 (velocities of 1e15, exit 0).
        SingularCase{"SteadyFractionalStep_Skyline",
                     steady_fractional_step(),
                     0,
                     {"METOD = 2 (FIELD 7) WITH NSTAC = 1 ON THE BASIC DATA CARD AT LINE 3"}},
        SingularCase{"SteadyFractionalStep_Sparse",
                     steady_fractional_step(),
                     1,
                     {"METOD = 2 (FIELD 7) WITH NSTAC = 1 ON THE BASIC DATA CARD AT LINE 3"}},
        // A transient without density has no mass term: its u, prescribed
        // nowhere, is as free as in a steady step.  Catches a run that
        // skips the check because the deck is transient (exit 0).
        SingularCase{"TransientWithoutDensity_Skyline",
                     free_u_transient(0.0),
                     0,
                     {" SINGULAR SYSTEM: THE SOLUTION AT FIELD  1 OF NODE"}},
        SingularCase{"TransientWithoutDensity_Sparse",
                     free_u_transient(0.0),
                     1,
                     {" SINGULAR SYSTEM: THE SOLUTION AT FIELD  1 OF NODE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One singular deck stops with one message on every solver path: the
// skyline solver in node order, with each pressure numbered after its
// velocities (MBAND 1), and the sparse solver.  Each path finds the
// singularity its own way (a pivot cancelled to round-off, a zero pivot
// skipped and a solve that solves nothing, a null pivot of the sparse
// factorisation) and may say so in lines of its own; the last lines are
// the same bytes on every path, in the listing as on the screen, and end
// the listing.  The message names the free value by node and field (the
// paths number the equations differently): the first node, by number, that
// the free mode moves most, which for a free pressure level is the first
// node with a pressure.
struct SolverPath {
  const char* name;
  int MBAND, ISPARS;
};

constexpr SolverPath kPaths[] = {{"SkylineNodeOrder", 0, 0},
                                 {"SkylineDelayedPressures", 1, 0},
                                 {"Sparse", 0, 1}};

struct EveryPathCase {
  const char* name;
  DeckInput deck;
  const char* where;  // the line after the first of the message
};

void PrintTo(const EveryPathCase& c, std::ostream* os) { *os << c.name; }

// The first node with a free pressure: of the 9-node element's, a corner.
int first_pressure_node(const DeckInput& s) {
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  int first = m.NP + 1;
  for (int iy = 0; iy < m.gy; iy += m.m)
    for (int ix = 0; ix < m.gx; ix += m.m) first = std::min(first, m.node(ix, iy));
  return first;
}

std::string last_lines(const std::string& text, int count) {
  std::size_t at = text.size();
  for (int k = 0; k <= count && at != std::string::npos && at > 0; ++k)
    at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

class SingularOnEveryPath : public ::testing::TestWithParam<EveryPathCase> {};

TEST_P(SingularOnEveryPath, StopsWithOneMessage) {
  const EveryPathCase& c = GetParam();
  char first[96];
  std::snprintf(first, sizeof first,
                " SINGULAR SYSTEM: THE SOLUTION AT FIELD  4 OF NODE%8d IS UNDETERMINED BY ITS "
                "EQUATIONS\n",
                first_pressure_node(c.deck));
  const std::string message = std::string(first) + c.where + "\n STOPPING CALCULATION\n";
  for (const SolverPath& path : kPaths) {
    DeckInput s = c.deck;
    s.MBAND = path.MBAND;
    s.ISPARS = path.ISPARS;
    const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    EXPECT_NE(r.status, 0) << path.name << "\n" << r.screen;
    EXPECT_EQ(last_lines(r.screen, 3), message) << path.name << "\n" << r.screen;
    EXPECT_EQ(last_lines(r.listing, 3), message) << path.name;
    EXPECT_TRUE(r.u.empty()) << path.name << ": a nodal table of the singular step was written";
  }
}

DeckInput free_level_newton(int cells) {
  DeckInput s = cavity(9, cells, 1);
  s.fixp.clear();
  return s;
}

DeckInput free_level_transient() {
  DeckInput s = free_level_newton(4);
  s.NSTAC = 0;
  s.NKORP = 3;
  s.DT = 0.1;
  return s;
}

DeckInput free_level_rows_in_order() {
  DeckInput s = free_level_newton(3);
  s.rows_in_order = true;
  return s;
}

INSTANTIATE_TEST_SUITE_P(Decks, SingularOnEveryPath,
                         ::testing::Values(
                             // A closed cavity of 9-node elements with no pressure held: the
                             // pressure level is free.  Catches a path that stops with its own
                             // wording, names the pivot it happened to meet, or numbers the value
                             // by its equation.
                             EveryPathCase{"FreeLevelNewton", free_level_newton(2),
                                           " IN PASS  1 FROM ITERATION    0 OF STEP     1"},
                             // The same with the one-solve scheme on 3 x 3 elements:
                             // catches a first place that depends on the mesh (the
                             // first corner is node 8 here, 6 on 2 x 2).
                             EveryPathCase{"FreeLevelOneSolve", free_level(),
                                           " IN PASS  1 FROM ITERATION    0 OF STEP     1"},
                             // Transient steps on 4 x 4: the mass term fixes no
                             // pressure, and a transient step must not carry on past
                             // the singular system of its first iteration.
                             EveryPathCase{"FreeLevelTransient", free_level_transient(),
                                           " IN PASS  1 FROM ITERATION    0 OF STEP     1"},
                             // Rows numbered bottom to top, so that node order meets pressures
                             // before the velocities that make their pivots nonzero and
                             // the first pressure node is node 1: catches a name taken
                             // from the pivot order rather than the node order.
                             EveryPathCase{"FreeLevelRowsInOrder", free_level_rows_in_order(),
                                           " IN PASS  1 FROM ITERATION    0 OF STEP     1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a density the mass term holds the free u: the body force accelerates
// the fluid as a whole, u = GX t at every node after two backward-Euler steps
// (exact for a constant acceleration).  Catches a check that stops every
// transient with a field prescribed nowhere.
TEST(SingularSystemControl, TransientWithDensityHoldsAFreeField) {
  const RunResult r = testing2d::run_deck(testing2d::write_deck(free_u_transient(1.0)));
  ASSERT_EQ(r.status, 0) << r.screen;
  ASSERT_FALSE(r.gu.empty());
  for (const auto& [n, u] : r.gu) EXPECT_NEAR(u, 0.2, 1e-9) << "node " << n;
}

// The segregated scheme (METOD 4) raises the diagonal of its element-pressure
// system where a pressure mode makes it singular (PRJMAT), and its momentum
// systems carry the mass: it has no singular system to stop on.

}  // namespace
}  // namespace flowfe
