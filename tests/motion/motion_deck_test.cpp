// Decks with a motion mode run through the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "elements/flow2d/flow2d_deck_support.hpp"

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
    if (x == 0.0) fu = true;               // axis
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

// IBOUND = 1 on a channel of fluid elements: every step runs a preliminary run
// that ends with the flow-direction switching, then the real run; no element
// is a wall element, so a steady answer is that of the plain run.
TEST(MotionDeck, PreliminaryRunsEndWithTheFlowDirectionSwitch) {
  DeckInput in;
  in.N = 9;
  in.nx = 2;
  in.ny = 2;
  in.x1 = 2.0;
  in.DENS = 10.0;
  in.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (y == 0.0 || y == 1.0 || x == 0.0) {
      fu = fv = true;
      u = x == 0.0 ? 4 * y * (1 - y) : 0.0;
      v = 0.0;
    }
  };
  const std::string plain = write_deck(in);
  std::string switched = plain;
  // The control card is the third line; IBOUND is its tenth field (I5 after I10).
  std::size_t at = 0;
  for (int k = 0; k < 2; ++k) at = switched.find('\n', at) + 1;
  ASSERT_EQ(switched.substr(at + 50, 5), "    0");
  switched.replace(at + 50, 5, "    1");
  const RunResult r0 = run_deck(plain);
  const RunResult r1 = run_deck(switched);
  ASSERT_EQ(r0.status, 0) << r0.screen.substr(0, 2000);
  ASSERT_EQ(r1.status, 0) << r1.screen.substr(0, 2000);
  ASSERT_FALSE(r0.u.empty());
  auto count = [](const std::string& t, const std::string& w) {
    int k = 0;
    for (auto p = t.find(w); p != std::string::npos; p = t.find(w, p + 1)) ++k;
    return k;
  };
  EXPECT_GT(count(r1.screen, "ITER="), count(r0.screen, "ITER="));  // the preliminary run
  for (const auto& [n, val] : r0.u) EXPECT_NEAR(r1.u.at(n), val, 2e-5) << n;
  for (const auto& [n, val] : r0.v) EXPECT_NEAR(r1.v.at(n), val, 2e-5) << n;
}

}  // namespace
}  // namespace flowfe
