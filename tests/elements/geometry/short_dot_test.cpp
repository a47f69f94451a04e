// The inline inner product of the point routines against DOT, bit for bit.
#include "elements/geometry/short_dot.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace flowfe {
namespace {

// Values whose sums depend on the order of the additions (cancellations,
// magnitudes far apart) and zeros of both signs.
constexpr double kValues[] = {1.0, -1.0, 0.1,  -0.3,   1e16, -1e16,    3.0e-8,
                              0.0, -0.0, 7.25, 1e-300, -2.5, 1.0 / 3.0};

struct Length {
  int n;
};
void PrintTo(const Length& k, std::ostream* os) { *os << "n" << k.n; }

class ShortDot : public ::testing::TestWithParam<Length> {};

// Many random vectors of each length, including all-zero products of either
// sign: the same bits as DOT.
TEST_P(ShortDot, SameBitsAsDot) {
  const int n = GetParam().n;
  std::mt19937 rng(91 + n);
  std::vector<double> a(n + 1), b(n + 1);
  for (int trial = 0; trial < 2000; ++trial) {
    const bool zeros = trial % 10 == 0;
    for (int k = 0; k < n; ++k) {
      a[k] = zeros ? (rng() % 2 ? 0.0 : -0.0) : kValues[rng() % std::size(kValues)];
      b[k] = kValues[rng() % std::size(kValues)] * (1.0 + (rng() % 1000) * 1e-3);
    }
    const double want = DOT(a.data(), b.data(), n), got = short_dot(a.data(), b.data(), n);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(want), std::bit_cast<std::uint64_t>(got))
        << "trial " << trial << ": " << want << " against " << got;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortDot,
                         ::testing::Values(Length{0}, Length{1}, Length{3}, Length{4}, Length{5},
                                           Length{8}, Length{9}, Length{12}, Length{16},
                                           Length{17}, Length{27}),
                         [](const auto& info) { return testing::PrintToString(info.param); });

}  // namespace
}  // namespace flowfe
