// The PENALT a run names is measured, not assumed: trials measure the floor
// at the PENALT they try, and one that does not pass gives the floor's power
// of PENALT for the next.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/row_name_support.hpp"
#include "driver/pass_decision.hpp"

namespace flowfe {
namespace {

// A floor of `power` of PENALT with a part that no PENALT changes, `fixed`
// of the floor at PENALT 1e10 (2e-3 there); the estimate must fall by half.
struct AdviceRow {
  const char* name;
  double power, fixed;
  double named;  // the PENALT named (0: none passes)
  int trials;    // the trials it takes
};

void PrintTo(const AdviceRow& r, std::ostream* os) { *os << r.name; }

class PenaltyTrials : public ::testing::TestWithParam<AdviceRow> {};

TEST_P(PenaltyTrials, NamesAPenaltyWhoseMeasuredFloorPasses) {
  const AdviceRow& r = GetParam();
  constexpr double PENALT = 1e10, FLOOR = 2e-3, FACTOR = 0.5;
  const auto floor_at = [&](double p) {
    return FLOOR * ((1.0 - r.fixed) * std::pow(p / PENALT, r.power) + r.fixed);
  };
  int trials = 0;
  const PenaltyAdvice a = search_penalty(PENALT, FLOOR, FACTOR, [&](double p) {
    ++trials;
    return floor_at(p);
  });
  EXPECT_DOUBLE_EQ(r.named, a.named);
  EXPECT_EQ(r.trials, trials);
  // What the advice says it measured is the floor at the PENALT it tried.
  EXPECT_DOUBLE_EQ(floor_at(a.tried), a.floor);
  if (a.named > 0.0) {
    EXPECT_LE(floor_at(a.named), FACTOR * FLOOR);
  }
}

const AdviceRow kAdviceRows[] = {
    // A floor proportional to PENALT: the first guess, 0.8 of the PENALT
    // that would just pass, passes at its first trial.  Catches advice that
    // is not measured at all.
    {"proportional floor passes at once", 1.0, 0.0, 4e9, 1},
    // A floor falling as PENALT^0.6: the first guess does not pass, the
    // power measured from it leads to one that does.  Catches a run naming
    // the proportional guess, which fails on rerun.
    {"floor as a power of penalt", 0.6, 0.0, 2e9, 2},
    // A floor four fifths of which no PENALT changes: no lower PENALT
    // passes, and the run names none.  Catches a named PENALT that cannot
    // help.
    {"floor mostly fixed names none", 1.0, 0.8, 0.0, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, PenaltyTrials, ::testing::ValuesIn(kAdviceRows),
                         row_name<AdviceRow>);

// A transient whose errors grew after the trials names a PENALT lower by
// the growth, at the floor's measured power; one without trials names the
// first guess.
TEST(PenaltyAdviceOfARun, FollowsTheGrowthOfItsErrors) {
  RunAccuracy a;
  a.advice.named = 7e10;
  a.advice.power = 1.0;
  a.advice_estimate = 1.12e-3;
  a.above_estimate = 5.17e-3;
  EXPECT_DOUBLE_EQ(1e10, a.named_penalty());  // 7e10 x 1.12 / 5.17 = 1.5e10
  a.advice.power = 0.5;
  EXPECT_DOUBLE_EQ(3e9, a.named_penalty());  // 7e10 x (1.12 / 5.17)^2 = 3.3e9
  a.above_estimate = a.advice_estimate;
  EXPECT_DOUBLE_EQ(7e10, a.named_penalty());
  const PenaltyAdvice guess = search_penalty(1e10, 2e-3, 0.5, {});
  EXPECT_DOUBLE_EQ(4e9, guess.named);
}

}  // namespace
}  // namespace flowfe
