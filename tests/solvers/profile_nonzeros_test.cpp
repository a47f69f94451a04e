// The storage of the assembled matrix that the skyline path keeps for the
// rounding floor: its nonzeros only, not a second profile.  Its products must
// be the profile products to the last bit, in both skyline layouts, and it
// must put the matrix back into a profile of another numbering (the pressures
// numbered after their velocities).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "solver_support.hpp"
#include "solvers/refinement.hpp"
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

}  // namespace
}  // namespace flowfe
