#include "elements/geometry/pressure_3d.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "control/units.hpp"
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
  auto warp = [](const Vec3& x) { return Vec3{x[0] + 0.2 * x[1] * x[2], 1.3 * x[1] - 0.1 * x[0], x[2] + 0.15 * x[0] * x[1]}; };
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
    for (int e = 0; e < 2; ++e) EXPECT_NEAR(f.epres[static_cast<std::size_t>(e)], 0.5 - 3e7, 1e-6) << "N=" << n;
  }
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

}  // namespace
}  // namespace flowfe
