// End-to-end runs of the program with the moving-mesh element (IALE = 2) on
// meshes that no motion mode moves: the answers are those of the flow
// element, whose analytic channel flows they reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "flow2d_deck_support.hpp"

using namespace flowfe::testing2d;

namespace {

std::string tail_of(const std::string& s) {
  return s.size() > 1500 ? s.substr(s.size() - 1500) : s;
}

double poiseuille(double y) { return 4 * y * (1 - y); }

DeckInput channel(int N, int nx, int ny) {
  DeckInput s;
  s.N = N;
  s.nx = nx;
  s.ny = ny;
  s.x1 = 2.0;
  s.AMI = 0.5;
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (y == 0.0 || y == 1.0 || x == 0.0) {
      fu = fv = true;
      u = x == 0.0 ? poiseuille(y) : 0.0;
      v = 0.0;
    }
  };
  return s;
}

// Rows: mixed 9-node steady; penalty 4-node steady (the penalty cross terms
// in the matrix keep the iterations converging); mixed 9-node transient over
// three steps; with a side record, which the moving-mesh element lists.
struct Row {
  const char* what;
  int N, nx, ny, IPENAL;
  double PENALT;
  int NSTAC, NKORP;
  bool side;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.what; }

class AleDeck : public ::testing::TestWithParam<Row> {};

TEST_P(AleDeck, GivesTheAnswerOfTheFlowElement) {
  const Row k = GetParam();
  DeckInput s = channel(k.N, k.nx, k.ny);
  s.IPENAL = k.IPENAL;
  s.PENALT = k.PENALT;
  s.NSTAC = k.NSTAC;
  s.NKORP = k.NKORP;
  s.DT = 0.1;
  s.MAXIT = 30;
  const DeckMesh d = deck_mesh(s);
  if (k.side) {
    // The outlet side of the last element of the first row: a zero load.
    const int m = d.m, ex = s.nx - 1;
    s.tractions.push_back({ex + 1, d.node(m * ex + m, m), d.node(m * ex + m, 0), 0, 0});
  }
  const RunResult flow = run_deck(write_deck(s));
  ASSERT_EQ(flow.status, 0) << tail_of(flow.screen);
  s.IALE = 2;
  const RunResult ale = run_deck(write_deck(s));
  ASSERT_EQ(ale.status, 0) << tail_of(ale.screen);
  ASSERT_EQ(ale.gu.size(), static_cast<std::size_t>(d.NP)) << k.what;
  for (int n = 1; n <= d.NP; ++n) {
    // Both runs stop at the convergence tolerance, by different iterations.
    EXPECT_NEAR(ale.gu.at(n), flow.gu.at(n), 1e-7) << k.what << " u at node " << n;
    EXPECT_NEAR(ale.gv.at(n), flow.gv.at(n), 1e-7) << k.what << " v at node " << n;
    EXPECT_NEAR(ale.gp.at(n), flow.gp.at(n), 1e-5 * (1 + std::abs(flow.gp.at(n))))
        << k.what << " p at node " << n;
    if (k.IPENAL == 0 && k.NSTAC == 1) {
      EXPECT_NEAR(ale.gu.at(n), poiseuille(d.ys[n]), 1e-6) << k.what << " u at node " << n;
    }
  }
  EXPECT_EQ(flow.listing.find("NBREL="), std::string::npos);
  EXPECT_EQ(ale.listing.find("NBREL=") != std::string::npos, k.side) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Rows, AleDeck,
                         ::testing::Values(Row{"mixed9", 9, 4, 2, 0, 0.0, 1, 1, false},
                                           Row{"penalty4", 4, 8, 4, 1, 1.0e6, 1, 1, false},
                                           Row{"transient9", 9, 2, 2, 0, 0.0, 0, 3, false},
                                           Row{"side9", 9, 2, 1, 0, 0.0, 1, 1, true}),
                         [](const ::testing::TestParamInfo<Row>& i) {
                           return std::string(i.param.what);
                         });

}  // namespace

namespace {

// The deck of `in` with motion mode `imotn` on the element-group card and the
// motion cards after it.
std::string with_motion(const DeckInput& in, int imotn, const std::string& cards) {
  std::string deck = write_deck(in);
  char group[64], moved[64];
  std::snprintf(group, sizeof group, "%5d%10d%5d%5d%5d\n", 2, in.nx * in.ny, in.INDAX, 0, 0);
  std::snprintf(moved, sizeof moved, "%5d%10d%5d%5d%5d\n", 2, in.nx * in.ny, in.INDAX, imotn, 0);
  const auto at = deck.find(group);
  EXPECT_NE(at, std::string::npos);
  deck.replace(at, std::string(group).size(), std::string(moved) + cards);
  return deck;
}

// Motion mode 2 moves the wall of a channel out over three steps.  The mesh
// velocity of a step holds in every iteration, so the moving-mesh element
// (IALE 2) convects relative to the moving mesh and its converged answer is
// not the flow element's with convection relative to the frame (IALE 0); a
// mesh velocity lost after the first iteration makes the two agree to 1e-10.
// In both the wall moves with the velocity of the mode.  (The exact flow of a
// contracting wall holds the answers of both forms: tests/motion.)
TEST(AleMovingWallDeck, ExpandingWallConvectsRelativeToTheMesh) {
  DeckInput in;
  in.N = 9;
  in.nx = 1;
  in.ny = 2;
  in.fixp = {{0, 0}};
  in.NKORP = 3;
  in.DT = 0.5;
  in.AMI = 0.1;
  in.MAXIT = 40;
  in.EPSTR = 1e-10;
  in.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0) fu = true;                   // axis
    if (x == 1.0 || y == 0.0) fu = fv = true;  // wall, closed bottom
    u = v = 0.0;
  };
  char c1[128], c2[128];
  std::snprintf(c1, sizeof c1, "%10.3f%60s    0\n", 1.0, "");
  std::snprintf(c2, sizeof c2, "    2    0%10.7f%10.7f%10.3f\n", 0.0, 0.0, 2.0);
  const std::string cards = std::string(c1) + c2;
  const RunResult flow = run_deck(with_motion(in, 2, cards));
  ASSERT_EQ(flow.status, 0) << tail_of(flow.screen);
  in.IALE = 2;
  const RunResult ale = run_deck(with_motion(in, 2, cards));
  ASSERT_EQ(ale.status, 0) << tail_of(ale.screen);
  const DeckMesh d = deck_mesh(in);
  const double xw = std::sqrt(1.0 + 2.0 * 0.1 * 2.0 * 1.5);
  double largest = 0.0, change = 0.0;
  for (int n = 1; n <= d.NP; ++n) {
    largest = std::max({largest, std::fabs(flow.gu.at(n)), std::fabs(flow.gv.at(n))});
    change = std::max({change, std::fabs(ale.gu.at(n) - flow.gu.at(n)),
                       std::fabs(ale.gv.at(n) - flow.gv.at(n))});
  }
  EXPECT_GT(change, 1e-3 * largest);
  for (int iy = 0; iy < d.gy; ++iy)
    EXPECT_NEAR(ale.u.at(d.node(d.gx - 1, iy)), 0.1 * 2.0 / xw, 1e-5) << "row " << iy;
}

}  // namespace
