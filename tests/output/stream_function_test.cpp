#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "output/stream_function.hpp"

namespace flowfe {
namespace {

// A strip of two 4-node quadrilaterals (corner order +1+1, -1+1, -1-1, +1-1):
//   4 --- 3 --- 6        y = 1
//   |     |     |
//   1 --- 2 --- 5        y = 0
//   x=0   x=1   x=2
struct Strip {
  TempDir dir;
  std::ostringstream screen;
  Units units;
  Switches sw;
  Work work{200000};
  std::int64_t lmax = 1;
  int NP = 6, NET = 2, NDIM = 4;
  std::vector<double> cord = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};
  std::vector<std::int32_t> nel = {3, 4, 1, 2, 1, 6, 3, 2, 5, 1};
  std::vector<double> gnode = std::vector<double>(22 * 6, 0.0);
  Strip() {
    units.set_console(&screen, nullptr);
    units.open(59, "g.unv");
  }
  RArr3 GNODE() { return RArr3(gnode.data(), 2, 11, NP); }
  StrmlnArgs args() {
    StrmlnArgs a;
    a.GNODE = GNODE();
    a.CORD = RMat(cord.data(), 3, NP);
    a.NEL = IMat(nel.data(), NDIM + 1, NET);
    a.NDIM = NDIM, a.NET = NET, a.NP = NP;
    a.TITLE = "STRIP";
    a.KKORAK = 3;
    a.TIME = 0.5;
    return a;
  }
  std::string text() {
    units.close(59);
    return read_file("g.unv");
  }
};

TEST(StreamFunction, NumberingLeavesTheLastNodeAsDatum) {
  std::vector<std::int32_t> idst(9, -5);
  int neq = -1;
  STRNUM(IMat(idst.data(), 3, 3), 3, neq);
  EXPECT_EQ(neq, 2);
  EXPECT_EQ(idst, (std::vector<std::int32_t>{1, 0, 0, 2, 0, 0, 0, 0, 0}));
  // A mesh without nodes numbers nothing and touches nothing.
  STRNUM(IMat(idst.data(), 3, 0), 0, neq);
  EXPECT_EQ(neq, 0);
}

// A uniform flow (u, 0) gives psi = -u (y - y_NP); (0, v) gives psi = v (x - x_NP).
TEST(StreamFunction, UniformFlowInThePlane) {
  struct Case {
    double u, v;
  };
  for (Case c : {Case{2.0, 0.0}, Case{0.0, -1.5}}) {
    Strip s;
    for (int n = 1; n <= s.NP; ++n) {
      s.GNODE()(2, 1, n) = c.u;
      s.GNODE()(2, 2, n) = c.v;
      s.GNODE()(2, 11, n) = 99.0;
    }
    StrmlnArgs a = s.args();
    a.NOWRT = 1;
    STRMLN(s.units, s.sw, s.work, s.lmax, s.work.ntot(), a);
    EXPECT_EQ(s.lmax, 1);
    EXPECT_EQ(s.sw.INDFOR, 2);
    for (int n = 1; n <= s.NP; ++n) {
      const double x = s.cord[3 * (n - 1)], y = s.cord[3 * (n - 1) + 1];
      const double expect = -c.u * (y - 1.0) + c.v * (x - 2.0);
      EXPECT_NEAR(s.GNODE()(2, 11, n), expect, 1e-10) << n;
    }
    EXPECT_EQ(s.text(), "");  // NOWRT != 0 writes nothing
    EXPECT_NE(s.screen.str().find(" ITER_S=            0\n"), std::string::npos);
  }
}

// Axisymmetric: the rotations carry the radius, so (0, v) gives psi = v (x^2 - x_NP^2) / 2
// in the least-squares sense; the bilinear field cannot hold x^2 exactly, but
// the datum and the symmetry in y are exact.
TEST(StreamFunction, AxisymmetricFlowScalesByTheRadius) {
  Strip s;
  for (int n = 1; n <= s.NP; ++n) s.GNODE()(2, 2, n) = 1.0;
  StrmlnArgs a = s.args();
  a.INDAX = 1;
  a.NOWRT = 1;
  STRMLN(s.units, s.sw, s.work, s.lmax, s.work.ntot(), a);
  EXPECT_EQ(s.GNODE()(2, 11, 6), 0.0);
  EXPECT_NEAR(s.GNODE()(2, 11, 5), 0.0, 1e-10);  // same x as the datum
  EXPECT_NEAR(s.GNODE()(2, 11, 1), s.GNODE()(2, 11, 4), 1e-10);
  EXPECT_NEAR(s.GNODE()(2, 11, 2), s.GNODE()(2, 11, 3), 1e-10);
  EXPECT_LT(s.GNODE()(2, 11, 1), s.GNODE()(2, 11, 2));
  EXPECT_NEAR(s.GNODE()(2, 11, 1), -2.0, 0.2);
}

TEST(StreamFunction, DatasetRecords) {
  Strip s;
  // (1, -1) gives psi = 3 - x - y.
  for (int n = 1; n <= s.NP; ++n) {
    s.GNODE()(2, 1, n) = 1.0;
    s.GNODE()(2, 2, n) = -1.0;
  }
  STRMLN(s.units, s.sw, s.work, s.lmax, s.work.ntot(), s.args());
  const std::string title = "STRIP" + std::string(75, ' ');
  std::string expect = "    -1\n    55\n" + title +
                       "\n NODAL STREAMLINES\n DATE\n EMPTY\n LOAD CASE         3\n"
                       "         2         1         1        35         2         1\n"
                       "         1         1         3         3\n"
                       "  5.00000E-01\n";
  const char* values[6] = {"  3.00000E+00", "  2.00000E+00", "  1.00000E+00",
                           "  2.00000E+00", "  1.00000E+00", "  0.00000E+00"};
  for (int n = 1; n <= 6; ++n) {
    std::string node = std::to_string(n);
    expect += std::string(10 - node.size(), ' ') + node + "\n";
    expect += std::string(values[n - 1]) + "\n";
  }
  expect += "    -1\n";
  EXPECT_EQ(s.text(), expect);
  // One convergence line for the stream function, none for the rotations.
  EXPECT_NE(s.screen.str().find("NORM (  0) / NORM ( 0 )  ="), std::string::npos);
}

TEST(StreamFunction, OneNodeWithoutElements) {
  Strip s;
  s.NP = 1;
  s.NET = 0;
  s.GNODE()(2, 11, 1) = 7.0;
  STRMLN(s.units, s.sw, s.work, s.lmax, s.work.ntot(), s.args());
  EXPECT_EQ(s.GNODE()(2, 11, 1), 0.0);
  const std::string t = s.text();
  EXPECT_NE(t.find("  5.00000E-01\n         1\n  0.00000E+00\n    -1\n"), std::string::npos);
  EXPECT_EQ(s.screen.str().find("NORM"), std::string::npos);
}

}  // namespace
}  // namespace flowfe
