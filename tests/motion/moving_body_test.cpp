// The flow-direction switch of a body moving through a 2-D mesh (MVBODY).
#include <gtest/gtest.h>

#include <vector>

#include "core/switches.hpp"
#include "motion/flow_direction.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::NodalArrays;
using testing::QuietUnits;

struct BodyRun {
  explicit BodyRun(int np) : a(np, 4, 1) {
    IMat NEL = a.NEL();
    NEL(1, 1) = 1, NEL(2, 1) = 2, NEL(3, 1) = 3, NEL(4, 1) = 4, NEL(5, 1) = 1;
    for (int n = 1; n <= np; ++n) {
      a.place(n, 50.0, 50.0);
      for (int f = 1; f <= 2; ++f) {
        a.ID()(f, n) = n % 2;  // odd nodes free, even fixed
        a.GNODE()(1, f, n) = a.GNODE()(2, f, n) = 1.0;
      }
    }
    maxa.assign(2 * np + 1, 0);
    mht.assign(2 * np + 1, 0);
    idv2.assign(2 * np, 0);
  }
  FlwdirArgs run(double t) {
    FlwdirArgs f;
    f.GNODE = a.GNODE();
    f.ID = a.ID();
    f.NEL = a.NEL();
    f.NET = 1;
    f.NPT = a.np;
    f.NDIM = 4;
    f.MAXA = IVec(maxa.data(), static_cast<std::int64_t>(maxa.size()));
    f.MHT = IVec(mht.data(), static_cast<std::int64_t>(mht.size()));
    f.IDV2 = IVec(idv2.data(), static_cast<std::int64_t>(idv2.size()));
    MVBODY(q.units, sw, f, a.CORD(), t, SCREEN);
    return f;
  }
  NodalArrays a;
  std::vector<std::int32_t> maxa, mht, idv2;
  Switches sw;
  QuietUnits q;
};

// Nodes 102 .. NPT-100 off the axis are freed, those inside the body (centre
// (30 + t, 15 sin(0.0628 t)), radius 10) fixed; the others keep their flags.
TEST(Mvbody, FreesTheFieldAndFixesTheBody) {
  BodyRun b(302);
  const double t = 25.0;       // centre (55, 15)
  b.a.place(150, 55.0, 20.0);  // inside, fixed before
  b.a.place(151, 55.0, 30.0);  // outside, free before
  b.a.place(152, 0.0, 15.0);   // on the axis: skipped
  b.a.place(101, 55.0, 15.0);  // before the range
  const FlwdirArgs f = b.run(t);
  IMat ID = b.a.ID();
  EXPECT_EQ(ID(1, 150), 0);
  EXPECT_EQ(b.a.GNODE()(1, 1, 150), 0.0);
  EXPECT_NE(ID(1, 151), 0);
  EXPECT_EQ(ID(1, 152), 0);               // even node: stays fixed
  EXPECT_EQ(ID(1, 101), ID(2, 101) - 1);  // odd node outside the range: free
  EXPECT_NE(ID(1, 104), 0);               // even node in the range: freed
  EXPECT_EQ(b.a.GNODE()(2, 2, 104), 1.0);
  // Equations node by node over fields 1 and 2.
  int neq = 0;
  for (int n = 1; n <= 302; ++n)
    for (int k = 1; k <= 2; ++k)
      if (ID(k, n) != 0) {
        EXPECT_EQ(ID(k, n), ++neq) << n;
      }
  EXPECT_EQ(f.NEQ, neq);
  const std::string screen = b.q.out.str();
  EXPECT_NE(screen.find(" MOVING BODY =          150"), std::string::npos);
  EXPECT_NE(screen.find(" STARI POLOZAJ=          150"), std::string::npos);
  EXPECT_EQ(screen.find(" MOVING BODY =          151"), std::string::npos);
}

TEST(Mvbody, SmallMeshesAreOnlyRenumbered) {
  BodyRun b(201);
  const FlwdirArgs f = b.run(0.0);
  EXPECT_EQ(f.NEQ, 2 * 101);  // the odd nodes
  EXPECT_EQ(b.a.ID()(1, 3), 3);
  EXPECT_EQ(b.a.GNODE()(1, 2, 2), 0.0);
  EXPECT_EQ(b.q.out.str(), "");
}

}  // namespace
}  // namespace flowfe
