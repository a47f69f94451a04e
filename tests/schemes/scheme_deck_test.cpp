// End-to-end runs of the program with the fractional-step (METOD 2) and the
// segregated projection (METOD 4) schemes on small channel meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "core/deck_cards_support.hpp"
#include "elements/flow2d/flow2d_deck_support.hpp"

namespace flowfe {
namespace {

using testing2d::DeckInput;
using testing2d::RunResult;

// A channel 0 <= x <= 2, 0 <= y <= 1 of 4-node elements: the parabolic
// profile u = 4y(1-y) at the inlet, no slip on the walls, v = 0 at the
// outlet.  The steady flow is the plane Poiseuille flow.
DeckInput channel(int metod, int steps, double dt, bool outlet_v_fixed) {
  DeckInput s;
  s.title = "CHANNEL FLOW";
  s.N = 4;
  s.nx = 8;
  s.ny = 4;
  s.x0 = 0;
  s.x1 = 2;
  s.NSTAC = 0;
  s.NKORP = steps;
  s.DT = dt;
  s.METOD = metod;
  s.MAXIT = 40;  // cycles of a step of the segregated scheme
  s.bc = [outlet_v_fixed](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    const bool wall = y < 1e-9 || y > 1 - 1e-9;
    if (wall || x < 1e-9) {
      fu = true;
      u = wall ? 0.0 : 4 * y * (1 - y);
    }
    fv = wall || x < 1e-9 || (outlet_v_fixed && x > 2 - 1e-9);
    v = 0.0;
  };
  return s;
}

double poiseuille(double y) { return 4 * y * (1 - y); }

void expect_poiseuille(const DeckInput& s, const RunResult& r, double tol) {
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  ASSERT_EQ(static_cast<int>(r.u.size()), m.NP) << r.screen;
  double worst = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    worst = std::max(worst, std::abs(r.u.at(n) - poiseuille(m.ys[n])));

    EXPECT_NEAR(r.v.at(n), 0.0, tol) << "node " << n;
  }
  EXPECT_LT(worst, tol);
}

// The explicit scheme reaches a steady state whose developed profile is the
// parabola, scaled by the mass its pressure equation lets through, a loss of
// the order of the step size: halving the step halves the loss.
TEST(SchemeDeck, FractionalStepChannelApproachesPoiseuille) {
  double loss[2] = {0, 0};
  for (int h = 0; h < 2; ++h) {
    const double dt = h == 0 ? 0.004 : 0.002;
    DeckInput s = channel(2, static_cast<int>(1.6 / dt), dt, true);
    for (int iy = 0; iy <= s.ny; ++iy) s.fixp.push_back({s.nx, iy});  // p = 0 at the outlet
    const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    // A stopped run says why at the end of its screen (-1: no exit status).
    ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000
                                                                     : 0);
    const testing2d::DeckMesh m = testing2d::deck_mesh(s);
    ASSERT_EQ(static_cast<int>(r.u.size()), m.NP) << r.listing.size() << " bytes of listing";
    // Developed flow at the outlet half: the shape of the parabola.
    const double centre = r.u.at(m.node(s.nx, 2));
    for (int ix = s.nx / 2; ix <= s.nx; ++ix)
      for (int iy = 0; iy <= s.ny; ++iy) {
        const int n = m.node(ix, iy);
        EXPECT_NEAR(r.u.at(n), centre * poiseuille(m.ys[n]), 2e-3) << "node " << n;
        EXPECT_NEAR(r.v.at(n), 0.0, 1e-3) << "node " << n;
      }
    loss[h] = 1.0 - centre;
    // The screen shows the four sub-steps of every step.
    EXPECT_NE(r.screen.find("ISTEP= "), std::string::npos);
  }
  EXPECT_GT(loss[0], 0.0);
  EXPECT_LT(loss[0], 0.06);
  EXPECT_NEAR(loss[1] / loss[0], 0.5, 0.1);
}

TEST(SchemeDeck, SegregatedChannelApproachesPoiseuille) {
  DeckInput s = channel(4, 100, 0.05, false);
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  expect_poiseuille(s, r, 0.03);
}

// Start-up of plane Couette flow: fluid at rest between the plates y = 0 and
// 1, the plate y = 1 moved with u = 1 from t = 0, nu = 1.  One column of 20
// elements, v fixed everywhere, the ends x = 0 and 1 open.  The series
//   u(y, t) = y - sum over n of 2 (-1)^(n+1) / (n pi) sin(n pi y) exp(-n^2 pi^2 t)
// is the exact flow.
double couette_startup(double y, double t) {
  const double pi = 3.141592653589793;
  double u = y;
  for (int n = 1; n < 400; ++n)
    u -= 2.0 * (n % 2 == 1 ? 1.0 : -1.0) / (n * pi) * std::sin(n * pi * y) *
         std::exp(-n * n * pi * pi * t);
  return u;
}

// The velocities along the column at t = 0.05, by node number.
std::map<int, double> couette_startup_run(int metod, double dt, double epstr = 1e-6,
                                          int maxit = 40) {
  DeckInput s;
  s.title = "COUETTE START-UP";
  s.N = 4;
  s.nx = 1;
  s.ny = 20;
  s.NSTAC = 0;
  s.NKORP = static_cast<int>(std::lround(0.05 / dt));
  s.DT = dt;
  s.METOD = metod;
  s.MAXIT = maxit;
  s.EPSTR = epstr;
  s.fixp = {{0, 0}, {1, 0}};
  s.bc = [](double, double y, bool& fu, double& u, bool& fv, double& v) {
    fv = true;
    fu = y == 0.0 || y == 1.0;
    u = y == 1.0 ? 1.0 : 0.0;
    v = 0.0;
  };
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  EXPECT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  return r.gu;
}

struct StartUpCase {
  const char* name;
  int metod;
  double bound;  // error against the series at DT 1e-3
};

void PrintTo(const StartUpCase& k, std::ostream* os) { *os << k.name; }

class CouetteStartUp : public ::testing::TestWithParam<StartUpCase> {};

// Each scheme follows the series at DT 1e-3, and its time error is of first
// order: halving the step from 1e-3 to 5e-4 and to 2.5e-4 halves the change
// of the answer.  (The segregated scheme iterates its stages within a step
// until the velocities settle; with a single cycle a step it ran at about
// 0.4 times the speed of the flow, 0.25 off at t = 0.05.)
TEST_P(CouetteStartUp, FollowsTheSeriesAtFirstOrder) {
  const StartUpCase& k = GetParam();
  const std::map<int, double> u1 = couette_startup_run(k.metod, 1e-3);
  const std::map<int, double> uh = couette_startup_run(k.metod, 5e-4);
  const std::map<int, double> uq = couette_startup_run(k.metod, 2.5e-4);
  DeckInput s;
  s.N = 4;
  s.nx = 1;
  s.ny = 20;
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  ASSERT_EQ(static_cast<int>(u1.size()), m.NP);
  ASSERT_EQ(static_cast<int>(uh.size()), m.NP);
  ASSERT_EQ(static_cast<int>(uq.size()), m.NP);
  double err = 0.0, d1h = 0.0, dhq = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    err = std::max(err, std::abs(u1.at(n) - couette_startup(m.ys[n], 0.05)));
    d1h = std::max(d1h, std::abs(u1.at(n) - uh.at(n)));
    dhq = std::max(dhq, std::abs(uh.at(n) - uq.at(n)));
  }
  EXPECT_LT(err, k.bound);
  EXPECT_GT(dhq, 0.0);
  EXPECT_NEAR(d1h / dhq, 2.0, 0.3) << d1h << " " << dhq;
}

// The default tolerance (EPSTR 0 reads as 1e-3) with 10 cycles a step at
// most: the relaxed cycles settle in time, and what they leave is small
// against the step's change, so the answer is the one of a tight tolerance.
// (Plain cycles need about 15 a step here; a tolerance on the velocities'
// size instead of the step's change lets the flow lag by 2e-2.)
TEST(SchemeDeck, SegregatedStartUpAtTheDefaultTolerance) {
  const std::map<int, double> loose = couette_startup_run(4, 1e-3, 0.0, 10);
  const std::map<int, double> tight = couette_startup_run(4, 1e-3);
  ASSERT_EQ(loose.size(), tight.size());
  ASSERT_FALSE(loose.empty());
  for (const auto& [n, u] : tight) EXPECT_NEAR(loose.at(n), u, 1e-4) << "node " << n;
}

INSTANTIATE_TEST_SUITE_P(Schemes, CouetteStartUp,
                         ::testing::Values(StartUpCase{"Newton", 1, 1e-3},
                                           StartUpCase{"FractionalStep", 2, 3e-3},
                                           StartUpCase{"SegregatedProjection", 4, 1e-3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cycles of a step are bounded by MAXIT: a step that has not settled
// after them stops the run with the iteration limit's message, nonzero.
TEST(SchemeDeck, SegregatedCyclesStopAtTheIterationLimit) {
  DeckInput s = channel(4, 2, 0.05, false);
  s.MAXIT = 3;
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.listing.find("IT IS ACHIEVED MAXIMUM     3 ITERATIONS WITHOUT MAKING CONVERGENCE"),
            std::string::npos)
      << r.listing.substr(r.listing.size() > 3000 ? r.listing.size() - 3000 : 0);
  EXPECT_NE(r.listing.find(" CYCLE, VELOCITY CHANGES, STEP, NORM=            4 "),
            std::string::npos);
}

// The occurrences of `needle` in `text`.
int count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A step takes several cycles, each listed by its "CYCLE" line, while the
// per-node and per-element lines of the stages come once per step: the
// solutions of the two momentum systems at every node, the element pressures
// and their matrix's columns, and the corrected x velocities at the free
// nodes.
TEST(SchemeDeck, SegregatedListsItsStagesOncePerStep) {
  const int steps = 3;
  DeckInput s = channel(4, steps, 0.05, false);
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  const int elements = s.nx * s.ny;
  const int free_x = (s.nx + 1) * (s.ny + 1) - (s.nx + 1) * 2 - (s.ny - 1);  // walls, inlet
  EXPECT_GT(count(r.listing, " CYCLE, VELOCITY CHANGES, STEP, NORM= "), 2 * steps);
  EXPECT_EQ(count(r.listing, " GNODE = "), 2 * m.NP * steps);
  EXPECT_EQ(count(r.listing, " PRITIS 1,2= "), elements * steps);
  EXPECT_EQ(count(r.listing, " MAXA(NE1) ="), (elements - 1) * steps);
  EXPECT_EQ(count(r.listing, " I, GNODE(2,1,I)= "), free_x * steps);
}

// On a channel two elements high the first step already holds the steady
// velocities; the second changes only the pressure, which falls from the
// gradient that started the flow to that of the Poiseuille flow.  Its cycles
// settle within the default iteration limit at a tight tolerance.  (A
// relaxation factor drawn from the velocities' changes, which are rounding in
// that step, held the pressure back for about 180 cycles.)
TEST(SchemeDeck, SegregatedStepThatChangesOnlyThePressureSettles) {
  DeckInput s = channel(4, 3, 0.1, true);
  s.nx = 4;
  s.ny = 2;
  s.MAXIT = 15;
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  expect_poiseuille(s, r, 1e-6);
}

// A closed cavity with a moving lid: the element pressures are fixed only up
// to a constant and a checkerboard, and the right-hand side of the pressure
// system has a checkerboard part.  The segregated scheme still runs into the
// steady state of the same discretization, which the coupled element routine
// with a penalty (one pressure per element at its centre) gives directly.
// (The singular pressure matrix needs its shift on every diagonal: on the
// zero-pivot equations alone, the checkerboard part of the right-hand side
// reaches the velocities, up to 0.1 off.)
TEST(SchemeDeck, SegregatedCavityReachesTheSteadyPenaltySolution) {
  auto cavity = [](int metod) {
    DeckInput s;
    s.title = "LID-DRIVEN CAVITY";
    s.N = 4;
    s.nx = s.ny = 4;
    s.METOD = metod;
    s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
      fu = fv = x < 1e-9 || x > 1 - 1e-9 || y < 1e-9 || y > 1 - 1e-9;
      u = y > 1 - 1e-9 && x > 1e-9 && x < 1 - 1e-9 ? 1.0 : 0.0;
      v = 0.0;
    };
    if (metod == 4) {
      s.MAXIT = 40;  // cycles of a step
      s.NSTAC = 0;
      s.NKORP = 40;
      s.DT = 0.05;
    } else {
      s.IPENAL = 1;
      s.PENALT = 1e5;
    }
    return s;
  };
  const RunResult seg = testing2d::run_deck(testing2d::write_deck(cavity(4)));
  const RunResult pen = testing2d::run_deck(testing2d::write_deck(cavity(1)));
  ASSERT_EQ(seg.status, 0) << seg.screen.substr(0, 3000);
  ASSERT_EQ(pen.status, 0) << pen.screen.substr(0, 3000);
  EXPECT_EQ(seg.screen.find("NOT POSITIVE"), std::string::npos);
  ASSERT_EQ(seg.u.size(), 25u);
  ASSERT_EQ(pen.u.size(), 25u);
  for (int n = 1; n <= 25; ++n) {
    EXPECT_NEAR(seg.u.at(n), pen.u.at(n), 2e-3) << "node " << n;
    EXPECT_NEAR(seg.v.at(n), pen.v.at(n), 2e-3) << "node " << n;
  }
  EXPECT_LT(pen.u.at(13), -0.4);  // the centre flows back under the lid
}

// A channel of 8-node hexahedra, 0 <= x <= 2, 0 <= y <= 1, one layer in z:
// the parabolic profile at the inlet, no slip at y = 0 and 1, w = 0
// everywhere (the z faces slide), v = 0 and p = 0 at the outlet.
std::string hex_channel_deck(int steps, double dt) {
  const int nx = 4, ny = 4, nz = 1, gx = nx + 1, gy = ny + 1;
  auto node = [&](int ix, int iy, int iz) { return 1 + ix + gx * iy + gx * gy * iz; };
  const int np = gx * gy * (nz + 1);
  char b[256];
  std::string d = "HEXAHEDRAL CHANNEL\n    2\n";
  std::snprintf(b, sizeof b, "%10d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d\n", np, 1, 1, 0, 1, 0, 1, 0, 0,
                0, 0);
  d += b;
  std::snprintf(b, sizeof b, "%5d%5d%5d%5d%10.2E%10.2E%5d%5d%5d%5d%5d\n", 1, 0, 0, 5, 0.0, 1e-8,
                2, 0, 0, 0, 0);
  d += b;
  d += "    1    0\n";
  std::snprintf(b, sizeof b, "%5d%10.3E\n", steps, dt);
  d += b;
  std::string zad;
  int nzad = 0;
  for (int iz = 0; iz <= nz; ++iz)
    for (int iy = 0; iy <= ny; ++iy)
      for (int ix = 0; ix <= nx; ++ix) {
        const double x = 0.5 * ix, y = 1.0 * iy / ny, z = 1.0 * iz;
        const bool wall = iy == 0 || iy == ny, inlet = ix == 0, outlet = ix == nx;
        const int n = node(ix, iy, iz);
        std::snprintf(b, sizeof b, "%d %d %d 1 %d 1 1 1 1 1 1 1 %g %g %g\n", n,
                      wall || inlet ? 1 : 0, wall || inlet || outlet ? 1 : 0, outlet ? 1 : 0, x,
                      y, z);
        d += b;
        if (inlet && !wall) {
          std::snprintf(b, sizeof b, "%d 1 1 %.12g\n", n, 4 * y * (1 - y));
          zad += b;
          ++nzad;
        }
      }
  std::snprintf(b, sizeof b, "%5d%10d%5d%5d%5d\n", 3, nx * ny * nz, 0, 0, 0);
  d += b;
  d += "    1    1    8 0.000E+00\n";
  int e = 0;
  for (int ez = 0; ez < nz; ++ez)
    for (int ey = 0; ey < ny; ++ey)
      for (int ex = 0; ex < nx; ++ex)
        d += testing::brick_card(++e, testing::brick_nodes(node, ex, ey, ez), 1) + "\n";
  std::ostringstream tail;
  testing::material_cards(tail, 1.0, 0, 0);
  testing::gravity_card(tail, "%10.2E", 0.0, 0.0, 0.0, 1.0);
  testing::counts_card(tail, static_cast<std::size_t>(nzad), 0);
  tail << zad;
  testing::initial_values_card(tail);
  testing::constant_time_function(tail);
  d += tail.str() + "STOP\n";
  return d;
}

TEST(SchemeDeck, FractionalStepHexahedralChannel) {
  const RunResult r = testing2d::run_deck(hex_channel_deck(300, 0.004));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  ASSERT_EQ(r.u.size(), 50u) << r.listing.substr(0, 2000);
  // Developed profile at x = 1.5 and 2 on both z faces: the parabola, scaled
  // by the mass the pressure equation lets through (which varies a little
  // from station to station on this coarse mesh).
  for (int iz = 0; iz <= 1; ++iz)
    for (int ix = 3; ix <= 4; ++ix) {
      const double centre = r.u.at(1 + ix + 5 * 2 + 25 * iz);
      EXPECT_GT(centre, 0.9);
      EXPECT_LT(centre, 1.0);
      for (int iy = 0; iy <= 4; ++iy) {
        const int n = 1 + ix + 5 * iy + 25 * iz;
        EXPECT_NEAR(r.u.at(n), centre * poiseuille(iy / 4.0), 3e-3) << "node " << n;
        EXPECT_NEAR(r.v.at(n), 0.0, 2e-3) << "node " << n;
      }
    }
}

// The schemes are built for 4-node quadrilaterals: a deck of 9-node elements
// stops at input with a line naming the method and the element size.
TEST(SchemeDeck, NineNodeElementsAreRefused) {
  for (int metod : {2, 4}) {
    DeckInput s = channel(metod, 1, 0.01, true);
    s.N = 9;
    s.nx = 2;
    s.ny = 1;
    const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    EXPECT_NE(r.status, 0);
    const std::string want = "SECOND ELEMENT GROUP CARD AT LINE";
    EXPECT_NE(r.screen.find("METOD = " + std::to_string(metod) +
                            " NEEDS 4-NODE ELEMENTS; NP2DMX = 9"),
              std::string::npos)
        << r.screen;
    EXPECT_NE(r.screen.find(want), std::string::npos) << r.screen;
    EXPECT_NE(r.listing.find(want), std::string::npos);
  }
}

// The fractional step takes the penalty term into its explicit sub-steps,
// where it is stable for no usable step size (the run grew to NaN within a
// few dozen steps): such a deck stops at input, naming both cards, in a
// check-only run (IREST = 0) as well.
TEST(SchemeDeck, FractionalStepWithAPenaltyIsRefusedAtInput) {
  for (int irest : {1, 0}) {
    DeckInput s = channel(2, 20, 0.01, true);
    s.IPENAL = 1;
    s.PENALT = 1e4;
    std::string deck = testing2d::write_deck(s);
    std::size_t restart = 0;  // the restart card: line 5
    for (int k = 0; k < 4; ++k) restart = deck.find('\n', restart) + 1;
    deck.replace(restart, 5, irest == 1 ? "    1" : "    0");
    const RunResult r = testing2d::run_deck(deck);
    SCOPED_TRACE(irest);
    EXPECT_NE(r.status, 0);
    // The second element-group card follows the node cards.
    const testing2d::DeckMesh m = testing2d::deck_mesh(s);
    const std::string want = "INPUT ERROR: SECOND ELEMENT GROUP CARD AT LINE " +
                             std::to_string(7 + m.NP + 1) +
                             ": PENALT = 1.000E+04 (FIELD 4) WITH METOD = 2 ON THE CONTROL CARD "
                             "AT LINE 4 (FIELD 7): THE FRACTIONAL STEP CANNOT TAKE A PENALTY "
                             "FORMULATION; USE METOD = 1, OR PENALT = 0 WITH PRESSURE UNKNOWNS";
    EXPECT_NE(r.screen.find(want), std::string::npos) << r.screen;
    EXPECT_NE(r.listing.find(want), std::string::npos);
    EXPECT_EQ(r.screen.find("ISTEP="), std::string::npos);
  }
}

// The fractional step only advances in time: a steady deck (NSTAC = 1) of it
// is refused at input naming the control card and the basic data card, in a
// run and in its check-only twin, on a channel with an outflow and on a closed
// cavity (one step of DT 1 gave velocities of 225 and 5.3e15 with exit 0).
TEST(SchemeDeck, SteadyFractionalStepIsRefusedAtInput) {
  DeckInput open = channel(2, 1, 1.0, false);
  open.NSTAC = 1;
  DeckInput closed = open;
  closed.x1 = 1;
  closed.nx = closed.ny = 4;
  closed.fixp = {{0, 0}};
  closed.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = fv = x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0;
    u = y == 1.0 && x > 0.0 && x < 1.0 ? 1.0 : 0.0;
    v = 0.0;
  };
  for (const DeckInput* s : {&open, &closed})
    for (int irest : {1, 0}) {
      std::string deck = testing2d::write_deck(*s);
      std::size_t restart = 0;  // the restart card: line 5
      for (int k = 0; k < 4; ++k) restart = deck.find('\n', restart) + 1;
      deck.replace(restart, 5, irest == 1 ? "    1" : "    0");
      const RunResult r = testing2d::run_deck(deck);
      SCOPED_TRACE(std::to_string(irest) + (s == &open ? " channel" : " cavity"));
      EXPECT_NE(r.status, 0);
      const std::string want =
          "INPUT ERROR: CONTROL CARD AT LINE 4: METOD = 2 (FIELD 7) WITH NSTAC = 1 ON THE BASIC "
          "DATA CARD AT LINE 3 (FIELD 4): THE FRACTIONAL STEP ONLY ADVANCES IN TIME; USE METOD "
          "= 1 FOR A STEADY RUN, OR NSTAC = 0";
      EXPECT_NE(r.screen.find(want), std::string::npos) << r.screen;
      EXPECT_NE(r.listing.find(want), std::string::npos);
      EXPECT_EQ(r.screen.find("ISTEP="), std::string::npos);
    }
}

}  // namespace
}  // namespace flowfe
