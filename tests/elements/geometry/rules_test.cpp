// Integration rules: their constants bit for bit, the polynomials they
// integrate, and the face placement of the triangle rule.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/tet_kernels.hpp"
#include "elements/geometry/tet_rules.hpp"

namespace flowfe {
namespace {

// The single-precision value nearest x, widened to double.
double widened(double x) { return static_cast<double>(static_cast<float>(x)); }
// Raw IEEE-754 bit pattern, so a comparison fails on any representation difference, including the
// sign of zero, that == would let pass.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Each rule constant must match, bit for bit, the single-precision rounding of its exact value
// widened to double, except SIXTH_10 (plain double 1/6) and the two TRIG3 constants noted below.
TEST(RuleConstants, SinglePrecisionValuesWidened) {
  struct Case {
    const char* name;
    double value, expected;
  };
  const Case cases[] = {
      {"XGQ(2,1)", XGQ(2, 1), widened(1.0 / std::sqrt(3.0))},
      {"XGQ(2,2)", XGQ(2, 2), -widened(1.0 / std::sqrt(3.0))},
      {"XGQ(3,1)", XGQ(3, 1), -widened(std::sqrt(0.6))},
      {"XGQ(3,3)", XGQ(3, 3), widened(std::sqrt(0.6))},
      {"WGQ(3,1)", WGQ(3, 1), widened(5.0 / 9.0)},
      {"WGQ(3,2)", WGQ(3, 2), widened(8.0 / 9.0)},
      {"WGQ(3,3)", WGQ(3, 3), widened(5.0 / 9.0)},
      {"SIDE_TOL", SIDE_TOL, widened(1e-5)},
      {"SIXTH_4", SIXTH_4, widened(1.0 / 6.0)},
      {"SIXTH_10", SIXTH_10, 1.0 / 6.0},
      {"TETG4_A", TETG4_A, widened((5.0 - std::sqrt(5.0)) / 20.0)},
      {"TETG4_B", TETG4_B, widened(0.5854103)},
      // Decimal literals a unit or two above the nearest doubles.
      {"TRIG3_SIXTH", TRIG3_SIXTH, std::nextafter(std::nextafter(1.0 / 6.0, 1.0), 1.0)},
      {"TRIG3_TWOTHIRDS", TRIG3_TWOTHIRDS, std::nextafter(2.0 / 3.0, 1.0)},
  };
  // The streamed name identifies which constant failed, since all cases share one assertion.
  for (const auto& c : cases) EXPECT_EQ(bits(c.value), bits(c.expected)) << c.name;
  // Not the exact values.
  EXPECT_NE(XGQ(2, 1), 1.0 / std::sqrt(3.0));
  // TETG4_B rounds from the decimal 0.5854103, and the widened closed form gives a different
  // float.
  EXPECT_NE(TETG4_B, widened((5.0 + 3.0 * std::sqrt(5.0)) / 20.0));

  double r, s, t, w;
  const double c = widened(1.0 / 14.0), d = widened(11.0 / 14.0);
  const double e = widened(0.399403576166799), f = widened(0.100596423833201);
  // Only the weight of point 1 is compared; the coordinates TETG11 writes for it are not checked.
  TETG11(r, s, t, w, 1);
  EXPECT_EQ(bits(w), bits(widened(-74.0 / 5625.0)));
  TETG11(r, s, t, w, 2);
  EXPECT_EQ(bits(r), bits(c));
  EXPECT_EQ(bits(t), bits(d));
  EXPECT_EQ(bits(w), bits(widened(343.0 / 45000.0)));
  TETG11(r, s, t, w, 6);
  EXPECT_EQ(bits(r), bits(e));
  EXPECT_EQ(bits(t), bits(f));
  EXPECT_EQ(bits(w), bits(widened(56.0 / 2250.0)));
}

// Recursive, returning 1.0 for any n <= 1; as a double, the largest value used here (7! = 5040) is
// exact.
double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// Gauss rules on [-1,1]: the n-point rule integrates x^k, k <= 2n - 1.
TEST(QuadRules, IntegratePolynomialsOfTheirDegree) {
  // Example: n = 2, k = 2 has unit weights at plus and minus 1/sqrt(3), so the sum is 2/3 =
  // 2/(k+1). The 1e-7 tolerance absorbs the single-precision constants.
  for (int n = 1; n <= 3; ++n)
    for (int k = 0; k <= 2 * n - 1; ++k) {
      double sum = 0.0;
      for (int i = 1; i <= n; ++i) sum += WGQ(n, i) * std::pow(XGQ(n, i), k);
      const double exact = k % 2 == 0 ? 2.0 / (k + 1) : 0.0;
      EXPECT_NEAR(sum, exact, 1e-7) << n << " " << k;
    }
}

// Monomials r^a s^b t^c over the reference tetrahedron: a! b! c! / (a+b+c+3)!.
double tet_monomial(int a, int b, int c) {
  // Example: a = 1, b = c = 0 gives 1/4! = 1/24.
  return factorial(a) * factorial(b) * factorial(c) / factorial(a + b + c + 3);
}

// Rule is any callable filling (r, s, t, w) for the 1-based point ip. volume_scale turns weights
// that sum to 1 into the reference volume 1/6; each monomial with a + b + c <= degree must be
// integrated exactly, and the scaled weights must total 1/6.
template <class Rule>
void check_tet_rule(Rule rule, int npts, int degree, double volume_scale, double tol) {
  double wsum = 0.0;
  for (int a = 0; a <= degree; ++a)
    for (int b = 0; a + b <= degree; ++b)
      for (int c = 0; a + b + c <= degree; ++c) {
        double sum = 0.0;
        for (int ip = 1; ip <= npts; ++ip) {
          double r = 0, s = 0, t = 0, w = 0;
          rule(r, s, t, w, ip);
          sum += w * std::pow(r, a) * std::pow(s, b) * std::pow(t, c);
        }
        EXPECT_NEAR(sum * volume_scale, tet_monomial(a, b, c), tol) << a << b << c;
      }
  for (int ip = 1; ip <= npts; ++ip) {
    double r, s, t, w;
    rule(r, s, t, w, ip);
    wsum += w;
  }
  EXPECT_NEAR(wsum * volume_scale, 1.0 / 6.0, tol);
}

TEST(TetRules, IntegratePolynomialsOfTheirDegree) {
  // TETG4 and TETG5 weights sum to 1 (checked below), hence the 1/6 scale. TETG11 weights already
  // carry the volume, so its scale is 1. The tolerances follow the precision of each rule's
  // constants.
  check_tet_rule(TETG4, 4, 2, 1.0 / 6.0, 1e-7);
  check_tet_rule(TETG5, 5, 3, 1.0 / 6.0, 1e-15);
  check_tet_rule(TETG11, 11, 4, 1.0, 1e-8);
  check_tet_rule(tet_degree4_point, TET_DEGREE4_POINTS, 4, 1.0 / 6.0, 1e-14);
  double r = -1, s = -1, t = -1, w = 0;
  TETG4(r, s, t, w, 1);
  EXPECT_EQ(w, 0.25);
  double sum = 0;
  // The comma expression calls the rule and accumulates its weight in one loop body; four quarters
  // sum to exactly 1.0.
  for (int ip = 1; ip <= 4; ++ip) TETG4(r, s, t, w, ip), sum += w;
  EXPECT_EQ(sum, 1.0);
  sum = 0;
  for (int ip = 1; ip <= 5; ++ip) TETG5(r, s, t, w, ip), sum += w;
  EXPECT_NEAR(sum, 1.0, 1e-15);
}

// Out-of-range indices: TETG4 at 5 leaves the point but still writes 0.25, TETG5 at 6 changes
// neither point nor weight, TETG11 at 0 leaves t and w, and TRIG3 at 4 leaves r but writes
// TRIG3_W.
TEST(TetRules, PointsOutsideTheRule) {
  double r = 9, s = 9, t = 9, w = 0;
  TETG4(r, s, t, w, 5);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(w, 0.25);
  w = 7;
  TETG5(r, s, t, w, 6);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(w, 7);
  TETG11(r, s, t, w, 0);
  EXPECT_EQ(t, 9);
  EXPECT_EQ(w, 7);
  TRIG3(r, s, w, 4);
  EXPECT_EQ(r, 9);
  EXPECT_EQ(w, TRIG3_W);
}

// The triangle rule integrates R^a S^b, a + b <= 2: a! b! / (a+b+2)!.
TEST(TriangleRule, IntegratesQuadratics) {
  for (int a = 0; a <= 2; ++a)
    for (int b = 0; a + b <= 2; ++b) {
      double sum = 0.0;
      for (int ip = 1; ip <= 3; ++ip) {
        double R, S, W;
        TRIG3(R, S, W, ip);
        sum += W * std::pow(R, a) * std::pow(S, b);
      }
      // Dividing by 2 scales weights that sum to 1 to the triangle area 1/2. For a = b = 0 the
      // exact value is 0!0!/2! = 1/2.
      EXPECT_NEAR(sum / 2.0, factorial(a) * factorial(b) / factorial(a + b + 2), 1e-15);
    }
}

// TETFG3 on one element with global node numbers 21, 22, 23, 24.
TEST(TetFaceRule, FindsTheFaceInAnyNodeOrder) {
  std::array<std::int32_t, 5 * 2> nel{0, 0, 0, 0, 0, 21, 22, 23, 24, 1};
  IMat NEL(nel.data(), 5, 2);
  // a and b are the in-face coordinates of the triangle rule's points.
  const double a = TRIG3_SIXTH, b = TRIG3_TWOTHIRDS;
  struct Case {
    std::array<int, 3> face3;
    int ip, face;
    double r, s, t;
  };
  // Face 1 is r = 0 (nodes 21, 23, 24), 2 is s = 0, 3 is t = 0, and 4 is r + s + t = 1, where t is
  // computed as 1 minus the other two. The face number does not depend on node order, but the
  // point placement does: {21,23,24} ip 1 gives (0, a, a), while {24,21,23} ip 2 gives (0, b, a).
  const Case cases[] = {
      {{21, 23, 24}, 1, 1, 0.0, a, a},           {{24, 21, 23}, 2, 1, 0.0, b, a},
      {{21, 22, 24}, 3, 2, a, 0.0, b},           {{22, 24, 21}, 1, 2, a, 0.0, a},
      {{23, 22, 21}, 2, 3, b, a, 0.0},           {{22, 23, 24}, 1, 4, a, a, (1.0 - a) - a},
      {{24, 22, 23}, 3, 4, a, b, (1.0 - a) - b}, {{23, 24, 22}, 2, 4, b, a, (1.0 - b) - a},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face3[0] << c.face3[1] << c.face3[2] << " ip " << c.ip);
    // Every output starts at -1, so each one must be written for the comparisons to pass.
    double r = -1, s = -1, t = -1, w = -1;
    EXPECT_EQ(TETFG3(c.face3, NEL, 2, r, s, t, w, c.ip), c.face);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(t, c.t);
    EXPECT_EQ(w, TRIG3_W);
  }
  double r = -1, s = -1, t = -1, w = -1;
  TETFG3({22, 23, 24}, NEL, 2, r, s, t, w, 1);
  // Pins the rounded value of (1 - a) - a, which is not the double nearest 2/3.
  EXPECT_EQ(t, 0.6666666666666665);
  // Nodes that are not the corners of one face: "no face", nothing changed.
  for (std::array<int, 3> bad : {std::array<int, 3>{21, 22, 25}, std::array<int, 3>{1, 2, 3},
                                 std::array<int, 3>{21, 21, 22}}) {
    r = s = t = w = -1;
    // A failed match returns 0 and writes nothing. The cases are a node outside the element, nodes
    // of the other column, and a repeated node.
    EXPECT_EQ(TETFG3(bad, NEL, 2, r, s, t, w, 1), 0);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(t, -1);
    EXPECT_EQ(w, -1);
  }
}

TEST(TetFaceRule, TriangleArea) {
  // One column per node: 1 at the origin, 2 at (1,0,0), 3 at (0,1,0), 4 at (2,0,0), 5 at (1,2,2).
  std::array<double, 3 * 5> c{0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 1, 2, 2};
  RMat COORD(c.data(), 3, 5);
  EXPECT_NEAR(TRIAR3({1, 2, 3}, COORD), 0.5, 1e-15);
  // A cyclic reordering of the same three nodes must give the same area.
  EXPECT_NEAR(TRIAR3({3, 1, 2}, COORD), 0.5, 1e-15);
  EXPECT_NEAR(TRIAR3({1, 2, 4}, COORD), 0.0, 1e-15);  // collinear
  // (0,0,0), (2,0,0), (1,2,2): base 2, height sqrt(8).
  EXPECT_NEAR(TRIAR3({1, 4, 5}, COORD), std::sqrt(8.0), 1e-14);
}

}  // namespace
}  // namespace flowfe
