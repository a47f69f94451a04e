// End-to-end runs of the transport models on a lumen (fluid elements, y < 0.5)
// under an artery wall (wall elements, 0.5 < y < 1), with no flow: the
// transport fields of the wall solve one-dimensional diffusion problems across
// the wall whose exact nodal values are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "core/text_count.hpp"
#include "flow2d_deck_support.hpp"

using namespace flowfe::testing2d;

using flowfe::testing::count_of;

namespace {

#define RUN_OK(r)                                                     \
  do {                                                                \
    ASSERT_EQ((r).status, 0) << (r).screen.substr(0, 3000);           \
    ASSERT_FALSE((r).f6.empty()) << "no nodal tables in the listing"; \
  } while (0)

// Listing precision: five significant digits.
void near5(double got, double want, double scale, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-5 * scale) << what;
}

// Lumen and wall on [0,1] x [0,1], every velocity fixed at 0 except in the
// lumen's interior, every pressure fixed.
DeckInput artery(int N, int INDLDL) {
  DeckInput s;
  s.title = "ARTERY WALL TRANSPORT";
  s.N = N;
  s.nx = 2;
  s.ny = 4;
  s.INDLDL = INDLDL;
  s.MAXIT = 10;
  s.EPSTR = 1e-9;
  s.etype = [](int, int ey) { return ey >= 2 ? 2 : 1; };
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = fv = y == 0.0 || y >= 0.5 || x == 0.0 || x == 1.0;
    u = v = 0.0;
  };
  return s;
}

// Model 1: oxidized LDL (field 6) diffuses across the wall with PARLDL(6)
// from 1 at the lumen to 0 at the outer wall, consumed by the wall-LDL term
// N*PARLDL(11)*f11 (N = 4 nodes, f11 = 1): -k6 c'' = -q gives
// c = 1 - (2 + q/(4 k6)) (y - 0.5) + q/(2 k6) (y - 0.5)^2.  Macrophages (field
// 7) diffuse with PARLDL(7) from 0 to 2: a straight line.
TEST(TransportDeck, Model1WallDiffusionWithSink) {
  DeckInput s = artery(4, 1);
  s.PARLDL[6] = 1.0;
  s.PARLDL[7] = 0.3;
  s.PARLDL[11] = 0.5;
  s.pbc = [](double, double, bool& fixed, double& p) { fixed = true, p = 0.0; };
  s.field_bc = [](double, double y, int f, bool& fixed, double& value) {
    fixed = !(f == 6 || f == 7) || y <= 0.5 || y == 1.0;
    value = 0.0;
    if (f == 6 && y == 0.5) value = 1.0;
    if (f == 7 && y == 1.0) value = 2.0;
    if (f == 11 && y >= 0.5) value = 1.0;
  };
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  RUN_OK(r);
  const double q = 4 * 0.5 * 1.0, k6 = 1.0;
  for (int n = 1; n <= d.NP; ++n) {
    const double y = d.ys[n];
    if (y < 0.5) continue;
    const double e = y - 0.5;
    near5(r.f6.at(n), 1 - (2 + q / (4 * k6)) * e + q / (2 * k6) * e * e, 1.0,
          "field 6 at y = " + std::to_string(y));
    near5(r.f7.at(n), 4 * e, 2.0, "field 7 at y = " + std::to_string(y));
  }
}

// Model 2 (4-node elements: 9-node element cards carry no type word): the Darcy pressure (field 7) of the wall with
// coefficient 1e-18/AMI is 0 at the outer wall and fed at the lumen side by
// the volume flux PARLDL(3)(p - f7) of the interface records (p = 3):
// f7 = b (1 - y), b = k3 p / (1e-18/AMI + k3/2).  Field 6 diffuses with
// PARLDL(6) from 1 to 0 without consumption or solute flux: a straight line.
TEST(TransportDeck, Model2DarcyPressureWithTransmuralFlux) {
  DeckInput s = artery(4, 2);
  s.AMI = 1.0;
  s.PARLDL[3] = 2e-18;
  s.PARLDL[6] = 0.7;
  s.PARLDL[8] = 1.0;
  s.pbc = [](double, double, bool& fixed, double& p) { fixed = true, p = 3.0; };
  s.field_bc = [](double, double y, int f, bool& fixed, double& value) {
    fixed = !(f == 6 || f == 7) || y < 0.5 || y == 1.0 || (f == 6 && y == 0.5);
    value = f == 6 && y == 0.5 ? 1.0 : 0.0;
  };
  const DeckMesh d = deck_mesh(s);
  // Interface records on the lower side of the wall elements of row 2.
  for (int ex = 0; ex < s.nx; ++ex) {
    const int e = 1 + ex + 2 * s.nx, ix = d.m * ex, iy = d.m * 2;
    s.tractions.push_back({e, d.node(ix, iy), d.node(ix + d.m, iy), 1, 0});
  }
  const RunResult r = run_deck(write_deck(s));
  RUN_OK(r);
  const double b = 2e-18 * 3.0 / (1e-18 + 1e-18);
  for (int n = 1; n <= d.NP; ++n) {
    const double y = d.ys[n];
    if (y < 0.5) continue;
    near5(r.f7.at(n), b * (1 - y), 3.0, "field 7 at y = " + std::to_string(y));
    near5(r.f6.at(n), 2 * (1 - y), 1.0, "field 6 at y = " + std::to_string(y));
  }
}


// Model 1 in a transient run (backward Euler): oxidized LDL (field 6) starts
// at 0 in the wall, its lumen value grows as t (time function 1) and the
// outer wall holds 0; every other field is fixed at 0.  Across the wall
// (s = y - 0.5, L = 0.5), c_t = k6 c_ss with c(0,t) = t, c(L,t) = 0, whose
// series is c = t (1 - s/L) - sum 2/(n pi) (1 - exp(-k6 a_n t)) / (k6 a_n)
// sin(n pi s/L), a_n = (n pi / L)^2.
double ramp_exact(double s, double t, double k6) {
  const double L = 0.5, pi = std::acos(-1.0);
  double c = t * (1 - s / L);
  for (int n = 1; n <= 400; ++n) {
    const double a = n * pi / L, ka = k6 * a * a;
    c -= 2 / (n * pi) * (1 - std::exp(-ka * t)) / ka * std::sin(a * s);
  }
  return c;
}

// The largest error of field 6 over the wall nodes at T = 0.1; four wall
// elements across the wall.
double ramp_error(int steps) {
  DeckInput s = artery(4, 1);
  s.ny = 8;
  s.etype = [](int, int ey) { return ey >= 4 ? 2 : 1; };
  s.NSTAC = 0;
  s.NKORP = steps;
  s.DT = 0.1 / steps;
  s.PARLDL[6] = 1.0;
  s.SPECH = 1.0;
  s.function = {{0.0, 0.0}, {1.0e6, 1.0e6}};
  s.pbc = [](double, double, bool& fixed, double& p) { fixed = true, p = 0.0; };
  s.field_bc = [](double, double y, int f, bool& fixed, double& value) {
    fixed = f != 6 || y <= 0.5 || y == 1.0;
    value = f == 6 && y == 0.5 ? 1.0 : 0.0;
  };
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  EXPECT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  double err = r.f6.empty() ? NAN : 0.0;
  for (int n = 1; n <= d.NP; ++n)
    if (d.ys[n] >= 0.5 && r.f6.count(n))
      err = std::max(err, std::fabs(r.f6.at(n) - ramp_exact(d.ys[n] - 0.5, 0.1, 1.0)));
  return err;
}

// The error shrinks with the step to the spatial floor of the four linear
// elements (5.8e-5 for DT -> 0).  The mass coupling of the free nodes to the
// moving lumen value, M_ib dg/dt, carries the growth of the wall values: a
// previous level that took the prescribed value of the new time dropped it
// and the error stayed at 1.9e-3 for every step.
TEST(TransportDeck, Model1MovingLumenValueUnderBackwardEuler) {
  const struct {
    int steps;
    double bound;
  } rows[] = {{10, 4e-4}, {160, 1.5e-4}};
  for (const auto& row : rows)
    EXPECT_LT(ramp_error(row.steps), row.bound) << row.steps << " steps";
}

// A surface load of the wall (a side record whose fourth word is 4) follows
// time function 4, which the element routines evaluate: a run past that
// function's last point says so once, on the screen and in the listing, as
// it does for the functions of prescribed values.
TEST(TransportDeck, SurfaceLoadFunctionPastItsEndSaysSoOnce) {
  DeckInput s = artery(4, 1);
  s.NSTAC = 0;
  s.NKORP = 3;
  s.DT = 1.0;
  s.PARLDL[6] = 1.0;
  s.SPECH = 1.0;
  s.function4 = {{0.0, 1.0}, {1.5, 1.0}};
  s.pbc = [](double, double, bool& fixed, double& p) { fixed = true, p = 0.0; };
  s.field_bc = [](double, double y, int f, bool& fixed, double& value) {
    fixed = f != 6 || y <= 0.5;
    value = 0.0;
  };
  const DeckMesh d = deck_mesh(s);
  // Loads on the outer side of the top row of wall elements.
  for (int ex = 0; ex < s.nx; ++ex) {
    const int e = 1 + ex + (s.ny - 1) * s.nx, ix = d.m * ex, iy = d.m * s.ny;
    s.tractions.push_back({e, d.node(ix, iy), d.node(ix + d.m, iy), 4, 0});
  }
  const RunResult r = run_deck(write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  const std::string note =
      "NOTE: STEP     2 (TIME  2.000E+00) IS PAST THE LAST POINT OF TIME FUNCTION   4 (TIME  "
      "1.500E+00): ITS LAST VALUE  1.000E+00 IS HELD FROM HERE ON";
  EXPECT_EQ(count_of(r.screen, note), 1) << r.screen.substr(0, 3000);
  EXPECT_EQ(count_of(r.listing, note), 1);
  EXPECT_EQ(count_of(r.screen, "IS PAST THE LAST POINT"), 1);
}

// Fields 8 and 10 of a strip of wall elements along x obey the same
// equation, c_t = c_xx + 4 (k1 = 1 with c6 = c7 = 1 the source, k8 = 1 and 1
// the diffusion), zero at both ends, SPECH 1: after five steps of 0.02 both
// stand at the same values, 2 x (1 - x) less the decaying modes (0.300 at x =
// 0.5, three digits for field 8 in the graphics file).  Field 10 measured
// against its initial value instead of its previous step sat at its one-step
// value, 0.078.
TEST(TransportDeck, Model1Field10KeepsItsOwnPreviousStep) {
  const DeckInput s = wall_strip(4, 0.02, 5);
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  std::map<int, double> f8, f10;
  last_dataset(r.unv, " NODAL CYTOKINES", f8, nullptr);
  last_dataset(r.unv, " POTENTIAL ATHEROSCLEROSIS GROW", f10, nullptr);
  ASSERT_EQ(f10.size(), static_cast<std::size_t>(d.NP));
  for (int n = 1; n <= d.NP; ++n) {
    EXPECT_NEAR(f10.at(n), f8.at(n), 5e-3 * std::max(1.0, f8.at(n))) << "node " << n;
    if (d.xs[n] == 0.5) {
      EXPECT_GT(f10.at(n), 0.25) << "node " << n;
    }
  }
}

// The wall shear stress at the lumen of a pipe with a wall layer is the
// fluid's: the axial velocity 1 - r^2 is prescribed in the lumen (r < 1,
// two elements across, axisymmetric), the wall layer 1 < r < 1.5 holds
// still, and the stress written at the lumen's edge is mu times the wall
// gradient of the bilinear profile across the last cell, (v(0.5) - v(1)) /
// 0.5 = 1.5.  Counting the wall elements at the node halved it.
TEST(TransportDeck, Model1WallShearStressIsTheFluidsAtTheLumen) {
  DeckInput s;
  s.title = "PIPE WITH A WALL LAYER";
  s.N = 4;
  s.INDAX = 1;
  s.nx = 3;
  s.ny = 2;
  s.x1 = 1.5;
  s.AMI = 0.7;
  s.INDLDL = 1;
  s.etype = [](int ex, int) { return ex >= 2 ? 2 : 1; };
  s.bc = [](double x, double, bool& fu, double& u, bool& fv, double& v) {
    fu = fv = true;
    u = 0.0;
    v = x < 1.0 ? 1.0 - x * x : 0.0;
  };
  s.pbc = [](double, double, bool& fixed, double& p) { fixed = true, p = 0.0; };
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(0, 3000);
  std::map<int, double> tr, tz;
  last_dataset(r.unv, " SHEAR STRESSES", tr, &tz);
  ASSERT_FALSE(tz.empty()) << "no shear-stress dataset";
  const int edge = d.node(2, 1);  // r = 1 between the two rows
  EXPECT_NEAR(std::fabs(tz.at(edge)), 0.7 * 1.5, 1e-5 * 0.7 * 1.5);
}

}  // namespace
