// End-to-end runs of the program with the fractional-step (METOD 2) and the
// segregated projection (METOD 4) schemes on small channel meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/flow2d/flow2d_deck_support.hpp"

namespace flowfe {
namespace {

using testing2d::DeckSpec;
using testing2d::RunResult;

// A channel 0 <= x <= 2, 0 <= y <= 1 of 4-node elements: the parabolic
// profile u = 4y(1-y) at the inlet, no slip on the walls, v = 0 at the
// outlet.  The steady flow is the plane Poiseuille flow.
DeckSpec channel(int metod, int steps, double dt, bool outlet_v_fixed) {
  DeckSpec s;
  s.title = "CHANNEL FLOW";
  s.N = 4;
  s.nx = 8;
  s.ny = 4;
  s.x0 = 0;
  s.x1 = 2;
  s.NSTAC = 0;
  s.NKORP = steps;
  s.DT = dt;
  s.METOD = metod;
  s.MAXIT = 5;
  s.bc = [outlet_v_fixed](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    const bool wall = y < 1e-9 || y > 1 - 1e-9;
    if (wall || x < 1e-9) {
      fu = true;
      u = wall ? 0.0 : 4 * y * (1 - y);
    }
    fv = wall || x < 1e-9 || (outlet_v_fixed && x > 2 - 1e-9);
    v = 0.0;
  };
  return s;
}

double poiseuille(double y) { return 4 * y * (1 - y); }

void expect_poiseuille(const DeckSpec& s, const RunResult& r, double tol) {
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  ASSERT_EQ(static_cast<int>(r.u.size()), m.NP) << r.screen;
  double worst = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    worst = std::max(worst, std::abs(r.u.at(n) - poiseuille(m.ys[n])));

    EXPECT_NEAR(r.v.at(n), 0.0, tol) << "node " << n;
  }
  EXPECT_LT(worst, tol);
}

// The explicit scheme reaches a steady state whose developed profile is the
// parabola, scaled by the mass its pressure equation lets through, a loss of
// the order of the step size: halving the step halves the loss.
TEST(SchemeDeck, FractionalStepChannelApproachesPoiseuille) {
  double loss[2] = {0, 0};
  for (int h = 0; h < 2; ++h) {
    const double dt = h == 0 ? 0.004 : 0.002;
    DeckSpec s = channel(2, static_cast<int>(1.6 / dt), dt, true);
    for (int iy = 0; iy <= s.ny; ++iy) s.fixp.push_back({s.nx, iy});  // p = 0 at the outlet
    const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
    const testing2d::DeckMesh m = testing2d::deck_mesh(s);
    ASSERT_EQ(static_cast<int>(r.u.size()), m.NP);
    // Developed flow at the outlet half: the shape of the parabola.
    const double centre = r.u.at(m.node(s.nx, 2));
    for (int ix = s.nx / 2; ix <= s.nx; ++ix)
      for (int iy = 0; iy <= s.ny; ++iy) {
        const int n = m.node(ix, iy);
        EXPECT_NEAR(r.u.at(n), centre * poiseuille(m.ys[n]), 2e-3) << "node " << n;
        EXPECT_NEAR(r.v.at(n), 0.0, 1e-3) << "node " << n;
      }
    loss[h] = 1.0 - centre;
    // The screen shows the four sub-steps of every step.
    EXPECT_NE(r.screen.find("ISTEP= "), std::string::npos);
  }
  EXPECT_GT(loss[0], 0.0);
  EXPECT_LT(loss[0], 0.06);
  EXPECT_NEAR(loss[1] / loss[0], 0.5, 0.1);
}

TEST(SchemeDeck, SegregatedChannelApproachesPoiseuille) {
  DeckSpec s = channel(4, 100, 0.05, false);
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  expect_poiseuille(s, r, 0.03);
}

// A closed cavity with a moving lid: the element pressures are fixed only up
// to a constant and a checkerboard, and the right-hand side of the pressure
// system has a checkerboard part.  The segregated scheme still runs into the
// steady state of the same discretization, which the coupled element routine
// with a penalty (one pressure per element at its centre) gives directly.
TEST(SchemeDeck, SegregatedCavityReachesTheSteadyPenaltySolution) {
  auto cavity = [](int metod) {
    DeckSpec s;
    s.title = "LID-DRIVEN CAVITY";
    s.N = 4;
    s.nx = s.ny = 4;
    s.METOD = metod;
    s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
      fu = fv = x < 1e-9 || x > 1 - 1e-9 || y < 1e-9 || y > 1 - 1e-9;
      u = y > 1 - 1e-9 && x > 1e-9 && x < 1 - 1e-9 ? 1.0 : 0.0;
      v = 0.0;
    };
    if (metod == 4) {
      s.NSTAC = 0;
      s.NKORP = 40;
      s.DT = 0.05;
    } else {
      s.IPENAL = 1;
      s.PENALT = 1e5;
    }
    return s;
  };
  const RunResult seg = testing2d::run_deck(testing2d::write_deck(cavity(4)));
  const RunResult pen = testing2d::run_deck(testing2d::write_deck(cavity(1)));
  ASSERT_EQ(seg.status, 0) << seg.screen.substr(0, 3000);
  ASSERT_EQ(pen.status, 0) << pen.screen.substr(0, 3000);
  EXPECT_EQ(seg.screen.find("NOT POSITIVE"), std::string::npos);
  ASSERT_EQ(seg.u.size(), 25u);
  ASSERT_EQ(pen.u.size(), 25u);
  for (int n = 1; n <= 25; ++n) {
    EXPECT_NEAR(seg.u.at(n), pen.u.at(n), 2e-3) << "node " << n;
    EXPECT_NEAR(seg.v.at(n), pen.v.at(n), 2e-3) << "node " << n;
  }
  EXPECT_LT(pen.u.at(13), -0.4);  // the centre flows back under the lid
}

// The schemes are built for 4-node quadrilaterals: a deck of 9-node elements
// stops at input with a line naming the method and the element size.
TEST(SchemeDeck, NineNodeElementsAreRefused) {
  for (int metod : {2, 4}) {
    DeckSpec s = channel(metod, 1, 0.01, true);
    s.N = 9;
    s.nx = 2;
    s.ny = 1;
    const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    EXPECT_NE(r.status, 0);
    const std::string want = " METOD =    " + std::to_string(metod) +
                             " NEEDS  4-NODE ELEMENTS; NDIM =    9";
    EXPECT_NE(r.screen.find(want), std::string::npos) << r.screen;
    EXPECT_NE(r.listing.find(want), std::string::npos);
  }
}

}  // namespace
}  // namespace flowfe
