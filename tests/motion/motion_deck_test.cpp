// Decks with a motion mode run through the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "core/deck_run_support.hpp"
#include "elements/flow2d/flow2d_deck_support.hpp"
#include "self_similar_wall.hpp"

namespace flowfe {
namespace {

using namespace testing2d;

std::string card(const char* layout, double v) {
  char b[32];
  std::snprintf(b, sizeof b, layout, v);
  return b;
}

// The deck of `in` with motion mode `imotn` on the element-group card and the
// motion cards after it.
std::string with_motion(const DeckInput& in, int imotn, const std::string& cards) {
  std::string deck = write_deck(in);
  char group[64];
  std::snprintf(group, sizeof group, "%5d%10d%5d%5d%5d\n", 2, in.nx * in.ny, in.INDAX, 0, 0);
  const auto at = deck.find(group);
  EXPECT_NE(at, std::string::npos);
  char moved[64];
  std::snprintf(moved, sizeof moved, "%5d%10d%5d%5d%5d\n", 2, in.nx * in.ny, in.INDAX, imotn, 0);
  deck.replace(at, std::string(group).size(), std::string(moved) + cards);
  return deck;
}

// Mode 3: two oscillating profiles on the last five nodes of a closed 2 x 2
// cavity of 9-node elements; both lie on the lid, whose other velocities are 0.
TEST(MotionDeck, OscillatingProfilesDriveTheCavity) {
  DeckInput in;
  in.N = 9;
  in.nx = in.ny = 2;
  in.fixp = {{0, 0}};
  in.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) fu = fv = true;
    u = v = 0.0;
  };
  const double TPER = 8.0, ALFJET = 20.0, VJET1 = 1.5, VJET2 = 0.5, PH1 = 30.0, PH2 = 60.0;
  std::string cards;
  cards += card("%10.3f", TPER) + "    0" + card("%10.7f", 0.0) + card("%10.7f", 0.0) +
           card("%10.3E", 0.0) + "\n";
  cards += card("%10.3f", 0.0) + card("%10.3f", ALFJET) + card("%10.3f", 0.0) + "    2    0\n";
  cards += card("%10.3f", VJET1) + card("%10.3f", VJET2) + card("%10.3f", PH1) +
           card("%10.3f", PH2) + "\n";
  const RunResult r = run_deck(with_motion(in, 3, cards));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  ASSERT_EQ(r.screen.find("NOT IN THIS BUILD"), std::string::npos);

  // The profiles at the time of step 1 (DT = 1).
  const DeckMesh d = deck_mesh(in);
  const int np = d.NP, m = 2;
  const int B = np - 2 * m - 1, A = np - m - 1, N1 = np - 2 * m, N2 = np - m + 1;
  const double cx = 0.5 * (d.xs[B] + d.xs[A]), cy = 0.5 * (d.ys[B] + d.ys[A]);
  const double h = 0.5 * std::hypot(d.xs[A] - d.xs[B], d.ys[A] - d.ys[B]);
  const double rho = std::hypot(d.xs[N1] - cx, d.ys[N1] - cy) / h;
  const double f = 1.0 - rho * rho;
  const double pi = 3.141592653589793, wt = 2.0 * pi / TPER * 1.0;
  const double s1 = std::sin(PH1 * pi / 180 + wt), s2 = std::sin(PH2 * pi / 180 + wt);
  const double sa = std::sin(ALFJET * pi / 180), ca = std::cos(ALFJET * pi / 180);
  auto near = [](double got, double want) { EXPECT_NEAR(got, want, 1e-4 * std::fabs(want)); };
  near(r.u.at(N1), -sa * VJET1 * f * s1);
  near(r.v.at(N1), -ca * VJET1 * f * s1);
  near(r.u.at(N2), sa * VJET2 * f * s2);
  near(r.v.at(N2), -ca * VJET2 * f * s2);
  // The profiles drive the flow inside the cavity.
  const int centre = d.node(2, 2);
  EXPECT_GT(std::fabs(r.u.at(centre)) + std::fabs(r.v.at(centre)), 1e-4);
}

// Mode 2: the wall of a channel of 9-node elements moves out with the wall
// Reynolds number; step 1 is steady, the later steps transient.
TEST(MotionDeck, ExpandingWallOverThreeSteps) {
  DeckInput in;
  in.N = 9;
  in.nx = 1;
  in.ny = 2;
  in.fixp = {{0, 0}};
  in.NKORP = 3;
  in.DT = 0.5;
  in.AMI = 0.1;
  in.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0) fu = true;                   // axis
    if (x == 1.0 || y == 0.0) fu = fv = true;  // wall, closed bottom
    u = v = 0.0;
  };
  const double REWALL = 2.0;
  std::string cards;
  cards += card("%10.3f", 1.0) + std::string(60, ' ') + "    0\n";
  // NMOVE = 2 intervals per row of three nodes.
  cards += std::string("    2    0") + card("%10.7f", 0.0) + card("%10.7f", 0.0) +
           card("%10.3f", REWALL) + "\n";
  const RunResult r = run_deck(with_motion(in, 2, cards));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  // Step 3 at t = 1.5: x_w^2 = 1 + 2 nu REWALL t, wall velocity nu REWALL / x_w.
  const double nu = 0.1;
  const double xw = std::sqrt(1.0 + 2.0 * nu * REWALL * 1.5);
  const DeckMesh d = deck_mesh(in);
  for (int iy = 0; iy < d.gy; ++iy)
    EXPECT_NEAR(r.u.at(d.node(d.gx - 1, iy)), nu * REWALL / xw, 1e-5) << "row " << iy;
}

// A plane channel of 8 x 16 nine-node elements, 0 <= x <= 1, 0 <= y <= 2,
// whose wall x = 1 moves out with u = 0.5 (mode 2 with REWALL 0.5 and nu 1;
// without a motion mode the velocity is prescribed): the axis x = 0 and the
// end y = 0 are closed, the end y = 2 is open.  The grid rows are numbered
// from y = 0 up, so node 1 holds both velocities fixed and its pressure would
// be equation 1, before every velocity of its element.
DeckInput radial_wall_channel(int imotn, int steps) {
  DeckInput in;
  in.N = 9;
  in.nx = 8;
  in.ny = 16;
  in.y1 = 2.0;
  in.rows_in_order = true;
  in.NSTAC = imotn == 0 ? 1 : 0;
  in.NKORP = steps;
  in.DT = 0.01;
  in.EPSTR = 1e-3;
  in.MAXIT = 30;
  in.bc = [imotn](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = x == 0.0 || x == 1.0;
    fv = y == 0.0 || x == 1.0;
    u = x == 1.0 && imotn == 0 ? 0.5 : 0.0;
    v = 0.0;
  };
  return in;
}

struct RadialWallCase {
  const char* name;
  int imotn, steps;
};

void PrintTo(const RadialWallCase& c, std::ostream* os) { *os << c.name; }

class RadialWall : public ::testing::TestWithParam<RadialWallCase> {};

// The skyline path (MBAND 0) gives the sparse path's answer: the input stage
// numbers each pressure after the velocities of its elements and says so.
// Catches a run in the node order, whose factor skips the zero pivot of node
// 1's pressure and whose pass meets EPSTR 1e-3 with u(node 2) = 0.0870 for
// 0.0467 and p(node 1) = 0.0102 for -2.3279, the error growing as the wall
// moves on.
TEST_P(RadialWall, SkylinePathGivesTheSparseAnswer) {
  const RadialWallCase& c = GetParam();
  const DeckInput in = radial_wall_channel(c.imotn, c.steps);
  const std::string cards = card("%10.3f", 1.0) + std::string(60, ' ') + "    0\n" +
                            "   16    0" + card("%10.7f", 0.0) + card("%10.7f", 0.0) +
                            card("%10.3f", 0.5) + "\n";
  auto deck = [&](const DeckInput& d) {
    return c.imotn == 0 ? write_deck(d) : with_motion(d, c.imotn, cards);
  };
  const RunResult r = run_deck(deck(in));
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  EXPECT_NE(r.listing.find("EACH PRESSURE IS NUMBERED AFTER THE VELOCITIES OF ITS ELEMENTS"),
            std::string::npos);
  EXPECT_EQ(r.screen.find("ZERO PIVOT"), std::string::npos);
  DeckInput sparse = in;
  sparse.ISPARS = 1;
  const RunResult ref = run_deck(deck(sparse));
  ASSERT_EQ(ref.status, 0);
  ASSERT_EQ(r.gu.size(), ref.gu.size());
  for (const auto& [n, val] : ref.gu) EXPECT_NEAR(r.gu.at(n), val, 1e-6) << "u " << n;
  for (const auto& [n, val] : ref.gv) EXPECT_NEAR(r.gv.at(n), val, 1e-6) << "v " << n;
  for (const auto& [n, val] : ref.gp) EXPECT_NEAR(r.gp.at(n), val, 1e-5 * (1 + std::fabs(val)));
  if (c.imotn == 0) {
    EXPECT_NEAR(r.gu.at(2), 0.046691, 1e-6);
    EXPECT_NEAR(r.gp.at(1), -2.3279, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, RadialWall,
                         ::testing::Values(RadialWallCase{"Steady", 0, 1},
                                           RadialWallCase{"MovingWall", 2, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// An axisymmetric pipe of 4 x 8 nine-node elements, radius 1 and length 2,
// whose wall contracts with mode 2 (REWALL < 0, nu 0.1, DT 0.02): x_w^2 =
// 1 + 0.2 REWALL t, at t = DT times the step, reaches the axis at t = 2 for
// REWALL = -2.5, step 100.  The run stops there naming the step and the
// mode; the row catches a run that keeps the wall where it is while its
// velocity drives fluid through it to the last step, exit 0.  A slower
// contraction that stays off the axis runs to its last step with the wall
// velocity of the law (catches a stop that comes too early).
struct ContractingCase {
  const char* name;
  double rewall;
  int steps;
  bool stops;
};

void PrintTo(const ContractingCase& c, std::ostream* os) { *os << c.name; }

class ContractingWall : public ::testing::TestWithParam<ContractingCase> {};

TEST_P(ContractingWall, StopsWhereTheWallWouldReachTheAxis) {
  const ContractingCase& c = GetParam();
  DeckInput in;
  in.N = 9;
  in.nx = 4;
  in.ny = 8;
  in.y1 = 2.0;
  in.INDAX = 1;
  in.NSTAC = 0;
  in.NKORP = c.steps;
  in.DT = 0.02;
  in.AMI = 0.1;
  in.EPSTR = 1e-4;
  in.MAXIT = 30;
  in.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = x == 0.0 || x == 1.0;
    fv = y == 0.0 || x == 1.0;
    u = v = 0.0;
  };
  const std::string cards = card("%10.3f", 1.0) + std::string(60, ' ') + "    0\n" +
                            "    8    0" + card("%10.7f", 0.0) + card("%10.7f", 0.0) +
                            card("%10.3f", c.rewall) + "\n";
  const RunResult r = run_deck(with_motion(in, 2, cards));
  const std::string message =
      " MOTION MODE 2: AT STEP   100 (TIME 2.0000E+00) THE WALL OF ROW     1 (NODE       9) "
      "WOULD REACH THE AXIS\n";
  if (c.stops) {
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find(message), std::string::npos)
        << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
    EXPECT_NE(r.listing.find(message), std::string::npos);
    EXPECT_EQ(r.screen.find("STEP    100 OF"), std::string::npos);  // no results of step 100
    return;
  }
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  EXPECT_EQ(r.screen.find("MOTION MODE 2"), std::string::npos);
  // The last step at t = steps DT: the wall velocity nu REWALL / x_w.
  const double t = c.steps * 0.02;
  const double xw = std::sqrt(1.0 + 2.0 * 0.1 * c.rewall * t);
  const DeckMesh d = deck_mesh(in);
  for (int iy = 0; iy < d.gy; ++iy)
    EXPECT_NEAR(r.u.at(d.node(d.gx - 1, iy)), 0.1 * c.rewall / xw, 1e-5) << "row " << iy;
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, ContractingWall,
                         ::testing::Values(ContractingCase{"ReachesTheAxis", -2.5, 150, true},
                                           ContractingCase{"StaysOffTheAxis", -1.0, 40, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The exact flow between contracting walls (self_similar_wall.hpp): motion
// mode 2 with REWALL = -2 and nu = 1 moves the wall x = 1 of a pipe
// (axisymmetric) or of a plane channel to a^2 = 1 - 4 t; the end z = 0 is a
// symmetry plane (w = 0), the end z = 2 open.  Step 1 is steady, step 2 at
// time 0, then t = k DT; after 21 steps of 0.005 (a^2 = 0.58) the radial
// velocity at mid radius and the axial velocity on the axis, at mid length,
// against the exact flow.  With the mesh velocity of the first iteration
// only (0 in the later ones), IALE 1 converges to the IALE 0 answer: 4 %
// off in u, 5 % in w on the pipe.
struct ContractingFlowCase {
  const char* name;
  bool pipe;
  int IALE;
  double u_tol, w_tol;  // relative
};

void PrintTo(const ContractingFlowCase& c, std::ostream* os) { *os << c.name; }

class ContractingFlow : public ::testing::TestWithParam<ContractingFlowCase> {};

DeckInput contracting_deck(bool pipe, int iale, int steps) {
  DeckInput in;
  in.N = 9;
  in.nx = 4;
  in.ny = 8;
  in.y1 = 2.0;
  in.INDAX = pipe ? 1 : 0;
  in.IALE = iale;
  in.NSTAC = 0;
  in.NKORP = steps;
  in.DT = 0.005;
  in.AMI = 1.0;
  in.EPSTR = 1e-8;
  in.MAXIT = 30;
  in.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = x == 0.0 || x == 1.0;
    fv = y == 0.0 || x == 1.0;
    u = v = 0.0;
  };
  return in;
}

std::string contracting_cards(double rewall) {
  return card("%10.3f", 1.0) + std::string(60, ' ') + "    0\n" + "    8    0" +
         card("%10.7f", 0.0) + card("%10.7f", 0.0) + card("%10.3f", rewall) + "\n";
}

TEST_P(ContractingFlow, FollowsTheExactFlow) {
  const ContractingFlowCase& c = GetParam();
  const int steps = 21;
  const DeckInput in = contracting_deck(c.pipe, c.IALE, steps);
  const RunResult r = run_deck(with_motion(in, 2, contracting_cards(-2.0)));
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  const testing::SelfSimilarWall exact(-2.0, c.pipe);
  const double a = std::sqrt(1.0 - 4.0 * steps * in.DT);
  const DeckMesh d = deck_mesh(in);
  const int mid = (d.gy - 1) / 2;  // z = 1
  const int half = (d.gx - 1) / 2;
  const double u = r.gu.at(d.node(half, mid)), w = r.gv.at(d.node(0, mid));
  const double u_exact = exact.u(0.5 * a, a, 1.0), w_exact = exact.w(0.0, 1.0, a, 1.0);
  EXPECT_NEAR(u, u_exact, c.u_tol * std::fabs(u_exact)) << "radial velocity at mid radius";
  EXPECT_NEAR(w, w_exact, c.w_tol * std::fabs(w_exact)) << "axial velocity on the axis";
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, ContractingFlow,
                         ::testing::Values(ContractingFlowCase{"PipeIALE1", true, 1, 0.01, 0.025},
                                           ContractingFlowCase{"PipeIALE2", true, 2, 0.01, 0.025},
                                           ContractingFlowCase{"ChannelIALE1", false, 1, 0.01,
                                                               0.025}),
                         [](const auto& info) { return std::string(info.param.name); });

// examples/contracting_pipe.dat is the pipe row's deck: its last step holds
// the exact flow as closely.
TEST(MotionDeck, ContractingPipeExampleFollowsTheExactFlow) {
  const std::string deck =
      testing::slurp(std::filesystem::path(FLOWFE_SOURCE_DIR) / "examples/contracting_pipe.dat");
  ASSERT_FALSE(deck.empty());
  const RunResult r = run_deck(deck, "contracting_pipe.dat");
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  const testing::SelfSimilarWall exact(-2.0, true);
  const double a = std::sqrt(1.0 - 4.0 * 21 * 0.005);
  const DeckMesh d = deck_mesh(contracting_deck(true, 1, 21));
  const int mid = (d.gy - 1) / 2, half = (d.gx - 1) / 2;
  const double u_exact = exact.u(0.5 * a, a, 1.0), w_exact = exact.w(0.0, 1.0, a, 1.0);
  EXPECT_NEAR(r.gu.at(d.node(half, mid)), u_exact, 0.01 * std::fabs(u_exact));
  EXPECT_NEAR(r.gv.at(d.node(0, mid)), w_exact, 0.025 * std::fabs(w_exact));
}

// On an expanding pipe the mesh velocity changes the convection: IALE 1
// (relative to the mesh) and IALE 0 (relative to the frame) differ.
TEST(MotionDeck, ExpandingPipeConvectsRelativeToTheMesh) {
  std::map<int, double> w[2];
  for (int iale : {0, 1}) {
    const RunResult r =
        run_deck(with_motion(contracting_deck(true, iale, 10), 2, contracting_cards(2.0)));
    ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000
                                                                     : 0);
    w[iale] = r.gv;
  }
  double largest = 0.0, change = 0.0;
  for (const auto& [n, v] : w[0]) {
    largest = std::max(largest, std::fabs(v));
    change = std::max(change, std::fabs(w[1].at(n) - v));
  }
  EXPECT_GT(change, 1e-2 * largest);
}

// Start-up of plane channel flow: walls y = 0 and 1, fluid at rest, a body
// force G along x from t = 0.  u(y, t) = G/(2 nu) y (1 - y) - sum over odd n of
// 4 G / (nu pi^3 n^3) sin(n pi y) exp(-n^2 pi^2 nu t).
double channel_startup(double y, double t, double G, double nu) {
  const double pi = 3.141592653589793;
  double u = G / (2 * nu) * y * (1 - y);
  for (int n = 1; n < 200; n += 2)
    u -= 4 * G / (nu * pi * pi * pi * n * n * n) * std::sin(n * pi * y) *
         std::exp(-n * n * pi * pi * nu * t);
  return u;
}

DeckInput channel_startup_deck(int ibound) {
  DeckInput in;
  in.N = 4;
  in.nx = 1;
  in.ny = 10;
  in.NSTAC = 0;
  in.NKORP = 20;
  in.DT = 0.05;
  in.DENS = 10.0;  // nu = AMI / DENS = 0.1
  in.AMI = 1.0;
  in.GX = 1.0;
  in.IBOUND = ibound;
  in.fixp = {{0, 0}};
  in.bc = [](double, double y, bool& fu, double& u, bool& fv, double& v) {
    fv = true;  // fully developed: no cross flow
    fu = y == 0.0 || y == 1.0;
    u = v = 0.0;
  };
  return in;
}

// IBOUND = 1 on a flow that never reverses: the preliminary run of each step
// leaves the previous step as it was, so after 20 steps of 0.05 the profile
// is the one of t = 1 (the series, to the time error of backward Euler) and
// the IBOUND = 0 answer to round-off.  A preliminary answer taken as the
// previous step would advance the flow twice per step (about t = 2).
TEST(MotionDeck, ChannelStartUpWithPreliminaryRunsFollowsTheSeries) {
  const DeckMesh d = deck_mesh(channel_startup_deck(0));
  std::map<int, double> plain;
  for (int ibound : {0, 1}) {
    const RunResult r = run_deck(write_deck(channel_startup_deck(ibound)));
    ASSERT_EQ(r.status, 0) << r.screen.substr(0, 2000);
    ASSERT_EQ(r.gu.size(), static_cast<std::size_t>(d.NP));
    for (int iy = 1; iy < d.gy - 1; ++iy) {
      const int n = d.node(0, iy);
      const double exact = channel_startup(d.ys[n], 1.0, 1.0, 0.1);
      EXPECT_NEAR(r.gu.at(n), exact, 0.012) << "IBOUND " << ibound << " y " << d.ys[n];
      if (ibound == 0)
        plain[n] = r.gu.at(n);
      else
        EXPECT_NEAR(r.gu.at(n), plain.at(n), 1e-11) << "y " << d.ys[n];
    }
  }
}

// A flow through an opening that reverses: rows of five 1 x 1 elements, the
// third a wall element (the opening), the others fluid; side walls x = 0 and
// 5, the bottom fed at x = 1 with v = +1 at step 1 and -1 at step 2 and open
// elsewhere, the top open at pressure 0.  The switching opens the wall elements while the
// flow before them in the row goes up and closes them (every velocity of
// their nodes fixed at 0) when it goes down, whatever the node cards say; the
// real run of the step solves with the switched codes.
TEST(MotionDeck, ReversedFlowClosesTheOpeningInTheRealRun) {
  struct Case {
    int ibound, steps;
    bool cards_closed;  // the opening's velocities fixed at 0 on the node cards
    bool closed;        // expected: every velocity of the opening 0
  };
  const Case cases[] = {{1, 1, false, false},
                        {1, 2, false, true},
                        {0, 2, false, false},
                        {1, 1, true, false},
                        {0, 1, true, true}};
  std::map<int, double> opened_u;  // step 1 of the first case
  for (const Case& k : cases) {
    DeckInput in;
    in.N = 4;
    in.nx = 5;
    in.ny = 2;
    in.x1 = 5.0;
    in.y1 = 2.0;
    in.NKORP = k.steps;
    in.IBOUND = k.ibound;
    in.MBAND = 1;  // the first nodes lie on the bottom
    in.lower_left_first = true;
    in.etype = [](int ex, int) { return ex == 2 ? 2 : 1; };
    in.function = {{0.0, 1.0}, {1.0, 1.0}, {2.0, -1.0}, {10.0, -1.0}};
    in.bc = [&k](double x, double y, bool& fu, double& u, bool& fv, double& v) {
      u = v = 0.0;
      fu = fv = x == 0.0 || x == 5.0 || (y == 0.0 && x == 1.0) ||
                (k.cards_closed && (x == 2.0 || x == 3.0));
      if (y == 0.0 && x == 1.0) v = 1.0;
    };
    // Pressure 0 along the top (it also holds the pressure modes of the
    // equal-order 4-node element).
    in.pbc = [](double, double y, bool& fixed, double& value) {
      fixed = y == 2.0;
      value = 0.0;
    };
    const RunResult r = run_deck(write_deck(in));
    const std::string what = "IBOUND " + std::to_string(k.ibound) + ", " +
                             std::to_string(k.steps) + " steps" +
                             (k.cards_closed ? ", closed on the cards" : "");
    ASSERT_EQ(r.status, 0) << what
                           << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000
                                                                     : 0);
    const DeckMesh d = deck_mesh(in);
    double largest = 0.0;
    for (int ix = 2; ix <= 3; ++ix)
      for (int iy = 0; iy < d.gy; ++iy) {
        const int n = d.node(ix, iy);
        largest = std::max({largest, std::fabs(r.gu.at(n)), std::fabs(r.gv.at(n))});
      }
    if (k.closed)
      EXPECT_EQ(largest, 0.0) << what;
    else
      EXPECT_GT(largest, 1e-3) << what;
    // The flow at the feed follows the time function in every case.
    EXPECT_NEAR(r.gv.at(d.node(1, 0)), k.steps == 1 ? 1.0 : -1.0, 1e-12) << what;
    // Opened by the switching, the opening closed on the cards carries the
    // flow of the one open on the cards (the real run has more equations
    // than the node cards numbered).
    if (k.ibound == 1 && k.steps == 1 && !k.cards_closed) opened_u = r.gu;
    if (k.ibound == 1 && k.steps == 1 && k.cards_closed) {
      for (const auto& [n, val] : opened_u) EXPECT_NEAR(r.gu.at(n), val, 1e-10) << what << n;
    }
  }
}

// The flow along y through grid row iy of 9-node elements (an end y =
// const moving along y at `end_speed`), by Simpson's rule on each element
// side, its nodes at the radii radius(ix); on a pipe times 2 pi r.
double end_flow(const RunResult& r, const DeckMesh& d, int iy, bool pipe, double end_speed,
                const std::function<double(int)>& radius) {
  double flow = 0.0;
  for (int ix = 0; ix + 2 < d.gx; ix += 2) {
    double f[3];
    for (int j = 0; j < 3; ++j) {
      const double relative = r.gv.at(d.node(ix + j, iy)) - end_speed;
      f[j] = (pipe ? 6.283185307179586 * radius(ix + j) : 1.0) * relative;
    }
    flow += (radius(ix + 2) - radius(ix)) / 6.0 * (f[0] + 4.0 * f[1] + f[2]);
  }
  return flow;
}

// Mode 1 pulsates a plane channel or an axisymmetric pipe (x the radius):
// 0 < x < 1, 0 < y < 2 of 4 x 8 nine-node elements, the wall x = 1 and the
// end y = 0 closed (both velocities prescribed, 0 on the cards), the axis or
// the second wall x = 0, the end y = 2 open.  The walls take the motion's
// velocity, so the fluid leaves through the open end as the volume shrinks:
// the outflow relative to the moving end is minus the volume's rate of
// change.  The fault caught: the mesh moving while the fluid stays at rest.
// On the pipe IALE 2 loses mass at first order in DT (0.15 % here); on the
// plane channel it keeps the volume's balance as IALE 1 does (3e-9): the
// row catches a plane moving-mesh element that lets the flow through.
struct Mode1WallCase {
  const char* name;
  bool pipe;
  int IALE;
  double tol;  // relative
};

void PrintTo(const Mode1WallCase& c, std::ostream* os) { *os << c.name; }

class Mode1Wall : public ::testing::TestWithParam<Mode1WallCase> {};

TEST_P(Mode1Wall, MovesItsFluid) {
  const Mode1WallCase& k = GetParam();
  DeckInput in;
  in.N = 9;
  in.nx = 4;
  in.ny = 8;
  in.y1 = 2.0;
  in.INDAX = k.pipe ? 1 : 0;
  in.IALE = k.IALE;
  in.NSTAC = 0;
  in.NKORP = 30;
  in.DT = 0.01;
  in.EPSTR = 1e-8;
  in.MAXIT = 30;
  in.bc = [&k](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    const bool wall = x == 1.0 || y == 0.0 || (x == 0.0 && !k.pipe);
    fu = wall || x == 0.0;
    fv = wall;
    u = v = 0.0;
  };
  const double ampl = 0.3;
  const std::string cards =
      card("%10.3f", 1.0) + card("%10.7f", ampl) + std::string(50, ' ') + "    0\n    0    0\n";
  const RunResult r = run_deck(with_motion(in, 1, cards));
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  const double q = std::cbrt(1.0 + ampl), c = (q - 1.0) / (q + 1.0), w = 6.283185307179586;
  const double t = 0.3, b = w * (t - 0.25);
  const double g = 1.0 + c * std::sin(b), rate = c * w * std::cos(b);
  // The outflow through y = 2, which moves at 2 g'.
  const DeckMesh d = deck_mesh(in);
  const double outflow = end_flow(r, d, d.gy - 1, k.pipe, 2.0 * rate,
                                  [&](int ix) { return (ix / 8.0 + 0.0215) * g - 0.0215; });
  // The volume: the channel (x_w - x_0) L with L = 2 g; the pipe the annulus
  // between the wall and the axis nodes, which the pivot moves off x = 0.
  const auto volume = [&](double G) {
    const double xw = 1.0215 * G - 0.0215, x0 = 0.0215 * (G - 1.0);
    return k.pipe ? 3.141592653589793 * (xw * xw - x0 * x0) * 2.0 * G : (xw - x0) * 2.0 * G;
  };
  const double dVdt = (volume(g + 1e-6) - volume(g - 1e-6)) / 2e-6 * rate;
  EXPECT_NEAR(outflow, -dVdt, k.tol * std::fabs(dVdt));
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, Mode1Wall,
                         ::testing::Values(Mode1WallCase{"ChannelIALE1", false, 1, 1e-4},
                                           Mode1WallCase{"PipeIALE1", true, 1, 1e-4},
                                           Mode1WallCase{"PipeIALE2", true, 2, 3e-3},
                                           Mode1WallCase{"ChannelIALE2", false, 2, 1e-4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mode 11 contracts a plane channel or an axisymmetric pipe, 0 < x < 1, 0 <
// y < 2 of 2 x 4 nine-node elements numbered row by row from the axis to the
// wall (blocks of five nodes, the wall node last), to 0.6 of its radius in
// steps 1-20 of each 100, expands it back in 21-40 and rests from 41.  Both
// ends are open, so the outflow through them relative to the mesh (which
// moves along x only) is the wall's inflow: its area times minus its
// velocity, the wall's displacement over DT.  At rest and at step 100 the
// wall stands and nothing flows; a wall velocity there without its
// displacement drove the flow through a standing wall (a tenth of the
// contraction's flow at rest, all of it at step 100).
struct Mode11Case {
  const char* name;
  bool pipe;
  int steps;
};

void PrintTo(const Mode11Case& c, std::ostream* os) { *os << c.name; }

class Mode11Wall : public ::testing::TestWithParam<Mode11Case> {};

TEST_P(Mode11Wall, OutflowIsTheWallsSweptVolume) {
  const Mode11Case& k = GetParam();
  DeckInput in;
  in.N = 9;
  in.nx = 2;
  in.ny = 4;
  in.y1 = 2.0;
  in.rows_in_order = true;
  in.INDAX = k.pipe ? 1 : 0;
  in.IALE = 1;
  in.NSTAC = 0;
  in.NKORP = k.steps;
  in.DT = 0.01;
  in.EPSTR = 1e-10;
  in.MAXIT = 30;
  in.bc = [](double x, double, bool& fu, double& u, bool& fv, double& v) {
    fu = x == 0.0 || x == 1.0;
    fv = x == 1.0;
    u = v = 0.0;
  };
  const RunResult r = run_deck(with_motion(in, 11, ""));
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  // The radial factor of the step and the wall's velocity (its reference
  // radius is 1).
  const int o = k.steps % 100;
  const double f = o == 0 || o > 40 ? 1.0 : o <= 20 ? 1.0 - 0.02 * o : 0.6 + 0.02 * (o - 20);
  const double uw = o == 0 || o > 40 ? 0.0 : (o <= 20 ? -0.02 : 0.02) / in.DT;
  const double pi = 3.141592653589793;
  const double wall_area = k.pipe ? 2.0 * pi * f * 2.0 : 2.0;
  const double sweep = 0.02 / in.DT * wall_area;  // the contraction's flow
  // The outflow through both ends, which stand.
  const DeckMesh d = deck_mesh(in);
  const auto radius = [&](int ix) { return f * ix / (d.gx - 1.0); };
  const double outflow =
      end_flow(r, d, d.gy - 1, k.pipe, 0.0, radius) - end_flow(r, d, 0, k.pipe, 0.0, radius);
  EXPECT_NEAR(outflow, -uw * wall_area, 1e-6 * sweep) << "outflow at step " << k.steps;
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, Mode11Wall,
                         ::testing::Values(Mode11Case{"ChannelContracts", false, 10},
                                           Mode11Case{"PipeContracts", true, 10},
                                           Mode11Case{"PipeExpands", true, 30},
                                           Mode11Case{"PipeRests", true, 41},
                                           Mode11Case{"PipeStandsAtTheCycleStart", true, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
