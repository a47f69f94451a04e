// Earlier motion laws and test motions that stand beside the analysis.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "motion/motion_laws.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::NodalArrays;
using testing::QuietUnits;

constexpr double TWO_PI = 6.283185307179586;

double pulse_c(double ampl) {
  const double r = std::cbrt(1.0 + ampl);
  return (r - 1.0) / (r + 1.0);
}

// MOVBND's arguments on the arrays of `a`.
struct LawArgs {
  explicit LawArgs(NodalArrays& a) {
    args.GNODE = a.GNODE();
    args.CORD = a.CORD();
    args.CCORD = a.CCORD();
    args.ID = a.ID();
    args.VVREME = &t;
    args.NPT = a.np;
    args.WMESH = a.WMESH();
    args.DT = 0.5;
    args.NSTAC = &nstac;
    args.ANU = 0.01;
    args.IIZLAZ = SCREEN;
  }
  double t = 0.0;
  std::int32_t nstac = 0;
  MotionArgs args;
};

// Mode 11 whatever the element group's mode: at step 120 (cycle position 20)
// every node stands at 0.6 of its radius and the last node of each block of
// e = 3 nodes (node 3 is the first with both velocities prescribed) has the
// contraction velocity.
TEST(Mvstep, AppliesTheStepwiseCycleWithoutTheMode) {
  NodalArrays a(7);
  for (int n = 1; n <= 7; ++n) {
    a.place(n, 0.5 * n, 1.0);
    a.ID()(1, n) = a.ID()(2, n) = n == 3 ? 0 : 1;
  }
  LawArgs l(a);
  l.args.KKORAK = 120;
  Motion m;  // IMOTN = 0
  QuietUnits q;
  MVSTEP(q.units, m, l.args);
  for (int n = 1; n <= 7; ++n) {
    EXPECT_DOUBLE_EQ(a.CCORD()(1, n), 0.5 * n * 0.6) << n;
    EXPECT_DOUBLE_EQ(a.CCORD()(2, n), 1.0);
    const double v = n % 3 == 0 ? -0.4 * 0.5 * n / (20.0 * 0.5) : 0.0;
    EXPECT_DOUBLE_EQ(a.GNODE()(2, 1, n), v) << n;
  }
}

// Mode 2 whatever the mode and the steady switch: step 2 after a steady step 1
// makes the run transient, takes t = 0 and lays the rows out from the axis to
// the reference wall; step 3 moves the wall by x_w^2 = x_w0^2 + 2 nu Re t.
TEST(Mvexpn, ResetsInStepTwoAndMovesTheWallLater) {
  NodalArrays a(6);  // two rows of three nodes: axis, middle, wall
  for (int r = 0; r < 2; ++r)
    for (int p = 0; p < 3; ++p) a.place(3 * r + p + 1, 0.3 * p + 0.2, r);
  Motion m;
  m.KMOT4 = 2;    // NMOVE
  m.VMOT16 = 50;  // REWALL
  QuietUnits q;
  LawArgs l(a);
  l.args.KKORAK = 1;
  MVEXPN(q.units, m, l.args);
  EXPECT_EQ(l.nstac, 1);
  EXPECT_DOUBLE_EQ(a.GNODE()(1, 1, 3), 50 * 0.01 / 0.8);
  EXPECT_DOUBLE_EQ(a.GNODE()(2, 1, 6), 50 * 0.01 / 0.8);

  l.args.KKORAK = 2;
  l.t = 0.7;
  MVEXPN(q.units, m, l.args);
  EXPECT_EQ(l.nstac, 0);
  EXPECT_EQ(l.t, 0.0);
  EXPECT_DOUBLE_EQ(a.CCORD()(1, 3), 0.8);
  EXPECT_DOUBLE_EQ(a.CCORD()(1, 2), 0.4);  // (p-1) x_w / n

  l.args.KKORAK = 3;
  l.t = 1.0;
  MVEXPN(q.units, m, l.args);
  const double xw = std::sqrt(0.64 + 2 * 0.01 * 50 * 1.0);
  EXPECT_DOUBLE_EQ(a.CCORD()(1, 6), xw);
  EXPECT_DOUBLE_EQ(a.CCORD()(1, 5), xw / 2);
  EXPECT_DOUBLE_EQ(a.WMESH()(1, 6), (xw - 0.8) / 0.5);
  EXPECT_DOUBLE_EQ(a.GNODE()(2, 1, 6), 50 * 0.01 / xw);
}

// Mode 5 without circles: the mesh dilates by 1 + c sin(wt) in both directions
// and the nodes with both velocities prescribed get the velocity of that.
TEST(Mvcirc, WithoutCirclesTheMeshDilatesUniformly) {
  TempDir dir;
  std::ofstream("CONST.TXT") << "1.0\n2.0\n3.0\n4.0\n";
  NodalArrays a(3);
  a.place(1, 1.0, 2.0);
  a.place(2, 2.0, 3.0);
  a.place(3, 0.5, -1.0);
  a.ID()(1, 2) = a.ID()(2, 2) = 1;  // node 2 free
  Motion m;
  m.TPER = 2.0;
  m.AMPL = 0.3;
  QuietUnits q;
  MVCIRC(q.units, m, a.GNODE(), a.CORD(), a.CCORD(), a.ID(), 0.3, 3, a.WMESH(), 0.5);
  const double c = pulse_c(0.3), w = TWO_PI / 2.0;
  const double s = std::sin(w * 0.3), co = std::cos(w * 0.3);
  for (int n = 1; n <= 3; ++n) {
    const double x0 = a.CORD()(1, n), y0 = a.CORD()(2, n);
    EXPECT_DOUBLE_EQ(a.CCORD()(1, n), x0 * (1 + c * s));
    EXPECT_DOUBLE_EQ(a.CCORD()(2, n), y0 * (1 + c * s));
    EXPECT_NEAR(a.WMESH()(1, n), x0 * c * s / 0.5, 1e-15);
    EXPECT_DOUBLE_EQ(a.GNODE()(2, 1, n), n == 2 ? 0.0 : x0 * w * c * co);
    EXPECT_DOUBLE_EQ(a.GNODE()(2, 2, n), n == 2 ? 0.0 : y0 * w * c * co);
  }
}

// Mode 3: two profiles of m + 1 = 3 nodes on the last 6 nodes (1..3 and
// 4..6); their interior nodes 2 and 5 carry the parabolic velocity.
TEST(Mvjets, PrescribesTheTwoProfiles) {
  NodalArrays a(6);
  for (int n = 1; n <= 6; ++n) a.place(n, 0.0, 0.0);
  a.place(1, -1.0, 0.0);  // B of profile 1
  a.place(2, 0.5, 0.0);   // interior of profile 1: rho = 0.5
  a.place(3, 1.0, 0.0);   // A of profile 1
  Motion m;
  m.KMOT1 = 2;  // NJETN
  m.TPER = 4.0;
  m.VMOT2 = 30.0;  // ALFJET
  m.VMOT4 = 2.0;   // VJET1
  m.VMOT5 = 3.0;   // VJET2
  m.VMOT6 = 90.0;  // PHJET1
  QuietUnits q;
  MVJETS(q.units, m, a.GNODE(), a.CORD(), 0.0, 6);
  const double al = 30.0 * 3.141592653589793 / 180.0;
  const double f = 1.0 - 0.25;
  EXPECT_NEAR(a.GNODE()(2, 1, 2), -std::sin(al) * 2.0 * f, 1e-15);
  EXPECT_NEAR(a.GNODE()(2, 2, 2), -std::cos(al) * 2.0 * f, 1e-15);
  EXPECT_EQ(a.GNODE()(2, 1, 5), 0.0);  // phase 0 at t = 0
  for (int n : {1, 3, 4, 6}) EXPECT_EQ(a.GNODE()(2, 1, n), 0.0) << n;
}

TEST(Mvlagr, MovesByTheMeanVelocity) {
  NodalArrays a(2);
  a.GNODE()(1, 1, 2) = 1.0;
  a.GNODE()(2, 1, 2) = 3.0;
  a.GNODE()(1, 2, 2) = -2.0;
  a.GNODE()(2, 2, 2) = 0.0;
  RMat X = a.CCORD();
  X(3, 2) = 7.0;
  MVLAGR(a.GNODE(), 2, X, 0.5);
  EXPECT_DOUBLE_EQ(X(1, 2), 1.0);
  EXPECT_DOUBLE_EQ(X(2, 2), -0.5);
  EXPECT_DOUBLE_EQ(X(3, 2), 7.0);
  EXPECT_EQ(X(1, 1), 0.0);
}

// Thirteen nodes: two columns regenerated, node 13 untouched.
TEST(Mvcol6, RegeneratesWholeColumnsOnly) {
  NodalArrays a(13);
  for (int n = 1; n <= 13; ++n) a.place(n, 0.1 * n, 0.3 * n);
  NodalArrays xt(13);
  for (int n = 1; n <= 13; ++n) xt.place(n, 10.0 + n, 0.0);
  MVCOL6(a.CCORD(), a.WMESH(), 13, 0.5, xt.CORD());
  for (int g = 0; g < 2; ++g) {
    const double h = 0.3 * (6 * g + 6);
    for (int p = 0; p < 6; ++p) {
      const int n = 6 * g + p + 1;
      EXPECT_DOUBLE_EQ(a.CCORD()(1, n), 10.0 + 6 * g + 6) << n;
      EXPECT_DOUBLE_EQ(a.CCORD()(2, n), p < 5 ? p * (h / 5) : h) << n;
      EXPECT_DOUBLE_EQ(a.WMESH()(1, n), (10.0 + 6 * g + 6 - 0.1 * n) / 0.5);
      EXPECT_NEAR(a.WMESH()(2, n), p < 5 ? (p * (h / 5) - 0.3 * n) / 0.5 : 0.0, 1e-14);
    }
  }
  EXPECT_DOUBLE_EQ(a.CCORD()(1, 13), 1.3);
  EXPECT_EQ(a.WMESH()(1, 13), 0.0);
}

// Far ahead of the wave the surface is at depth 10 and the pressure is
// hydrostatic; under the crest (x = c t) the surface is at 12.
TEST(Solwav, SurfaceVelocitiesAndHydrostaticPressure) {
  NodalArrays a(12);
  IMat K(a.id.data(), 3, 12);  // K(3, NPT) over the first words of the ID storage
  const double t = 2.0, xc = 10.387973815908472 * t;
  for (int n = 1; n <= 6; ++n) a.place(n, xc, 2.0 * (n - 1));    // column under the crest
  for (int n = 7; n <= 12; ++n) a.place(n, 1e4, 2.0 * (n - 7));  // far ahead
  for (int n = 1; n <= 12; ++n) K(1, n) = K(2, n) = n == 2 ? 0 : 1;
  SOLWAV(a.GNODE(), K, a.CORD(), a.CCORD(), t, 12);
  EXPECT_DOUBLE_EQ(a.CCORD()(2, 6), 12.0);
  EXPECT_DOUBLE_EQ(a.CCORD()(2, 5), 8.0);  // not a surface node
  EXPECT_NEAR(a.CCORD()(2, 12), 10.0, 1e-12);
  EXPECT_DOUBLE_EQ(a.GNODE()(2, 1, 3), 1.9809088823063015);
  EXPECT_EQ(a.GNODE()(2, 2, 3), 0.0);  // tanh(0) = 0
  EXPECT_EQ(a.GNODE()(2, 1, 2), 0.0);  // prescribed: not set
  EXPECT_DOUBLE_EQ(a.GNODE()(2, 4, 1), 12.0 * 9810);
  for (int n = 7; n <= 12; ++n) {
    EXPECT_NEAR(a.GNODE()(2, 1, n), 0.0, 1e-12);
    EXPECT_NEAR(a.GNODE()(2, 4, n), (10.0 - 2.0 * (n - 7)) * 9810, 1e-8);
  }
}

// Rows of 3 nodes: NEL(4,1) - NEL(1,1) = 3, so the centre is node NPT - 2.
TEST(Puls2d, PulsatesAboutTheFirstNodeOfTheLastRow) {
  NodalArrays a(6, 4, 1);
  for (int n = 1; n <= 6; ++n) a.place(n, (n - 1) % 3, (n - 1) / 3);
  IMat NEL = a.NEL();
  NEL(1, 1) = 1, NEL(2, 1) = 2, NEL(3, 1) = 5, NEL(4, 1) = 4;
  for (int n = 1; n <= 6; ++n) a.ID()(1, n) = a.ID()(2, n) = n == 6 ? 0 : 1;
  QuietUnits q;
  const double t = 0.1;
  PULS2D(q.units, a.CCORD(), NEL, 4, 6, t, a.ID(), a.GNODE(), a.CORD());
  const double phi = TWO_PI * (t + 0.25);
  const double s = std::sin(phi), co = std::cos(phi);
  const double a0 = 0.0, b0 = 1.0;  // node 4
  for (int n = 1; n <= 6; ++n) {
    const double x0 = a.CORD()(1, n), y0 = a.CORD()(2, n);
    EXPECT_DOUBLE_EQ(a.CCORD()(1, n), (1 + 0.1858672738344318 * s) * (x0 - a0) + a0);
    EXPECT_DOUBLE_EQ(a.CCORD()(2, n), (1 + 0.03717345476688636 * s) * (y0 - b0) + b0);
  }
  EXPECT_DOUBLE_EQ(a.GNODE()(2, 1, 6), 2.0 * 1.1678385240420266 * co);
  EXPECT_EQ(a.GNODE()(2, 1, 5), 0.0);
  // A first element that names no node of the mesh as the centre is refused.
  NEL(4, 1) = 1 + 8;
  EXPECT_THROW(PULS2D(q.units, a.CCORD(), NEL, 4, 6, t, a.ID(), a.GNODE(), a.CORD()), RunStop);
}

TEST(Pulzad, ListEntriesTakeTheVelocitiesOfTheMotion) {
  NodalArrays a(2);
  a.place(1, 2.0, 3.0);
  a.place(2, -1.0, 5.0);
  std::array<std::int32_t, 15> lst{2, 4, 1, 1, 1, 1, 1, 2, 1, 2, 3, 1, 1, 5, 1};
  std::vector<double> src{9, 9, 9, 7.5, 9}, dst(5, -1.0);
  const double t = 0.4;
  PULZAD(a.CCORD(), a.CORD(), t, 2, RVec(src.data(), 5), RVec(dst.data(), 5), 5,
         IMat(lst.data(), 3, 5));
  const double w = 2.0943951023931953, co = std::cos(w * t), s = std::sin(w * t);
  const double k = 0.07785590160280177 * co;
  EXPECT_EQ(dst[0], 0.0);             // no coordinate taken yet
  EXPECT_DOUBLE_EQ(dst[1], 2.0 * k);  // x of node 1
  EXPECT_DOUBLE_EQ(dst[2], 3.0 * k);  // y of node 1
  EXPECT_EQ(dst[3], 7.5);             // field 3: the source value
  EXPECT_DOUBLE_EQ(dst[4], 3.0 * k);  // the last coordinate taken
  EXPECT_DOUBLE_EQ(a.CCORD()(1, 2), -1.0 * (1 + 0.03717345476688636 * s));
  EXPECT_DOUBLE_EQ(a.CCORD()(2, 2), 5.0 * (1 + 0.03717345476688636 * s));
}

TEST(Mvshft, ShiftsTheMiddleNodesOutAndBack) {
  struct Case {
    int nend, kkorak;
    double a;  // shift of the middle nodes
    int first, last;
  };
  for (Case k : {Case{0, 3, 0.75 * 2.0 / 50, 1, 5}, Case{1, 51, -0.75 * 2.0 / 50, 2, 4},
                 Case{3, 1, 0.0, 0, -1}}) {
    NodalArrays a(5);
    MVSHFT(5, a.CCORD(), 0.5, k.kkorak, a.WMESH(), 2.0, k.nend);
    for (int n = 1; n <= 5; ++n) {
      const bool in = n >= k.first && n <= k.last;
      EXPECT_DOUBLE_EQ(a.CCORD()(1, n), in ? k.a : 0.0) << n;
      EXPECT_DOUBLE_EQ(a.WMESH()(1, n), in ? k.a / 0.5 : 0.0) << n;
    }
  }
}

TEST(Dist2d, EuclideanDistance) {
  EXPECT_EQ(DIST2D(1.5, -2.0, 1.5, -2.0), 0.0);
  EXPECT_DOUBLE_EQ(DIST2D(0, 0, 3, 4), 5.0);
}

// Records n + (KKORAK-1) NPT of six reals; a first call in a later step
// creates the file as well.
TEST(Wrbdir, WritesOneRecordPerNodeAndStep) {
  TempDir dir;
  NodalArrays a(2);
  a.place(1, 1.0, 2.0);
  a.place(2, 3.0, 4.0);
  a.CCORD()(1, 2) = 3.5;
  a.CCORD()(2, 2) = 3.0;
  a.GNODE()(2, 1, 2) = 0.1;
  a.GNODE()(2, 2, 2) = 0.2;
  a.GNODE()(2, 4, 2) = 0.4;
  a.GNODE()(2, 11, 2) = 1.1;
  {
    QuietUnits q;
    WRBDIR(q.units, a.GNODE(), 2, a.CCORD(), a.CORD(), 1);
    WRBDIR(q.units, a.GNODE(), 2, a.CCORD(), a.CORD(), 3);
    q.units.close_all();
  }
  const std::string bytes = read_file("BDIR");
  ASSERT_EQ(bytes.size(), 6u * 48u);
  std::array<double, 6> rec;
  std::memcpy(rec.data(), bytes.data() + 5 * 48, 48);  // record 6: node 2, step 3
  EXPECT_EQ(rec, (std::array<double, 6>{0.5, -1.0, 0.1, 0.2, 0.4, 1.1}));
  std::memcpy(rec.data(), bytes.data() + 2 * 48, 48);  // record 3: not written
  EXPECT_EQ(rec, (std::array<double, 6>{}));

  std::remove("BDIR");
  {
    QuietUnits q;
    WRBDIR(q.units, a.GNODE(), 2, a.CCORD(), a.CORD(), 2);
    q.units.close_all();
  }
  EXPECT_EQ(read_file("BDIR").size(), 4u * 48u);
}

// The tube mesh's two groups of nine half rings pulsate about nodes 6420 and
// 6486 with four times the pulsation coefficient.
TEST(Pulrng, HalfRingsPulsateAboutTheirCentres) {
  NodalArrays a(7734);
  for (int n = 1; n <= 7734; ++n) {
    a.place(n, 0.001 * n, std::sin(0.01 * n), std::cos(0.02 * n));
    a.ID()(1, n) = a.ID()(2, n) = a.ID()(3, n) = 0;
  }
  a.ID()(2, 6548) = 1;  // one velocity free: moves, no velocity
  Motion m;
  m.IMOTN = 4;
  m.TPER = 2.0;
  m.AMPL = 0.2;
  QuietUnits q;
  const double t = 0.3;
  PULRNG(q.units, m, a.GNODE(), a.CORD(), a.CCORD(), a.ID(), t);
  const double c4 = 4 * pulse_c(0.2), w0 = TWO_PI / 2.0, b = w0 * (t - 0.5);
  const double g = 1 + c4 * std::sin(b), w = c4 * w0 * std::cos(b);
  RMat X = a.CORD(), C = a.CCORD();
  for (int n : {6547, 6548, 6612, 6613, 6678, 7734}) {
    const int ctr = (n - 6547) % 132 < 66 ? 6420 : 6486;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_DOUBLE_EQ(C(i, n), X(i, ctr) + g * (X(i, n) - X(i, ctr))) << n;
      EXPECT_DOUBLE_EQ(a.GNODE()(2, i, n), n == 6548 ? 0.0 : (X(i, n) - X(i, ctr)) * w) << n;
    }
  }
  for (int n : {6420, 6546}) EXPECT_EQ(C(1, n), X(1, n)) << n;
  // Without a mode nothing moves; a smaller mesh is refused.
  NodalArrays small(100);
  m.IMOTN = 0;
  PULRNG(q.units, m, small.GNODE(), small.CORD(), small.CCORD(), small.ID(), t);
  m.IMOTN = 1;
  EXPECT_THROW(PULRNG(q.units, m, small.GNODE(), small.CORD(), small.CCORD(), small.ID(), t),
               RunStop);
}

}  // namespace
}  // namespace flowfe
