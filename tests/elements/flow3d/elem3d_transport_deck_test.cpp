// End-to-end run of the transport-model hexahedron: a lumen (fluid elements,
// z < 0.5) under an artery wall (wall elements, 0.5 < z < 1) on the unit cube,
// with no flow.  The wall fields solve one-dimensional problems across the
// wall whose exact nodal values are known.
#include <gtest/gtest.h>

#include <string>

#include "hex_deck_support.hpp"

using namespace flowfe::testing3d;

namespace {

// Oxidized LDL (field 6) diffuses with PARLDL(6) from 1 at the lumen to 0 at
// the outer wall: 2 (1 - z).  Macrophages (field 7) are 0 at the outer wall
// and recruited at the lumen face by the records with word 6 = 2 at the rate
// PARLDL(17) c8/(1 + c8) (c8 = 1 there): the flux g = k17/2 through the face
// gives c7 = (g / k7) (1 - z).
TEST(TransportDeck3D, WallDiffusionAndRecruitment) {
  HexDeck s;
  s.INDLDL = 1;
  s.PARLDL[6] = 0.8;
  s.PARLDL[7] = 0.3;
  s.PARLDL[17] = 0.6;
  s.etype = [](int, int, int ez) { return ez >= 2 ? 2 : 1; };
  s.bc = [](double x, double y, double z, int f, bool& fixed, double& value) {
    value = 0.0;
    const bool inner = x > 0 && x < 1 && y > 0 && y < 1 && z > 0 && z < 0.5;
    if (f <= 3)
      fixed = !inner;  // the lumen's one interior node moves freely
    else if (f == 6)
      fixed = z <= 0.5 || z == 1.0, value = z == 0.5 ? 1.0 : 0.0;
    else if (f == 7)
      fixed = z < 0.5 || z == 1.0;
    else
      fixed = true;
    if (f == 8 && z == 0.5) value = 1.0;
  };
  const HexMesh m = hex_mesh(s);
  for (int ey = 0; ey < s.ny; ++ey)
    for (int ex = 0; ex < s.nx; ++ex) {
      const auto nodes = hex_element(m, ex, ey, 2);
      const int e = 1 + ex + s.nx * (ey + s.ny * 2);
      s.records.push_back({e, nodes[4], nodes[5], nodes[6], nodes[7], 2, 0, 0});
    }
  const HexRun r = run_hex_deck(write_hex_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  ASSERT_FALSE(r.field[6].empty()) << "no nodal tables";
  EXPECT_NE(r.listing.find("VOLUME="), std::string::npos);
  const double b = 0.6 * 0.5 / 0.3;
  for (int n = 1; n <= m.NP; ++n) {
    const double z = m.z(n);
    if (z < 0.5) continue;
    EXPECT_NEAR(r.field[6].at(n), 2 * (1 - z), 2e-5) << "field 6 at node " << n;
    EXPECT_NEAR(r.field[7].at(n), b * (1 - z), 2e-5 * b) << "field 7 at node " << n;
  }
}

// The unit cube, a lumen under the wall, no flow: oxidized LDL (field 6)
// diffuses with PARLDL(6) = 0.8 from 1 at the lumen to 0 at the outer wall,
// `steps` steps of 0.01 (a steady run for NSTAC 1).
HexDeck oxidized_ldl_wall(int nstac, int steps) {
  HexDeck s;
  s.INDLDL = 1;
  s.PARLDL[6] = 0.8;
  s.NSTAC = nstac;
  s.NKORP = steps;
  s.DT = 0.01;
  s.etype = [](int, int, int ez) { return ez >= 2 ? 2 : 1; };
  s.bc = [](double x, double y, double z, int f, bool& fixed, double& value) {
    value = 0.0;
    const bool inner = x > 0 && x < 1 && y > 0 && y < 1 && z > 0 && z < 0.5;
    if (f <= 3)
      fixed = !inner;
    else if (f == 6)
      fixed = z <= 0.5 || z == 1.0, value = z == 0.5 ? 1.0 : 0.0;
    else
      fixed = true;
  };
  return s;
}

// Without heat cards (SPECH 0) the wall has no capacity: a transient run
// gives the wall fields of the steady run at every step, whatever the step
// size: oxidized LDL 2 (1 - z) across the wall after two steps of 0.01 from
// zero.
TEST(TransportDeck3D, TransientWallFieldsWithoutCapacityAreThoseOfTheSteadyRun) {
  for (const int nstac : {1, 0}) {
    const HexDeck s = oxidized_ldl_wall(nstac, nstac == 1 ? 1 : 2);
    const HexMesh m = hex_mesh(s);
    const HexRun r = run_hex_deck(write_hex_deck(s));
    ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
    ASSERT_FALSE(r.field[6].empty()) << "no nodal tables";
    for (int n = 1; n <= m.NP; ++n)
      if (m.z(n) >= 0.5) {
        EXPECT_NEAR(r.field[6].at(n), 2 * (1 - m.z(n)), 2e-5)
            << "NSTAC " << nstac << ", node " << n;
      }
  }
}

// With SPECH 1 the wall integrates in time: two steps of 0.01 from zero
// leave the inner wall nodes between 0 and the steady profile, far below it
// (a step of the diffusion time 1/(k6 pi^2 / L^2) = 0.03).  With the
// capacity in the tangent alone the run stopped in step 1, field 6 not
// converged at the iteration limit.
TEST(TransportDeck3D, WallWithCapacityIntegratesInTime) {
  HexDeck s = oxidized_ldl_wall(0, 2);
  s.SPECH = 1.0;
  s.MAXIT = 30;
  const HexMesh m = hex_mesh(s);
  const HexRun r = run_hex_deck(write_hex_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  ASSERT_FALSE(r.field[6].empty()) << "no nodal tables";
  for (int n = 1; n <= m.NP; ++n)
    if (m.z(n) > 0.5 && m.z(n) < 1.0) {
      EXPECT_GT(r.field[6].at(n), 0.0) << "node " << n;
      EXPECT_LT(r.field[6].at(n), 0.6 * 2 * (1 - m.z(n))) << "node " << n;
    }
}

}  // namespace
