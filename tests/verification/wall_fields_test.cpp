// The artery wall's fields against exact answers:
// - a plane strip of 16 wall elements where fields 8 and 10 obey the same
//   equation, c_t = c_xx + 4 with zero ends, from zero: both follow the sine
//   series at every node and every step (a time term measured against the
//   initial value would hold field 10 at its one-step value);
// - a pipe with a wall layer: the wall shear stress written at the lumen is
//   the fluid's, mu times the wall gradient of the computed velocity and
//   within h/2 of Poiseuille's (with the wall elements at the node counted
//   in the mean it would be half of it);
// - 8-node bricks with a capacity (SPECH 1): the oxidized LDL of the wall
//   under a lumen value growing as t follows its series, first order in DT
//   (with the capacity in the tangent alone every run would stop at step 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_run_support.hpp"
#include "elements/flow2d/flow2d_deck_support.hpp"
#include "elements/flow3d/hex_deck_support.hpp"
#include "exact_series.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

// One dataset 55 of the graphics file: the time and the first value of each
// node (the second too, for a vector).
struct Dataset {
  double time = 0.0;
  std::map<int, double> a, b;
};

// Every dataset 55 whose title line is `title`, in the order of the steps:
// the title, six header records (the sixth the time), then a node record
// (I10) and a record of values per node.
std::vector<Dataset> all_datasets(const std::string& unv, const std::string& title) {
  std::vector<Dataset> out;
  const std::string key = "\n" + title + "\n";
  for (auto at = unv.find(key); at != std::string::npos; at = unv.find(key, at + 1)) {
    Dataset d;
    d.time = std::stod(testing2d::read_dataset(unv, at + 1, d.a, &d.b));
    out.push_back(d);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Fields 8 and 10 of a plane strip.

// c_t = c_xx + 4 on 0 < x < 1, c = 0 at both ends and at t = 0:
// c = 2 x (1 - x) - sum over odd n of 16/(n pi)^3 exp(-(n pi)^2 t) sin(n pi x).
double strip_exact(double x, double t) {
  double c = 2.0 * x * (1.0 - x);
  for (int n = 1; n < 400; n += 2) {
    const double k = n * PI;
    c -= 16.0 / (k * k * k) * std::exp(-k * k * t) * std::sin(k * x);
  }
  return c;
}

// Sixteen 4-node wall elements along x (testing2d::wall_strip), at most 20
// iterations a step.
testing2d::DeckInput strip(double dt, int steps) {
  testing2d::DeckInput s = testing2d::wall_strip(16, dt, steps);
  s.MAXIT = 20;
  return s;
}

struct StripCase {
  const char* name;
  const char* title;  // of the field's dataset 55
};

void PrintTo(const StripCase& c, std::ostream* os) { *os << c.name; }

class VerifyWallStrip : public ::testing::TestWithParam<StripCase> {};

// Field 8 is written with three digits (E13.2), field 10 with six: the bound
// is the field-8 figure of the series test (8.8e-3 at DT 0.01, backward
// Euler's lag of the early steps) with room for the rounding.  A field 10
// integrated against its initial value sat at 0.0395 for 0.496 at t = 0.5.
TEST_P(VerifyWallStrip, FollowsTheSeriesAtEveryNodeAndStep) {
  const StripCase& c = GetParam();
  const testing2d::DeckInput s = strip(0.01, 50);
  const testing2d::DeckMesh d = testing2d::deck_mesh(s);
  const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const std::vector<Dataset> steps = all_datasets(r.unv, c.title);
  ASSERT_EQ(steps.size(), 50u) << "datasets of " << c.title;
  double err = 0.0, at_half = NAN;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const double t = 0.01 * static_cast<double>(k + 1);
    ASSERT_EQ(steps[k].a.size(), static_cast<std::size_t>(d.NP));
    for (const auto& [n, value] : steps[k].a)
      err = std::max(err, std::fabs(value - strip_exact(d.xs[n], t)));
    for (const auto& [n, value] : steps[k].a)
      if (k + 1 == steps.size() && d.xs[n] == 0.5) at_half = value;
  }
  report(c.name, "largest error, all nodes and steps", err, 1.5e-2);
  report(c.name, "value at x = 0.5, t = 0.5 (0.4963)", at_half, NAN);
  EXPECT_LT(err, 1.5e-2);
  EXPECT_NEAR(at_half, strip_exact(0.5, 0.5), 1.5e-2);
}

INSTANTIATE_TEST_SUITE_P(Fields, VerifyWallStrip,
                         ::testing::Values(StripCase{"Field8", " NODAL CYTOKINES"},
                                           StripCase{"Field10",
                                                     " POTENTIAL ATHEROSCLEROSIS GROW"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Wall shear stress of a pipe with a wall layer.

constexpr int PIPE_NR = 16;  // fluid elements across the radius

// Axisymmetric (x the radius, y the axis): the lumen 0 < r < 1 with 16
// elements across it, a wall layer 1 < r < 1.25 of four wall elements, 0 < y
// < 1 in four rows.  The pressure is prescribed at its Poiseuille values p =
// 4 (1 - y) (mu = 1), the inlet profile is 1 - r^2, the axis and the outlet
// hold no radial velocity; the axial velocity of the lumen is solved.
testing2d::DeckInput wall_layer_pipe() {
  testing2d::DeckInput s;
  s.title = "PIPE WITH A WALL LAYER";
  s.N = 4;
  s.INDAX = 1;
  s.nx = PIPE_NR + 4;
  s.ny = 4;
  s.x1 = 1.25;
  s.INDLDL = 1;
  s.MAXIT = 20;
  s.etype = [](int ex, int) { return ex >= PIPE_NR ? 2 : 1; };
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    fu = true;
    u = 0.0;
    fv = x >= 1.0 || y == 0.0;
    v = x < 1.0 && y == 0.0 ? 1.0 - x * x : 0.0;
  };
  s.pbc = [](double, double y, bool& fixed, double& p) { fixed = true, p = 4.0 * (1.0 - y); };
  return s;
}

TEST(VerifyWallLayerPipe, ShearStressIsTheFluidsAtTheLumen) {
  const testing2d::DeckInput s = wall_layer_pipe();
  const testing2d::DeckMesh d = testing2d::deck_mesh(s);
  const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  ASSERT_EQ(r.status, 0) << tail(r.screen);
  const std::vector<Dataset> wss = all_datasets(r.unv, " SHEAR STRESSES");
  ASSERT_FALSE(wss.empty());
  const double h = 1.0 / PIPE_NR;
  double worst_fluid = 0.0, worst_series = 0.0;
  int checked = 0;
  for (int iy = 1; iy < s.ny; ++iy) {  // the lumen's edge between inlet and outlet
    const int wall = d.node(PIPE_NR, iy), inner = d.node(PIPE_NR - 1, iy);
    const double gradient = (r.gv.at(wall) - r.gv.at(inner)) / h;  // mu = 1
    const double tau = wss.back().b.at(wall);                      // the axial component
    worst_fluid = std::max(worst_fluid, std::fabs(std::fabs(tau / gradient) - 1.0));
    worst_series = std::max(worst_series, std::fabs(std::fabs(tau) / 2.0 - 1.0));
    ++checked;
  }
  ASSERT_EQ(checked, s.ny - 1);
  report("WallLayerPipe", "|ShearStress / (mu dv/dr)| - 1", worst_fluid, 0.05);
  report("WallLayerPipe", "|ShearStress / Poiseuille's| - 1", worst_series, 0.05);
  EXPECT_LT(worst_fluid, 0.05);
  // The wall gradient of a linear profile across the last cell is 2 - h.
  EXPECT_LT(worst_series, 0.6 * h);
}

// ---------------------------------------------------------------------------
// 8-node bricks: the wall's oxidized LDL with a capacity.

// c_t = k6 c_ss across the wall (s = z - 0.5, L = 0.5), c(0, t) = t, c(L, t)
// = 0, c = 0 at t = 0: c = t (1 - s/L) - sum 2/(n pi) (1 - exp(-k6 a_n t)) /
// (k6 a_n) sin(n pi s / L), a_n = (n pi / L)^2.
double ramp_exact(double s, double t, double k6) {
  const double L = 0.5;
  double c = t * (1 - s / L);
  for (int n = 1; n <= 400; ++n) {
    const double a = n * PI / L, ka = k6 * a * a;
    c -= 2 / (n * PI) * (1 - std::exp(-ka * t)) / ka * std::sin(a * s);
  }
  return c;
}

constexpr double RAMP_END = 0.2;

// The nodal table headed `title` of every step of a listing, in order.
std::vector<std::map<int, double>> every_table(const std::string& listing,
                                               const std::string& title) {
  std::vector<std::map<int, double>> out;
  for (auto at = listing.find(title); at != std::string::npos;) {
    const auto next = listing.find(title, at + 1);
    out.push_back(testing::last_table(listing.substr(at, next - at), title));
    at = next;
  }
  return out;
}

// Lumen z < 0.5 (fluid), wall 0.5 < z < 1 of eight brick layers, SPECH 1,
// k6 = 1; field 6 prescribed as t at the lumen face (time function 1) and 0
// at the outer wall.  Field 6 at the wall nodes (z >= 0.5) at every step.
struct BrickRamp {
  double dt = 0.0;
  std::vector<double> z;                     // of the wall nodes
  std::vector<std::vector<double>> at_step;  // [step][wall node]
};

BrickRamp brick_ramp(double dt) {
  testing3d::HexDeck s;
  s.title = "BRICK WALL, LUMEN VALUE T";
  s.nx = s.ny = 1;
  s.nz = 16;
  s.INDLDL = 1;
  s.PARLDL[6] = 1.0;
  s.SPECH = 1.0;
  s.NSTAC = 0;
  s.DT = dt;
  s.NKORP = static_cast<int>(std::lround(RAMP_END / dt));
  s.MAXIT = 30;
  s.function = {{0.0, 0.0}, {1.0e3, 1.0e3}};
  s.etype = [](int, int, int ez) { return ez >= 8 ? 2 : 1; };
  s.bc = [](double, double, double z, int f, bool& fixed, double& value) {
    value = 0.0;
    if (f <= 3)
      fixed = z != 0.25;  // one layer of lumen nodes moves freely
    else if (f == 6)
      fixed = z <= 0.5 || z == 1.0, value = z == 0.5 ? 1.0 : 0.0;
    else
      fixed = true;
  };
  const testing3d::HexMesh m = testing3d::hex_mesh(s);
  const testing3d::HexRun r = testing3d::run_hex_deck(testing3d::write_hex_deck(s));
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  const std::vector<std::map<int, double>> steps = every_table(r.listing, "E L E C.  P O T E N.");
  EXPECT_EQ(steps.size(), static_cast<std::size_t>(s.NKORP)) << "DT " << dt;
  BrickRamp out;
  out.dt = dt;
  for (int n = 1; n <= m.NP; ++n)
    if (m.z(n) >= 0.5) out.z.push_back(m.z(n));
  for (const auto& table : steps) {
    std::vector<double> v;
    for (int n = 1; n <= m.NP; ++n)
      if (m.z(n) >= 0.5) v.push_back(table.count(n) ? table.at(n) : NAN);
    out.at_step.push_back(v);
  }
  return out;
}

// The largest difference over the wall nodes and the times of the coarse
// run between the coarse run and `fine` (a run with a step an integer part
// of the coarse one), or the series when `fine` is null.
double ramp_difference(const BrickRamp& coarse, const BrickRamp* fine, double from = 0.0) {
  if (coarse.at_step.empty()) return NAN;
  double d = 0.0;
  for (std::size_t k = 0; k < coarse.at_step.size(); ++k) {
    const double t = coarse.dt * static_cast<double>(k + 1);
    if (t < from - 1e-12) continue;
    for (std::size_t j = 0; j < coarse.z.size(); ++j) {
      double other = ramp_exact(coarse.z[j] - 0.5, t, 1.0);
      if (fine) {
        const auto r = static_cast<std::size_t>(std::lround(coarse.dt / fine->dt));
        if ((k + 1) * r > fine->at_step.size()) return NAN;
        other = fine->at_step[(k + 1) * r - 1][j];
      }
      d = std::max(d, std::fabs(coarse.at_step[k][j] - other));
    }
  }
  return std::isfinite(d) ? d : NAN;
}

// The error over all steps to t = 0.2 and the order in DT from the changes
// under step halving at t = 0.1 and later, in which the spatial error of the
// mesh cancels.  Measured: 1.92e-3 at DT 0.02 and 1.06e-3 at DT 0.01, order
// 1.12; the first steps, where the lumen value starts to move against a wall
// at rest, converge at a lower order (0.74 over all steps), later ones at a
// higher one as the transient decays (1.43 from t = 0.2).  With the capacity
// in the tangent alone every such run stopped at step 1, field 6 not
// converged.
TEST(VerifyBrickWallCapacity, FollowsTheSeriesFirstOrderInDT) {
  const BrickRamp a = brick_ramp(0.02), b = brick_ramp(0.01), c = brick_ramp(0.005);
  const double e1 = ramp_difference(a, nullptr), e2 = ramp_difference(b, nullptr);
  const double order = std::log2(ramp_difference(a, &b, 0.1) / ramp_difference(b, &c, 0.1));
  report("BrickWallCapacity", "error at DT 0.02, all steps", e1, 1e-2);
  report("BrickWallCapacity", "error at DT 0.01, all steps", e2, 1e-2);
  report("BrickWallCapacity", "order in DT from t = 0.1", order, 1.0);
  EXPECT_LT(e1, 1e-2);
  EXPECT_LT(e2, 0.7 * e1);
  EXPECT_NEAR(order, 1.0, 0.25);
}

}  // namespace
}  // namespace flowfe::verification
