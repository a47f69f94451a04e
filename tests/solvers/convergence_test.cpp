// Convergence test: the decision table and the report text.
#include "solvers/convergence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "solver_support.hpp"
#include "solvers/refinement.hpp"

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

INSTANTIATE_TEST_SUITE_P(Cases, ConvrgTable, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string s = info.param.name;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
});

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
// increment `d` there; fields 2 and 4 are zero.  The floor of the solution
// is `accuracy` times the velocity's norm (0: nothing to measure).  Increments and previous
// norms are given in measured floors (accuracy times the velocity's norm)
// where `in_floors` is set.
struct RuleCase {
  const char* name;
  double u1, d, eps;
  int velocity;
  int iconv;
  double accuracy = 0.0;
  double previous = -1.0;  // |DU| of field 1 in the previous iteration (< 0: none)
  double before = -1.0;    // and in the one before that (< 0: none)
  int iter = 3;            // the iteration decided
  bool in_floors = false;
  bool system_floor = false;  // the floor's spread lies in field 3, not in field 1
};

const double kVelocity = std::sqrt(200.0 + 1e-6);  // |U| of the velocity for u1 = 1e-3
constexpr double kAccuracy = 1e-6;                 // a measured floor above EPS = 1e-12

const RuleCase kRuleCases[] = {
    // A transverse component at 1e-4 of the axial one, its increment at 1e-2
    // of itself: it fails against its own norm, passes against the velocity's.
    {"transverse component judged on its own", 1e-3, 1e-5, 1e-3, 0, 0},
    {"transverse component judged against the velocity", 1e-3, 1e-5, 1e-3, 3, 1},
    // A tolerance below the measured floor: an iteration settled within the
    // floor (0.5 after 2: at a rate of 0.25 the rest is 0.17 floors) has
    // converged; without a measurement it is far above the tolerance.
    {"settled at the measured floor", 1e-3, 0.5, 1e-12, 3, 1, kAccuracy, 2, -1, 3, true},
    {"same increment without a measured floor", 1e-3, 0.5, 1e-12, 3, 0, 0.0, 2, -1, 3, true},
    // The same, with the floor's spread in another velocity component: the
    // floor of a component is that of the whole velocity.
    {"settled at the floor of another component", 1e-3, 0.5, 1e-12, 3, 1, kAccuracy, 2, -1, 3,
     true, true},
    // The first increment of a pass is no evidence of convergence.
    {"at the floor in iteration 0", 1e-3, 0.5, 1e-12, 3, 0, kAccuracy, -1, -1, 0, true},
    // Within the floor, but falling steadily at 0.8: four floors still to go
    // (the Casson duct at a ratio of 2.9e12 stopped 2.5e-3 off on this).
    {"steadily falling within the floor keeps iterating", 1e-3, 0.8, 1e-12, 3, 0, kAccuracy, 1,
     -1, 3, true},
    // Within the floor and no longer falling: the rounding noise of the
    // solution, settled (a duct at a ratio of 2.9e10 took 6 iterations for 3
    // waiting for a stall there).
    {"noise within the floor", 1e-3, 0.9, 1e-12, 3, 1, kAccuracy, 0.7, -1, 2, true},
    {"falling within the floor is no noise", 1e-3, 0.6, 1e-12, 3, 0, kAccuracy, 0.7, -1, 2, true},
    // A stall: two iterations in a row without change, near the floor.
    {"stalled two iterations near the floor", 1e-3, 8, 1e-12, 3, 1, kAccuracy, 8.2, 8.1, 3, true},
    {"one iteration without decrease is no stall", 1e-3, 8, 1e-12, 3, 0, kAccuracy, 8.2, 20, 3,
     true},
    // A linear iteration at rate 0.5 keeps iterating near the floor (the old
    // rule called any increment that did not halve a stall).
    {"linear iteration at rate 0.5 is no stall", 1e-3, 8, 1e-12, 3, 0, kAccuracy, 16, 32, 3,
     true},
    {"slow linear iteration at rate 0.8 is no stall", 1e-3, 8, 1e-12, 3, 0, kAccuracy, 10, 12.5,
     3, true},
    {"stalled far above the floor", 1e-3, 40, 1e-12, 3, 0, kAccuracy, 40, 40, 3, true},
    {"no stall before the third iteration", 1e-3, 8, 1e-12, 3, 0, kAccuracy, 8, -1, 1, true},
    // Growing increments near the floor are no stall either: a diverging
    // Newton iteration passed the old rule (0.700 after 0.865 at a ratio of
    // 1e13, which put its floor near the whole velocity).
    {"growing increments near the floor are no stall", 1e-3, 10, 1e-12, 3, 0, kAccuracy, 8, 6.4,
     3, true},
};

void PrintTo(const RuleCase& k, std::ostream* os) { *os << k.name; }

class ConvrgRule : public ::testing::TestWithParam<RuleCase> {};

int decide(const RuleCase& k, double f, Units& units, ConvergenceRecord* out = nullptr) {
  std::vector<std::int32_t> ID = {1, 2, 3, 4, 5, 6, 7, 0};
  std::vector<double> U(7, 0.0), D(7, 0.0);
  const double unit = k.in_floors ? kAccuracy * kVelocity : 1.0;
  U[0] = f * k.u1;
  U[2] = U[6] = f * 10.0;
  D[0] = f * k.d * unit;
  ConvergenceRule rule;
  rule.EPS = k.eps;
  rule.velocity = k.velocity;
  ConvergenceRecord record;
  // The floor of the solution, |z| = accuracy times the velocity's norm,
  // measured when the decision asks for it.
  int measured = 0;
  if (k.accuracy > 0.0)
    record.measure = [&record, &U, &measured, &k, f] {
      ++measured;
      record.spread_base = U;
      record.spread.assign(7, 0.0);
      record.spread[k.system_floor ? 2 : 0] = k.accuracy * f * kVelocity;
    };
  if (k.previous >= 0.0) {
    record.iter[0] = k.iter - 1;
    record.norm[0] = f * k.previous * unit;
    record.before[0] = k.before >= 0.0 ? f * k.before * unit : -1.0;
  }
  int ICONV = -1;
  CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), k.iter, 2, rule, 1, 4, 1, units, &record);
  // Measured once at most, and never for the first increment of a pass.
  EXPECT_LE(measured, 1);
  if (k.previous < 0.0) {
    EXPECT_EQ(measured, 0);
  }
  record.measure = nullptr;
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

INSTANTIATE_TEST_SUITE_P(Cases, ConvrgRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) {
                           std::string s = info.param.name;
                           for (char& ch : s)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return s;
                         });

// The norm line of a velocity component shows its increment over the norm
// of the velocity, the ratio the decision compares; the record keeps the
// decision, and the report after the iteration limit names the field that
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
  EXPECT_FALSE(record.passed[0]);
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

// The record keeps the norm of the iteration before the previous one, which
// the stall test needs: a linear iteration at rate 0.5 that reaches the
// stall band is no stall, and converges once its rest is within the floor.
TEST(ConvrgRule, LinearIterationAtHalfRateRunsToTheFloor) {
  std::vector<std::int32_t> ID = {1, 2, 3, 4, 5, 6, 7, 0};
  std::vector<double> U(7, 0.0), D(7, 0.0);
  U[2] = U[6] = 10.0;
  const double floor = kAccuracy * std::sqrt(200.0);
  ConvergenceRule rule;
  rule.EPS = 1e-12;
  rule.velocity = 3;
  ConvergenceRecord record;
  int converged_at = -1;
  for (int iter = 0; iter < 12 && converged_at < 0; ++iter) {
    D[0] = 15.0 * floor * std::pow(0.5, iter);
    record.measure = [&record, &U, floor] {
      record.spread_base = U;
      record.spread.assign(7, 0.0);
      record.spread[0] = floor;
    };
    test::Console c;
    int ICONV = -1;
    CONVRG(U.data(), D.data(), ICONV, 1, ID.data(), iter, 2, rule, 2, 4, 1, c.units, &record);
    if (ICONV == 1) converged_at = iter;
  }
  // 15, 7.5, ..., 15/32 floors: at rate 0.5 the rest equals the increment,
  // and the sixth increment is the first whose rest lies within the floor.
  EXPECT_EQ(5, converged_at);
  EXPECT_DOUBLE_EQ(record.before[0], 15.0 / 16.0 * floor);
  EXPECT_DOUBLE_EQ(record.floor[0], floor);
}

void check_products(bool symmetric, Terms terms) {
  std::mt19937 rng(38);
  const test::Profile p(23, symmetric, rng, 0.7);
  const auto t = [terms](double a, double x) {
    return terms == Terms::Absolute ? std::fabs(a) * std::fabs(x) : a * x;
  };
  std::vector<double> x(23), want(23, 0.0), y(23);
  for (int i = 0; i < 23; ++i) x[i] = std::sin(1.0 + i);
  for (int i = 0; i < 23; ++i)
    for (int j = 0; j < 23; ++j) want[i] += t(p.K[i][j], x[j]);
  std::vector<std::int32_t> maxa;
  std::vector<double> au, al;
  if (symmetric) {
    p.symmetric_layout(maxa, au);
    profile_product_sym(au.data(), maxa.data(), 23, x.data(), y.data(), terms);
  } else {
    p.profile_layout(maxa, au, al);
    profile_product_unsym(au.data(), al.data(), maxa.data(), 23, x.data(), y.data(), terms);
  }
  for (int i = 0; i < 23; ++i) EXPECT_NEAR(want[i], y[i], 1e-12) << "row " << i;
  // By rows: the whole matrix, or its upper triangle standing for both.
  std::vector<std::int64_t> start(25, 0);
  std::vector<std::int32_t> col;
  std::vector<double> val;
  for (int r = 1; r <= 23; ++r) {
    start[r] = static_cast<std::int64_t>(col.size());
    for (int c = symmetric ? r : 1; c <= 23; ++c)
      if (p.K[r - 1][c - 1] != 0.0) {
        col.push_back(c);
        val.push_back(p.K[r - 1][c - 1]);
      }
  }
  start[24] = static_cast<std::int64_t>(col.size());
  rows_product(start.data(), col.data(), val.data(), 23, symmetric, x.data(), y.data(), terms);
  for (int i = 0; i < 23; ++i) EXPECT_NEAR(want[i], y[i], 1e-12) << "by rows, row " << i;
  residual_in_place(want.data(), y.data(), 23);
  for (int i = 0; i < 23; ++i) EXPECT_NEAR(0.0, y[i], 1e-12);
}

// The products of the refinement step and of the rounding floor against the
// dense matrix, in both skyline layouts and by rows (whole and one
// triangle): A x, and |A| |x| term by term.
TEST(Refinement, ProductsOfTheAssembledMatrix) {
  for (const Terms terms : {Terms::Signed, Terms::Absolute})
    for (bool symmetric : {false, true}) {
      SCOPED_TRACE(std::string(symmetric ? "symmetric" : "unsymmetric") +
                   (terms == Terms::Absolute ? ", |A| |x|" : ", A x"));
      check_products(symmetric, terms);
    }
}

// Y(e) of the rounding perturbation is u Y(e) with a sign that belongs to
// the node and field of equation e: two numberings of the same deck (the
// skyline path may number pressures after velocities) perturb each unknown
// alike.  The signs are mixed, so that the perturbation is no multiple of
// one vector that the matrix might map to little.
TEST(Refinement, RoundingPerturbationFollowsTheUnknownNotItsNumber) {
  constexpr int NP = 50, LDID = 4, NEQ = NP * LDID;
  std::vector<std::int32_t> by_node(NEQ), reversed(NEQ);
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= LDID; ++k) {
      by_node[static_cast<std::size_t>(LDID * (n - 1) + k - 1)] = LDID * (n - 1) + k;
      reversed[static_cast<std::size_t>(LDID * (n - 1) + k - 1)] = NEQ + 1 - (LDID * (n - 1) + k);
    }
  std::vector<double> a(NEQ, 2.0), b(NEQ, 2.0);
  rounding_perturbation(a.data(), NEQ, by_node.data(), LDID, NP);
  rounding_perturbation(b.data(), NEQ, reversed.data(), LDID, NP);
  const double u = 0.5 * std::numeric_limits<double>::epsilon();
  int positive = 0;
  for (int e = 0; e < NEQ; ++e) {
    const auto k = static_cast<std::size_t>(e);
    EXPECT_EQ(a[k], b[static_cast<std::size_t>(reversed[k] - 1)]) << "unknown " << e;
    EXPECT_EQ(std::fabs(a[k]), 2.0 * u);
    if (a[k] > 0.0) ++positive;
  }
  EXPECT_GT(positive, NEQ / 4);
  EXPECT_LT(positive, 3 * NEQ / 4);
}

}  // namespace
}  // namespace flowfe
