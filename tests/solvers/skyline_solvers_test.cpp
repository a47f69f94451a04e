// The two skyline solvers against a dense reference, factor reuse, and their
// pivot rules and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/run_state.hpp"
#include "core/test_dir_support.hpp"
#include "solver_support.hpp"
#include "solvers/skyline_symmetric.hpp"
#include "solvers/skyline_unsymmetric.hpp"

namespace flowfe {
namespace {

using test::Console;
using test::Profile;
using IV = std::vector<std::int32_t>;
using RV = std::vector<double>;

RV random_vector(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  RV v(n);
  for (double& x : v) x = u(rng);
  return v;
}

TEST(SkylineSolvers, UnsymmetricMatchesDenseWithTwoRightHandSides) {
  std::mt19937 rng(7);
  Console c;
  for (int trial = 0; trial < 25; ++trial) {
    const int n = 1 + rng() % 60;
    Profile P(n, false, rng, trial % 2 ? 0.5 : 1.0);
    IV maxa;
    RV au, al;
    P.profile_layout(maxa, au, al);
    UACTCL(au.data(), al.data(), nullptr, maxa.data(), n, 1, c.units, c.sw);
    for (int j = 0; j < n; ++j) ASSERT_EQ(1.0, al[maxa[j] - 1]);
    for (int r = 0; r < 2; ++r) {
      RV b = random_vector(n, rng), x = b;
      UACTCL(au.data(), al.data(), x.data(), maxa.data(), n, 2, c.units, c.sw);
      EXPECT_LT(test::max_rel_error(x, test::dense_solve(P.K, b)), 1e-12) << "trial " << trial;
    }
  }
  EXPECT_EQ("", c.text());
}

TEST(SkylineSolvers, SymmetricMatchesDenseWithTwoRightHandSides) {
  std::mt19937 rng(11);
  Console c;
  for (int trial = 0; trial < 25; ++trial) {
    const int n = 1 + rng() % 60;
    Profile P(n, true, rng, trial % 2 ? 0.5 : 1.0);
    IV maxa;
    RV a;
    P.symmetric_layout(maxa, a);
    SACTCL(a.data(), nullptr, maxa.data(), n, static_cast<long>(a.size()), 1, c.units, c.sw);
    for (int r = 0; r < 2; ++r) {
      RV b = random_vector(n, rng), x = b;
      const RV factors = a;
      SACTCL(a.data(), x.data(), maxa.data(), n, static_cast<long>(a.size()), 2, c.units, c.sw);
      EXPECT_EQ(factors, a);
      EXPECT_LT(test::max_rel_error(x, test::dense_solve(P.K, b)), 1e-12) << "trial " << trial;
    }
  }
  EXPECT_EQ("", c.text());
}

// Symmetric indefinite matrices (negative pivots, reported and passed over)
// are solved as exactly as definite ones.
TEST(SkylineSolvers, SymmetricIndefiniteMatchesDense) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 2 + rng() % 40;
    Profile P(n, true, rng, 0.7);
    for (int i = 0; i < n; ++i)
      if (rng() % 3 == 0) P.K[i][i] = -P.K[i][i];
    IV maxa;
    RV a;
    P.symmetric_layout(maxa, a);
    Console c;
    c.sw.LANG = 2;
    SACTCL(a.data(), nullptr, maxa.data(), n, 0, 1, c.units, c.sw);
    RV b = random_vector(n, rng), x = b;
    SACTCL(a.data(), x.data(), maxa.data(), n, 0, 2, c.units, c.sw);
    EXPECT_LT(test::max_rel_error(x, test::dense_solve(P.K, b)), 1e-11) << "trial " << trial;
  }
}

// A symmetric matrix in both layouts: the two solvers agree to rounding.
TEST(SkylineSolvers, SymmetricMatrixSameSolutionFromBothSolvers) {
  std::mt19937 rng(3);
  Console c;
  Profile P(40, true, rng);
  IV pm, sm;
  RV au, al, a;
  P.profile_layout(pm, au, al);
  P.symmetric_layout(sm, a);
  RV b = random_vector(40, rng), x1 = b, x2 = b;
  UACTCL(au.data(), al.data(), nullptr, pm.data(), 40, 1, c.units, c.sw);
  UACTCL(au.data(), al.data(), x1.data(), pm.data(), 40, 2, c.units, c.sw);
  SACTCL(a.data(), nullptr, sm.data(), 40, 0, 1, c.units, c.sw);
  SACTCL(a.data(), x2.data(), sm.data(), 40, 0, 2, c.units, c.sw);
  EXPECT_LT(test::max_rel_error(x1, x2), 1e-13);
}

TEST(SkylineSolvers, EmptyAndOneEquation) {
  Console c;
  IV maxa = {1, 2};
  RV a = {4.0}, v = {2.0};
  SACTCL(a.data(), v.data(), maxa.data(), 0, 0, 1, c.units, c.sw);
  SACTCL(a.data(), v.data(), maxa.data(), 0, 0, 2, c.units, c.sw);
  UACTCL(a.data(), a.data(), v.data(), maxa.data(), 0, 1, c.units, c.sw);
  UACTCL(a.data(), a.data(), v.data(), maxa.data(), 0, 2, c.units, c.sw);
  EXPECT_EQ(4.0, a[0]);
  EXPECT_EQ(2.0, v[0]);
  SACTCL(a.data(), v.data(), maxa.data(), 1, 1, 1, c.units, c.sw);
  SACTCL(a.data(), v.data(), maxa.data(), 1, 1, 2, c.units, c.sw);
  EXPECT_EQ(0.5, v[0]);
  RV au = {4.0}, al = {9.0};
  v = {2.0};
  UACTCL(au.data(), al.data(), v.data(), maxa.data(), 1, 1, c.units, c.sw);
  EXPECT_EQ(1.0, al[0]);
  UACTCL(au.data(), al.data(), v.data(), maxa.data(), 1, 2, c.units, c.sw);
  EXPECT_EQ(0.5, v[0]);
}

// A preceding pivot of 1e-16 is divided as 1e-15 and stays so in the factors.
TEST(SkylineSolvers, SymmetricTinyPivotIsRaisedBeforeUse) {
  Console c;
  c.sw.LANG = 2;  // the negative second pivot is not reported
  // K = [1e-16 1; 1 5]: column 2 has height 1.
  IV maxa = {1, 2, 4};
  RV a = {1e-16, 5.0, 1.0};
  SACTCL(a.data(), nullptr, maxa.data(), 2, 3, 1, c.units, c.sw);
  EXPECT_EQ(1e-15, a[0]);
  EXPECT_EQ(1.0 / 1e-15, a[2]);
  EXPECT_EQ(5.0 - 1.0 / 1e-15, a[1]);
}

TEST(SkylineSolvers, SymmetricReportsEveryNonPositivePivot) {
  Console c;
  c.sw.LANG = 1;
  IV maxa = {1, 2, 3, 4};
  RV a = {-2.0, 3.0, 0.0};
  SACTCL(a.data(), nullptr, maxa.data(), 3, 3, 1, c.units, c.sw);
  EXPECT_EQ(
      "\n\n MATRIX OF SYSTEM IS NOT POSITIVE DEFINITION\n\n"
      " PIVOT IS NOT POSITIVE FOR EQUATION NUM.   1\n\n"
      " PIVOT= -0.200000000000D+01\n"
      "\n\n MATRIX OF SYSTEM IS NOT POSITIVE DEFINITION\n\n"
      " PIVOT IS NOT POSITIVE FOR EQUATION NUM.   3\n\n"
      " PIVOT=  0.000000000000D+00\n",
      c.text());
  Console quiet;
  quiet.sw.LANG = 2;
  a = {-2.0, 3.0, 0.0};
  SACTCL(a.data(), nullptr, maxa.data(), 3, 3, 1, quiet.units, quiet.sw);
  EXPECT_EQ("", quiet.text());
  Console serbian;
  serbian.sw.LANG = 0;
  a = {1.0, -3.0, 1.0};
  SACTCL(a.data(), nullptr, maxa.data(), 3, 3, 1, serbian.units, serbian.sw);
  EXPECT_NE(std::string::npos, serbian.text().find("PIVOT NIJE POZITIVAN ZA JEDNACINU BR.   2"));
}

// Zero pivot at equation 2 of a full 3x3 matrix: l(3,2) and V(2) stay
// undivided, the factorisation goes on silently and returns the equation.
TEST(SkylineSolvers, UnsymmetricZeroPivotIsReturned) {
  TempDir dir;
  Console c;
  // K = [1 1 2; 1 1 3; 4 5 6]: u(2,2) = 1 - 1*1 = 0.
  IV maxa = {1, 3, 6};
  RV au = {1.0, 1.0, 1.0, 2.0, 3.0, 6.0};
  RV al = {0.0, 1.0, 0.0, 4.0, 5.0, 0.0};
  EXPECT_EQ(UACTCL(au.data(), al.data(), nullptr, maxa.data(), 3, 1, c.units, c.sw), 2);
  EXPECT_EQ(0.0, au[2]);
  EXPECT_EQ(4.0, al[3]);        // l(3,1) = 4 / 1
  EXPECT_EQ(5.0 - 4.0, al[4]);  // l(3,2) = 5 - 4*1, not divided by u(2,2) = 0
  EXPECT_EQ("", c.text());
  RV v = {1.0, 2.0, 3.0};
  EXPECT_EQ(UACTCL(au.data(), al.data(), v.data(), maxa.data(), 3, 2, c.units, c.sw), 0);
  // Forward: y = (1, 1, 3 - 4 - 1) ; back: x3 = y3/u33, then V(2) undivided.
  const double u33 = 6.0 - (2.0 * 4.0 + (3.0 - 2.0) * 1.0);
  const double x3 = (3.0 - 4.0 - 1.0) / u33;
  EXPECT_DOUBLE_EQ(x3, v[2]);
  EXPECT_DOUBLE_EQ(1.0 - (3.0 - 2.0) * x3, v[1]);
}

// The first zero pivot of a run is reported once, on the screen and the
// listing, naming the node whose equation it is; a pressure equation names
// the remedies.
TEST(SkylineSolvers, ZeroPivotReportedOncePerRun) {
  struct Case {
    int eq;
    const char* text;
  };
  // Node 1: u = 1, p = 2; node 2: u = 3.
  std::vector<std::int32_t> id = {1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                  3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const IMat ID(id.data(), 11, 2);
  const Case cases[] = {
      {2,
       "\n ZERO PIVOT IN THE PRESSURE EQUATION       2 OF NODE       1 - NOT DIVIDED BY.\n"
       " NUMBER EACH PRESSURE AFTER THE VELOCITIES OF ITS ELEMENTS (MBAND = 1) OR USE THE "
       "SPARSE SOLVER (ISPARS = 1).\n FURTHER ZERO PIVOTS ARE NOT REPORTED.\n"},
      {3,
       "\n ZERO PIVOT IN EQUATION       3 (FIELD  1 OF NODE       2) - NOT DIVIDED BY.\n"
       " FURTHER ZERO PIVOTS ARE NOT REPORTED.\n"},
  };
  for (const Case& k : cases) {
    TempDir dir;
    Console c;
    c.units.open(IIZLAZ, "run.lst");
    report_zero_pivot(c.units, c.sw, ID, 2, 0);  // no zero pivot: nothing
    EXPECT_EQ("", c.text());
    report_zero_pivot(c.units, c.sw, ID, 2, k.eq);
    report_zero_pivot(c.units, c.sw, ID, 2, 1);  // later ones stay silent
    EXPECT_EQ(k.text, c.text());
    c.units.close(IIZLAZ);
    EXPECT_EQ(k.text, read_file("run.lst"));
  }
}

TEST(SkylineSolvers, UnsymmetricTraceWhenDebugging) {
  Console c;
  c.sw.IDEBUG = 1;
  IV maxa = {1};
  RV au = {2.0}, al = {0.0}, v = {4.0};
  UACTCL(au.data(), al.data(), v.data(), maxa.data(), 1, 1, c.units, c.sw);
  UACTCL(au.data(), al.data(), v.data(), maxa.data(), 1, 2, c.units, c.sw);
  EXPECT_EQ("  UACTCL\n  UACTCL\n", c.text());
  EXPECT_EQ(2.0, v[0]);
}

}  // namespace
}  // namespace flowfe
