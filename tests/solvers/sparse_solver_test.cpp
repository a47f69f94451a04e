// The MUMPS front end: solutions against the skyline solver, symmetric
// storage, the screen sequence, the stops, and repeated solves.
#include "solvers/sparse_solver.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/run_stop.hpp"
#include "solver_support.hpp"
#include "solvers/heap.hpp"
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
  // The solver's status with its reading, then the stop.
  const std::string tail =
      " Starting factorization...\n"
      " SPARSE SOLVER (MUMPS) STATUS IN THE FACTORIZATION: INFO(1) =   -10,  INFO(2) =           "
      "1\n"
      " NUMERICALLY SINGULAR MATRIX (INFO(2): THE PIVOTS ELIMINATED)\n"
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

// The system of a pass over iterations: a chain of two-node elements, each
// iteration with other values.  One analysis serves while the numbering
// holds; a new numbering (another ID or other elements) and a pattern that
// grows bring a new one.  Every solution matches a dense solve.
TEST(SparseSystem, AnalysisOncePerNumbering) {
  struct Mesh {
    IV id, nel;
    int neq;
  };
  // Elements k = 1..n-1 join equations k and k+1; `shift` renumbers them.
  const auto chain = [](int n, int shift) {
    Mesh m;
    m.neq = n;
    for (int k = 1; k <= n; ++k) m.id.push_back((k - 1 + shift) % n + 1);
    for (int k = 1; k < n; ++k) m.nel.insert(m.nel.end(), {k, k + 1});
    return m;
  };
  const auto assemble_and_solve = [](SparseSystem& s, const Mesh& m, int iter) {
    s.begin(0, m.neq, {m.id, 1, 1, m.nel, 2, 2});
    const int n = m.neq;
    test::Dense K(n, RV(n, 0.0));
    for (std::size_t e = 0; e + 1 < m.nel.size(); e += 2) {
      const IV lm = {m.id[m.nel[e] - 1], m.id[m.nel[e + 1] - 1]};
      // The coupling is zero in the first iteration, as a zero first iterate gives it.
      const double off = iter == 0 ? 0.0 : -0.5 - 0.1 * iter;
      const RV ske = {3.0 + iter, off, 2.0 * off, 3.0};
      s.assembler().SA_ADDELM(2, lm.data(), ske.data());
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) K[lm[j] - 1][lm[i] - 1] += ske[j + 2 * i];
    }
    RV b(n), x(n);
    for (int i = 0; i < n; ++i) b[i] = 1.0 + i;
    x = b;
    s.solve(x.data(), n);
    // The residual of the dense matrix.
    for (int i = 0; i < n; ++i) {
      double r = -b[i];
      for (int j = 0; j < n; ++j) r += K[i][j] * x[j];
      EXPECT_NEAR(r, 0.0, 1e-12) << "iteration " << iter << " row " << i;
    }
  };
  test::Console c;
  SparseSystem s(c.units);
  const Mesh a = chain(6, 0);
  for (int iter = 0; iter < 4; ++iter) assemble_and_solve(s, a, iter);
  EXPECT_EQ(1, s.stats().analyses);
  EXPECT_EQ(4, s.stats().factorizations);
  // The screen: the first iteration creates and analyses, the second only
  // factorises; the count line counts the values that are not 0.0.
  const std::string first =
      "Initializing Sparse Assembler...\n"
      " Initializing solver...\n"
      "Nonzero count: 6\n"
      " Starting analysis...\n"
      " Starting factorization...\n"
      "Initializing Sparse Assembler...\n"
      "Nonzero count: 16\n"
      " Starting factorization...\n";
  EXPECT_EQ(first, c.text().substr(0, first.size()));

  assemble_and_solve(s, chain(6, 2), 1);  // the same pattern size, renumbered
  EXPECT_EQ(2, s.stats().analyses);
  assemble_and_solve(s, chain(6, 2), 2);
  EXPECT_EQ(2, s.stats().analyses);
  assemble_and_solve(s, chain(7, 2), 1);  // one more equation
  EXPECT_EQ(3, s.stats().analyses);
  Mesh fewer = chain(7, 2);  // the same equations, one element less
  fewer.nel.resize(fewer.nel.size() - 2);
  fewer.nel.insert(fewer.nel.end(), {7, 7});
  assemble_and_solve(s, fewer, 1);
  EXPECT_EQ(4, s.stats().analyses);

  // The same numbering, but an element adds a pair outside the pattern: the
  // pattern grows and is analysed again.
  s.begin(0, fewer.neq, {fewer.id, 1, 1, fewer.nel, 2, 2});
  for (int k = 1; k <= 7; ++k) s.assembler().SA_SETENT(k, k, 2.0);
  const IV lm = {1, 5};
  const RV ske = {0.0, 1.0, 1.0, 0.0};
  s.assembler().SA_ADDELM(2, lm.data(), ske.data());
  RV x(7, 3.0);
  s.solve(x.data(), 7);
  EXPECT_EQ(5, s.stats().analyses);
  EXPECT_DOUBLE_EQ(1.0, x[0]);
  EXPECT_DOUBLE_EQ(1.5, x[1]);
}

// Releasing the passes (before the mesh solve) hands each live system to the
// hook, frees its instance and its pattern, and the next assembly of the pass
// lays the pattern out and analyses again, with the right answer.
TEST(SparsePasses, ReleaseFreesPatternAndSolver) {
  test::Console c;
  SparsePasses passes(c.units);
  const IV id = {1, 2, 3};
  const IV nel = {1, 2, 2, 3};  // two 2-node elements
  const auto solve = [&](SparseSystem& s) {
    s.begin(0, 3, {id, 1, 1, nel, 2, 2});
    const RV ske = {2.0, -1.0, -1.0, 2.0};
    for (std::size_t e = 0; e < 4; e += 2) {
      const IV lm = {nel[e], nel[e + 1]};
      s.assembler().SA_ADDELM(2, lm.data(), ske.data());
    }
    RV x = {1.0, 2.0, 1.0};  // the solution is 1, 1, 1
    s.solve(x.data(), 3);
    for (double v : x) EXPECT_NEAR(1.0, v, 1e-14);
  };
  SparseSystem& s = passes.pass(1);
  passes.pass(2);  // a pass that never assembled: not handed over
  solve(s);
  solve(s);
  EXPECT_EQ(1, s.stats().analyses);
  std::vector<std::pair<int, std::int64_t>> seen;
  passes.before_release = [&](int ipass, SparseSystem& sys) {
    seen.emplace_back(ipass, sys.assembler().entries());
  };
  passes.release_solvers();
  EXPECT_EQ((std::vector<std::pair<int, std::int64_t>>{{1, 7}}), seen);
  EXPECT_EQ(0, s.assembler().entries());
  EXPECT_FALSE(s.assembler().live());
  solve(s);
  EXPECT_EQ(2, s.stats().analyses);
}

// The heap made ready for the first factorisation (solvers/heap.hpp) is
// still there when it starts: the memory report after the analysis gives
// the heap's free top back, and the preparation comes after it.  A 5-point
// Laplacian (plus the identity) on a G x G grid of 4-node squares, one
// equation per node, through the passes (which make the memory report).
struct HeapCase {
  const char* name;
  int G;
  bool huge;  // the estimate at or above HUGE_HEAP_MIN_MB
};
void PrintTo(const HeapCase& c, std::ostream* os) { *os << c.name; }

class FirstFactorisationHeap : public ::testing::TestWithParam<HeapCase> {};

TEST_P(FirstFactorisationHeap, IsPreparedAfterTheMemoryReport) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps no heap top";
#else
  const HeapCase& c = GetParam();
  const int m = c.G + 1, n = m * m;
  IV id(static_cast<std::size_t>(n)), nel;
  for (int k = 1; k <= n; ++k) id[static_cast<std::size_t>(k - 1)] = k;
  for (int j = 0; j < c.G; ++j)
    for (int i = 0; i < c.G; ++i) {
      const int a = 1 + i + m * j;
      nel.insert(nel.end(), {a, a + 1, a + 1 + m, a + m});
    }
  // The square's stiffness (counter-clockwise nodes) with 1/4 of the
  // identity at each corner: the row sums are the number of the node's
  // elements over 4, so the solution of those row sums is all ones.
  const RV ske = {2.0 / 3 + 0.25, -1.0 / 6,       -1.0 / 3,       -1.0 / 6,
                  -1.0 / 6,       2.0 / 3 + 0.25, -1.0 / 6,       -1.0 / 3,
                  -1.0 / 3,       -1.0 / 6,       2.0 / 3 + 0.25, -1.0 / 6,
                  -1.0 / 6,       -1.0 / 3,       -1.0 / 6,       2.0 / 3 + 0.25};
  test::Console con;
  SparsePasses passes(con.units);
  SparseSystem& s = passes.pass(1);
  s.begin(0, n, {id, 1, 1, nel, 4, 4});
  RV x(static_cast<std::size_t>(n), 0.0);
  for (std::size_t e = 0; e < nel.size(); e += 4) {
    s.assembler().SA_ADDELM(4, &nel[e], ske.data());
    for (std::size_t k = 0; k < 4; ++k) x[static_cast<std::size_t>(nel[e + k] - 1)] += 0.25;
  }
  s.solve(x.data(), n);
  for (int k = 0; k < n; k += 97) EXPECT_NEAR(x[static_cast<std::size_t>(k)], 1.0, 1e-9);
  const SparseStats& st = s.stats();
  ASSERT_NE(con.text().find("WITH THE SPARSE SOLVER YOU NEED"), std::string::npos);
  EXPECT_EQ(st.mumps_total_mb >= HUGE_HEAP_MIN_MB, c.huge) << st.mumps_total_mb << " MB";
  if (c.huge)
    EXPECT_GE(st.prepared_heap_mb, st.mumps_total_mb);
  else
    EXPECT_LT(st.prepared_heap_mb, 2.0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Sizes, FirstFactorisationHeap,
                         ::testing::Values(HeapCase{"BelowTheHugePageSize", 40, false},
                                           HeapCase{"InHugePages", 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Orderings: PORD, asked for, is kept for a large sparse system and replaced
// by AMD where it would stop the process (a small or dense graph).
TEST(SparseSystem, OrderingForSmallOrDenseSystems) {
  EXPECT_EQ(4, ordering_for(4, 36482, 1410698));
  EXPECT_EQ(0, ordering_for(4, 1, 1));
  EXPECT_EQ(0, ordering_for(4, 999, 5000));
  EXPECT_EQ(0, ordering_for(4, 2000, 2000 * 300));
  EXPECT_EQ(3, ordering_for(3, 1, 1));
}

// The block low-rank factorisation (FLOWFE_BLR): a tolerance in [0, 1) or
// nothing; anything else stops the run naming the value.
TEST(SparsePasses, BlrToleranceFromTheEnvironment) {
  struct Case {
    const char* text;
    double value;  // -1: refused
  };
  for (const Case& k : {Case{nullptr, 0.0}, Case{"", 0.0}, Case{"1e-10", 1e-10}, Case{"0", 0.0},
                        Case{"0.001", 1e-3}, Case{"1", -1}, Case{"-1e-8", -1}, Case{"tight", -1},
                        Case{"1e-8x", -1}}) {
    test::Console c;
    const std::string name = k.text ? k.text : "(unset)";
    if (k.value < 0) {
      EXPECT_THROW(blr_tolerance(k.text, c.units), RunStop) << name;
      EXPECT_NE(c.text().find(" FLOWFE_BLR = " + name + ": NOT A TOLERANCE"), std::string::npos)
          << c.text();
    } else {
      EXPECT_EQ(blr_tolerance(k.text, c.units), k.value) << name;
      EXPECT_EQ(c.text(), "") << name;
    }
  }
}

// With the block low-rank factorisation a system solves as without it (to
// the tolerance), the analysis still kept across iterations.
TEST(SparseSystem, BlockLowRankSolves) {
  const int n = 200;
  IV id(n), nel;
  for (int k = 1; k <= n; ++k) id[k - 1] = k;
  for (int k = 1; k < n; ++k) nel.insert(nel.end(), {k, k + 1});
  test::Console c;
  SparseSystem s(c.units);
  s.blr = 1e-12;
  for (int iter = 0; iter < 2; ++iter) {
    s.begin(0, n, {id, 1, 1, nel, 2, 2});
    const RV ske = {2.0 + iter, -1.0, -1.0, 2.0};
    for (int k = 1; k < n; ++k) {
      const IV lm = {k, k + 1};
      s.assembler().SA_ADDELM(2, lm.data(), ske.data());
    }
    // The row sums: the solution is all ones.
    RV x(n, 0.0);
    for (int k = 1; k < n; ++k) {
      x[k - 1] += ske[0] + ske[2];
      x[k] += ske[1] + ske[3];
    }
    s.solve(x.data(), n);
    for (int i = 0; i < n; ++i)
      EXPECT_NEAR(x[i], 1.0, 1e-9) << "iteration " << iter << " row " << i;
  }
  EXPECT_EQ(1, s.stats().analyses);
}

// A singular system of a pass names the node and field of its zero pivot and
// stops the run: an equation no element gives a value (found before the
// factorisation), and two equal rows (a null pivot of the factorisation).
// Nodes carry four fields; field 4 is the pressure.
struct SingularCase {
  std::string name;
  IV id;  // ID(4, 3): the equation of each field of nodes 1 to 3
  int neq;
  RV K;               // the dense matrix by columns (neq x neq)
  std::string named;  // the zero pivot's line
  std::string place;  // the field and node the singular stop names
  // Iterations on the same pattern with a regular matrix before K: the
  // factorisations after the first of a pattern look for null pivots only
  // when they fail.
  int regular_before = 0;
};
void PrintTo(const SingularCase& c, std::ostream* os) { *os << c.name; }

class SingularSystem : public ::testing::TestWithParam<SingularCase> {};

TEST_P(SingularSystem, NamesNodeAndFieldAndStops) {
  const SingularCase& c = GetParam();
  test::Console c0;
  SparseSystem s(c0.units);
  const IV nel = {1, 2, 3};  // one three-node element
  s.where = {2, 5, 7};       // pass 2, iteration 5 of step 7
  IV lm(static_cast<std::size_t>(c.neq));
  for (int i = 0; i < c.neq; ++i) lm[static_cast<std::size_t>(i)] = i + 1;
  // Regular: 4 on the diagonal, 1 elsewhere (the element adds every pair).
  RV regular(c.K.size(), 1.0);
  for (std::size_t i = 0; i < lm.size(); ++i) regular[i * (lm.size() + 1)] = 4.0;
  for (int iter = 0; iter < c.regular_before; ++iter) {
    s.begin(0, c.neq, {c.id, 4, 4, nel, 3, 3});
    s.assembler().SA_ADDELM(c.neq, lm.data(), regular.data());
    RV x(static_cast<std::size_t>(c.neq), 6.0);
    s.solve(x.data(), c.neq);
    for (double v : x) EXPECT_NEAR(v, 1.0, 1e-14);
  }
  s.begin(0, c.neq, {c.id, 4, 4, nel, 3, 3});
  s.assembler().SA_ADDELM(c.neq, lm.data(), c.K.data());
  RV x(static_cast<std::size_t>(c.neq), 1.0);
  EXPECT_THROW(s.solve(x.data(), c.neq), RunStop);
  EXPECT_EQ(s.stats().analyses, 1);
  const std::string t = c0.text();
  EXPECT_NE(t.find(c.named), std::string::npos) << t;
  const std::string tail = " SINGULAR SYSTEM: THE SOLUTION AT " + c.place +
                           " IS UNDETERMINED BY ITS EQUATIONS\n"
                           " IN PASS  2 FROM ITERATION    5 OF STEP     7\n"
                           " STOPPING CALCULATION\n";
  ASSERT_GE(t.size(), tail.size());
  EXPECT_EQ(tail, t.substr(t.size() - tail.size()));
}

// Its terms cancelled to rounding noise.
SingularCase noise_pressure_equation() {
  return {"NoisePressureEquation",
          {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3},
          3,
          {2, -1, 1e-20, -1, 2, -1e-20, 1e-20, 2e-20, 0},
          " ZERO PIVOT IN THE PRESSURE EQUATION       3 OF NODE       3 - SPARSE SOLVER.",
          "FIELD  4 OF NODE       3"};
}

// Field 2 of node 2 and field 1 of node 1 with equal rows: the
// factorisation meets a null pivot in one of them.
SingularCase equal_rows() {
  return {"EqualRows",
          {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0},
          3,
          {1, 1, 0, 1, 1, 0, 0, 0, 3},
          " ZERO PIVOT IN EQUATION       1 (FIELD  1 OF NODE       1) - SPARSE SOLVER.",
          "FIELD  1 OF NODE       1"};
}

// The same after two regular iterations on the pattern: the empty equation
// is found before any factorisation, the equal rows by the factorisation
// made again with the detection.
SingularCase in_the_third_iteration(SingularCase c) {
  c.name += "InTheThirdIteration";
  c.regular_before = 2;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingularSystem,
    ::testing::Values(
        // Node 3's pressure (equation 3) in no term.
        SingularCase{
            "EmptyPressureEquation",
            {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3},
            3,
            {2, -1, 0, -1, 2, 0, 0, 0, 0},
            " ZERO PIVOT IN THE PRESSURE EQUATION       3 OF NODE       3 - SPARSE SOLVER.",
            "FIELD  4 OF NODE       3"},
        noise_pressure_equation(), equal_rows(),
        in_the_third_iteration(noise_pressure_equation()), in_the_third_iteration(equal_rows())),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace flowfe
