#include "elements/geometry/wall_shear_3d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/units.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "hex_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::HexRow;
using testing::Vec3;

// HEXFNP against the geometry: the corner of face f nearest to point p of the
// 2x2 face rule is the one whose free coordinates have the signs of the point.
TEST(HEXFNP, NearestCornerOfEachFacePoint) {
  for (int f = 1; f <= 6; ++f) {
    const int kfix = face_kfix(f);
    int free1 = kfix == 1 ? 1 : 0, free2 = kfix == 3 ? 1 : 2;
    for (int i = 1; i <= 2; ++i)
      for (int k = 1; k <= 2; ++k) {
        Vec3 p{};
        p[kfix - 1] = face_at(f);
        p[free1] = gauss_x(2, i);
        p[free2] = gauss_x(2, k);
        const int node = HEXFNP[f - 1][(i - 1) * 2 + k - 1];
        const auto& c = HEX21_NODES[node - 1];
        for (int j = 0; j < 3; ++j)
          EXPECT_GT(c[j] * p[j], 0.0) << "face " << f << " point " << (i - 1) * 2 + k;
      }
  }
}

struct Channel {
  HexRow mesh;
  std::vector<std::int32_t> id, nwf;
  std::vector<double> wss;
  IMat ID() { return IMat(id.data(), 11, mesh.np); }
  IVec NWF() { return IVec(nwf.data(), mesh.np); }
  RMat WSS() { return RMat(wss.data(), 3, mesh.np); }
};

// A row of hexahedra whose nodes on z = 0 are wall nodes, the wall counts from
// NWFACE.
Channel make_channel(int nel, int n, const testing::Map3& warp = {}) {
  Channel c{testing::make_hex_row(nel, n, warp), {}, {}, {}};
  c.id.assign(static_cast<std::size_t>(11 * c.mesh.np), 0);
  for (int node = 1; node <= c.mesh.np; ++node)
    if (std::fabs(c.mesh.CORD()(3, node)) > 1e-12)
      for (int f = 1; f <= 3; ++f)
        c.id[static_cast<std::size_t>(11 * (node - 1) + f - 1)] = node * 3 + f;
  c.nwf.assign(static_cast<std::size_t>(c.mesh.np), 0);
  c.wss.assign(static_cast<std::size_t>(3 * c.mesh.np), 0.0);
  NWFACE(c.mesh.NEL(), c.NWF(), nel, c.mesh.np, n, c.ID());
  return c;
}

void run_wss3d(Units& units, Channel& c, double ami, const testing::Map3& v) {
  for (int e = 1; e <= c.mesh.nel; ++e) {
    std::array<double, 63> xyzel{};
    for (int k = 1; k <= c.mesh.n; ++k)
      for (int j = 1; j <= 3; ++j)
        xyzel[(k - 1) + 21 * (j - 1)] = c.mesh.CORD()(j, c.mesh.NEL()(k, e));
    const auto uel = testing::make_uel(xyzel, c.mesh.n, v);
    Wss3dArgs a;
    a.NEL = c.mesh.NEL();
    a.N = c.mesh.n;
    a.ID = c.ID();
    a.XYZEL = xyzel.data();
    a.UEL = uel.data();
    a.AMI = ami;
    a.WSS = c.WSS();
    a.NWF = c.NWF();
    a.NBREL = e;
    WSS3D(units, a);
  }
}

// Couette flow over the wall z = 0, v = (U z/H, 0, 0): the fluid's traction on
// the wall is mu U/H in x at every wall node, including the nodes shared by
// two elements (two contributions, each divided by NWF = 2).  The row with a
// sheared mesh (x moved with z) keeps the wall plane and the exact traction.
TEST(WSS3D, CouetteFlowGivesTheWallTraction) {
  Units units;
  const double mu = 0.035, U = 2.0, H = 1.0;
  auto couette = [&](const Vec3& x) { return Vec3{U * x[2] / H, 0, 0}; };
  auto shear = [](const Vec3& x) { return Vec3{x[0] + 0.3 * x[2], x[1], x[2]}; };
  for (int n : {8, 21})
    for (bool sheared : {false, true}) {
      Channel c = make_channel(2, n, sheared ? testing::Map3(shear) : testing::Map3());
      run_wss3d(units, c, mu, couette);
      for (int node = 1; node <= c.mesh.np; ++node) {
        const bool corner_on_wall = node <= 12 && c.mesh.CORD()(3, node) == 0.0;
        EXPECT_NEAR(c.WSS()(1, node), corner_on_wall ? mu * U / H : 0.0, 1e-13)
            << "N=" << n << " node " << node;
        EXPECT_NEAR(c.WSS()(2, node), 0.0, 1e-13);
        EXPECT_NEAR(c.WSS()(3, node), 0.0, 1e-13);
      }
    }
}

// A shear rate that varies over the wall, vx = z (1 + x + 2 y): each face point
// gives its whole value to its own corner node, so node n receives
// mu (1 + x_p + 2 y_p) of the point p nearest to it.  A wrong HEXFNP entry or
// point order puts another point's value on the node.
TEST(WSS3D, EachFacePointFeedsItsNearestCorner) {
  Units units;
  Channel c = make_channel(1, 8);
  run_wss3d(units, c, 1.0, [](const Vec3& x) {
    return Vec3{x[2] * (1 + x[0] + 2 * x[1]), 0, 0};
  });
  const double a = gauss_x(2, 2);
  for (int node = 1; node <= 4; ++node) {  // the z = 0 grid nodes
    const double x = c.mesh.CORD()(1, node), y = c.mesh.CORD()(2, node);
    const double xp = x > 0.5 ? (1 + a) / 2 : (1 - a) / 2,
                 yp = y > 0.5 ? (1 + a) / 2 : (1 - a) / 2;
    EXPECT_NEAR(c.WSS()(1, node), 1 + xp + 2 * yp, 1e-13) << node;
  }
  for (int node = 5; node <= 8; ++node) EXPECT_EQ(c.WSS()(1, node), 0.0);
}

TEST(WSS3D, ElementWithoutWallFaceAddsNothing) {
  Units units;
  Channel c = make_channel(1, 8);
  // Free every node but three of the bottom face: no face has four wall nodes.
  for (int f = 0; f < 3; ++f) c.id[static_cast<std::size_t>(11 * 3 + f)] = 7;
  for (auto& w : c.nwf) w = 1;
  run_wss3d(units, c, 1.0, [](const Vec3& x) { return Vec3{x[2], x[2], 0}; });
  for (double w : c.wss) EXPECT_EQ(w, 0.0);
}

TEST(WSSADD, HalfOfTheSidePointToEachEndNode) {
  std::vector<double> wss(3 * 3, 1.0);
  std::vector<std::int32_t> nwf{1, 2, 4};
  WSSADD(RMat(wss.data(), 3, 3), 2.0, 1, 3, IVec(nwf.data(), 3), {0.5, -1.0});
  EXPECT_EQ(wss[0], 1.0 - 0.5);
  EXPECT_EQ(wss[1], 1.0 + 1.0);
  EXPECT_EQ(wss[2], 1.0);  // component 3 untouched
  EXPECT_EQ(wss[3], 1.0);  // node 2 untouched
  EXPECT_EQ(wss[6], 1.0 - 0.125);
  EXPECT_EQ(wss[7], 1.0 + 0.25);
}

}  // namespace
}  // namespace flowfe
