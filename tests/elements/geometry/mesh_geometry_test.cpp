/*
 * Tests for the geometry helpers of the mesh code. Each test feeds small hand-built inputs and
 * checks the result against values worked out inline in the expected expressions. The triangle
 * pressure test builds its GNODE array in a flat vector and views it through RArr3. The HEXANG
 * test runs inside a temporary directory so that a stray output file would be caught.
 */
#include "elements/geometry/mesh_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "hex_fixture_support.hpp"

namespace flowfe {
namespace {

// The rows fit xi = sign(a)(1 - 1/|a|) for |a| above 1 and 0 otherwise; for example, a = 4 gives
// 0.75.
TEST(UPWXI, CriticalApproximation) {
  const struct {
    double a, xi;
  } rows[] = {{1.0, 0.0}, {2.0, 0.5}, {-2.0, -0.5}, {-1.0, 0.0}, {0.3, 0.0}, {4.0, 0.75}};
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(UPWXI(r.a), r.xi) << r.a;
}

TEST(SAMSID, SidesOfALine) {
  const double p1[2] = {0, 0}, p2[2] = {2, 1};
  const double above[2] = {0, 1}, above2[2] = {5, 4}, below[2] = {1, -1}, on[2] = {4, 2};
  // The line through p1 and p2 is y = x/2: (0,1) and (5,4) lie above it and (1,-1) lies below it.
  EXPECT_EQ(SAMSID(p1, p2, above, above2), 1);
  EXPECT_EQ(SAMSID(p1, p2, below, below), 1);
  EXPECT_EQ(SAMSID(p1, p2, above, below), 0);
  EXPECT_EQ(SAMSID(p1, p2, on, above), 0);  // on the line: not strictly on a side
}

TEST(VectorHelpers, CrossUnitDistanceAndDots) {
  const double a[3] = {1, 2, 3}, b[3] = {-2, 0.5, 4};
  double c[3];
  // CROSS3 must return the z component, 1*0.5 - 2*(-2) = 4.5, as well as filling c.
  EXPECT_DOUBLE_EQ(CROSS3(a, b, c), 1 * 0.5 - 2 * -2);
  EXPECT_DOUBLE_EQ(c[0], 2 * 4 - 3 * 0.5);
  EXPECT_DOUBLE_EQ(c[1], 3 * -2 - 1 * 4);
  const double p[3] = {4, 6, 3}, q[3] = {1, 2, 3};
  double u[3];
  EXPECT_DOUBLE_EQ(DIST3(p, q), 5.0);
  // p - q = (3, 4, 0) has length 5, so the unit vector is (0.6, 0.8, 0).
  EXPECT_DOUBLE_EQ(UNITV3(p, q, u), 0.0);
  EXPECT_DOUBLE_EQ(u[0], 0.6);
  EXPECT_DOUBLE_EQ(u[1], 0.8);
  double out[2] = {9, 9};
  DOT2V(a, b, p, out, 3);
  EXPECT_DOUBLE_EQ(out[0], 4 + 12 + 9);
  EXPECT_DOUBLE_EQ(out[1], -8 + 3 + 12);
  // With a length of 0, the dot products must overwrite the earlier values with zeros.
  DOT2V(a, b, p, out, 0);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_EQ(out[1], 0.0);
}

TEST(XYZGP, PointFromShapeFunctions) {
  const auto xyzel = testing::make_xyzel(testing::kSheared);
  std::array<double, 21> shf{};
  std::array<double, 63> dsh{};
  // Eight-node functions reproduce an affine map exactly, so the interpolated point must equal
  // kSheared at the same (r, s, t).
  hex_shape(0.2, -0.5, 0.4, 8, shf, dsh);
  double p[3];
  XYZGP(xyzel.data(), shf.data(), p, 8);
  const auto x = testing::kSheared({0.2, -0.5, 0.4});
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(p[j], x[j], 1e-14);
  XYZGP(xyzel.data(), shf.data(), p, 0);
  for (double pj : p) EXPECT_EQ(pj, 0.0);
}

TEST(TRIPRS, PressureLoadOfATriangle) {
  std::vector<double> g(2 * 11 * 5, 0.0);
  RArr3 GNODE(g.data(), 2, 11, 5);
  GNODE(2, 4, 2) = 10.0;
  GNODE(2, 4, 4) = 20.0;
  GNODE(2, 4, 5) = 40.0;
  GNODE(1, 4, 2) = 99.0;  // level 1 is not read
  double alc[3], tx = 1, ty = 1, tz = 1;
  TRIPRS(0, 0, {2, 4, 5}, alc, GNODE, tx, ty, tz);
  EXPECT_EQ(tz, -10.0);
  EXPECT_EQ(tx, 0.0);
  EXPECT_EQ(ty, 0.0);
  // The weights here are 0.25, 0.25 and 0.5 on nodes 2, 4 and 5, giving 2.5 + 5 + 20. At (0, 0),
  // only node 2's value of 10 counts.
  TRIPRS(0.25, 0.5, {2, 4, 5}, alc, GNODE, tx, ty, tz);
  EXPECT_DOUBLE_EQ(alc[0], 0.25);
  EXPECT_DOUBLE_EQ(tz, -(2.5 + 5.0 + 20.0));
}

// Not asked for (IFLAG 0) or not hexahedra (NETIP 2): the run goes on and the
// unit is not written (an unopened unit would appear as fort.56).
TEST(HEXANG, ReturnsAtOnceUnlessAskedForHexahedra) {
  TempDir dir;
  Units units;
  auto mesh = testing::make_hex_row(1, 8);
  EXPECT_NO_THROW(HEXANG(units, mesh.CORD(), mesh.NEL(), 2, 1, 8, 1, 56));
  EXPECT_NO_THROW(HEXANG(units, mesh.CORD(), mesh.NEL(), 3, 1, 8, 0, 56));
  EXPECT_FALSE(units.is_open(56));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace flowfe
