// End-to-end runs of the hexahedral and tetrahedral flow elements: decks of
// small box meshes through the program binary, checked against analytic flows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deck3d_support.hpp"

namespace flowfe::testing3d {
namespace {

// The run must end normally with its nodal tables; otherwise the test fails
// with the end of the screen and listing texts.
#define ASSERT_RAN(r)                                                                    \
  ASSERT_EQ((r).status, 0) << (r).screen.substr((r).screen.size() > 2000 ? (r).screen.size() - 2000 : 0) \
                           << (r).listing.substr((r).listing.size() > 3000 ? (r).listing.size() - 3000 : 0); \
  ASSERT_FALSE((r).w.empty()) << "no velocity table"

// Plane Poiseuille flow between plates y = 0 and y = 1, along z, driven by a
// body force G on the z rows (material word GY): w = G/(2 mu) y (1 - y).
// Sides x = const are symmetry planes (vx = 0); the ends z = const are open
// (vx = vy = 0, w free, no traction): the exact pressure is 0.
Deck3Spec plates(Kind kind, int nx, int ny, int nz) {
  Deck3Spec s;
  s.title = "PLANE POISEUILLE FLOW BETWEEN PLATES";
  s.kind = kind;
  s.nx = nx, s.ny = ny, s.nz = nz;
  s.z1 = 2.0;
  s.AMI = 0.5;
  s.GY = 4.0;  // w max = G/(8 mu) = 1
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (x == 0.0 || x == 1.0) f.fx = true;
    if (z == 0.0 || z == 2.0) f.fx = f.fy = true;
    return f;
  };
  return s;
}

double plates_w(double y) { return 4.0 * y * (1.0 - y); }

TEST(Hex3DDeck, PlanePoiseuilleOn21NodeHexahedraIsExact) {
  Deck3Spec s = plates(Kind::H21, 1, 2, 2);
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  ASSERT_EQ(r.vtk.count("Velocities"), 1u);
  const auto& vel = r.vtk.at("Velocities");
  const auto& pr = r.vtk.at("Pressures");
  ASSERT_EQ(vel.size(), 3u * m.NP);
  for (int n = 1; n <= m.NP; ++n) {
    const double y = m.xyz[n][1];
    EXPECT_NEAR(vel[3 * (n - 1) + 2], plates_w(y), 1e-6) << "node " << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 0], 0.0, 1e-6) << "node " << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 1], 0.0, 1e-6) << "node " << n;
    if (m.pressure_node[n]) { EXPECT_NEAR(pr[n - 1], 0.0, 1e-6) << "node " << n; }
  }
}

}  // namespace
}  // namespace flowfe::testing3d
