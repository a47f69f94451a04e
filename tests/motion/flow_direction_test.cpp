// Flow-direction switching at the end of a preliminary run (FLWDIR).
#include <gtest/gtest.h>

#include <vector>

#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "motion/flow_direction.hpp"
#include "motion/motion_routines.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::NodalArrays;
using testing::QuietUnits;

// Two rows of three 4-node elements on a 4 x 3 grid of nodes, numbered row
// by row: node(ix, iy) = 1 + ix + 4 iy.
struct RowMesh {
  explicit RowMesh(std::vector<int> types) : a(12, 4, static_cast<int>(types.size())) {
    IMat NEL = a.NEL();
    for (int e = 1; e <= a.net; ++e) {
      const int ex = (e - 1) % 3, ey = (e - 1) / 3;
      const int n = 1 + ex + 4 * ey;
      NEL(1, e) = n;
      NEL(2, e) = n + 1;
      NEL(3, e) = n + 5;
      NEL(4, e) = n + 4;
      NEL(5, e) = types[e - 1];
    }
    // Every velocity free except node 1; levels 1 and 2 hold n and 10 n.
    for (int n = 1; n <= 12; ++n)
      for (int f = 1; f <= 2; ++f) {
        a.ID()(f, n) = n == 1 ? 0 : 1;
        a.GNODE()(1, f, n) = n;
        a.GNODE()(2, f, n) = 10.0 * n;
      }
    for (int n = 1; n <= 12; ++n) a.ID()(3, n) = 77;  // other fields untouched
    maxa.assign(2 * 12 + 1, -1);
    mht.assign(2 * 12 + 1, -1);
  }
  // The y velocity (level 2) at the nodes of element e.
  void vy(int e, double v) {
    for (int j = 1; j <= 4; ++j) a.GNODE()(2, 2, a.NEL()(j, e)) = v;
  }
  FlwdirArgs run() {
    FlwdirArgs f;
    f.GNODE = a.GNODE();
    f.ID = a.ID();
    f.NEL = a.NEL();
    f.NET = a.net;
    f.NPT = 12;
    f.NDIM = 4;
    f.MAXA = IVec(maxa.data(), static_cast<std::int64_t>(maxa.size()));
    f.MHT = IVec(mht.data(), static_cast<std::int64_t>(mht.size()));
    f.IDV2 = IVec(idv2.data(), 24);
    FLWDIR(q.units, sw, f);
    return f;
  }
  // Nodes without velocity equations after the call, checked against `fixed`.
  void expect_fixed(const std::vector<int>& fixed, int neq) {
    int next = 0;
    for (int n = 1; n <= 12; ++n) {
      const bool fx = std::find(fixed.begin(), fixed.end(), n) != fixed.end();
      for (int f = 1; f <= 2; ++f) {
        if (fx) {
          EXPECT_EQ(a.ID()(f, n), 0) << n;
          EXPECT_EQ(a.GNODE()(1, f, n), 0.0) << n;
          EXPECT_EQ(a.GNODE()(2, f, n), 0.0) << n;
        } else {
          EXPECT_EQ(a.ID()(f, n), ++next) << n;
          EXPECT_EQ(a.GNODE()(1, f, n), n) << n;
        }
      }
      EXPECT_EQ(a.ID()(3, n), 77);
    }
    EXPECT_EQ(next, neq);
  }
  NodalArrays a;
  std::vector<std::int32_t> maxa, mht, idv2 = std::vector<std::int32_t>(24);
  Switches sw;
  QuietUnits q;
};

TEST(Flwdir, WallElementFollowsTheFlowBeforeIt) {
  struct Case {
    double v;
    std::vector<int> fixed;
  };
  // Row 1: fluid, wall, fluid.  Row 2 starts with a wall: not switched.
  for (const Case& k : {Case{-1.0, {1, 2, 3, 6, 7}}, Case{+1.0, {1}}, Case{0.0, {1}}}) {
    RowMesh m({1, 2, 1, 2, 1, 1});
    for (int e = 1; e <= 6; ++e) m.vy(e, 5.0);
    m.vy(1, k.v);
    m.a.GNODE()(2, 2, 1) = 0.0;  // node 1 is fixed anyway
    const FlwdirArgs f = m.run();
    m.expect_fixed(k.fixed, 24 - 2 * static_cast<int>(k.fixed.size()));
    EXPECT_EQ(f.NEQ, 24 - 2 * static_cast<int>(k.fixed.size()));
    EXPECT_EQ(f.NWK, m.maxa[f.NEQ - 1]);  // profile layout: NWK = MAXA(NEQ)
  }
}

TEST(Flwdir, LastElementOfARowIsNotVisited) {
  RowMesh m({1, 1, 2, 1, 1, 1});
  m.vy(1, -1.0);
  m.vy(2, -1.0);
  const FlwdirArgs f = m.run();
  m.expect_fixed({1}, 22);
  EXPECT_EQ(f.NEQ, 22);
}

TEST(Flwdir, WallOnlyMeshTakesTheDirectionOfItsLastRow) {
  RowMesh m({2, 2, 2, 2, 2, 2});
  m.vy(4, -3.0);  // first element of the last row: nodes 5, 6, 10, 9
  m.run();
  // Positions 1 and 4 of every element (its nodes n and n+4) lose the y
  // velocity; the x velocities keep their flags.
  IMat ID = m.a.ID();
  int next = 0;
  for (int n = 1; n <= 12; ++n) {
    const int ix = (n - 1) % 4;
    const bool ylost = ix <= 2;  // every node at ix 0..2 is position 1 or 4 of an element
    if (n != 1) {
      EXPECT_EQ(ID(1, n), ++next) << n;
    }
    if (n == 1 || ylost)
      EXPECT_EQ(ID(2, n), 0) << n;
    else
      EXPECT_EQ(ID(2, n), ++next) << n;
  }
}

TEST(Flwdir, NoElementsOnlyRenumbers) {
  RowMesh m({});
  const FlwdirArgs f = m.run();
  m.expect_fixed({1}, 22);
  EXPECT_EQ(f.NEQ, 22);
}

TEST(Flwdir, EverythingFixedStillSizes) {
  RowMesh m({1, 1, 1, 1, 1, 1});
  for (int n = 1; n <= 12; ++n) m.a.ID()(1, n) = m.a.ID()(2, n) = 0;
  const FlwdirArgs f = m.run();
  EXPECT_EQ(f.NEQ, 0);
  EXPECT_EQ(f.NWK, 0);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(m.a.GNODE()(2, 1, n), 0.0);
}

// As the driver calls it: the flags come from the constraint codes, the counts
// go to the pass's NEQ and NWK, and MAXA/MHT shorter than the new numbering
// are replaced by arrays above LMAX.
TEST(Flwdir, DriverCallUsesTheConstraintCodes) {
  RowMesh m({1, 2, 1, 1, 1, 1});
  m.vy(1, -1.0);
  std::vector<std::int32_t> icode(11 * 12, 1), ictrl(46, 0);
  std::vector<double> rctrl(11, 0.0);
  IMat ICODE(icode.data(), 11, 12);
  for (int n = 2; n <= 12; ++n) ICODE(1, n) = ICODE(2, n) = 0;        // node 1 fixed
  for (int n = 1; n <= 12; ++n) m.a.ID()(1, n) = m.a.ID()(2, n) = 0;  // as pass 2 leaves it
  Work work(20000);
  ElemCtx c;
  c.units = &m.q.units;
  c.sw = &m.sw;
  c.work = &work;
  c.ICTRL = IVec(ictrl.data(), 46);
  c.RCTRL = RVec(rctrl.data(), 11);
  c.LMAX = 101;
  c.NTOT = 20000;
  c.NPT() = 12;
  c.NET() = 6;
  c.NDIM() = 4;
  c.NEQF() = 5;
  c.NWKF() = 9;
  c.GNODE = m.a.GNODE();
  c.ID = m.a.ID();
  c.ICODE = ICODE;
  c.NEL = m.a.NEL();
  c.MAXA = IVec(m.maxa.data(), 6);
  c.MHT = IVec(m.mht.data(), 5);
  motion::FLWDIR(c);
  m.expect_fixed({1, 2, 3, 6, 7}, 14);
  EXPECT_EQ(c.NEQ, 14);
  EXPECT_GT(c.NWK, 0);
  EXPECT_EQ(c.NEQF(), 5);
  EXPECT_EQ(c.NWKF(), 9);
  EXPECT_GT(c.LMAX, 101);
  EXPECT_EQ(m.maxa[0], -1);  // the short arrays were not written
}

}  // namespace
}  // namespace flowfe
