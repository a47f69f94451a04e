#include "elements/geometry/pressure_3d.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/units.hpp"
#include "hex_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::Vec3;

struct Fixture {
  testing::HexRow mesh;
  std::vector<double> gnode, epres;
  int idprit;
  Pres3dArgs args() {
    Pres3dArgs a;
    a.GNODE = RArr3(gnode.data(), 2, 11, mesh.np);
    a.NEL = mesh.NEL();
    a.CCORD = mesh.CORD();
    a.EPRES = RMat(epres.data(), idprit, mesh.nel);
    a.NET = mesh.nel;
    a.NDIM = mesh.n;
    a.IDPRIT = idprit;
    a.PENALT = 1e7;
    return a;
  }
};

// Two hexahedra on a warped (non-affine) mesh with level 2 of the velocities
// v = (x, y, z) and level 1 something else; EPRES starts at `start`.
Fixture make_fixture(int n, int idprit, double start) {
  auto warp = [](const Vec3& x) {
    return Vec3{x[0] + 0.2 * x[1] * x[2], 1.3 * x[1] - 0.1 * x[0], x[2] + 0.15 * x[0] * x[1]};
  };
  Fixture f{testing::make_hex_row(2, n, warp), {}, {}, idprit};
  f.gnode.assign(static_cast<std::size_t>(22 * f.mesh.np), 0.0);
  RArr3 g(f.gnode.data(), 2, 11, f.mesh.np);
  for (int node = 1; node <= f.mesh.np; ++node)
    for (int j = 1; j <= 3; ++j) {
      g(2, j, node) = f.mesh.CORD()(j, node);
      g(1, j, node) = 5.0;
    }
  f.epres.assign(static_cast<std::size_t>(std::max(idprit, 1) * 2), start);
  return f;
}

// p = -PENALT div v with div v = 3, for 8- and 21-node hexahedra; the value is
// added to what EPRES holds.
TEST(PRES3D, PenaltyPressureOfHexahedra) {
  Units units;
  for (int n : {8, 21}) {
    Fixture f = make_fixture(n, 1, 0.5);
    PRES3D(units, f.args());
    for (int e = 0; e < 2; ++e)
      EXPECT_NEAR(f.epres[static_cast<std::size_t>(e)], 0.5 - 3e7, 1e-6) << "N=" << n;
  }
}

// A 21-node element holds the divergence at its reduced points: with
// v = (x y^2, 0, 0) on the unit cube, div v = y^2 has the mean 1/3 over the
// 2 x 2 x 2 points (the element mean), where the centre would give 1/4.
TEST(PRES3D, TwentyOneNodeHexahedronTakesTheMeanOfItsReducedPoints) {
  Units units;
  Fixture f = make_fixture(21, 1, 0.0);
  f.mesh = testing::make_hex_row(1, 21);
  f.gnode.assign(static_cast<std::size_t>(22 * f.mesh.np), 0.0);
  f.epres.assign(1, 0.0);
  RArr3 g(f.gnode.data(), 2, 11, f.mesh.np);
  for (int node = 1; node <= f.mesh.np; ++node) {
    const double x = f.mesh.CORD()(1, node), y = f.mesh.CORD()(2, node);
    g(2, 1, node) = x * y * y;
  }
  PRES3D(units, f.args());
  EXPECT_NEAR(f.epres[0], -1e7 / 3.0, 1e-1);
}

// Only position 1 of each element's column is written.
TEST(PRES3D, OnlyTheFirstSlotIsWritten) {
  Units units;
  Fixture f = make_fixture(8, 2, 0.0);
  PRES3D(units, f.args());
  EXPECT_NEAR(f.epres[0], -3e7, 1e-6);
  EXPECT_EQ(f.epres[1], 0.0);
  EXPECT_NEAR(f.epres[2], -3e7, 1e-6);
  EXPECT_EQ(f.epres[3], 0.0);
}

TEST(PRES3D, NothingStoredWithoutRoom) {
  Units units;
  Fixture f = make_fixture(8, 0, 0.25);
  PRES3D(units, f.args());
  for (double p : f.epres) EXPECT_EQ(p, 0.25);
}

// Tetrahedra: two elements with their own nodes, the second with a curved
// (moved) mid-edge node in the 10-node case; level 2 of the velocities is
// v = (x, y, z), so p = -3 PENALT at (1/4, 1/4, 1/4).  The 5-node
// tetrahedron has no reduced point: its EPRES stays as it was.
struct TetFixture {
  int n;
  std::vector<std::int32_t> nel;
  std::vector<double> cord, gnode, epres;
  Pres3dArgs args() {
    const int np = 2 * n;
    Pres3dArgs a;
    a.GNODE = RArr3(gnode.data(), 2, 11, np);
    a.NEL = IMat(nel.data(), n + 1, 2);
    a.CCORD = RMat(cord.data(), 3, np);
    a.EPRES = RMat(epres.data(), 1, 2);
    a.NET = 2;
    a.NDIM = n;
    a.IDPRIT = 1;
    a.PENALT = 1e5;
    return a;
  }
};

TetFixture make_tets(int n) {
  const std::array<Vec3, 10> ref{{{0, 0, 0},
                                  {1, 0, 0},
                                  {0, 1, 0},
                                  {0, 0, 1},
                                  {0.5, 0, 0},
                                  {0.5, 0.5, 0},
                                  {0, 0.5, 0},
                                  {0.5, 0, 0.5},
                                  {0, 0.5, 0.5},
                                  {0, 0, 0.5}}};
  TetFixture f{n,
               std::vector<std::int32_t>(static_cast<std::size_t>(2 * (n + 1)), 1),
               std::vector<double>(static_cast<std::size_t>(6 * n), 0.0),
               std::vector<double>(static_cast<std::size_t>(44 * n), 0.0),
               {2.0, -1.0}};
  const testing::Affine maps[2] = {testing::kSheared,
                                   {{{{0.7, 0.0, 0.3}, {0.2, 1.1, 0.0}, {0.0, -0.4, 0.9}}},
                                    {-1, 3, 2}}};
  RArr3 g(f.gnode.data(), 2, 11, 2 * n);
  for (int e = 0; e < 2; ++e)
    for (int k = 0; k < n; ++k) {
      const int node = e * n + k + 1;
      f.nel[static_cast<std::size_t>(e * (n + 1) + k)] = node;
      Vec3 xi = k < 4 || n == 10 ? ref[static_cast<std::size_t>(k)] : Vec3{0.25, 0.25, 0.25};
      Vec3 x = maps[e](xi);
      if (n == 10 && e == 1 && k == 5) x[2] += 0.05;  // curved edge 2-3
      for (int j = 0; j < 3; ++j) {
        f.cord[static_cast<std::size_t>(3 * (node - 1) + j)] = x[static_cast<std::size_t>(j)];
        g(2, j + 1, node) = x[static_cast<std::size_t>(j)];
        g(1, j + 1, node) = -7.0;
      }
    }
  return f;
}

TEST(PRES3D, PenaltyPressureOfTetrahedra) {
  Units units;
  for (int n : {4, 10}) {
    TetFixture f = make_tets(n);
    PRES3D(units, f.args());
    EXPECT_NEAR(f.epres[0], 2.0 - 3e5, 1e-8) << "N=" << n;
    EXPECT_NEAR(f.epres[1], -1.0 - 3e5, 1e-8) << "N=" << n;
  }
  TetFixture f = make_tets(5);
  PRES3D(units, f.args());
  EXPECT_EQ(f.epres[0], 2.0);
  EXPECT_EQ(f.epres[1], -1.0);
}

// A quadratic velocity vx = x^2 on the straight-sided 10-node element: only
// the 10-node functions give the exact divergence 2 x at the point.
TEST(PRES3D, TenNodeTetrahedronUsesItsQuadraticFunctions) {
  Units units;
  TetFixture f = make_tets(10);
  RArr3 g(f.gnode.data(), 2, 11, 20);
  for (int node = 1; node <= 10; ++node) {
    const double x = f.cord[static_cast<std::size_t>(3 * (node - 1))];
    g(2, 1, node) = x * x;
    g(2, 2, node) = 0.0;
    g(2, 3, node) = 0.0;
  }
  f.epres = {0.0, 0.0};
  PRES3D(units, f.args());
  const double xc = testing::kSheared({0.25, 0.25, 0.25})[0];
  EXPECT_NEAR(f.epres[0], -1e5 * 2 * xc, 1e-8);
}

}  // namespace
}  // namespace flowfe
