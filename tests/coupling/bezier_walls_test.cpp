// Bezier reshaping of artery-mesh lines: the Bernstein weights, the step of
// one line in both variants and the drivers over a two-layer node layout.
#include "coupling/bezier_walls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/units.hpp"
#include "tools/tools_fixture.hpp"

namespace flowfe {
namespace {

using test::file_lines;

TEST(Bernstein, FactorialsBinomialsAndWeights) {
  struct Case {
    double got, want;
  };
  const Case cases[] = {
      {FACTRL(0), 1},           {FACTRL(-3), 1},        {FACTRL(5), 120},
      {BINOM(4, 0), 1},         {BINOM(4, 4), 1},       {BINOM(5, 2), 10},
      {BERNST(0, 0, 0.3), 1},   {BERNST(0, 2, 0.0), 1}, {BERNST(2, 2, 0.0), 0},
      {BERNST(1, 2, 0.5), 0.5}, {BERNST(3, 3, 1.0), 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want);
  double sum = 0.0;
  for (int i = 0; i <= 6; ++i) sum += BERNST(i, 6, 0.37);
  EXPECT_NEAR(sum, 1.0, 1e-15);
}

// Nodes on one line with the given speeds (x velocity), at x = 0, 1, 2, ...
struct Line {
  int NP;
  std::vector<double> x, xnew, g;
  std::vector<int> list;
  std::vector<std::int32_t> nel{1, 2, 3, 4, 5, 6, 7, 8, 1};
  explicit Line(const std::vector<double>& speeds) : NP(static_cast<int>(speeds.size())) {
    x.assign(3 * NP, 0.0);
    g.assign(22 * NP, 0.0);
    for (int n = 1; n <= NP; ++n) {
      x[3 * (n - 1)] = n - 1;
      g[1 + 22 * (n - 1)] = speeds[n - 1];  // GNODE(2,1,n)
      list.push_back(n);
    }
    xnew = x;
  }
  RMat X() { return RMat(x.data(), 3, NP); }
  RMat XNEW() { return RMat(xnew.data(), 3, NP); }
  RArr3 G() { return RArr3(g.data(), 2, 11, NP); }
  IMat NEL() { return IMat(nel.data(), 9, 1); }
};

struct BezierFiles : ::testing::Test {
  TempDir dir;
  Units units;
};

TEST_F(BezierFiles, OuterLayerLineStartsInsideTheCurveAndMayReshapeInPlace) {
  // Control points (0,0), (1,2), (2,0): B(t) = (2t, 4t(1-t)); layer 2 of 2
  // starts at t = 0.256, so the first node moves too.
  Line sep({0, 0, 0}), same({0, 0, 0});
  for (Line* l : {&sep, &same}) {
    l->x[4] = 2.0;
    l->xnew = l->x;
  }
  units.open(IUBEZ, "LINE.TXT");
  double rout = 7.0;
  BEZLIN(units, sep.list.data(), sep.NEL(), sep.G(), sep.X(), sep.XNEW(), 3, rout, IUBEZ, 8, 0, 2,
         2);
  EXPECT_EQ(rout, 0.0);
  BEZLIN(units, same.list.data(), same.NEL(), same.G(), same.X(), same.X(), 3, rout, IUBEZ, 8, 0,
         2, 2);
  units.close(IUBEZ);
  const double want[3][2] = {{0.512, 4 * 0.256 * 0.744}, {1.256, 4 * 0.628 * 0.372}, {2, 0}};
  for (int n = 0; n < 3; ++n) {
    EXPECT_NEAR(sep.xnew[3 * n], want[n][0], 1e-14) << n;
    EXPECT_NEAR(sep.xnew[3 * n + 1], want[n][1], 1e-14) << n;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(same.x[3 * n + k], sep.xnew[3 * n + k]) << n;
  }
  const auto lines = file_lines("LINE.TXT");
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
            (std::vector<std::string>{
                " velocities: ",
                " V=   0.0000000000000000E+00           1  0.0000000000000000E+00",
                " V=   0.0000000000000000E+00           2  0.0000000000000000E+00",
                " V=   0.0000000000000000E+00           3  0.0000000000000000E+00",
                " CHOOSEN NODES", "            1           2           3",
                " DU1= DU2=   2.5600000000000001E-01  1.0000000000000000E+00"}));
}

TEST_F(BezierFiles, ThresholdLineIsSpreadBetweenTheCrossings) {
  // Speeds 0 1 3 3 1 with VTHR 2: nodes 3 and 4 chosen, the crossings lie half
  // way to nodes 2 and 5: DU1 = 2/4 - 0.1, DU2 = 3/4 + 0.1.  Evenly spaced
  // control points on a straight line make the curve B(t) = 4t.
  struct Case {
    std::vector<double> speeds;
    double vthr;
    std::vector<double> x;
    const char* du;
  };
  const Case cases[] = {
      {{0, 1, 3, 3, 1},
       2.0,
       {1.6, 2.05, 2.5, 2.95, 3.4},
       " DU1= DU2=   4.0000000000000002E-01  8.4999999999999998E-01"},
      {{2, 2, 3, 2, 5},
       2.0,
       {0, 1, 2, 3, 4},
       " DU1= DU2=   0.0000000000000000E+00  1.0000000000000000E+00"},
  };
  for (const auto& c : cases) {
    Line l(c.speeds);
    units.open(IUBEZ, "LINE.TXT");
    BEZTHR(units, l.list.data(), l.NEL(), l.G(), l.X(), l.XNEW(), 5, c.vthr, IUBEZ, 8, 0);
    units.close(IUBEZ);
    for (int n = 0; n < 5; ++n) EXPECT_NEAR(l.xnew[3 * n], c.x[n], 1e-14) << n;
    EXPECT_EQ(file_lines("LINE.TXT").back(), c.du);
  }
}

TEST_F(BezierFiles, FewChosenNodesFallBackOnTheElementMeans) {
  // Only node 3 reaches 0.3; the element holding nodes 1 to 8 has the mean
  // 3 * 0.125, so every node of the line is appended.  Without elements the
  // line keeps its place and the report stops after the speeds.
  for (int net : {1, 0}) {
    Line l({0, 0, 3, 0, 0, 0, 0, 0});
    units.open(IUBEZ, "LINE.TXT");
    BEZTHR(units, l.list.data(), l.NEL(), l.G(), l.X(), l.XNEW(), 5, 0.3, IUBEZ, 8, net);
    units.close(IUBEZ);
    const auto lines = file_lines("LINE.TXT");
    if (net == 1) {
      ASSERT_EQ(lines.size(), 9u);
      EXPECT_EQ(lines[7],
                "            3           1           2           3           4           5");
    } else {
      EXPECT_EQ(lines.size(), 6u);
      EXPECT_EQ(l.xnew, l.x);
    }
  }
}

// The node layout of lines of two nodes: NBL = NEL(8,1) - NEL(5,1) = 2,
// NPLAY = NEL(1,1) - NEL(5,1) = 22, two layers of 22 nodes.  The patches
// start at the layer's nodes 1, 11 and 19 and hold 3, 3 and 2 lines.
struct Layout {
  static constexpr int NP = 44;
  std::vector<double> x, xnew, g;
  std::vector<std::int32_t> nel{23, 24, 26, 25, 1, 2, 4, 3, 1};
  Layout() : x(3 * NP), xnew(3 * NP, -1.0), g(22 * NP, 0.0) {
    for (int n = 1; n <= NP; ++n) x[3 * (n - 1)] = n;
  }
  RMat X() { return RMat(x.data(), 3, NP); }
  RMat XNEW() { return RMat(xnew.data(), 3, NP); }
  RArr3 G() { return RArr3(g.data(), 2, 11, NP); }
  IMat NEL() { return IMat(nel.data(), 9, 1); }
};

TEST_F(BezierFiles, DriverReshapesEveryLineOfEveryPatch) {
  Layout m;
  BEZDRV(units, m.G(), m.X(), m.XNEW(), Layout::NP, m.NEL(), 8, 1);
  const std::vector<int> on_lines{1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22};
  for (int n = 1; n <= Layout::NP; ++n) {
    const int in_layer = (n - 1) % 22 + 1;
    const bool line = std::count(on_lines.begin(), on_lines.end(), in_layer) > 0;
    double want = -1.0;                                       // not on a line: untouched
    if (line && n <= 22) want = n;                            // inner half: end points stay
    if (line && n > 22) want = in_layer % 2 ? n + 0.256 : n;  // outer half from t = 0.256
    EXPECT_NEAR(m.xnew[3 * (n - 1)], want, 1e-13) << n;
  }
  const auto lines = file_lines("ANG3D.TXT");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " NLAYER =            2"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " PATCH =            3"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " velocities: "), 16);
}

TEST_F(BezierFiles, ThresholdDriverWaitsForTheFirstIterationOfALaterStep) {
  Layout m;
  BEZDRT(units, m.G(), m.X(), m.XNEW(), Layout::NP, 1, m.NEL(), 8, 0, 1);
  BEZDRT(units, m.G(), m.X(), m.XNEW(), Layout::NP, 2, m.NEL(), 8, 1, 1);
  EXPECT_FALSE(std::filesystem::exists("ANG3D.TXT"));
  // Speeds n / 10: VTHR = 0.1 + 4.3 * 0.02; every node of a line reaches it
  // except node 1.
  for (int n = 1; n <= Layout::NP; ++n) m.g[1 + 22 * (n - 1)] = n / 10.0;
  BEZDRT(units, m.G(), m.X(), m.XNEW(), Layout::NP, 2, m.NEL(), 8, 0, 1);
  const auto lines = file_lines("ANG3D.TXT");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], " V=   2.0000000000000001E-01           2  1.8600000000000003E-01");
  EXPECT_EQ(m.xnew[3 * 20], 21.0);  // a line wholly above the threshold keeps its ends
}

}  // namespace
}  // namespace flowfe
