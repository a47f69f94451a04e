// End-to-end runs of the program with the fractional-step (METOD 2) and the
// segregated projection (METOD 4) schemes on small channel meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "elements/flow2d/flow2d_deck_support.hpp"

namespace flowfe {
namespace {

using testing2d::DeckInput;
using testing2d::RunResult;

// A channel 0 <= x <= 2, 0 <= y <= 1 of 4-node elements: the parabolic
// profile u = 4y(1-y) at the inlet, no slip on the walls, v = 0 at the
// outlet.  The steady flow is the plane Poiseuille flow.
DeckInput channel(int metod, int steps, double dt, bool outlet_v_fixed) {
  DeckInput s;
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

void expect_poiseuille(const DeckInput& s, const RunResult& r, double tol) {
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
    DeckInput s = channel(2, static_cast<int>(1.6 / dt), dt, true);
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
  DeckInput s = channel(4, 100, 0.05, false);
  const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  expect_poiseuille(s, r, 0.03);
}

// A closed cavity with a moving lid: the element pressures are fixed only up
// to a constant and a checkerboard, and the right-hand side of the pressure
// system has a checkerboard part.  The segregated scheme still runs into the
// steady state of the same discretization, which the coupled element routine
// with a penalty (one pressure per element at its centre) gives directly.
// (The singular pressure matrix needs its shift on every diagonal: on the
// zero-pivot equations alone, the checkerboard part of the right-hand side
// reaches the velocities, up to 0.1 off.)
TEST(SchemeDeck, SegregatedCavityReachesTheSteadyPenaltySolution) {
  auto cavity = [](int metod) {
    DeckInput s;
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

// A channel of 8-node hexahedra, 0 <= x <= 2, 0 <= y <= 1, one layer in z:
// the parabolic profile at the inlet, no slip at y = 0 and 1, w = 0
// everywhere (the z faces slide), v = 0 and p = 0 at the outlet.
std::string hex_channel_deck(int steps, double dt) {
  const int nx = 4, ny = 4, nz = 1, gx = nx + 1, gy = ny + 1;
  auto node = [&](int ix, int iy, int iz) { return 1 + ix + gx * iy + gx * gy * iz; };
  const int np = gx * gy * (nz + 1);
  char b[256];
  std::string d = "HEXAHEDRAL CHANNEL\n    2\n";
  std::snprintf(b, sizeof b, "%10d%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d\n", np, 1, 1, 0, 1, 0, 1, 0, 0, 0,
                0);
  d += b;
  std::snprintf(b, sizeof b, "%5d%5d%5d%5d%10.2E%10.2E%5d%5d%5d%5d%5d\n", 1, 0, 0, 5, 0.0, 1e-8, 2,
                0, 0, 0, 0);
  d += b;
  d += "    1    0\n";
  std::snprintf(b, sizeof b, "%5d%10.3E\n", steps, dt);
  d += b;
  std::string zad;
  int nzad = 0;
  for (int iz = 0; iz <= nz; ++iz)
    for (int iy = 0; iy <= ny; ++iy)
      for (int ix = 0; ix <= nx; ++ix) {
        const double x = 0.5 * ix, y = 1.0 * iy / ny, z = 1.0 * iz;
        const bool wall = iy == 0 || iy == ny, inlet = ix == 0, outlet = ix == nx;
        const int n = node(ix, iy, iz);
        std::snprintf(b, sizeof b, "%d %d %d 1 %d 1 1 1 1 1 1 1 %g %g %g\n", n,
                      wall || inlet ? 1 : 0, wall || inlet || outlet ? 1 : 0, outlet ? 1 : 0, x,
                      y, z);
        d += b;
        if (inlet && !wall) {
          std::snprintf(b, sizeof b, "%d 1 1 %.12g\n", n, 4 * y * (1 - y));
          zad += b;
          ++nzad;
        }
      }
  std::snprintf(b, sizeof b, "%5d%10d%5d%5d%5d\n", 3, nx * ny * nz, 0, 0, 0);
  d += b;
  d += "    1    1    8 0.000E+00\n";
  int e = 0;
  for (int ez = 0; ez < nz; ++ez)
    for (int ey = 0; ey < ny; ++ey)
      for (int ex = 0; ex < nx; ++ex) {
        std::snprintf(b, sizeof b, "%10d", ++e);
        d += b;
        for (int dz : {1, 0})
          for (auto [dx, dy] : {std::pair{1, 1}, {0, 1}, {0, 0}, {1, 0}}) {
            std::snprintf(b, sizeof b, "%10d", node(ex + dx, ey + dy, ez + dz));
            d += b;
          }
        d += "         1\n";
      }
  d += "      1.00    0    0\n";
  std::snprintf(b, sizeof b, "%10.2E%10.2E%10.2E%10.2E%10.2E%10.2E\n", 0.0, 0.0, 0.0, 1.0, 0.0,
                0.0);
  d += b;
  std::snprintf(b, sizeof b, "%5d%5d\n", nzad, 0);
  d += b;
  d += zad;
  d += "     0.000     0.000     0.000     0.000     0.000\n";
  d += "    1    2\n    1    2\n 0.000E+00 1.000E+00\n 1.000E+06 1.000E+00\n";
  d += "STOP\n";
  return d;
}

TEST(SchemeDeck, FractionalStepHexahedralChannel) {
  const RunResult r = testing2d::run_deck(hex_channel_deck(300, 0.004));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  ASSERT_EQ(r.u.size(), 50u) << r.listing.substr(0, 2000);
  // Developed profile at x = 1.5 and 2 on both z faces: the parabola, scaled
  // by the mass the pressure equation lets through (which varies a little
  // from station to station on this coarse mesh).
  for (int iz = 0; iz <= 1; ++iz)
    for (int ix = 3; ix <= 4; ++ix) {
      const double centre = r.u.at(1 + ix + 5 * 2 + 25 * iz);
      EXPECT_GT(centre, 0.9);
      EXPECT_LT(centre, 1.0);
      for (int iy = 0; iy <= 4; ++iy) {
        const int n = 1 + ix + 5 * iy + 25 * iz;
        EXPECT_NEAR(r.u.at(n), centre * poiseuille(iy / 4.0), 3e-3) << "node " << n;
        EXPECT_NEAR(r.v.at(n), 0.0, 2e-3) << "node " << n;
      }
    }
}

// The schemes are built for 4-node quadrilaterals: a deck of 9-node elements
// stops at input with a line naming the method and the element size.
TEST(SchemeDeck, NineNodeElementsAreRefused) {
  for (int metod : {2, 4}) {
    DeckInput s = channel(metod, 1, 0.01, true);
    s.N = 9;
    s.nx = 2;
    s.ny = 1;
    const RunResult r = testing2d::run_deck(testing2d::write_deck(s));
    EXPECT_NE(r.status, 0);
    const std::string want = "SECOND ELEMENT GROUP CARD AT LINE";
    EXPECT_NE(r.screen.find("METOD = " + std::to_string(metod) +
                            " NEEDS 4-NODE ELEMENTS; NP2DMX = 9"),
              std::string::npos)
        << r.screen;
    EXPECT_NE(r.screen.find(want), std::string::npos) << r.screen;
    EXPECT_NE(r.listing.find(want), std::string::npos);
  }
}

}  // namespace
}  // namespace flowfe
