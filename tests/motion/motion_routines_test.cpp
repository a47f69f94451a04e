// The motion routines as the driver calls them after the passes of a step:
// wall growth, then the mesh solve, on the arrays of the element context.
#include <gtest/gtest.h>

#include <vector>

#include "box_mesh_support.hpp"
#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "motion/motion_routines.hpp"

namespace flowfe {
namespace {

using testing::BoxMesh;
using testing::QuietUnits;

// Two fluid cubes under one wall cube; the growth field is 1 on the interface
// (z = 2).  The step's matrix arrays and the integer work arrays the driver
// hands over are too short for the mesh problem.
TEST(MotionRoutines, WallGrowthThenMeshSolve) {
  BoxMesh m(1, 1, 3, 0.0, [](int, int, int ez) { return ez == 2 ? 2 : 1; });
  const int np = m.a.np;
  for (int n = 1; n <= np; ++n)
    if (m.a.CORD()(3, n) == 2.0) m.a.GNODE()(2, 10, n) = 1.0;
  QuietUnits q;
  Switches sw;
  sw.PARLDL[16] = 0.2;
  Work work(200000);
  std::vector<std::int32_t> ictrl(46, 0), indel(np), i4(4 * np), i3(3 * np), i1(np);
  std::vector<double> rctrl(11, 0.0), askyu(10), rhs(10);
  ElemCtx c;
  c.units = &q.units;
  c.sw = &sw;
  c.work = &work;
  c.ICTRL = IVec(ictrl.data(), 46);
  c.RCTRL = RVec(rctrl.data(), 11);
  c.LMAX = 1;
  c.NTOT = work.ntot();
  c.NPT() = np;
  c.NET() = m.a.net;
  c.NDIM() = 8;
  c.IIZLAZ() = SCREEN;
  c.DT = 0.5;
  c.GNODE = m.a.GNODE();
  c.NEL = m.a.NEL();
  c.CORD = m.a.CORD();
  c.CCORD = m.a.CCORD();
  c.INDEL = IVec(indel.data(), np);
  c.I4 = IVec(i4.data(), 4 * np);
  c.I3 = IVec(i3.data(), 3 * np);
  c.I1 = IVec(i1.data(), np);
  c.ASKYU = RVec(askyu.data(), 10);
  c.RHSVEC = RVec(rhs.data(), 10);

  motion::WALGRW(c);
  // FACT = -(DT*PARLDL(16)) = -0.1; 2x2x2 points on a unit cube sum each
  // corner's gradient to 2 (r_m, s_m, t_m).
  RMat C = m.a.CCORD(), X = m.a.CORD();
  std::vector<double> grown(m.a.ccord);
  for (int n = 1; n <= np; ++n) {
    if (X(3, n) != 2.0) {
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(C(k, n), X(k, n));
      continue;
    }
    EXPECT_NEAR(C(1, n), X(1, n) - 0.2 * (2 * X(1, n) - 1), 1e-12);
    EXPECT_NEAR(C(2, n), X(2, n) - 0.2 * (2 * X(2, n) - 1), 1e-12);
    EXPECT_NEAR(C(3, n), X(3, n) - 0.2, 1e-12);
  }

  motion::MOVMSH(c);
  for (int n = 1; n <= np; ++n) {
    const double z = X(3, n);
    if (z >= 2.0) {  // the interface is kept, the wall is held
      for (int k = 1; k <= 3; ++k) EXPECT_NEAR(C(k, n), grown[3 * (n - 1) + k - 1], 1e-12) << n;
    } else {
      EXPECT_LT(C(3, n), X(3, n) - 0.05) << "node " << n << " follows the interface";
    }
  }
  EXPECT_GT(c.LMAX, 1);
  EXPECT_NE(q.out.str().find("neq="), std::string::npos);
}

}  // namespace
}  // namespace flowfe
