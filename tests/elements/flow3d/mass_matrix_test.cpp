// The mass matrix of every three-dimensional element kind is positive
// definite: the x-velocity block of a transient element matrix without
// viscosity, flow or pressure is the mass over the step size.  (The 5-node
// tetrahedron's five-point rule has a negative centroid weight: it gave the
// bubble a mass of -0.168 V, and Crank-Nicolson blew up.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "elem_fixture_support.hpp"
#include "elements/flow3d/elem3d.hpp"
#include "elements/flow3d/elem3d_tet.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/positive_definite_support.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;

// A distorted hexahedron (8 or 21 nodes) and a distorted tetrahedron (4, 5
// or 10 nodes, mid-edge nodes at the middles, the bubble node at the
// centroid).
std::vector<std::array<double, 3>> nodes_of(bool hex, int n) {
  std::vector<std::array<double, 3>> xyz;
  if (hex) {
    for (int k = 0; k < n; ++k) {
      const auto& r = HEX21_NODES[k];
      const double x = 0.5 * (r[0] + 1), y = 0.5 * (r[1] + 1), z = 0.5 * (r[2] + 1);
      xyz.push_back({x + 0.08 * y * z, 1.2 * y + 0.05 * x * x, 0.9 * z + 0.06 * x * y});
    }
    return xyz;
  }
  const std::array<std::array<double, 3>, 4> c{
      {{0.1, 0.0, 0.05}, {1.2, 0.1, 0.0}, {0.2, 0.9, 0.1}, {0.15, 0.2, 1.1}}};
  for (int k = 0; k < 4; ++k) xyz.push_back(c[k]);
  if (n == 5) {
    std::array<double, 3> g{};
    for (int a = 0; a < 3; ++a) g[a] = (c[0][a] + c[1][a] + c[2][a] + c[3][a]) / 4;
    xyz.push_back(g);
  }
  if (n == 10) {
    const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
    for (const auto& e : edges) {
      std::array<double, 3> m{};
      for (int a = 0; a < 3; ++a) m[a] = 0.5 * (c[e[0]][a] + c[e[1]][a]);
      xyz.push_back(m);
    }
  }
  return xyz;
}

struct MassCase {
  const char* name;
  bool hex;
  int N;
};
void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }

class MassMatrix : public ::testing::TestWithParam<MassCase> {};

TEST_P(MassMatrix, IsPositiveDefinite) {
  const MassCase k = GetParam();
  std::vector<int> nodes(k.N);
  for (int i = 0; i < k.N; ++i) nodes[i] = i + 1;
  ElemFixture f(nodes_of(k.hex, k.N), {nodes}, k.N, 10 * k.N + 8);
  if (!k.hex) f.nel[k.N] = 0;  // type word
  f.number({1});
  f.c.GUSM() = 1.3;
  f.c.NSTAC() = 0;
  f.c.DT = 0.5;
  f.c.ALFA = 1.0;
  f.c.NGAUS = k.N == 8 ? 2 : 3;
  f.c.IPASS = 1;
  f.assemble(k.hex ? ELEM3D : ELEM3DTET);
  std::vector<std::vector<double>> m(k.N, std::vector<double>(k.N, 0.0));
  double total = 0.0;
  for (int i = 1; i <= k.N; ++i)
    for (int j = 1; j <= k.N; ++j) {
      m[i - 1][j - 1] = f.K(i, j);
      total += f.K(i, j);
      EXPECT_NEAR(f.K(i, j), f.K(j, i), 1e-12) << i << " " << j;
    }
  EXPECT_GT(total, 0.0);
  EXPECT_TRUE(flowfe::is_positive_definite(m));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MassMatrix,
                         ::testing::Values(MassCase{"hexahedron_8", true, 8},
                                           MassCase{"hexahedron_21", true, 21},
                                           MassCase{"tetrahedron_4", false, 4},
                                           MassCase{"tetrahedron_5", false, 5},
                                           MassCase{"tetrahedron_10", false, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
