// The balloon outlet models: mean velocities, the one-balloon pressure and
// the two-balloon model with its tracked points.
#include "coupling/balloon_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/units.hpp"
#include "tools/tools_fixture.hpp"

namespace flowfe {
namespace {

using test::file_lines;

// GNODE(2,11,NP) with velocity component 2 at both levels.
struct Velocities {
  int NP;
  std::vector<double> g;
  explicit Velocities(int np) : NP(np), g(22 * np, 0.0) {}
  double& at(int level, int k, int n) { return g[(level - 1) + 2 * ((k - 1) + 11 * (n - 1))]; }
  RArr3 G() { return RArr3(g.data(), 2, 11, NP); }
};

TEST(Balloon, MeanOutletVelocities) {
  struct Case {
    std::vector<std::array<double, 2>> v;  // (old, current) of component 2 at nodes 1..
    int n1, n2;
    double vsr;
  };
  const Case cases[] = {
      {{{1, 3}, {2, 0}, {3, 5}}, 1, 3, (2 + 1 + 4) / 2.0},  // two nodes above 1e-10
      {{{1, 1e-11}, {2, -1e-11}}, 1, 2, 1.5},               // none: the plain sum
      {{{1, 1}}, 2, 1, 0.0},                                // empty range
  };
  for (const auto& c : cases) {
    Velocities v(static_cast<int>(c.v.size()));
    for (int n = 1; n <= v.NP; ++n) v.at(1, 2, n) = c.v[n - 1][0], v.at(2, 2, n) = c.v[n - 1][1];
    BalloonState st;
    EXPECT_DOUBLE_EQ(VMEANR(st, v.G(), c.n1, c.n2), c.vsr);
    EXPECT_DOUBLE_EQ(st.VSR, c.vsr);
  }
  Velocities v(2);
  v.at(1, 2, 2) = 1.0, v.at(2, 2, 2) = 3.0;
  BalloonState st;
  EXPECT_DOUBLE_EQ(VMEAN1(st, v.G(), 2), 1.0);
}

struct BalloonFiles : ::testing::Test {
  TempDir dir;
  Units units;
  static constexpr int IU = 40;
};

TEST_F(BalloonFiles, OneBalloonStartsAtRestAndAdvancesOncePerStep) {
  std::vector<double> x(3 * 1359, 0.0);
  x[3 * 1358] = 0.01;  // outlet radius
  const RMat X(x.data(), 3, 1359);
  BalloonState st;
  units.open(IU, "BALLOON.TXT");
  EXPECT_EQ(PBALON(units, st, X, 0.1, 0.0, 1, 0, IU), 0.0);
  // (0 times -1e6: the balloon pressure is a negative zero.)
  // Step 2 at a quarter period with a mean velocity of 1: the volume grows by
  // DT * pi R^2, the balloon pressure is -147e8 times that, the box -122.5.
  st.VSR = 1.0;
  const double ptube = PBALON(units, st, X, 0.1, 1.25, 2, 0, IU);
  const double pball = -(0.1 * std::numbers::pi * 1e-4) * 1.47e10;
  EXPECT_NEAR(st.PBALL, pball, 1e-8 * std::fabs(pball));
  EXPECT_NEAR(ptube, -122.5 - pball, 1e-8 * std::fabs(pball));
  EXPECT_EQ(PBALON(units, st, X, 0.1, 1.3, 2, 1, IU), ptube);  // later iterations: no record
  units.close(IU);
  const auto lines = file_lines("BALLOON.TXT");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "  TIME      PBALL     VOLT          QSRPBOX        PTUBE,  VSR,  A");
  EXPECT_EQ(lines[1],
            "     0.000 -0.00000D+00  0.81800D-01  0.00000D+00  0.00000D+00  0.00000D+00"
            "  0.00000D+00  0.31416D+01");
  EXPECT_EQ(lines[3].substr(0, 10), "     1.250");
}

TEST_F(BalloonFiles, OneBalloonRefusesAMeshWithoutTheOutletNode) {
  std::vector<double> x(3 * 100, 0.0);
  BalloonState st;
  EXPECT_EQ(test::stop_status(
                [&] { PBALON(units, st, RMat(x.data(), 3, 100), 0.1, 0, 1, 0, IU); }),
            1);
}

// 1137 nodes at (n, 100, 0) except the radius nodes (R1 = 0.1, R2 = 0.2) and
// the six tracked nodes; every node moves with (1, 0.5, 2).
struct TwoBalloons {
  static constexpr int NP = 1137;
  std::vector<double> x, xm;
  Velocities v{NP};
  TwoBalloons() : x(3 * NP) {
    for (int n = 1; n <= NP; ++n) set(n, n, 100, 0);
    set(586, 0, 0, 5), set(588, 0.1, 0, 5), set(1125, 0, 0, 6), set(1137, 0.2, 0, 6);
    set(5, 0.5, 0, 0), set(6, 0.6, 0.19, 0), set(11, 1.1, 0.3, 0);
    set(305, 3.05, 0.1, 1), set(306, 3.06, 0.37, 1), set(311, 3.11, 0.5, 1);
    xm = x;
    for (int n = 1; n <= NP; ++n) v.at(2, 1, n) = 1, v.at(2, 2, n) = 0.5, v.at(2, 3, n) = 2;
  }
  void set(int n, double a, double b, double c) {
    x[3 * (n - 1)] = a, x[3 * (n - 1) + 1] = b, x[3 * (n - 1) + 2] = c;
  }
  RMat X() { return RMat(x.data(), 3, NP); }
  RMat XM() { return RMat(xm.data(), 3, NP); }
};

TEST_F(BalloonFiles, TwoBalloonsTrackSixPointsUpToTheirLimits) {
  TwoBalloons m;
  BalloonState st;
  units.open(IU, "BALLOON2.TXT");
  PBALN2(units, st, m.v.G(), m.XM(), 0.1, 0.0, 1, 0, TwoBalloons::NP, IU, m.X());
  // Box -2940, balloon pressure half of it, volume 0.0818 + 1470 / 147000.
  EXPECT_DOUBLE_EQ(st.PBALL, -1470.0);
  EXPECT_NEAR(st.VOLT, 0.0918, 1e-15);
  EXPECT_NEAR(st.VSR, 0.5 * 0.01 / (0.1 * std::numbers::pi * 0.01), 1e-12);
  EXPECT_NEAR(st.VOLT2, 0.0918, 1e-15);
  EXPECT_DOUBLE_EQ(m.xm[3 * 99], m.x[3 * 99] + 0.1);  // XM moved by the velocities
  PBALN2(units, st, m.v.G(), m.XM(), 0.1, 0.1, 2, 0, TwoBalloons::NP, IU, m.X());
  PBALN2(units, st, m.v.G(), m.XM(), 0.1, 0.2, 2, 1, TwoBalloons::NP, IU, m.X());
  units.close(IU);
  const auto lines = file_lines("BALLOON2.TXT");
  ASSERT_EQ(lines.size(), 2u * 13);  // two steps; later iterations write nothing
  EXPECT_EQ(lines[1], " R2=   2.0000000000000001E-01");
  EXPECT_EQ(lines[2],
            "     TIME      PBALL1     VOLT1        QSR1PBOX      PTUBE1      VSR1     A1");
  // Step 1: the points take the nodes' places and print the stored index 0.
  EXPECT_EQ(lines[7], "  0.50000E+00  0.00000E+00  0.00000E+00      0");
  // Step 2: moved by the nearest node's velocity times DT while below the y
  // limit (0.2 for points 1-3, 0.38 for 4-6); z is tested with the moved y.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 20, lines.end()),
            (std::vector<std::string>{"  0.60000E+00  0.50000E-01  0.20000E+00      5",
                                      "  0.70000E+00  0.24000E+00  0.00000E+00      6",
                                      "  0.11000E+01  0.30000E+00  0.00000E+00     11",
                                      "  0.31500E+01  0.15000E+00  0.12000E+01    305",
                                      "  0.31600E+01  0.42000E+00  0.10000E+01    306",
                                      "  0.31100E+01  0.50000E+00  0.10000E+01    311"}));
}

TEST_F(BalloonFiles, TwoBalloonsRefuseAMeshWithoutTheirNodes) {
  std::vector<double> x(3 * 600, 0.0);
  Velocities v(600);
  BalloonState st;
  const RMat X(x.data(), 3, 600);
  EXPECT_EQ(test::stop_status([&] { PBALN2(units, st, v.G(), X, 0.1, 0, 1, 0, 600, IU, X); }), 1);
}

}  // namespace
}  // namespace flowfe
