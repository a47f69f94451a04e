// The MUMPS front end: solutions against the skyline solver, symmetric
// storage, the screen sequence, the stops, and repeated solves.
#include "solvers/sparse_solver.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/run_stop.hpp"
#include "solver_support.hpp"
#include "solvers/skyline_unsymmetric.hpp"
#include "solvers/sparse_assembler.hpp"

namespace flowfe {
namespace {

using IV = std::vector<std::int32_t>;
using RV = std::vector<double>;

// Loads a dense matrix (its profile part) into the assembler entry by entry;
// with `upper` only i <= j, as the symmetric system is given.
void load(SparseAssembler& sa, const test::Dense& K, bool upper) {
  const int n = static_cast<int>(K.size());
  for (int i = 0; i < n; ++i)
    for (int j = upper ? i : 0; j < n; ++j) sa.SA_SETENT(i + 1, j + 1, K[i][j]);
}

TEST(SparseSolver, OneEquationAndScreenSequence) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  sa.SA_SETENT(1, 1, 2.0);
  RV v = {4.0};
  SPSOLV(v.data(), 1, 0, sa, c.units);
  EXPECT_EQ(2.0, v[0]);
  EXPECT_FALSE(sa.live());
  EXPECT_EQ(
      "Initializing Sparse Assembler...\n"
      " Initializing solver...\n"
      "Nonzero count: 1\n"
      "Killing Sparse Assembler...\n"
      " Starting analysis...\n"
      " Starting factorization...\n"
      " Killing solver...\n",
      c.text());
}

TEST(SparseSolver, MatchesSkylineAndSymmetricStorage) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 6; ++trial) {
    const int n = 5 + rng() % 60;
    const bool sym = trial % 2 == 1;
    test::Profile P(n, sym, rng, 0.6);
    IV maxa;
    RV au, al;
    P.profile_layout(maxa, au, al);
    test::Console c;
    std::uniform_real_distribution<double> u(-5, 5);
    RV b(n);
    for (double& x : b) x = u(rng);
    RV xs = b;
    UACTCL(au.data(), al.data(), nullptr, maxa.data(), n, 1, c.units, c.sw);
    UACTCL(au.data(), al.data(), xs.data(), maxa.data(), n, 2, c.units, c.sw);
    SparseAssembler sa(c.units);
    sa.SA_INIT(0);
    load(sa, P.K, false);
    RV x = b;
    SPSOLV(x.data(), n, 0, sa, c.units);
    EXPECT_LT(test::max_rel_error(x, xs), 1e-11) << "trial " << trial;
    if (sym) {
      SparseAssembler st(c.units);
      st.SA_INIT(1);
      load(st, P.K, true);
      RV y = b;
      SPSOLV(y.data(), n, 1, st, c.units);
      EXPECT_LT(test::max_rel_error(y, x), 1e-11) << "trial " << trial;
    }
  }
}

// No equations: nothing happens, not even a solver instance.
TEST(SparseSolver, NoEquationsReturnsAtOnce) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  sa.SA_SETENT(1, 1, 2.0);
  RV v = {4.0};
  SPSOLV(v.data(), 0, 0, sa, c.units);
  EXPECT_EQ(4.0, v[0]);
  EXPECT_EQ("Initializing Sparse Assembler...\n", c.text());
}

TEST(SparseSolver, EmptyAssemblerStops) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  RV v = {4.0, 1.0};
  EXPECT_THROW(SPSOLV(v.data(), 2, 0, sa, c.units), RunStop);
  EXPECT_EQ(
      "Initializing Sparse Assembler...\n"
      " Initializing solver...\n"
      "Nonzero count: 0\n"
      "Killing Sparse Assembler...\n"
      " Error in solver calling!\n",
      c.text());
}

TEST(SparseSolver, SingularMatrixStops) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  sa.SA_SETENT(1, 1, 1.0);
  sa.SA_SETENT(1, 2, 2.0);
  sa.SA_SETENT(2, 1, 2.0);
  sa.SA_SETENT(2, 2, 4.0);
  RV v = {1.0, 1.0};
  EXPECT_THROW(SPSOLV(v.data(), 2, 0, sa, c.units), RunStop);
  const std::string t = c.text();
  const std::string tail =
      " Starting factorization...\n"
      " Killing solver...\n"
      " ERROR IN SOLVER EXECUTION - STOPPING CALCULATION\n";
  ASSERT_GE(t.size(), tail.size());
  EXPECT_EQ(tail, t.substr(t.size() - tail.size()));
}

// Many solves in a row, the way the iterations use the sparse path; under the
// address sanitizer this also shows that nothing leaks.
TEST(SparseSolver, RepeatedSolves) {
  std::mt19937 rng(1);
  test::Profile P(30, false, rng, 0.5);
  test::Console c;
  SparseAssembler sa(c.units);
  RV first;
  for (int k = 0; k < 20; ++k) {
    sa.SA_INIT(0);
    sa.SA_ZERO();
    load(sa, P.K, false);
    RV x(30, 1.0);
    SPSOLV(x.data(), 30, 0, sa, c.units);
    if (k == 0) first = x;
    EXPECT_EQ(first, x);
  }
}

}  // namespace
}  // namespace flowfe
