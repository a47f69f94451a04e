// The box meshes of the 3-D deck generator: positive, conforming elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "deck3d_support.hpp"

namespace flowfe::testing3d {
namespace {

double tet_volume(const Mesh3& m, const std::vector<int>& e) {
  double a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 3; ++q) a[r][q] = m.xyz[e[r + 1]][q] - m.xyz[e[0]][q];
  return (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
          a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
          a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
         6.0;
}

// Six tetrahedra a cell, each of positive volume, filling the box; every
// corner face is shared by two elements inside the box and belongs to one on
// its boundary; mid-edge nodes sit at the middle of their edges.
TEST(BoxMesh, TetrahedraArePositiveAndConforming) {
  for (Kind kind : {Kind::T4, Kind::T5, Kind::T10}) {
    Deck3Input s;
    s.kind = kind;
    s.nx = 2, s.ny = 3, s.nz = 2;
    s.x1 = 2.0;
    const Mesh3 m = make_mesh(s);
    ASSERT_EQ(m.elements.size(), 6u * 2 * 3 * 2);
    double total = 0.0;
    std::map<std::array<int, 3>, int> faces;
    for (const auto& e : m.elements) {
      ASSERT_EQ(static_cast<int>(e.size()), nodes_of(kind));
      const double v = tet_volume(m, e);
      EXPECT_GT(v, 0.0);
      total += v;
      for (int skip = 0; skip < 4; ++skip) {
        std::array<int, 3> f{};
        int k = 0;
        for (int c = 0; c < 4; ++c)
          if (c != skip) f[k++] = e[c];
        std::sort(f.begin(), f.end());
        ++faces[f];
      }
      if (kind == Kind::T10) {
        static constexpr int EDGE[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
        for (int k = 0; k < 6; ++k)
          for (int q = 0; q < 3; ++q)
            EXPECT_DOUBLE_EQ(m.xyz[e[4 + k]][q],
                             0.5 * (m.xyz[e[EDGE[k][0]]][q] + m.xyz[e[EDGE[k][1]]][q]));
      }
    }
    EXPECT_NEAR(total, 2.0, 1e-12);
    for (const auto& [f, count] : faces) {
      auto on_boundary = [&](int q, double lo, double hi) {
        return (m.xyz[f[0]][q] == lo && m.xyz[f[1]][q] == lo && m.xyz[f[2]][q] == lo) ||
               (m.xyz[f[0]][q] == hi && m.xyz[f[1]][q] == hi && m.xyz[f[2]][q] == hi);
      };
      const bool boundary =
          on_boundary(0, 0.0, 2.0) || on_boundary(1, 0.0, 1.0) || on_boundary(2, 0.0, 1.0);
      EXPECT_EQ(count, boundary ? 1 : 2);
    }
  }
}

// Hexahedra in the kernel's corner order (corner 1 at +r +s +t, r s t along
// x y z) and, for 21 nodes, the centre last.
TEST(BoxMesh, HexahedraFollowTheKernelOrder) {
  Deck3Input s;
  s.kind = Kind::H21;
  const Mesh3 m = make_mesh(s);
  ASSERT_EQ(m.elements.size(), 1u);
  const auto& e = m.elements[0];
  const std::array<double, 3> c1{1, 1, 1}, c7{0, 0, 0}, centre{0.5, 0.5, 0.5}, m9{0.5, 1, 1};
  EXPECT_EQ(m.xyz[e[0]], c1);
  EXPECT_EQ(m.xyz[e[6]], c7);
  EXPECT_EQ(m.xyz[e[8]], m9);
  EXPECT_EQ(m.xyz[e[20]], centre);
  EXPECT_EQ(m.NP, 21);
}

}  // namespace
}  // namespace flowfe::testing3d
