// Convergence test: the decision table and the report text.
#include "solvers/convergence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "core/row_name_support.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "solver_support.hpp"

namespace flowfe {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Two nodes, NDOF 2; field 1 has equations 1 and 3, field 2 equation 2 only
// at node 1.  UREF and DU are given for field 1 as (eq 1, eq 3); `other` is
// the reference of field 2 and `epsa` the absolute tolerance.
struct Case {
  const char* name;
  double u1, u3, d1, d3, eps;
  int iconv;
  const char* report;  // nullptr: no report
  double other = 0.0, epsa = 0.0;
};

const Case kCases[] = {
    {"zero field", 0, 0, 0, 0, 1e-3, 1, nullptr},
    // The report shows the norms compared, however small.
    {"tiny increment reports its norm", 2, 0, 1e-6, 0, 1e-3, 1,
     "\n      ITERATION =     4     NORM   =   1.0000D-06\n"
     "          NORM (  4) / NORM ( 0 )  =   5.0000D-07    1\n"},
    {"reference at the limit reports its norm", 6e-6, 8e-6, 1e-6, 0, 1e-3, 0,
     "\n      ITERATION =     4     NORM   =   1.0000D-06\n"
     "          NORM (  4) / NORM ( 0 )  =   1.0000D-01    1\n"},
    {"not converged", 3, 4, 0.3, 0.4, 1e-3, 0,
     "\n      ITERATION =     4     NORM   =   5.0000D-01\n"
     "          NORM (  4) / NORM ( 0 )  =   1.0000D-01    1\n"},
    {"equal to the tolerance converges", 3, 4, 0.3, 0.4, 0.1, 1, ""},
    // A small reference never passes an increment that is not small.
    {"tiny reference with a large increment", 1e-6, 0, 5, 0, 1e-3, 0,
     "\n      ITERATION =     4     NORM   =   5.0000D+00\n"
     "          NORM (  4) / NORM ( 0 )  =   5.0000D+06    1\n"},
    {"tiny reference, increment not small against the other field", 1e-7, 0, 1e-2, 0, 1e-3, 0,
     "\n      ITERATION =     4     NORM   =   1.0000D-02\n"
     "          NORM (  4) / NORM ( 0 )  =   1.0000D-02    1\n",
     1.0},
    {"tiny reference, increment small against the other field", 1e-7, 0, 1e-4, 0, 1e-3, 1,
     nullptr, 1.0},
    {"a small field above the limit is judged on its own", 1e-3, 0, 1e-4, 0, 1e-3, 0, "", 1.0},
    {"increment below EPSTA", 1e-6, 0, 1e-8, 0, 1e-3, 1, nullptr, 0.0, 1e-7},
    {"increment above EPSTA", 1e-6, 0, 1e-6, 0, 1e-3, 0, "", 0.0, 1e-7},
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

class ConvrgTable : public ::testing::TestWithParam<Case> {};

TEST_P(ConvrgTable, DecisionAndReport) {
  const Case& k = GetParam();
  std::vector<std::int32_t> ID = {1, 2, 3, 0};
  std::vector<double> U = {k.u1, k.other, k.u3}, D = {k.d1, 99, k.d3};
  test::Console c;
  int ICONV = -1;
  CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 4, 2, k.eps, 2, 2, 1, c.units, k.epsa);
  EXPECT_EQ(k.iconv, ICONV);
  EXPECT_EQ("", c.text());
  test::Console e;
  ICONV = -1;
  CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 4, 2, k.eps, 1, 2, 1, e.units, k.epsa);
  EXPECT_EQ(k.iconv, ICONV);
  if (k.report == nullptr)
    EXPECT_EQ("", e.text());
  else if (*k.report != '\0')
    EXPECT_EQ(k.report, e.text());
  else
    EXPECT_NE("", e.text());
  // LANG 0: the same items under the Serbian texts, on as many lines.
  test::Console sr;
  CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 4, 2, k.eps, 0, 2, 1, sr.units, k.epsa);
  EXPECT_EQ(k.iconv, ICONV);
  const std::string t = sr.text(), en = e.text();
  EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), std::count(t.begin(), t.end(), '\n'));
  if (k.report != nullptr) {
    EXPECT_NE(std::string::npos, t.find("ITERACIJA =     4"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvrgTable, ::testing::ValuesIn(kCases), row_name<Case>);

// The decision holds in any units: the table's references and increments
// scaled by one factor (without an absolute tolerance) decide alike, though
// their sums of squares fall on either side of 1e-10.
TEST(Convrg, DecisionIsTheSameInOtherUnits) {
  std::vector<std::int32_t> ID = {1, 2, 3, 0};
  for (const Case& k : kCases) {
    if (k.epsa > 0.0) continue;
    for (double f : {1e-9, 1e-6, 1e6}) {
      std::vector<double> U = {f * k.u1, f * k.other, f * k.u3}, D = {f * k.d1, 0, f * k.d3};
      test::Console c;
      int ICONV = -1;
      CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 4, 2, k.eps, 2, 2, 1, c.units);
      EXPECT_EQ(k.iconv, ICONV) << k.name << " scaled by " << f;
    }
  }
}

// The rule of the flow passes: two nodes of four fields, the velocity
// components 1 to 3 and the pressure 4.  The axial velocity (field 3) is 10 at
// both nodes; field 1 (transverse) has the reference `u1` at node 1 and the
// increment `d` there; fields 2 and 4 are zero.
struct RuleCase {
  const char* name;
  double u1, d, eps;
  int velocity;
  int iconv;
};

const double kVelocity = std::sqrt(200.0 + 1e-6);  // |U| of the velocity for u1 = 1e-3

const RuleCase kRuleCases[] = {
    // A transverse component at 1e-4 of the axial one, its increment at 1e-2
    // of itself: it fails against its own norm, passes against the velocity's.
    {"transverse component judged on its own", 1e-3, 1e-5, 1e-3, 0, 0},
    {"transverse component judged against the velocity", 1e-3, 1e-5, 1e-3, 3, 1},
};

void PrintTo(const RuleCase& k, std::ostream* os) { *os << k.name; }

class ConvrgRule : public ::testing::TestWithParam<RuleCase> {};

int decide(const RuleCase& k, double f, Units& units, ConvergenceRecord* out = nullptr) {
  std::vector<std::int32_t> ID = {1, 2, 3, 4, 5, 6, 7, 0};
  std::vector<double> U(7, 0.0), D(7, 0.0);
  U[0] = f * k.u1;
  U[2] = U[6] = f * 10.0;
  D[0] = f * k.d;
  ConvergenceRule rule;
  rule.EPS = k.eps;
  rule.velocity = k.velocity;
  ConvergenceRecord record;
  int ICONV = -1;
  CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 3, 2, rule, 1, 4, 1, units, &record);
  if (out) *out = record;
  return ICONV;
}

// The same decision in any units: the references and increments scaled by
// one factor.
TEST_P(ConvrgRule, DecisionInAnyUnits) {
  const RuleCase& k = GetParam();
  for (double f : {1.0, 1e-9, 1e6}) {
    test::Console c;
    EXPECT_EQ(k.iconv, decide(k, f, c.units)) << "scaled by " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConvrgRule, ::testing::ValuesIn(kRuleCases), row_name<RuleCase>);

// The norm line of a velocity component shows its increment over the norm
// of the velocity, the ratio the decision compares; the record keeps the
// norms, and the report after the iteration limit names the field that
// failed, its norm, its limit and the scale it was judged against.
TEST(ConvrgRule, ReportShowsWhatWasComparedAndWhatFailed) {
  RuleCase k{"", 1e-3, 0.1, 1e-3, 3, 0};
  test::Console c;
  ConvergenceRecord record;
  EXPECT_EQ(0, decide(k, 1.0, c.units, &record));
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.4E", 0.1 / kVelocity);
  std::string r = ratio;
  r.replace(r.find('E'), 1, "D");
  EXPECT_EQ(
      "\n      ITERATION =     3     NORM   =   1.0000D-01\n"
      "          NORM (  3) / NORM ( 0 )  =   " +
          r + "    1\n",
      c.text());
  EXPECT_FALSE(record.below[0]);
  EXPECT_DOUBLE_EQ(record.scale[0], kVelocity);
  EXPECT_DOUBLE_EQ(record.limit[0], 1e-3 * kVelocity);
  test::Console m;
  report_unconverged(record, 3, m.units, SCREEN);
  EXPECT_EQ(
      " FIELD  1 NOT CONVERGED IN ITERATION    3: NORM  1.0000D-01 ABOVE THE LIMIT  1.4142D-02"
      " (SCALE  1.4142D+01)\n",
      m.text());
  // Only the fields of that iteration that failed.
  test::Console none;
  report_unconverged(record, 4, none.units, SCREEN);
  EXPECT_EQ("", none.text());
}

// The decision of a pass over a whole sequence of increments, the way the
// driver takes it: the norms field by field (CONVRG), the floor measured
// when the record asks for it, the outcome.  One field of NEQ equations
// whose solution U has unit norm (all values equal); the floor z has the norm
// `floor` times |U| and random signs; the increment of iteration k is
// `step(k, rng)`.  A sequence ends at the first outcome that is not "not
// yet", or at MAXIT.
constexpr int kNeq = 40;

std::vector<double> direction(std::mt19937& rng) {
  std::normal_distribution<double> g;
  std::vector<double> v(kNeq);
  double s = 0.0;
  for (double& x : v) {
    x = g(rng);
    s += x * x;
  }
  for (double& x : v) x /= std::sqrt(s);
  return v;
}

using Increment = std::function<std::vector<double>(int k, std::mt19937& rng)>;

// A linear iteration at rate q from size a: one direction (q > 0 keeps it,
// q < 0 turns it back each time), or, with an angle, a plane in which the
// increment turns by that angle each iteration.
Increment linear(double a, double q, double angle = 0.0) {
  return [=](int k, std::mt19937& rng) {
    std::mt19937 fixed(7);
    const std::vector<double> v1 = direction(fixed), v2 = direction(fixed);
    (void)rng;
    std::vector<double> d(kNeq);
    const double size = a * std::pow(std::fabs(q), k) * (q < 0 && k % 2 == 1 ? -1.0 : 1.0);
    for (int i = 0; i < kNeq; ++i)
      d[static_cast<std::size_t>(i)] =
          size * (std::cos(angle * k) * v1[static_cast<std::size_t>(i)] +
                  std::sin(angle * k) * v2[static_cast<std::size_t>(i)]);
    return d;
  };
}

// Sizes given in turn, turning by `angle` each iteration in one plane (as
// modified Newton on convection does), then rounding noise of size `noise`
// in new random directions.
Increment turning_sizes(std::vector<double> sizes, double angle, double noise) {
  return [=](int k, std::mt19937& rng) {
    std::mt19937 fixed(7);
    const std::vector<double> v1 = direction(fixed), v2 = direction(fixed);
    std::vector<double> d = direction(rng);
    if (k >= static_cast<int>(sizes.size())) {
      for (double& x : d) x *= noise;
      return d;
    }
    const double a = sizes[static_cast<std::size_t>(k)];
    for (std::size_t i = 0; i < d.size(); ++i)
      d[i] = a * (std::cos(angle * k) * v1[i] + std::sin(angle * k) * v2[i]);
    return d;
  };
}

// Sizes given in turn (each in a new random direction), then rounding noise
// of size `noise` in new random directions.
Increment sizes_then_noise(std::vector<double> sizes, double noise) {
  return [=](int k, std::mt19937& rng) {
    const double a =
        k < static_cast<int>(sizes.size()) ? sizes[static_cast<std::size_t>(k)] : noise;
    std::vector<double> d = direction(rng);
    for (double& x : d) x *= a;
    return d;
  };
}

struct SequenceCase {
  const char* name;
  Increment step;
  double floor;  // |z| / |U|
  double EPSTR;
  int MAXIT;
  double ratio;     // PENALT / viscosity (0: no penalty)
  Outcome outcome;  // the last outcome of the sequence
  int first, last;  // the iteration it came in, at least and at most
  bool carried = false;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

struct SequenceEnd {
  Decision d;
  int iter = -1;
  int measurements = 0;
};

SequenceEnd run_sequence(const SequenceCase& c, double units) {
  std::vector<std::int32_t> ID(kNeq);
  for (int i = 0; i < kNeq; ++i) ID[static_cast<std::size_t>(i)] = i + 1;
  std::vector<double> U(kNeq, units / std::sqrt(double(kNeq)));
  std::mt19937 rng(11), zrng(5);
  std::vector<double> z(kNeq);
  for (double& x : z)
    x = (zrng() % 2 == 0 ? 1.0 : -1.0) * c.floor * units / std::sqrt(double(kNeq));
  ConvergenceRule rule;
  rule.EPS = c.EPSTR;
  rule.velocity = 1;
  PassFacts facts;
  facts.penalty_ratio = c.ratio;
  facts.MAXIT = c.MAXIT;
  facts.EPSTR = c.EPSTR;
  facts.carried = c.carried;
  ConvergenceRecord record;
  SequenceEnd end;
  for (int k = 0; k <= c.MAXIT; ++k) {
    std::vector<double> d = c.step(k, rng);
    for (double& x : d) x *= units;
    test::Console console;
    int ICONV = -1;
    CONVRG(U.data(), d.data(), ICONV, 1, ID.data(), k, kNeq, rule, 2, 1, 1, console.units,
           &record);
    // The noise of the increments and the one sample of the answer's error
    // alike.
    std::vector<double> zz(z);
    zz.insert(zz.end(), z.begin(), z.end());
    if (record.needs_floor(k, facts)) record.take_floor(zz, 1, U, ID.data(), kNeq, 1, rule, k);
    end.d = record.decide(k, facts, d.data(), kNeq);
    end.iter = k;
    if (end.d.outcome != Outcome::NotYet) break;
  }
  end.measurements = record.measurements;
  return end;
}

// The floor 1e-5 of the solution and EPSTR 1e-8 below it, unless a row says
// otherwise; MAXIT 30.
const SequenceCase kSequences[] = {
    // Newton's increments fall below the tolerance: the floor is measured
    // once, where the pass ends.
    {"newton below the tolerance", sizes_then_noise({1, 1e-1, 1e-3, 1e-9}, 1e-9), 1e-10, 1e-6, 30,
     0, Outcome::BelowTolerance, 3, 3},
    // ... or into the rounding noise of the floor, which turns at random.
    {"newton into the noise of the floor", sizes_then_noise({1, 1e-1, 1e-3}, 2e-5), 1e-5, 1e-8,
     30, 0, Outcome::SettledAtFloor, 3, 6},
    {"noise within the floor from the start", sizes_then_noise({}, 1.5e-5), 1e-5, 1e-8, 30, 0,
     Outcome::SettledAtFloor, 1, 4},
    // Noise far above the floor is no convergence: the pass reaches MAXIT.
    {"noise forty floors above the floor", sizes_then_noise({}, 4e-4), 1e-5, 1e-8, 30, 0,
     Outcome::IterationLimit, 30, 30},
    // A linear iteration at rate 0.5 settles once its increment and its rest
    // (the increment itself) lie within the floor together: 15 floors
    // halving, the sixth increment.
    {"linear at rate 0.5 runs to its floor", linear(15e-5, 0.5), 1e-5, 1e-8, 30, 0,
     Outcome::SettledAtFloor, 5, 5},
    // A slow fall keeps its direction and its rate: within the noise band
    // from the start, it runs on to MAXIT with 32 times its increment to go.
    {"slow fall at rate 0.97 runs on", linear(3e-5, 0.97), 1e-5, 1e-8, 30, 0,
     Outcome::IterationLimit, 30, 30},
    // Turning back at each step, or turning in a plane (modified Newton on
    // a convection problem: 93 degrees a step), its increments cancel: the
    // rest is half the increment turning back, 0.7 of it in the plane, and
    // the pass settles once the increment and its rest lie within the floor
    // together (1.5 increments within the floor at 0.97 a step from 3
    // floors: iteration 50), never before; a fall in one direction at that
    // rate would go on to iteration 150.
    {"slow fall turning back settles on its rest", linear(3e-5, -0.97), 1e-5, 1e-8, 60, 0,
     Outcome::SettledAtFloor, 49, 50},
    {"slow fall turning in a plane settles on its rest", linear(3e-5, 0.97, 1.62), 1e-5, 1e-8, 60,
     0, Outcome::SettledAtFloor, 48, 52},
    // Modified Newton whose ratio rises (0.21, 0.30, 0.35) while it turns
    // (150 degrees a step): at 0.00102, 1.2 floors, the model of the turns
    // promises a rest within the floor, but the increment itself is not
    // within it yet (a decision on the model alone settles there, leaving
    // the rest of the fall in the answer).
    {"modified newton whose ratio rises is not yet noise",
     turning_sizes({1, 0.126, 0.0263, 0.00797, 0.00282, 0.00102, 0.00043, 0.00018}, 2.62, 1e-5),
     8.3e-4, 1e-8, 30, 0, Outcome::SettledAtFloor, 6, 7},
    {"stalled near the floor runs on", linear(8e-5, 1.0), 1e-5, 1e-8, 30, 0,
     Outcome::IterationLimit, 30, 30},
    // Growing increments at the iteration limit: the iteration diverges.
    {"growing increments diverge", linear(1e-3, 1.3), 1e-5, 1e-8, 30, 0, Outcome::Diverging, 30,
     30},
    // An estimate past ten times the limit is an answer lost: the pass stops,
    // as the noise it settles in shows at MAXIT or as it ends below the
    // tolerance (the rounding of the residual moves the answer by the floor
    // however small the increments), with a penalty for lowering; without
    // one an estimate above the limit is a singular system.
    {"noise of a floor past ten times the limit", sizes_then_noise({1, 1e-1}, 5e-2), 2e-2, 1e-6,
     30, 1e13, Outcome::FloorOutOfReach, 2, 30},
    {"below the tolerance on a floor past ten times the limit",
     sizes_then_noise({1, 1e-1, 1e-7}, 1e-7), 2e-2, 1e-6, 30, 1e13, Outcome::FloorOutOfReach, 2,
     2},
    {"floor out of reach without a penalty", sizes_then_noise({1, 1e-1, 1e-7}, 1e-7), 2e-3, 1e-6,
     30, 0, Outcome::Singular, 2, 2},
    // The floor decides as the estimate of the error it is, not as its
    // bound: a floor of 7e-4 passes (stating 2.1e-3); one of 1.2e-3 or 2e-3
    // keeps its answer above the limit, in a steady pass and in the step of
    // a transient alike.
    {"floor within the limit passes above it", sizes_then_noise({1, 1e-1, 1e-7}, 1e-7), 7e-4,
     1e-6, 30, 1e13, Outcome::BelowTolerance, 2, 2},
    {"floor just above the limit keeps its answer", sizes_then_noise({1, 1e-1, 1e-7}, 1e-7),
     1.2e-3, 1e-6, 30, 1e13, Outcome::AboveLimit, 2, 2},
    {"floor of a transient step above the limit keeps its answer",
     sizes_then_noise({1, 1e-1, 1e-7}, 1e-7), 2e-3, 1e-6, 30, 1e13, Outcome::AboveLimit, 2, 2,
     true},
};

class ConvergenceSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ConvergenceSequence, EndsWithItsOutcome) {
  const SequenceCase& c = GetParam();
  for (double units : {1.0, 1e-6, 1e6}) {
    const SequenceEnd end = run_sequence(c, units);
    EXPECT_EQ(outcome_name(c.outcome), std::string(outcome_name(end.d.outcome)))
        << "in units " << units << ", iteration " << end.iter;
    EXPECT_GE(end.iter, c.first) << "in units " << units;
    EXPECT_LE(end.iter, c.last) << "in units " << units;
    // The floor is measured once a pass, where a decision first needs it.
    EXPECT_LE(end.measurements, 1) << "in units " << units;
  }
}

INSTANTIATE_TEST_SUITE_P(Decision, ConvergenceSequence, ::testing::ValuesIn(kSequences),
                         row_name<SequenceCase>);

// The accuracy a pass states: SAFETY times the floor (the largest |z| of the
// velocity over its largest value) over 1 - rate, and what a linear
// iteration that ended below the tolerance still had to go.  A fall at rate
// 0.9 ends below the tolerance 1e-6 with nine times its last increment to go.
TEST(ConvergenceSequence, AccuracyCountsTheRateAndTheRest) {
  const SequenceCase newton{"",
                            sizes_then_noise({1, 1e-1, 1e-3, 1e-9}, 1e-9),
                            1e-7,
                            1e-6,
                            30,
                            0,
                            Outcome::BelowTolerance,
                            0,
                            30};
  const SequenceEnd n = run_sequence(newton, 1.0);
  EXPECT_DOUBLE_EQ(n.d.rate, 0.0);
  // (Its rest, 1e-9 at a ratio of 1e-6, adds nothing to see.)
  EXPECT_NEAR(n.d.accuracy, LIMITS.SAFETY * 1e-7, 1e-10);
  const SequenceCase slow{"", linear(1e-3, 0.9),       1e-7, 1e-6, 200,
                          0,  Outcome::BelowTolerance, 0,    200};
  const SequenceEnd s = run_sequence(slow, 1.0);
  ASSERT_EQ(Outcome::BelowTolerance, s.d.outcome);
  EXPECT_NEAR(s.d.rate, 0.9, 1e-6);
  // The last increment, at most 1e-6 of |U| = 1, has nine times itself to go.
  EXPECT_GT(s.d.rest, 8.0 * 0.9e-6 * std::sqrt(double(kNeq)) / std::sqrt(double(kNeq)));
  EXPECT_GT(s.d.accuracy, LIMITS.SAFETY * (1e-7 / (1.0 - 0.9)));
}

// A floor within the limit states SAFETY times itself, above the limit; an
// answer above the limit names the share of PENALT that brings the floor,
// not its bound, to the limit (the first guess: a floor proportional to
// PENALT).
TEST(ConvergenceSequence, LimitHoldsTheFloorNotItsBound) {
  const SequenceCase within{"",
                            sizes_then_noise({1, 1e-1, 1e-7}, 1e-7),
                            7e-4,
                            1e-6,
                            30,
                            1e13,
                            Outcome::BelowTolerance,
                            0,
                            30};
  const SequenceEnd w = run_sequence(within, 1.0);
  ASSERT_EQ(Outcome::BelowTolerance, w.d.outcome);
  EXPECT_NEAR(w.d.accuracy, LIMITS.SAFETY * 7e-4, 1e-7);  // and its rest
  SequenceCase above = within;
  above.floor = 1.25e-3;
  above.outcome = Outcome::AboveLimit;
  const SequenceEnd a = run_sequence(above, 1.0);
  ASSERT_EQ(Outcome::AboveLimit, a.d.outcome);
  EXPECT_NEAR(a.d.penalty_factor, 0.8, 1e-4);                        // and its rest
  EXPECT_DOUBLE_EQ(6e9, advised_penalty(1e10, a.d.penalty_factor));  // 0.8 x 8e9
}

// The PENALT a stop names: a share of the one that would just pass, rounded
// down to one digit.
TEST(ConvergenceSequence, AdvisedPenaltyHasOneDigitAndAMargin) {
  EXPECT_DOUBLE_EQ(2e9, advised_penalty(1e10, 0.301));  // 0.8 x 3.01e9 = 2.4e9
  EXPECT_DOUBLE_EQ(1e6, advised_penalty(1e6, 1.5));
  EXPECT_DOUBLE_EQ(0.0, advised_penalty(1e6, 0.0));
}

// A norm that is not finite never converges: the report, then a message on the
// screen and the listing naming field, iteration and step, and the run stops.
TEST(Convrg, NonFiniteNormStopsTheRun) {
  std::vector<std::int32_t> ID = {1, 2};
  for (double bad : {NaN, Inf}) {
    for (bool in_reference : {false, true}) {
      TempDir dir;
      test::Console c;
      c.units.open(IIZLAZ, "run.lst");
      std::vector<double> U = {in_reference ? bad : 1.0, 0.0},
                          D = {in_reference ? 0.0 : bad, 0.0};
      int ICONV = -1;
      EXPECT_THROW(CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 7, 1, 1e-3, 1, 2, 12, c.units),
                   RunStop);
      EXPECT_EQ(0, ICONV);
      const std::string stop =
          "\n NORM OF FIELD  1 IS NOT FINITE IN ITERATION    7 OF STEP    12\n"
          " STOPPING CALCULATION\n";
      const std::string screen = c.text();
      EXPECT_NE(std::string::npos, screen.find("ITERATION =     7")) << screen;
      EXPECT_EQ(stop, screen.substr(screen.size() - stop.size()));
      c.units.close(IIZLAZ);
      EXPECT_EQ(stop, read_file("run.lst"));
    }
  }
  // A non-finite increment on a field whose reference is below the limit is
  // not passed as converged either.
  TempDir dir;
  test::Console c;
  c.units.open(IIZLAZ, "run.lst");
  std::vector<double> U = {0.0, 0.0}, D = {NaN, 0.0};
  int ICONV = -1;
  EXPECT_THROW(CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), 1, 1, 1e-3, 2, 2, 3, c.units),
               RunStop);
  c.units.close(IIZLAZ);
  EXPECT_NE(std::string::npos,
            read_file("run.lst").find(
                "NORM OF FIELD  1 IS NOT FINITE IN ITERATION    1 OF STEP     3"));
}

}  // namespace
}  // namespace flowfe
