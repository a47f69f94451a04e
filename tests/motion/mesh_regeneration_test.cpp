// Structured-mesh regeneration and the reshaping of the tube mesh.
#include <gtest/gtest.h>

#include <vector>

#include "core/run_stop.hpp"
#include "motion/mesh_regeneration.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::NodalArrays;
using testing::QuietUnits;

// A bilinear map of the block's (u, v) square is reproduced exactly by the
// interpolation from its boundary.
double bilinear(int c, double u, double v) {
  return c == 1 ? 1.0 + 2.0 * u + 0.5 * v + 0.3 * u * v : -1.0 + 0.2 * u + 3.0 * v - u * v;
}

TEST(Tfiblk, FillsTheInteriorFromTheBoundary) {
  const int NI = 3, NJ = 4, NOFF = 2;
  NodalArrays a(NOFF + (NI + 1) * (NJ + 1) + 1);
  RMat X = a.CCORD();
  for (int r = 0; r <= NI; ++r)
    for (int p = 1; p <= NJ + 1; ++p) {
      const int n = NOFF + r * (NJ + 1) + p;
      const bool boundary = r == 0 || r == NI || p == 1 || p == NJ + 1;
      for (int c = 1; c <= 2; ++c)
        X(c, n) = boundary ? bilinear(c, double(r) / NI, double(p - 1) / NJ) : 99.0;
      X(3, n) = 7.0;
    }
  const auto before = a.ccord;
  TFIBLK(X, NI, 1, NOFF, 2);  // one node interval: no interior
  EXPECT_EQ(a.ccord, before);
  TFIBLK(X, NI, NJ, NOFF, 2);
  for (int r = 0; r <= NI; ++r)
    for (int p = 1; p <= NJ + 1; ++p) {
      const int n = NOFF + r * (NJ + 1) + p;
      for (int c = 1; c <= 2; ++c)
        EXPECT_NEAR(X(c, n), bilinear(c, double(r) / NI, double(p - 1) / NJ), 1e-14) << n;
      EXPECT_EQ(X(3, n), 7.0);
    }
  EXPECT_EQ(X(1, 1), 0.0);  // outside the block
}

// Four rows of four nodes (NMOVE = 3) whose last row rose from y = 3 to 4.5:
// node 1 of rows 2 and 3 stretches with it and the interior follows.
struct Channel {
  Channel() : a(16) {
    for (int r = 0; r < 4; ++r)
      for (int p = 0; p < 4; ++p) a.place(4 * r + p + 1, p, r);
    m.KMOT4 = 3;
    for (int p = 0; p < 4; ++p) a.CCORD()(2, 13 + p) = 4.5;
    for (int n : {5, 6, 7, 8, 9, 10, 11, 12}) a.CCORD()(1, n) = -5.0;  // scrambled interior
    a.CCORD()(1, 5) = a.CCORD()(1, 9) = 0.0;
    a.CCORD()(1, 8) = a.CCORD()(1, 12) = 3.0;
    a.CCORD()(2, 8) = 1.5, a.CCORD()(2, 12) = 3.0;
  }
  NodalArrays a;
  Motion m;
};

TEST(Tfimsh, StretchesTheSideAndRegeneratesTheInterior) {
  Channel ch;
  TFIMSH(ch.m, ch.a.CCORD(), ch.a.CORD(), 16);
  RMat C = ch.a.CCORD();
  for (int r = 0; r < 4; ++r)
    for (int p = 0; p < 4; ++p) {
      const int n = 4 * r + p + 1;
      EXPECT_NEAR(C(1, n), p, 1e-14) << n;
      EXPECT_NEAR(C(2, n), 1.5 * r, 1e-14) << n;
    }
  const auto once = ch.a.ccord;
  TFIMSH(ch.m, ch.a.CCORD(), ch.a.CORD(), 16);
  EXPECT_EQ(ch.a.ccord, once);
}

TEST(Tfimsh, TwoRowsOrAZeroCornerHeightLeaveTheSide) {
  Channel two;
  const auto before = two.a.ccord;
  TFIMSH(two.m, two.a.CCORD(), two.a.CORD(), 8);  // two rows: nothing to fill
  EXPECT_EQ(two.a.ccord, before);

  Channel flat;
  for (int p = 0; p < 4; ++p) flat.a.CORD()(2, 13 + p) = 0.0;  // reference corner height 0
  TFIMSH(flat.m, flat.a.CCORD(), flat.a.CORD(), 16);
  EXPECT_EQ(flat.a.CCORD()(2, 5), 1.0);  // not stretched
  EXPECT_EQ(flat.a.CCORD()(2, 9), 2.0);
  EXPECT_NEAR(flat.a.CCORD()(1, 6), 1.0, 1e-14);  // the interior is still filled
}

TEST(Blgrng, BulgesTheRings) {
  NodalArrays a(7734);
  for (int n = 1; n <= 7734; ++n) a.place(n, n, 0.5, 0.0);
  QuietUnits q;
  BLGRNG(q.units, a.CCORD());
  RMat X = a.CCORD();
  EXPECT_EQ(X(1, 6418), 6418.0);  // ring 0: factor 1
  EXPECT_EQ(X(1, 6490), 6490.0);
  // Ring 1, first half, j = 3: factor 2.6 about node 6552, then the offset from
  // node 6418 of ring 0 grows by half.
  EXPECT_NEAR(X(1, 6550), 1.5 * (6552 * (1 - 2.6) + 6550 * 2.6) - 0.5 * 6418, 1e-9);
  // Ring 4, second half: factor 3 about node 6486 + 528.
  EXPECT_NEAR(X(1, 6481 + 528 + 10), 7014 * (1 - 3.0) + 7019 * 3.0, 1e-9);
  EXPECT_EQ(X(2, 6550), 0.5);  // every node keeps y = 0.5: the centres share it
  NodalArrays small(7733);
  EXPECT_THROW(BLGRNG(q.units, small.CCORD()), RunStop);
}

TEST(Extrng, RingsSpreadAlongXAndTheLastIsFlat) {
  NodalArrays a(7765);
  for (int j = 0; j < 66; ++j) a.place(6974 + j, 10.0 + 0.01 * j, j, -j);
  a.CCORD()(1, 6973) = 0.65;  // d = (10.65 - 0.65)/5 = 2
  QuietUnits q;
  EXTRNG(q.units, a.CCORD());
  RMat X = a.CCORD();
  for (int j : {0, 17, 65}) {
    EXPECT_NEAR(X(1, 6974 + j), 12.0 + 0.01 * j, 1e-12);
    EXPECT_NEAR(X(1, 6974 + 66 + j), 16.0 + 0.01 * j, 1e-12);  // ring 1 by 3d
    EXPECT_EQ(X(2, 6974 + 66 * 5 + j), double(j));
    EXPECT_EQ(X(3, 6974 + 66 * 5 + j), -double(j));
  }
  for (int n = 7700; n <= 7765; ++n) EXPECT_NEAR(X(1, n), 10.65 + 26.0, 1e-12) << n;
  NodalArrays small(7764);
  EXPECT_THROW(EXTRNG(q.units, small.CCORD()), RunStop);
}

TEST(Crdfix, ShiftsAndPutsTheThirdsBack) {
  NodalArrays a(560), u(560);
  for (int n = 1; n <= 560; ++n) {
    a.place(n, 0.0, 5.0, 0.0);
    u.place(n, 1.0, 2.0, 3.0);
  }
  for (int g = 0; g <= 9; ++g)
    for (int m = 0; m <= 6; ++m) {
      const int s = 1 + 58 * g + 4 * m;
      a.place(s + 3, 3.0, 5.0, 6.0);
    }
  QuietUnits q;
  CRDFIX(q.units, a.CCORD(), 560, 1e9, u.CORD());
  RMat X = a.CCORD();
  // Node 2 and 3: thirds between node 1 (-1, 3, -3) and node 4 (2, 3, 3).
  EXPECT_NEAR(X(1, 2), 0.0, 1e-15);
  EXPECT_NEAR(X(1, 3), 1.0, 1e-15);
  EXPECT_NEAR(X(3, 2), -1.0, 1e-15);
  EXPECT_NEAR(X(3, 3), 1.0, 1e-15);
  EXPECT_EQ(X(2, 2), 3.0);
  EXPECT_EQ(X(1, 555), -1.0);  // beyond the thirds: only shifted
  NodalArrays small(549);
  EXPECT_THROW(CRDFIX(q.units, small.CCORD(), 549, 0.0, small.CORD()), RunStop);
}

}  // namespace
}  // namespace flowfe
