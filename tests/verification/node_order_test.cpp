// Any node numbering runs on the skyline path with nine-node elements: plane
// Poiseuille flow (parabolic inflow, no-slip walls, free outlet), which the
// elements hold exactly, with its nodes numbered in random orders, MBAND 0.
// A node order may put a pressure before the velocities that make its pivot
// nonzero, or after some of them whose coupling cancels over its elements;
// the input stage or the first factorisation that meets such a pivot numbers
// every pressure after the velocities of its elements, so each order gives
// the exact flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text_count.hpp"
#include "elements/flow2d/flow2d_deck_support.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

using flowfe::testing::count_of;

struct OrderCase {
  const char* name;
  int nx, ny;
  unsigned first_seed, seeds;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

testing2d::DeckInput poiseuille_deck(const OrderCase& c, unsigned seed) {
  testing2d::DeckInput s;
  s.title = std::string("PLANE POISEUILLE FLOW, NODE ORDER ") + std::to_string(seed);
  s.N = 9;
  s.nx = c.nx;
  s.ny = c.ny;
  s.x1 = 2.0;
  s.AMI = 0.2;
  s.shuffle_seed = seed;
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (y == 0.0 || y == 1.0 || x == 0.0) {
      fu = fv = true;
      u = x == 0.0 ? 4.0 * y * (1.0 - y) : 0.0;
      v = 0.0;
    }
  };
  return s;
}

class VerifyNodeOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VerifyNodeOrder, EveryOrderGivesTheExactFlowOnTheSkylinePath) {
  const OrderCase& c = GetParam();
  int refused = 0;
  double worst = 0.0;
  for (unsigned seed = c.first_seed; seed < c.first_seed + c.seeds; ++seed) {
    const testing2d::DeckInput s = poiseuille_deck(c, seed);
    const testing2d::DeckMesh m = testing2d::deck_mesh(s);
    const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    if (r.status != 0 || r.gu.empty()) {
      ++refused;
      ADD_FAILURE() << "order " << seed << ": " << tail(r.screen, 600);
      continue;
    }
    for (int n = 1; n <= m.NP; ++n)
      worst = std::max({worst, std::fabs(r.gu.at(n) - 4.0 * m.ys[n] * (1.0 - m.ys[n])),
                        std::fabs(r.gv.at(n))});
  }
  // The runs converge to EPSTR 1e-8 of the velocity.
  report(c.name,
         std::to_string(refused) + " of " + std::to_string(c.seeds) +
             " orders refused, |velocity - exact|",
         worst, 1e-6);
  EXPECT_EQ(refused, 0);
  EXPECT_LT(worst, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Poiseuille, VerifyNodeOrder,
                         ::testing::Values(OrderCase{"Elements2x2", 2, 2, 1, 40},
                                           OrderCase{"Elements8x4", 8, 4, 101, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// The numbering of the pressures on the skyline path (MBAND 0), on the plane
// Poiseuille deck of nine-node elements: a node order that puts every
// pressure after a velocity of its elements keeps its numbering (and the
// profile of the node order, not that of MBAND 1); one that puts a pressure
// before every velocity of its elements is renumbered by the input stage; one
// whose pressure gets no pivot from the velocities before it (their coupling
// cancels) is renumbered at its first factorisation, and the pass goes on
// from that factor, in a profile made longer where the new numbering needs
// it.  Each says so in the listing (or not), none reports a zero pivot, and
// each gives the exact flow.
struct NumberingCase {
  const char* name;
  int nx, ny;
  bool rows_in_order;
  unsigned seed;      // nonzero: the nodes in a random order
  const char* cause;  // the listing's reason for the renumbering, or none
};

void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

class PressureNumbering : public ::testing::TestWithParam<NumberingCase> {};

long listed_nwk(const std::string& listing) {
  const auto at = listing.find("NWK=");
  return at == std::string::npos ? -1L : std::stol(listing.substr(at + 4, 12));
}

TEST_P(PressureNumbering, RenumberedOnlyWhereTheOrderNeedsIt) {
  const NumberingCase& c = GetParam();
  testing2d::DeckInput s = poiseuille_deck({c.name, c.nx, c.ny, 0, 0}, c.seed);
  s.rows_in_order = c.rows_in_order;
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << tail(r.screen, 600);
  const std::string note = "EACH PRESSURE IS NUMBERED AFTER THE VELOCITIES OF ITS ELEMENTS";
  EXPECT_EQ(count_of(r.listing, note), c.cause != nullptr ? 1 : 0);
  if (c.cause != nullptr) {
    EXPECT_EQ(count_of(r.listing, c.cause), 1);
  }
  EXPECT_EQ(count_of(r.screen, "ZERO PIVOT"), 0) << tail(r.screen, 600);
  double worst = 0.0;
  for (int n = 1; n <= m.NP; ++n)
    worst = std::max(
        {worst, std::fabs(r.gu.at(n) - 4.0 * m.ys[n] * (1.0 - m.ys[n])), std::fabs(r.gv.at(n))});
  EXPECT_LT(worst, 1e-6);
  if (c.seed != 0) return;
  // The profile the input stage sized: MBAND 1's where it renumbered, the
  // node order's (another) where it kept the numbering.
  testing2d::DeckInput delayed = s;
  delayed.MBAND = 1;
  const testing2d::RunResult d = testing2d::run_deck(testing2d::write_deck(delayed));
  ASSERT_EQ(d.status, 0);
  if (c.cause != nullptr) {
    EXPECT_EQ(listed_nwk(r.listing), listed_nwk(d.listing));
  } else {
    EXPECT_NE(listed_nwk(r.listing), listed_nwk(d.listing));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Poiseuille, PressureNumbering,
    ::testing::Values(NumberingCase{"NodeOrderKept", 8, 4, false, 0, nullptr},
                      NumberingCase{"PressureFirstAtInput", 8, 4, true, 0,
                                    "WOULD BE NUMBERED BEFORE EVERY VELOCITY OF ITS ELEMENTS"},
                      NumberingCase{"CancellingPivotAtItsFactorisation", 2, 2, false, 22,
                                    "GETS NO PIVOT FROM THE VELOCITIES NUMBERED BEFORE IT"},
                      NumberingCase{"CancellingPivotInALongerProfile", 2, 2, false, 3,
                                    "GETS NO PIVOT FROM THE VELOCITIES NUMBERED BEFORE IT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A closed box of 4-node mixed elements (a pressure at every node, the
// velocity prescribed on the whole boundary) is singular on every path: the
// pressure's level and its checkerboard mode are free.  Every path stops as
// singular, and none suggests another path that fails as well.
struct BoxCase {
  const char* name;
  int MBAND, ISPARS;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class ClosedFourNodeBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ClosedFourNodeBox, StopsAsSingularOnEveryPath) {
  const BoxCase& c = GetParam();
  testing2d::DeckInput s;
  s.title = std::string("CLOSED BOX, 4-NODE MIXED, ") + c.name;
  s.N = 4;
  s.nx = s.ny = 4;
  s.MBAND = c.MBAND;
  s.ISPARS = c.ISPARS;
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) {
      fu = fv = true;
      u = y == 1.0 ? 1.0 : 0.0;
      v = 0.0;
    }
  };
  const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  EXPECT_NE(r.status, 0);
  // The one message of a singular system ends the run on every path,
  // naming a pressure (the box has several pressure modes: the paths may
  // name different nodes of them).
  const std::string head = " SINGULAR SYSTEM: THE SOLUTION AT FIELD  4 OF NODE";
  const std::string rest =
      " IS UNDETERMINED BY ITS EQUATIONS\n IN PASS  1 FROM ITERATION    0 OF STEP     1\n"
      " STOPPING CALCULATION\n";
  const auto at = r.screen.find(head);
  ASSERT_NE(at, std::string::npos) << tail(r.screen);
  EXPECT_EQ(r.screen.substr(at + head.size() + 8, rest.size()), rest) << tail(r.screen);
  EXPECT_EQ(r.screen.find("WITHOUT MAKING CONVERGENCE"), std::string::npos) << tail(r.screen);
  EXPECT_EQ(r.screen.find("MBAND = 1"), std::string::npos) << tail(r.screen);
  EXPECT_EQ(r.screen.find("ISPARS = 1"), std::string::npos) << tail(r.screen);
}

INSTANTIATE_TEST_SUITE_P(Paths, ClosedFourNodeBox,
                         ::testing::Values(BoxCase{"SkylineNodeOrder", 0, 0},
                                           BoxCase{"SkylineDelayedPressures", 1, 0},
                                           BoxCase{"Sparse", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe::verification
