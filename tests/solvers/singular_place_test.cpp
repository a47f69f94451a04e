// The value a singular system is named by: the first, by node and then
// field, of the values its free mode moves most, whatever order the solver
// numbered or met them in; and the one message that names it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "solver_support.hpp"
#include "solvers/singular_system.hpp"

namespace flowfe {
namespace {

struct PlaceCase {
  const char* name;
  std::vector<double> mode;  // by equation; two modes one after the other
  int node, field;           // the place named
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

// Three nodes of four fields (field 4 the pressure), numbered as the delayed
// numbering does: the velocities of every node first, then the pressures,
// node 2's before node 1's.  ID(4, 3) by node.
const std::vector<std::int32_t> kDelayedID = {2, 1, 0, 7, 3, 4, 0, 6, 5, 0, 0, 8};

class SingularPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SingularPlace, FirstNodeTheModeMovesMost) {
  const PlaceCase& c = GetParam();
  const EquationPlace p = first_place({kDelayedID, 4}, mode_equations(c.mode, 8));
  EXPECT_EQ(p.node, c.node);
  EXPECT_EQ(p.field, c.field);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Modes, SingularPlace,
    ::testing::Values(
        // A free pressure level, with the rounding of a solve on it and
        // velocities of round-off: node 1's pressure (equation 7), though
        // node 2's comes first in the numbering and is the largest.  Catches
        // naming by equation number or by the largest entry.
        PlaceCase{
            "PressureLevel", {1e-15, -2e-16, 0, 0, 3e-16, 1.0 + 3e-14, 1.0, 1.0 - 2e-14}, 1, 4},
        // A mode that moves one velocity only: field 2 of node 1 is
        // equation 1.
        PlaceCase{"OneVelocity", {-3.0, 0, 0, 0, 0, 1e-3, 0, 0}, 1, 2},
        // Entries below half the largest are not the values the mode moves
        // most: node 3's pressure, not node 1's velocity at 0.4.
        PlaceCase{"BelowHalf", {0, 0.4, 0, 0, 0, 0, 0, -1.0}, 3, 4},
        // Two free pressures, nodes 2 and 1 (equations 6 and 7), given by a
        // basis whose vectors each move node 2's three times more: the
        // space moves both alike, and node 1 is named.  Catches naming by
        // the largest entries of each vector of a basis, which depends on
        // the basis a solver happens to find.
        PlaceCase{
            "TwoModesSkewBasis", {0, 0, 0, 0, 0, 1.0, 0.3, 0, 0, 0, 0, 0, 0, 1.0, -0.3, 0}, 1, 4},
        // The same mode twice spans one mode: node 3's pressure only.
        PlaceCase{
            "RepeatedMode", {0, 0.4, 0, 0, 0, 0, 0, -1.0, 0, 0.4, 0, 0, 0, 0, 0, -1.0}, 3, 4},
        // A mode that is not finite, or zero, names nothing.
        PlaceCase{"NotFinite", {1.0, kNaN, 0, 0, 0, 0, 0, 0}, 0, 0},
        PlaceCase{"Zero", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The message, on the screen and in the listing when it is open, and the
// stop with the reason every path gives.
TEST(SingularSystemStop, OneMessageOnTheScreenAndTheListing) {
  test::Console c;
  try {
    stop_singular_system(c.units, 56, {2, 0, 14}, {25, 4});
    FAIL() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_NE(stop.status, 0);
    EXPECT_EQ(std::string(stop.what()), "singular system");
  }
  EXPECT_EQ(c.text(),
            " SINGULAR SYSTEM: THE SOLUTION AT FIELD  4 OF NODE      25 IS UNDETERMINED BY ITS "
            "EQUATIONS\n IN PASS  2 FROM ITERATION    0 OF STEP    14\n STOPPING CALCULATION\n");
}

}  // namespace
}  // namespace flowfe
