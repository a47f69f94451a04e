// Prescribed motion of two- and three-dimensional meshes (MOVBND, PULS3D).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/run_stop.hpp"
#include "motion/boundary_motion.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::NodalArrays;
using testing::QuietUnits;

constexpr double TWO_PI = 6.283185307179586;

// Two quadrilaterals on 6 nodes taken as two rows of three from the axis
// (x = 0) to the wall (x = 1): nodes 1..3 at y = 0, 4..6 at y = 2.
struct TwoQuads {
  TwoQuads() : a(6) {
    for (int r = 0; r < 2; ++r)
      for (int p = 0; p < 3; ++p) a.place(3 * r + p + 1, 0.5 * p + 0.1 * r, 2.0 * r);
    args.GNODE = a.GNODE();
    args.CORD = a.CORD();
    args.CCORD = a.CCORD();
    args.ID = a.ID();
    args.VVREME = &t;
    args.NPT = 6;
    args.WMESH = a.WMESH();
    args.DT = 0.25;
    args.NSTAC = &nstac;
    args.ANU = 0.01;
    args.KKORAK = 1;
    args.IIZLAZ = SCREEN;                 // messages into the string console, no listing file
    for (double& w : a.wmesh) w = -99.0;  // marks values no mode wrote
    args.CSTEP = RMat(cstep.data(), 3, 6);
    next_step();
  }
  void movbnd() { MOVBND(q.units, m, args); }
  // The coordinates the mesh has now become those of the start of the step.
  void next_step() { std::copy(a.ccord.begin(), a.ccord.end(), cstep.begin()); }
  NodalArrays a;
  std::vector<double> cstep = std::vector<double>(18, 0.0);
  Motion m;
  double t = 0.0;
  std::int32_t nstac = 0;
  MotionArgs args;
  QuietUnits q;
};

double pulse_c(double ampl) {
  const double r = std::cbrt(1.0 + ampl);
  return (r - 1.0) / (r + 1.0);
}

struct SubmodeCase {
  int isubmd;
  bool moves_x, moves_y;
};

std::string case_name(const SubmodeCase& c) {
  std::string name = "submode";
  name += std::to_string(c.isubmd);
  name += c.moves_x ? "_moves_x" : "_holds_x";
  name += c.moves_y ? "_moves_y" : "_holds_y";
  return name;
}
void PrintTo(const SubmodeCase& c, std::ostream* os) { *os << case_name(c); }

class Mode1Pulsation : public ::testing::TestWithParam<SubmodeCase> {};

TEST_P(Mode1Pulsation, FollowsTheLawAndRepeatsAtTheSameTime) {
  const SubmodeCase k = GetParam();
  TwoQuads f;
  f.m.IMOTN = 1;
  f.m.TPER = 2.0;
  f.m.AMPL = 0.5;
  f.m.ISUBMD = k.isubmd;
  f.t = 0.3;
  f.args.KKORAK = 2;  // a later step: the mesh velocity from where the step started
  for (int c = 1; c <= 2; ++c) f.a.ID()(c, 3) = 1;  // node 3 free, the others walls
  const double b = TWO_PI / 2.0 * (0.3 - 0.5);
  const double g = 1.0 + pulse_c(0.5) * std::sin(b);
  const double rate = TWO_PI / 2.0 * pulse_c(0.5) * std::cos(b);
  f.movbnd();
  RMat C = f.a.CCORD(), X = f.a.CORD(), W = f.a.WMESH();
  RArr3 G = f.a.GNODE();
  for (int n = 1; n <= 6; ++n) {
    const double x = k.moves_x ? (X(1, n) + 0.0215) * g - 0.0215 : X(1, n);
    const double y = k.moves_y ? X(2, n) * g : X(2, n);
    EXPECT_DOUBLE_EQ(C(1, n), x) << n;
    EXPECT_DOUBLE_EQ(C(2, n), y) << n;
    EXPECT_DOUBLE_EQ(W(1, n), (x - X(1, n)) / 0.25) << n;
    EXPECT_DOUBLE_EQ(W(2, n), (y - X(2, n)) / 0.25) << n;
    EXPECT_EQ(W(3, n), -99.0);
    // A wall moves its fluid: the motion's velocity on the nodes with both
    // velocities prescribed; the free node keeps its own.
    const bool wall = n != 3 && (k.moves_x || k.moves_y);
    EXPECT_NEAR(G(2, 1, n), wall && k.moves_x ? (X(1, n) + 0.0215) * rate : 0.0, 1e-14) << n;
    EXPECT_NEAR(G(2, 2, n), wall && k.moves_y ? X(2, n) * rate : 0.0, 1e-14) << n;
  }
  // A second iteration of the same step: same positions, same mesh velocity.
  f.movbnd();
  for (int n = 1; n <= 6; ++n) {
    const double x = k.moves_x ? (X(1, n) + 0.0215) * g - 0.0215 : X(1, n);
    EXPECT_DOUBLE_EQ(C(1, n), x);
    EXPECT_DOUBLE_EQ(W(1, n), (x - X(1, n)) / 0.25) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Submodes, Mode1Pulsation,
                         ::testing::Values(SubmodeCase{0, true, true},
                                           SubmodeCase{1, true, false},
                                           SubmodeCase{2, false, true},
                                           SubmodeCase{3, false, false}),
                         [](const auto& info) { return case_name(info.param); });

TEST(Mode1, SteadyRunMovesNothing) {
  TwoQuads f;
  f.m.IMOTN = 1;
  f.m.TPER = 1.0;
  f.m.AMPL = 0.5;
  f.nstac = 1;
  f.t = 0.1;
  const auto before = f.a.ccord;
  f.movbnd();
  EXPECT_EQ(f.a.ccord, before);
  for (double w : f.a.wmesh) EXPECT_EQ(w, -99.0);
}

TEST(Mode1, TabulatedVelocitiesOnBothNodeSets) {
  TwoQuads f;
  f.m.IMOTN = 7;  // any other mode is mode 1
  f.m.TPER = 4.0;
  f.m.KMOT6 = 1;  // ITABMD
  f.m.KMOT4 = 2;  // NMOVE
  std::vector<double> zadvr{2.0, -3.0, 9.0};
  f.args.ZADVR = RVec(zadvr.data(), 3);
  f.t = 0.5;
  f.movbnd();
  const double s = std::sin(TWO_PI / 4.0 * 0.5);
  RArr3 G = f.a.GNODE();
  EXPECT_DOUBLE_EQ(G(2, 2, 1), 2.0 * s);
  EXPECT_DOUBLE_EQ(G(2, 2, 2), -3.0 * s);
  EXPECT_DOUBLE_EQ(G(2, 2, 4), 2.0 * s);  // NPT - n + i - 1
  EXPECT_DOUBLE_EQ(G(2, 2, 5), -3.0 * s);
  EXPECT_EQ(G(2, 2, 3), 0.0);
  EXPECT_EQ(G(2, 2, 6), 0.0);
  for (double w : f.a.wmesh) EXPECT_EQ(w, -99.0);
}

TEST(Mode1, TableLongerThanThePrescribedValuesIsRefused) {
  TwoQuads f;
  f.m.IMOTN = 1;
  f.m.TPER = 4.0;
  f.m.KMOT6 = 1;
  f.m.KMOT4 = 3;
  std::vector<double> zadvr{2.0, -3.0};
  f.args.ZADVR = RVec(zadvr.data(), 2);
  EXPECT_THROW(f.movbnd(), RunStop);
  EXPECT_NE(f.q.out.str().find("NMOVE ="), std::string::npos);
}

TEST(Motion, ZeroPeriodIsRefused) {
  TwoQuads f;
  f.m.IMOTN = 1;
  EXPECT_THROW(f.movbnd(), RunStop);
  EXPECT_NE(f.q.out.str().find("TPER IS ZERO"), std::string::npos);
}

TEST(Mode2, StepsOneTwoAndThree) {
  TwoQuads f;
  f.m.IMOTN = 2;
  f.m.KMOT4 = 2;     // NMOVE: rows of three nodes
  f.m.VMOT16 = 5.0;  // REWALL
  RArr3 G = f.a.GNODE();
  RMat C = f.a.CCORD(), X = f.a.CORD(), W = f.a.WMESH();
  // Step 1: wall velocities at both levels, steady switch on, nothing moves.
  f.t = 0.25;
  f.movbnd();
  EXPECT_EQ(f.nstac, 1);
  EXPECT_DOUBLE_EQ(G(1, 1, 3), 5.0 * 0.01 / 1.0);
  EXPECT_DOUBLE_EQ(G(2, 1, 3), 5.0 * 0.01 / 1.0);
  EXPECT_DOUBLE_EQ(G(2, 1, 6), 5.0 * 0.01 / 1.1);
  EXPECT_EQ(W(1, 3), -99.0);
  EXPECT_DOUBLE_EQ(C(1, 3), 1.0);
  // Step 2: transient from here, time 0, wall at its reference position.
  f.next_step();
  f.args.KKORAK = 2;
  f.t = 0.5;
  f.movbnd();
  EXPECT_EQ(f.nstac, 0);
  EXPECT_EQ(f.t, 0.0);
  EXPECT_DOUBLE_EQ(C(1, 3), 1.0);
  EXPECT_EQ(W(1, 3), 0.0);
  // Step 3: x_w^2 = x_w0^2 + 2 nu REWALL t; the middle node at half way.
  f.next_step();
  f.args.KKORAK = 3;
  f.t = 0.75;
  f.movbnd();
  for (int r = 0; r < 2; ++r) {
    const int wall = 3 * r + 3, mid = 3 * r + 2, axis = 3 * r + 1;
    const double x0 = X(1, wall);
    const double xw = std::sqrt(x0 * x0 + 2.0 * 0.01 * 5.0 * 0.75);
    EXPECT_NEAR(C(1, wall), xw, 1e-15);
    EXPECT_NEAR(G(2, 1, wall), 5.0 * 0.01 / xw, 1e-15);
    EXPECT_NEAR(W(1, wall), (xw - x0) / 0.25, 1e-13);
    EXPECT_EQ(W(2, wall), 0.0);
    EXPECT_NEAR(C(1, mid), 0.5 * xw, 1e-15);
    // Step 2 put it half way to the reference wall.
    EXPECT_NEAR(W(1, mid), (0.5 * xw - 0.5 * x0) / 0.25, 1e-13);
    EXPECT_EQ(W(2, mid), -99.0);
    EXPECT_EQ(C(1, axis), X(1, axis));
    EXPECT_EQ(W(1, axis), -99.0);
  }
}

// Mode 2 warns (screen and listing) when one step moves a wall node by more
// than half of its distance to the axis, and goes on.  Step 3 at t = 0.75
// from the reference walls x = 1.0 and 1.1 (step 2): x_w^2 = x_w0^2 (1 +
// 0.015 REWALL / x_w0^2).  Rows: a contraction whose first row only moves
// too far (M = 0.2 and 0.339: 0.553 and 0.46 of 1.0 and 1.1), one where both
// do, an expansion past half the distance, and a gentle step that says
// nothing.
struct LongStepCase {
  const char* name;
  double rewall;
  const char* expect;  // text of the warning, or nullptr for none
};

void PrintTo(const LongStepCase& c, std::ostream* os) { *os << c.name; }

class Mode2LongStep : public ::testing::TestWithParam<LongStepCase> {};

TEST_P(Mode2LongStep, WarnsOnceForTheStepAndGoesOn) {
  const LongStepCase& c = GetParam();
  TwoQuads f;
  f.m.IMOTN = 2;
  f.m.KMOT4 = 2;
  f.m.VMOT16 = c.rewall;
  f.args.KKORAK = 2;
  f.movbnd();
  f.next_step();
  f.args.KKORAK = 3;
  f.t = 0.75;
  EXPECT_NO_THROW(f.movbnd());
  const std::string out = f.q.out.str();
  const double x0 = 1.0, xw = std::sqrt(x0 * x0 + 2.0 * 0.01 * c.rewall * 0.75);
  EXPECT_NEAR(f.a.CCORD()(1, 3), xw, 1e-15);  // the law holds all the same
  if (c.expect == nullptr) {
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    return;
  }
  // Screen and listing (one unit here): twice, once per unit.
  const auto first = out.find(c.expect);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(c.expect, first + 1), std::string::npos) << out;
  EXPECT_NE(out.find("MORE THAN HALF OF ITS DISTANCE"), std::string::npos) << out;
  // A later iteration of the same step moves nothing and says nothing.
  f.q.out.str("");
  f.movbnd();
  EXPECT_EQ(f.q.out.str().find("WARNING"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode2LongStep,
                         ::testing::Values(LongStepCase{"first_row_only", -0.8 / 0.015,
                                                        "THE WALL OF ROW     1 (NODE       3)"},
                                           LongStepCase{"both_rows", -0.95 / 0.015,
                                                        "(     2 ROWS SO)"},
                                           LongStepCase{"expansion", 2.5 / 0.015, "ROW     1"},
                                           LongStepCase{"gentle_step", 5.0, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mode11, CyclePositions) {
  struct Case {
    int step;
    double factor, velocity;  // velocity in units of 0.4*x0/(20*DT)
  };
  // The wall velocity is the wall's displacement over the step: none at
  // rest (steps 141 to 199 of the cycle) nor at step 100, where the mesh
  // stands at its reference (a velocity there drove the flow through a wall
  // that stood), the expansion's up to step 140 of the cycle.
  for (Case k :
       {Case{120, 0.6, -1.0}, Case{100, 1.0, 0.0}, Case{101, 0.98, -1.0}, Case{130, 0.8, 1.0},
        Case{140, 1.0, 1.0}, Case{141, 1.0, 0.0}, Case{150, 1.0, 0.0}}) {
    TwoQuads f;
    f.m.IMOTN = 11;
    f.args.KKORAK = k.step;
    // Node 4 is the first with both in-plane velocities prescribed: blocks of
    // four nodes, the second incomplete.
    for (int n = 1; n <= 6; ++n) f.a.ID()(1, n) = f.a.ID()(2, n) = n;
    f.a.ID()(1, 4) = f.a.ID()(2, 4) = 0;
    f.movbnd();
    RMat C = f.a.CCORD(), X = f.a.CORD();
    RArr3 G = f.a.GNODE();
    for (int n = 1; n <= 6; ++n) {
      EXPECT_NEAR(C(1, n), k.factor * X(1, n), 1e-15) << k.step << " node " << n;
      EXPECT_EQ(C(2, n), X(2, n));
      const double v = n == 4 ? k.velocity * 0.4 * X(1, n) / (20.0 * 0.25) : 0.0;
      EXPECT_NEAR(G(2, 1, n), v, 1e-15) << k.step << " node " << n;
      // The mesh velocity from the reference mesh, where the step started.
      RMat W = f.a.WMESH();
      EXPECT_NEAR(W(1, n), (C(1, n) - X(1, n)) / 0.25, 1e-14);
      EXPECT_EQ(W(2, n), 0.0);
      EXPECT_EQ(W(3, n), -99.0);
    }
  }
}

TEST(Mode11, NoPrescribedNodeLeavesTheMeshAlone) {
  TwoQuads f;
  f.m.IMOTN = 11;
  f.args.KKORAK = 10;
  for (int n = 1; n <= 6; ++n) f.a.ID()(1, n) = f.a.ID()(2, n) = n;
  const auto before = f.a.ccord;
  f.movbnd();
  EXPECT_EQ(f.a.ccord, before);
}

TEST(Mode3, TwoParabolicProfiles) {
  TwoQuads f;
  f.m.IMOTN = 3;
  f.m.TPER = 2.0;
  f.m.KMOT1 = 2;           // NJETN: profile 1 = nodes 1..3, profile 2 = nodes 4..6
  f.m.VMOT2 = 30.0;        // ALFJET
  f.m.VMOT4 = 1.5;         // VJET1
  f.m.VMOT5 = -0.5;        // VJET2
  f.m.VMOT6 = 10.0;        // PHJET1
  f.m.VMOT7 = 70.0;        // PHJET2
  f.a.place(2, 0.3, 0.0);  // interior node of profile 1 off centre
  f.nstac = 1;             // acts whatever the steady switch holds
  f.t = 0.2;
  f.movbnd();
  const double pi = 3.141592653589793;
  const double h = 0.5, rho = 0.2 / h, fp = 1.0 - rho * rho;
  const double s1 = std::sin(10.0 * pi / 180 + pi * 0.2);
  const double s2 = std::sin(70.0 * pi / 180 + pi * 0.2);
  const double sa = std::sin(30.0 * pi / 180), ca = std::cos(30.0 * pi / 180);
  RArr3 G = f.a.GNODE();
  EXPECT_NEAR(G(2, 1, 2), -sa * 1.5 * fp * s1, 1e-15);
  EXPECT_NEAR(G(2, 2, 2), -ca * 1.5 * fp * s1, 1e-15);
  EXPECT_NEAR(G(2, 1, 5), sa * -0.5 * fp * s2, 1e-15);
  EXPECT_NEAR(G(2, 2, 5), -ca * -0.5 * fp * s2, 1e-15);
  for (int n : {1, 3, 4, 6}) {
    EXPECT_EQ(G(2, 1, n), 0.0);
    EXPECT_EQ(G(2, 2, n), 0.0);
  }
  for (double w : f.a.wmesh) EXPECT_EQ(w, -99.0);
}

TEST(Mode3, ProfilesLongerThanTheMeshAreRefused) {
  TwoQuads f;
  f.m.IMOTN = 3;
  f.m.TPER = 2.0;
  f.m.KMOT1 = 3;  // needs 8 nodes
  EXPECT_THROW(f.movbnd(), RunStop);
}

// Mode 5 reads "CONST.TXT" from the working directory.
class Mode5 : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "flowfe-mode5-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;
};

TEST_F(Mode5, UniformDilationWithoutCircles) {
  std::ofstream("CONST.TXT") << "1.0\n2.0\n3.0\n4.0\n";
  TwoQuads f;
  f.m.IMOTN = 5;
  f.m.TPER = 2.0;
  f.m.AMPL = 0.3;
  f.t = 0.4;
  // Node 6 has both in-plane velocities prescribed, node 5 only one.
  for (int n = 1; n <= 6; ++n) f.a.ID()(1, n) = f.a.ID()(2, n) = n;
  f.a.ID()(1, 6) = f.a.ID()(2, 6) = 0;
  f.a.ID()(1, 5) = 0;
  f.movbnd();
  const double c = pulse_c(0.3), w = TWO_PI / 2.0;
  const double s = std::sin(w * 0.4), co = std::cos(w * 0.4);
  RMat C = f.a.CCORD(), X = f.a.CORD(), W = f.a.WMESH();
  RArr3 G = f.a.GNODE();
  for (int n = 1; n <= 6; ++n) {
    EXPECT_DOUBLE_EQ(C(1, n), X(1, n) * (1 + c * s));
    EXPECT_DOUBLE_EQ(C(2, n), X(2, n) * (1 + c * s));
    EXPECT_DOUBLE_EQ(W(1, n), (C(1, n) - X(1, n)) / 0.25);
    EXPECT_DOUBLE_EQ(W(2, n), (C(2, n) - X(2, n)) / 0.25);
  }
  EXPECT_DOUBLE_EQ(G(2, 1, 6), X(1, 6) * w * c * co);
  EXPECT_DOUBLE_EQ(G(2, 2, 6), X(2, 6) * w * c * co);
  EXPECT_EQ(G(2, 1, 5), 0.0);
  EXPECT_EQ(G(2, 2, 5), 0.0);
}

TEST_F(Mode5, NodeOnACircleFollowsTheRadialLaw) {
  std::ofstream("CONST.TXT") << "0.5\n0.25\n3.0\n4.0\n";
  TwoQuads f;
  f.m.IMOTN = 5;
  f.m.TPER = 2.0;
  f.m.AMPL = 0.3;
  f.m.VMOT12 = 1.0125;  // RREF: circle centre x = RREF - 0.0125 + RCIRC = 1.25
  f.m.RCIRC = 0.25;
  f.m.NCIRC = 1;
  f.m.XCIRC = 2.0;         // centre y
  f.a.place(6, 1.5, 2.0);  // on the circle: class 1
  f.a.place(3, 1.0, 0.0);  // far from it: class 0
  f.t = 0.3;
  f.movbnd();
  const double c = pulse_c(0.3), w = TWO_PI / 2.0, s = std::sin(w * 0.3);
  const double u = 0.5 * 1.5 + 0.25 / 1.5;
  RMat C = f.a.CCORD();
  EXPECT_DOUBLE_EQ(C(1, 6), 1.5 + c * 1.0125 * u * s);
  EXPECT_DOUBLE_EQ(C(2, 6), 2.0 * (1 + c * s));
  EXPECT_DOUBLE_EQ(C(1, 3), 1.0 * (1 + c * s));
}

TEST_F(Mode5, MissingCoefficientsEndTheRun) {
  std::ofstream("CONST.TXT") << "1.0 2.0 3.0 4.0\n";  // one record: the second read finds none
  TwoQuads f;
  f.m.IMOTN = 5;
  f.m.TPER = 2.0;
  EXPECT_THROW(f.movbnd(), RunStop);
}

// The mesh velocity of a step is the step's: the motion from where the step
// started, over DT, in every iteration (call) of the step, however many.
// Each row runs the step before (its end becomes the start of the step),
// then three iterations of the step; modes that move no mesh leave it alone.
struct StepVelocityCase {
  const char* name;
  int mode;
  bool three_d;  // PULS3D instead of MOVBND
  bool moves;    // the mode moves the mesh
};

void PrintTo(const StepVelocityCase& c, std::ostream* os) { *os << c.name; }

class StepMeshVelocity : public Mode5, public ::testing::WithParamInterface<StepVelocityCase> {};

TEST_P(StepMeshVelocity, SameInEveryIterationOfTheStep) {
  const StepVelocityCase& k = GetParam();
  std::ofstream("CONST.TXT") << "1.0\n2.0\n3.0\n4.0\n";
  TwoQuads f;
  f.m.IMOTN = k.mode;
  f.m.TPER = 2.0;
  f.m.AMPL = 0.5;
  f.m.KMOT4 = 2;     // mode 2: NMOVE, rows of three nodes
  f.m.VMOT16 = 5.0;  // mode 2: REWALL
  f.m.KMOT1 = 2;     // mode 3: NJETN
  for (int n = 1; n <= 6; ++n)
    for (int c = 1; c <= 3; ++c) f.a.ID()(c, n) = n;
  for (int c = 1; c <= 3; ++c) f.a.ID()(c, 4) = 0;  // node 4 prescribed: blocks of mode 11
  auto step = [&](int kkorak, double t) {
    f.args.KKORAK = kkorak;
    f.t = t;
    if (k.three_d)
      PULS3D(f.q.units, f.m, f.args);
    else
      f.movbnd();
  };
  step(4, 0.6);
  f.next_step();
  const std::vector<double> start = f.a.ccord;
  std::vector<double> first;
  for (int iteration = 1; iteration <= 3; ++iteration) {
    step(5, 0.85);
    RMat C = f.a.CCORD(), W = f.a.WMESH();
    const RMat S(const_cast<double*>(start.data()), 3, 6);
    double largest = 0.0;
    for (int n = 1; n <= 6; ++n)
      for (int c = 1; c <= (k.three_d ? 3 : 2); ++c) {
        const double expected = k.moves ? (C(c, n) - S(c, n)) / 0.25 : -99.0;
        if (k.moves && W(c, n) == -99.0) continue;  // a coordinate the mode leaves alone
        EXPECT_NEAR(W(c, n), expected, 1e-12) << "iteration " << iteration << " node " << n;
        largest = std::max(largest, std::fabs(W(c, n)));
      }
    if (k.moves) {
      EXPECT_GT(largest, 1e-3) << "the step moved the mesh";
    }
    if (iteration == 1) first = f.a.wmesh;
    EXPECT_EQ(f.a.wmesh, first) << "iteration " << iteration;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, StepMeshVelocity,
                         ::testing::Values(StepVelocityCase{"mode1_pulsation", 1, false, true},
                                           StepVelocityCase{"mode2_wall", 2, false, true},
                                           StepVelocityCase{"mode3_profiles", 3, false, false},
                                           StepVelocityCase{"mode4", 4, false, false},
                                           StepVelocityCase{"mode5_pulsation", 5, false, true},
                                           StepVelocityCase{"mode11_cycle", 11, false, true},
                                           StepVelocityCase{"pulsation_3d", 1, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Puls3d, DomainPulsatesAboutItsCentre) {
  for (int mode : {1, 4, 11}) {
    TwoQuads f;
    f.m.IMOTN = mode;
    f.m.TPER = 2.0;
    f.m.AMPL = 0.7;
    f.t = 0.35;
    for (int n = 1; n <= 6; ++n) f.a.CORD()(3, n) = 0.1 * n;
    for (int n = 1; n <= 6; ++n)
      for (int k = 1; k <= 3; ++k) f.a.ID()(k, n) = 1;
    f.a.ID()(1, 2) = f.a.ID()(2, 2) = f.a.ID()(3, 2) = 0;  // fully prescribed
    f.a.ID()(1, 3) = f.a.ID()(3, 3) = 0;                   // only two of three
    f.args.KKORAK = 2;                                     // a later step
    PULS3D(f.q.units, f.m, f.args);
    const double c = pulse_c(0.7), w0 = TWO_PI / 2.0, b = w0 * (0.35 - 0.5);
    const double g = 1 + c * std::sin(b), w = w0 * c * std::cos(b);
    RMat C = f.a.CCORD(), X = f.a.CORD();
    RArr3 G = f.a.GNODE();
    for (int n = 1; n <= 6; ++n) {
      EXPECT_DOUBLE_EQ(C(1, n), g * X(1, n));
      EXPECT_DOUBLE_EQ(C(2, n), g * X(2, n));
      EXPECT_DOUBLE_EQ(C(3, n), g * (X(3, n) + 0.0215) - 0.0215);
    }
    EXPECT_DOUBLE_EQ(G(2, 1, 2), X(1, 2) * w);
    EXPECT_DOUBLE_EQ(G(2, 2, 2), X(2, 2) * w);
    EXPECT_DOUBLE_EQ(G(2, 3, 2), (X(3, 2) + 0.0215) * w);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(G(2, k, 3), 0.0);
    // The mesh velocity from where the step started.
    RMat W = f.a.WMESH(), S(f.cstep.data(), 3, 6);
    for (int n = 1; n <= 6; ++n)
      for (int k = 1; k <= 3; ++k) EXPECT_DOUBLE_EQ(W(k, n), (C(k, n) - S(k, n)) / 0.25);
  }
}

// The first step of a run starts from the law's mesh at the start time, not
// from the deck's coordinates (the law's reference, where the factor is 1,
// while at t = 0 it is 1 - c): the step's mesh velocity is the law's change
// over the step, which vanishes with DT, not the jump c x / DT to the law,
// which grows as DT shrinks.
struct FirstStepCase {
  const char* name;
  bool three_d;
  double DT;
};

void PrintTo(const FirstStepCase& c, std::ostream* os) { *os << c.name; }

class FirstStep : public ::testing::TestWithParam<FirstStepCase> {};

TEST_P(FirstStep, MeshVelocityIsTheLawsChangeOverTheStep) {
  const FirstStepCase& k = GetParam();
  TwoQuads f;
  f.m.IMOTN = 1;
  f.m.TPER = 1.0;
  f.m.AMPL = 0.3;
  f.args.DT = k.DT;
  f.t = k.DT;  // the first step's time
  if (k.three_d)
    PULS3D(f.q.units, f.m, f.args);
  else
    f.movbnd();
  const double c = pulse_c(0.3);
  const auto g = [&](double t) { return 1.0 + c * std::sin(TWO_PI * (t - 0.25)); };
  RMat C = f.a.CCORD(), X = f.a.CORD(), W = f.a.WMESH();
  for (int n = 1; n <= 6; ++n) {
    const double x = k.three_d ? X(1, n) : X(1, n) + 0.0215;
    EXPECT_NEAR(C(1, n), x * g(k.DT) - (k.three_d ? 0.0 : 0.0215), 1e-14) << n;
    EXPECT_NEAR(W(1, n), x * (g(k.DT) - g(0.0)) / k.DT, 1e-9) << n;
    EXPECT_NEAR(W(2, n), X(2, n) * (g(k.DT) - g(0.0)) / k.DT, 1e-9) << n;
    // Below the rate of the law over the step, whatever DT.
    EXPECT_LE(std::fabs(W(2, n)), std::fabs(X(2, n)) * c * TWO_PI * TWO_PI * k.DT) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstStep,
                         ::testing::Values(FirstStepCase{"plane_dt_0_02", false, 0.02},
                                           FirstStepCase{"plane_dt_0_001", false, 0.001},
                                           FirstStepCase{"solid_dt_0_02", true, 0.02},
                                           FirstStepCase{"solid_dt_0_001", true, 0.001}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second pass numbers no velocity equation; with the constraint codes
// given, only the nodes whose codes prescribe the velocities receive them.
TEST(Puls3d, SecondPassKeepsTheSolvedVelocities) {
  TwoQuads f;
  f.m.IMOTN = 1;
  f.m.TPER = 2.0;
  f.m.AMPL = 0.7;
  f.t = 0.35;
  std::vector<std::int32_t> icode(11 * 6, 0);
  IMat ICODE(icode.data(), 11, 6);
  for (int k = 1; k <= 3; ++k) ICODE(k, 4) = 1;
  f.args.ICODE = ICODE;
  for (int n = 1; n <= 6; ++n) f.a.GNODE()(2, 1, n) = 7.0;  // solved in pass 1
  PULS3D(f.q.units, f.m, f.args);
  for (int n = 1; n <= 6; ++n)
    if (n != 4) {
      EXPECT_EQ(f.a.GNODE()(2, 1, n), 7.0) << n;
    }
  EXPECT_NE(f.a.GNODE()(2, 1, 4), 7.0);
}

TEST(Puls3d, NoModeNoMotion) {
  TwoQuads f;
  const auto before = f.a.ccord;
  PULS3D(f.q.units, f.m, f.args);
  MOVBND(f.q.units, f.m, f.args);
  EXPECT_EQ(f.a.ccord, before);
  for (double v : f.a.gnode) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace flowfe
