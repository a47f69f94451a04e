// End-to-end runs of the program with the moving-mesh element (IALE = 2) on
// meshes that no motion mode moves: the answers are those of the flow
// element, whose analytic channel flows they reproduce.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flow2d_deck_support.hpp"

using namespace flowfe::testing2d;

namespace {

std::string tail_of(const std::string& s) { return s.size() > 1500 ? s.substr(s.size() - 1500) : s; }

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

INSTANTIATE_TEST_SUITE_P(
    Rows, AleDeck,
    ::testing::Values(Row{"mixed9", 9, 4, 2, 0, 0.0, 1, 1, false},
                      Row{"penalty4", 4, 8, 4, 1, 1.0e6, 1, 1, false},
                      Row{"transient9", 9, 2, 2, 0, 0.0, 0, 3, false},
                      Row{"side9", 9, 2, 1, 0, 0.0, 1, 1, true}),
    [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.what); });

}  // namespace
