// The products of the assembled matrix for the rounding floor
// (solvers/floor_products.hpp): the profile and row products against the
// dense matrix, the rounding perturbation's signs, and the storage of the
// assembled matrix that the skyline path keeps for the floor, its nonzeros
// only, not a second profile.  The kept matrix's products must be the profile
// products to the last bit, in both skyline layouts, and it must put the
// matrix back into a profile of another numbering (the pressures numbered
// after their velocities).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "solver_support.hpp"
#include "solvers/floor_products.hpp"
#include "solvers/skyline_layout.hpp"

namespace flowfe {
namespace {

// A random profile matrix with zeros inside the profile, and pairs where
// only one of (i, j) and (j, i) is zero (an unsymmetric element term that
// cancels on one side).
test::Profile profile_with_zeros(int n, bool symmetric, unsigned seed) {
  std::mt19937 rng(seed);
  test::Profile p(n, symmetric, rng, 0.6);
  if (!symmetric)
    for (int j = 1; j < n; j += 3)
      for (int i = j - p.mht[j]; i < j; i += 2) p.K[j][i] = 0.0;
  return p;
}

struct Layout {
  std::vector<std::int32_t> maxa;
  std::vector<double> au, al;
};

Layout layout_of(const test::Profile& p, bool symmetric) {
  Layout l;
  if (symmetric)
    p.symmetric_layout(l.maxa, l.au);
  else
    p.profile_layout(l.maxa, l.au, l.al);
  return l;
}

void keep(ProfileNonzeros& z, const test::Profile& p, const Layout& l, bool symmetric) {
  if (symmetric)
    z.keep_sym(l.au.data(), l.maxa.data(), p.n);
  else
    z.keep_unsym(l.au.data(), l.al.data(), l.maxa.data(), p.n);
}

// A x and |A| |x| of the kept nonzeros are the dense products, and equal
// the products over the whole profile bit for bit; the storage holds the
// nonzero pairs only.  One store serves a larger matrix, a smaller one and
// the larger again (its arrays keep their size).
TEST(ProfileNonzeros, ProductsOfTheNonzerosAreTheProfileProducts) {
  for (bool symmetric : {false, true}) {
    ProfileNonzeros z;
    for (int n : {23, 9, 31}) {
      SCOPED_TRACE(std::string(symmetric ? "symmetric" : "unsymmetric") + ", n " +
                   std::to_string(n));
      const test::Profile p = profile_with_zeros(n, symmetric, 47U + n);
      const Layout l = layout_of(p, symmetric);
      keep(z, p, l, symmetric);
      ASSERT_EQ(z.equations(), n);
      std::int64_t pairs = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < j; ++i) pairs += p.K[i][j] != 0.0 || p.K[j][i] != 0.0 ? 1 : 0;
      EXPECT_EQ(z.pairs(), pairs);
      std::vector<double> x(n), want(n), y(n), whole(n);
      for (int i = 0; i < n; ++i) x[i] = std::sin(1.0 + i) * (i % 4 == 0 ? -3.0 : 1.0);
      for (const Terms terms : {Terms::Signed, Terms::Absolute}) {
        for (int i = 0; i < n; ++i) {
          want[i] = 0.0;
          for (int j = 0; j < n; ++j)
            want[i] += terms == Terms::Absolute ? std::fabs(p.K[i][j]) * std::fabs(x[j])
                                                : p.K[i][j] * x[j];
        }
        z.product(x.data(), y.data(), terms);
        if (symmetric)
          profile_product_sym(l.au.data(), l.maxa.data(), n, x.data(), whole.data(), terms);
        else
          profile_product_unsym(l.au.data(), l.al.data(), l.maxa.data(), n, x.data(),
                                whole.data(), terms);
        for (int i = 0; i < n; ++i) {
          EXPECT_NEAR(want[i], y[i], 1e-12 * (1.0 + std::fabs(want[i]))) << "row " << i;
          EXPECT_EQ(whole[i], y[i]) << "row " << i;
        }
      }
    }
  }
}

// The kept matrix added into the profile of another numbering of its
// equations is the matrix permuted (P A P^T), in both layouts: every term
// lands at its new row and column, above or below the diagonal.
TEST(ProfileNonzeros, ScatterIntoANewNumberingPermutesTheMatrix) {
  const int n = 17;
  for (bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric ? "symmetric" : "unsymmetric");
    const test::Profile p = profile_with_zeros(n, symmetric, 11U);
    const Layout l = layout_of(p, symmetric);
    ProfileNonzeros z;
    keep(z, p, l, symmetric);
    std::vector<std::int32_t> fresh(n);
    std::iota(fresh.begin(), fresh.end(), 1);
    std::mt19937 rng(5);
    std::shuffle(fresh.begin(), fresh.end(), rng);
    // The permuted matrix in a full profile, where every term fits.
    test::Profile q = p;
    for (int j = 0; j < n; ++j) {
      q.mht[j] = j;
      for (int i = 0; i < n; ++i) q.K[fresh[i] - 1][fresh[j] - 1] = p.K[i][j];
    }
    Layout want = layout_of(q, symmetric);
    Layout got = want;
    std::fill(got.au.begin(), got.au.end(), 0.0);
    std::fill(got.al.begin(), got.al.end(), 0.0);
    z.scatter(fresh.data(), got.maxa.data(), got.au.data(), symmetric ? nullptr : got.al.data());
    EXPECT_EQ(got.au, want.au);
    EXPECT_EQ(got.al, want.al);
  }
}

// The pairs of equations that share an element, counted from the mesh, on
// two 4-node elements sharing a side (nodes 1-2-5-4 and 2-3-6-5) with two
// fields a node, some fixed: the count of distinct pairs found by brute
// force over the elements' equations, for each field range.
TEST(ProfileNonzeros, CoupledPairsCountsThePairsThatShareAnElement) {
  const int np = 6, ndof = 2, nelstr = 5;
  // ID(field, node): node 1 fixed, node 3 field 2 fixed.
  const std::vector<std::int32_t> id = {0, 0, 1, 2, 3, 0, 4, 5, 6, 7, 8, 9};
  const std::vector<std::int32_t> nel = {1, 2, 5, 4, 0, 2, 3, 6, 5, 0};
  for (const auto& [d0, d1] : {std::pair{1, 2}, std::pair{1, 1}, std::pair{2, 2}}) {
    std::set<std::pair<int, int>> pairs;
    for (int e = 0; e < 2; ++e)
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
          for (int da = d0; da <= d1; ++da)
            for (int db = d0; db <= d1; ++db) {
              const int i = id[(nel[e * nelstr + a] - 1) * ndof + da - 1];
              const int j = id[(nel[e * nelstr + b] - 1) * ndof + db - 1];
              if (i > 0 && j > 0 && i < j) pairs.insert({i, j});
            }
    EXPECT_EQ(coupled_pairs(id.data(), nel.data(), 2, 4, np, ndof, nelstr, d0, d1),
              static_cast<std::int64_t>(pairs.size()))
        << "fields " << d0 << ".." << d1;
  }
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

// The products of the rounding floor against the dense matrix, in both
// skyline layouts and by rows (whole and one triangle): A x, and |A| |x|
// term by term.
TEST(FloorProducts, ProductsOfTheAssembledMatrix) {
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
TEST(FloorProducts, RoundingPerturbationFollowsTheUnknownNotItsNumber) {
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
