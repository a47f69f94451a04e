// The vectorised inner product: every length around the 16-lane blocks, exact
// on integer data, and the fixed lane order.
#include "core/dot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace flowfe {
namespace {

TEST(Dot, LengthsAroundTheBlocks) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> u(-1000, 1000);
  EXPECT_EQ(0.0, solvers::DOT(nullptr, nullptr, 0));
  EXPECT_EQ(0.0, solvers::DOT(nullptr, nullptr, -3));
  for (long n = 1; n <= 70; ++n) {
    // Offset by one element so that the loads are not 32-byte aligned.
    std::vector<double> a(n + 1), b(n + 1);
    long long exact = 0;
    for (long i = 1; i <= n; ++i) {
      a[i] = u(rng);
      b[i] = u(rng);
      exact += static_cast<long long>(a[i]) * static_cast<long long>(b[i]);
    }
    EXPECT_EQ(static_cast<double>(exact), solvers::DOT(a.data() + 1, b.data() + 1, n)) << n;
  }
}

// Lane k sums the indices equal to k modulo 16; the lanes are added pairwise.
TEST(Dot, FixedSummationOrder) {
  const long n = 37;
  std::vector<double> a(n), b(n, 1.0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1e3, 1e3);
  for (double& x : a) x = u(rng) * std::pow(10.0, static_cast<int>(rng() % 20) - 10);
  double lane[16] = {};
  for (long i = 0; i < n; ++i) lane[i % 16] += a[i] * b[i];
  for (int w = 8; w >= 1; w /= 2)
    for (int k = 0; k < w; ++k) lane[k] += lane[k + w];
  EXPECT_EQ(lane[0], solvers::DOT(a.data(), b.data(), n));
}

}  // namespace
}  // namespace flowfe
