#include "elements/flow3d/elem3d.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "elem_fixture_support.hpp"
#include "elements/element_checks_support.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;
using test::iota_nodes;

// One hexahedron, slightly distorted so that no derivative vanishes by symmetry.
std::vector<std::array<double, 3>> hex_nodes(int n) {
  std::vector<std::array<double, 3>> xyz;
  for (int k = 0; k < n; ++k) {
    const auto& r = HEX21_NODES[k];
    const double x = 0.5 * (r[0] + 1), y = 0.5 * (r[1] + 1), z = 0.5 * (r[2] + 1);
    xyz.push_back({x + 0.08 * y * z, 1.2 * y + 0.05 * x * x, 0.9 * z + 0.06 * x * y});
  }
  return xyz;
}

using test::FlowTangentCase;

class Elem3dTangent : public ::testing::TestWithParam<FlowTangentCase> {};

// SKE must be minus the derivative of RHSE with respect to the unknowns (ALFA = 1).
// With IALE = 1 the heat-convection rows of the tangent use the velocity
// relative to the mesh while the residual uses the nodal velocity, so the
// temperature-temperature block is left out of the comparison there.
TEST_P(Elem3dTangent, MatrixIsMinusJacobianOfResidual) {
  const FlowTangentCase tc = GetParam();
  const int N = tc.ndim;
  ElemFixture f(hex_nodes(N), {iota_nodes(N)}, N, 10 * N + 8);
  // fields 1-3 and 5 at every node, pressure at the corners only
  test::number_with_corner_pressure(f, {1, 2, 3, 4, 5}, 8);
  test::set_tangent_words(f, tc);
  f.c.AKT() = 0.4;
  f.c.CC() = 1.1;
  f.c.NGAUS = N == 8 ? 2 : 3;
  f.sw.flags.IALE = tc.iale;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  test::set_levels(f, 1, 5, [&] { return u(rng); });
  for (int n = 1; n <= N; ++n)
    for (int a = 1; a <= 3; ++a) f.wmesh[3 * (n - 1) + a - 1] = tc.iale ? 0.3 * u(rng) : 0.0;
  f.add_face({1, 1, 4, 8, 5, 0, 0, 0});
  const auto heat_block = [&](int row, int col) {
    return tc.iale == 1 && f.unknown(row).first == 5 && f.unknown(col).first == 5;
  };
  test::expect_tangent_is_minus_jacobian(
      f, [&] { return f.assemble(ELEM3D); }, heat_block, [](int, int) { return 0.0; });
}

INSTANTIATE_TEST_SUITE_P(
    Table, Elem3dTangent,
    ::testing::Values(FlowTangentCase{8, 0, 1, 0.0}, FlowTangentCase{8, 0, 0, 0.0},
                      FlowTangentCase{8, 1, 0, 0.0}, FlowTangentCase{8, 0, 1, 0.5},
                      FlowTangentCase{8, 1, 0, 0.5}, FlowTangentCase{8, 0, 1, 1e3},
                      FlowTangentCase{8, 1, 0, 1e3}, FlowTangentCase{21, 0, 0, 0.0},
                      FlowTangentCase{21, 1, 1, 0.5}, FlowTangentCase{21, 0, 0, 1e3}),
    [](const auto& i) { return test::case_name(i.param); });

// Body forces: the material words GX (FB2), GY (FB3) and GZ load the x, y and z
// rows; the loads of one element sum to rho * g * (1 + BETA*TETAO) * volume.
// (With the z rows taking GY and the y rows GX, a duct along z driven by
// GZ = 1 would have no flow at all.)
TEST(Elem3d, BodyForceTotals) {
  std::vector<std::array<double, 3>> xyz;
  for (int k = 0; k < 8; ++k) {
    const auto& r = HEX21_NODES[k];
    xyz.push_back({(r[0] + 1), 0.5 * (r[1] + 1), 1.5 * (r[2] + 1)});  // 2 x 1 x 3 box
  }
  ElemFixture f(xyz, {iota_nodes(8)}, 8, 88);
  f.number({1, 2, 3});
  f.c.GUSM() = 2.0;
  f.c.FB2() = -9.81;
  f.c.FB3() = 1.0;
  f.sw.GZ = 3.0;
  f.c.BETA() = 0.5;
  f.c.TETAO() = 2.0;
  f.c.NGAUS = 2;
  f.c.IPASS = 1;
  const std::vector<double> r = f.assemble(ELEM3D);
  double sx = 0, sy = 0, sz = 0;
  for (int n = 0; n < 8; ++n) {
    sx += r[3 * n];
    sy += r[3 * n + 1];
    sz += r[3 * n + 2];
  }
  const double vol = 2.0 * 1.0 * 3.0;
  EXPECT_NEAR(sx, -9.81 * 2.0 * 2.0 * vol, 1e-5);
  EXPECT_NEAR(sy, 1.0 * 2.0 * 2.0 * vol, 1e-5);
  EXPECT_NEAR(sz, 3.0 * 2.0 * 2.0 * vol, 1e-5);
}

// In pass 2 no node has a velocity equation; the wall shear stress of pass 1
// must stay as it was and INDEL keeps the counts the driver gave it.
TEST(Elem3d, Pass2LeavesWallShearStressAndCountsAlone) {
  ElemFixture f(hex_nodes(8), {iota_nodes(8)}, 8, 88);
  f.number({6, 7});
  f.c.AMI() = 1.0;
  f.c.NGAUS = 2;
  f.c.IPASS = 2;
  for (int n = 1; n <= 8; ++n) f.u(2, 1, n) = n;
  std::fill(f.wss.begin(), f.wss.end(), 0.25);
  std::fill(f.indel.begin(), f.indel.end(), 1);
  f.assemble(ELEM3D);
  for (double v : f.wss) EXPECT_EQ(v, 0.25);
  for (int v : f.indel) EXPECT_EQ(v, 1);
  EXPECT_TRUE(f.matrix.empty());
}

}  // namespace
}  // namespace flowfe
