// Wall growth displacement (WALGRW) on one fluid hexahedron under a wall.
#include <gtest/gtest.h>

#include <vector>

#include "box_mesh_support.hpp"
#include "motion/wall_growth.hpp"

namespace flowfe {
namespace {

using testing::BoxMesh;
using testing::QuietUnits;

// Fluid cube [0,1]^3 (element 1) under the wall cube [0,1]x[0,1]x[1,2]
// (element 2); field 10 holds 0.1 n at node n.
struct GrowthFixture {
  GrowthFixture() : m(1, 1, 2, 0.0, [](int, int, int ez) { return ez == 0 ? 1 : 2; }) {
    for (int n = 1; n <= m.a.np; ++n) m.a.GNODE()(2, 10, n) = 0.1 * n;
    indel.assign(m.a.np, -5);
  }
  void run(int ngauss, double fact, int net) {
    WalgrwArgs w;
    w.GNODE = m.a.GNODE();
    w.NEL = IMat(m.a.nel.data(), 9, net);
    w.CCORD = m.a.CCORD();
    w.NET = net;
    w.NDIM = 8;
    w.INDEL = IVec(indel.data(), m.a.np);
    w.FACT = fact;
    w.NP = m.a.np;
    w.CORD = m.a.CORD();
    w.NGAUSS = ngauss;
    WALGRW(q.units, w);
  }
  BoxMesh m;
  std::vector<std::int32_t> indel;
  QuietUnits q;
};

// Without weights and determinants the gradients of a node's shape function
// summed over the ng^3 points of a unit cube are (ng^3/4)(r_m, s_m, t_m).
TEST(Walgrw, InterfaceNodesMoveAgainstTheirShapeGradient) {
  struct Case {
    int ngauss, walls;
  };
  for (Case k : {Case{2, 1}, Case{3, 1}, Case{2, 2}}) {
    GrowthFixture f;
    if (k.walls == 2) {  // the wall element listed twice: each interface node counts 2
      f.m.a.nel.resize(9 * 3);
      for (int j = 0; j < 9; ++j) f.m.a.nel[18 + j] = f.m.a.nel[9 + j];
    }
    const double fact = -0.3;
    f.run(k.ngauss, fact, 1 + k.walls);
    IMat NEL(f.m.a.nel.data(), 9, 3);
    RMat C = f.m.a.CCORD(), X = f.m.a.CORD();
    const double K = k.ngauss * k.ngauss * k.ngauss / 4.0;
    for (int mloc = 1; mloc <= 8; ++mloc) {
      const int n = NEL(mloc, 1);
      const auto& r = HEX21_NODES[mloc - 1];
      if (r[2] > 0) {  // on the wall face
        EXPECT_EQ(f.indel[n - 1], k.walls);
        for (int c = 1; c <= 3; ++c)
          EXPECT_NEAR(C(c, n), X(c, n) + K * r[c - 1] * fact * 0.1 * n / k.walls, 1e-12)
              << "ngauss " << k.ngauss << " node " << n;
      } else {  // fluid only
        EXPECT_EQ(f.indel[n - 1], 0);
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(C(c, n), X(c, n));
      }
    }
    // Nodes of the wall only are not in a fluid element: not moved.
    for (int n = 9; n <= 12; ++n)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(C(c, n), X(c, n));
  }
}

TEST(Walgrw, NothingToIntegrateStillCounts) {
  GrowthFixture f;
  const auto before = f.m.a.ccord;
  f.run(0, -0.3, 2);
  EXPECT_EQ(f.m.a.ccord, before);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(f.indel[n - 1], n >= 5 ? 1 : 0);
  f.run(2, 0.0, 2);  // no growth coefficient
  EXPECT_EQ(f.m.a.ccord, before);
}

TEST(Walgrw, NoWallMovesNothing) {
  GrowthFixture f;
  f.m.a.NEL()(9, 2) = 1;  // both fluid
  const auto before = f.m.a.ccord;
  f.run(2, -0.3, 2);
  EXPECT_EQ(f.m.a.ccord, before);
  for (int v : f.indel) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace flowfe
