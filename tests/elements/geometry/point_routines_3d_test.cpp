#include "elements/geometry/point_routines_3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/units.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "hex_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::kSheared;
using testing::kUnitCube;
using testing::make_uel;
using testing::make_xyzel;
using testing::Vec3;

TEST(RELV3D, RelativeVelocityAtAPoint) {
  Units units;
  const auto xyzel = make_xyzel(kSheared);
  auto v = [](const Vec3& x) { return Vec3{1 + x[0], 2 * x[1], -x[2] + 0.5}; };
  for (int n : {8, 21}) {
    const auto uel = make_uel(xyzel, n, v);
    HexPointIn in;
    in.R = 0.3, in.S = -0.1, in.T = 0.6;
    in.N = n;
    in.XYZEL = xyzel.data();
    in.UEL = uel.data();
    HexPointOut out;
    SHPH21(units, in, out);
    double vx, vy, vz;
    RELV3D(uel.data(), uel.data(), vx, vy, vz, n, out.SHF.data());  // mesh moves with the fluid
    EXPECT_EQ(vx, 0.0);
    EXPECT_EQ(vy, 0.0);
    EXPECT_EQ(vz, 0.0);
    std::vector<double> wel(static_cast<std::size_t>(3 * n), 0.0);
    for (int k = 0; k < n; ++k) wel[static_cast<std::size_t>(n + k)] = 1.0;  // mesh moves in y
    RELV3D(uel.data(), wel.data(), vx, vy, vz, n, out.SHF.data());
    EXPECT_NEAR(vx, out.VX, 1e-14);
    EXPECT_NEAR(vy, out.VY - 1.0, 1e-14);
    EXPECT_NEAR(vz, out.VZ, 1e-14);
  }
}

// Casson law.  Rows: simple shears in two planes (gamma = 1, the law's value
// 0.61858225), a faster shear (gamma = 4), a pure extension (gamma =
// sqrt(2 D:D) = sqrt(2*(1+1)) = 2), and a translation that leaves AMI alone.
TEST(VISC3D, CassonViscosity) {
  Units units;
  const auto xyzel = make_xyzel(kUnitCube);
  struct Row {
    const char* what;
    testing::Map3 v;
    double ami;
  };
  auto law = [](double g) {
    return (0.6125 + 0.174 * std::sqrt(g)) * (0.6125 + 0.174 * std::sqrt(g)) / g;
  };
  const std::vector<Row> rows{
      {"vx = y",
       [](const Vec3& x) {
         return Vec3{x[1], 0, 0};
       },
       0.61858225},
      {"vz = x",
       [](const Vec3& x) {
         return Vec3{0, 0, x[0]};
       },
       0.61858225},
      {"vy = 4z",
       [](const Vec3& x) {
         return Vec3{0, 4 * x[2], 0};
       },
       law(4.0)},
      {"extension",
       [](const Vec3& x) {
         return Vec3{x[0], -x[1], 0};
       },
       law(2.0)},
      {"translation",
       [](const Vec3&) {
         return Vec3{1, 2, 3};
       },
       7.5},
  };
  for (const auto& row : rows)
    for (int n : {8, 21}) {
      const auto uel = make_uel(xyzel, n, row.v);
      HexPointIn in;
      in.R = 0.2, in.S = 0.4, in.T = -0.7;
      in.N = n;
      in.XYZEL = xyzel.data();
      in.UEL = uel.data();
      HexPointOut out;
      SHPH21(units, in, out);
      double ami = 7.5;
      VISC3D(out.SHD3.data(), uel.data(), ami, n);
      EXPECT_NEAR(ami, row.ami, 1e-12) << row.what << " N=" << n;
    }
}

// HEXFAC: the nodes of every face, in rotated and reversed orders, on 8- and
// 21-node connectivities (rows of 9 and 22 words); nodes that form no face
// give 0.  A face test that looked at the order, or at the wrong row length,
// fails a row.
TEST(HEXFAC, FindsTheFaceOfFourNodes) {
  for (int n : {8, 21}) {
    // Two elements; element 2 has node numbers 100 + local number.
    std::vector<std::int32_t> store(static_cast<std::size_t>(2 * (n + 1)), 0);
    for (int k = 1; k <= n; ++k) {
      store[static_cast<std::size_t>(k - 1)] = 10 + k;
      store[static_cast<std::size_t>(n + 1 + k - 1)] = 100 + k;
    }
    IMat NEL(store.data(), n + 1, 2);
    for (int e = 1; e <= 2; ++e)
      for (int f = 1; f <= 6; ++f) {
        std::array<int, 4> nodes;
        for (int j = 0; j < 4; ++j) nodes[j] = NEL(HFACE[f - 1][j], e);
        std::sort(nodes.begin(), nodes.end());
        do {
          EXPECT_EQ(HEXFAC(NEL, {e, nodes[0], nodes[1], nodes[2], nodes[3]}), f)
              << "N=" << n << " e=" << e;
        } while (std::next_permutation(nodes.begin(), nodes.end()));
      }
    struct Miss {
      const char* what;
      std::array<int, 5> frec;
    };
    const Miss misses[] = {
        {"diagonal plane", {1, 11, 13, 17, 15}},
        {"three face nodes and a mid-edge node", {1, 11, 14, 18, 19}},
        {"face of the other element", {1, 101, 104, 108, 105}},
        {"mixed elements", {2, 11, 14, 18, 15}},
    };
    for (const auto& m : misses) EXPECT_EQ(HEXFAC(NEL, m.frec), 0) << m.what << " N=" << n;
  }
}

// NWFACE on a single element and on two elements sharing a face.
TEST(NWFACE, CountsWallFacesPerNode) {
  struct Row {
    const char* what;
    int nel, n;
    std::vector<int> wall;      // nodes without velocity equations
    std::vector<int> expected;  // NWF(1..NP) on the first grid nodes
  };
  // Grid numbering of make_hex_row: node = ix + (nel+1)(iy + 2 iz) + 1.
  const std::vector<Row> rows{
      {"one element, all wall", 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 3, 3, 3, 3, 3, 3, 3}},
      {"one 21-node element, all corners wall",
       1,
       21,
       {1, 2, 3, 4, 5, 6, 7, 8},
       {3, 3, 3, 3, 3, 3, 3, 3}},
      // Face z = 1 (t = +1) only: grid nodes with iz = 1 are 5..8.
      {"top face only", 1, 8, {5, 6, 7, 8}, {0, 0, 0, 0, 1, 1, 1, 1}},
      // Two elements, bottom (z = 0) grid nodes 1..6 wall: one wall face per
      // element; the middle nodes 2 and 5 belong to both.
      {"two elements, common bottom",
       2,
       8,
       {1, 2, 3, 4, 5, 6},
       {1, 2, 1, 1, 2, 1, 0, 0, 0, 0, 0, 0}},
      // Two elements all wall: the shared face x = 1 counts twice.
      {"two elements, all wall",
       2,
       8,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {3, 6, 3, 3, 6, 3, 3, 6, 3, 3, 6, 3}},
  };
  for (const auto& row : rows) {
    auto mesh = testing::make_hex_row(row.nel, row.n);
    std::vector<std::int32_t> id(static_cast<std::size_t>(11 * mesh.np), 1);
    for (int node : row.wall)
      for (int f = 0; f < 3; ++f) id[static_cast<std::size_t>(11 * (node - 1) + f)] = 0;
    std::vector<std::int32_t> nwf(static_cast<std::size_t>(mesh.np), -1);
    NWFACE(mesh.NEL(), IVec(nwf.data(), mesh.np), mesh.nel, mesh.np, row.n,
           IMat(id.data(), 11, mesh.np));
    for (std::size_t i = 0; i < row.expected.size(); ++i)
      EXPECT_EQ(nwf[i], row.expected[i]) << row.what << " node " << i + 1;
    for (std::size_t i = row.expected.size(); i < nwf.size(); ++i)
      EXPECT_EQ(nwf[i], 0) << row.what;
  }
}

}  // namespace
}  // namespace flowfe
