// Time integration against exact answers: flows started from rest whose walls
// move along the flow with speed U f(t), f(t) = 1 - cos(2 pi t / T), so that
// the prescribed values change at every step.  The plane channel (one wall
// moving), the pipe (axisymmetric, its wall sliding along the axis) and the
// square duct (21-node hexahedra, all four walls moving), each
// with IALFA 1 (backward Euler), 2 (Crank-Nicolson) and 3 (theta = 2/3) at
// three steps DT, DT/2, DT/4, against the series solutions at t = T:
// - the order observed from the changes under step halving (the spatial
//   error of the mesh cancels in them) is 1 or 2 within 15 %;
// - the limit of the three, extrapolated with the scheme's order, is within
//   the spatial floor of the mesh of the series, and the answer of the
//   finest step within 1.5 times that bound: a scheme that converges in DT
//   to a wrong limit fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "elements/flow2d/flow2d_deck_support.hpp"
#include "exact_series.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

constexpr double PERIOD = 0.2, OMEGA = 2.0 * PI / PERIOD, U = 1.0, NU = 1.0;
constexpr double T_END = PERIOD;

enum class Flow { Channel, Pipe, Duct };

struct MovingCase {
  const char* name;
  Flow flow;
  int IALFA;
  int steps;     // steps of the coarsest run to T_END
  double order;  // expected order
  double floor;  // bound of the spatial floor (largest error of the limit)
};

void PrintTo(const MovingCase& c, std::ostream* os) { *os << c.name; }

// f(t) at every step of the finest run, and a little beyond T_END.
std::vector<std::pair<double, double>> wall_function(double dt) {
  std::vector<std::pair<double, double>> fn;
  const int n = static_cast<int>(std::lround(T_END / dt)) + 2;
  for (int k = 0; k <= n; ++k) fn.emplace_back(k * dt, 1.0 - std::cos(OMEGA * k * dt));
  return fn;
}

// The axial velocity at every node at T_END (by node order) and the series
// there.
struct Answer {
  std::vector<double> value, exact;
};

Answer plane(const MovingCase& c, int steps, double table_dt) {
  testing2d::DeckInput s;
  const bool pipe = c.flow == Flow::Pipe;
  s.title = pipe ? "PIPE, WALL SLIDING ALONG THE AXIS" : "CHANNEL, ONE WALL MOVING";
  s.N = 9;
  if (pipe) {
    s.INDAX = 1;
    s.nx = 4;
    s.ny = 1;
    s.y1 = 0.25;
  } else {
    s.nx = 1;
    s.ny = 4;
    s.x1 = 0.25;
  }
  s.NSTAC = 0;
  s.IALFA = c.IALFA;
  s.NKORP = steps;
  s.DT = T_END / steps;
  s.EPSTR = 1e-10;
  s.DENS = 1.0;
  s.AMI = NU;
  s.function = wall_function(table_dt);
  s.bc = [pipe](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (pipe) {  // x the radius, y the axis
      fu = true;
      u = 0.0;
      if (x == 1.0) {
        fv = true;
        v = U;
      }
      return;
    }
    fv = true;
    v = 0.0;
    if (y == 0.0 || y == 1.0) {
      fu = true;
      u = y == 1.0 ? U : 0.0;
    }
  };
  s.fixp = {{0, 0}};
  const testing2d::DeckMesh d = testing2d::deck_mesh(s);
  const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  Answer a;
  const auto& field = pipe ? r.gv : r.gu;
  const PipeMovingWall pipe_series;
  for (int n = 1; n <= d.NP; ++n) {
    a.value.push_back(field.count(n) ? field.at(n) : NAN);
    a.exact.push_back(pipe ? pipe_series(d.xs[n], T_END, 1.0, NU, U, OMEGA)
                           : channel_moving_wall(d.ys[n], T_END, 1.0, NU, U, OMEGA));
  }
  return a;
}

Answer duct(const MovingCase& c, int steps, double table_dt) {
  testing3d::Deck3Input s;
  s.title = "SQUARE DUCT, WALLS MOVING ALONG IT";
  s.kind = testing3d::Kind::H21;
  s.nx = s.ny = 4;
  s.nz = 2;
  s.z1 = 0.5;
  s.NSTAC = 0;
  s.IALFA = c.IALFA;
  s.NKORP = steps;
  s.DT = T_END / steps;
  s.EPSTR = 1e-6;
  s.AMI = NU;
  s.IVTK = 1;
  s.NPRINT = steps;
  s.function = wall_function(table_dt);
  s.bc = [](double x, double y, double z) {
    testing3d::VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) {
      f.fx = f.fy = f.fz = true;
      f.vz = U;
    }
    if (z == 0.0 || z == 0.5) f.fx = f.fy = true;
    return f;
  };
  const testing3d::Mesh3 m = make_mesh(s);
  const testing3d::Run3 r = testing3d::run3(write_deck(s, m));
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  Answer a;
  const auto it = r.vtk.find("Velocities");
  std::map<std::pair<double, double>, double> series;
  for (int n = 1; n <= m.NP; ++n) {
    const auto& x = m.xyz[n];
    const bool have = it != r.vtk.end() && it->second.size() >= 3u * n;
    a.value.push_back(have ? it->second[3 * (n - 1) + 2] : NAN);
    const auto key = std::make_pair(x[0], x[1]);
    auto e = series.find(key);
    if (e == series.end())
      e = series.emplace(key, duct_moving_walls(x[0], x[1], T_END, 1.0, 1.0, NU, U, OMEGA)).first;
    a.exact.push_back(e->second);
  }
  return a;
}

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return std::isfinite(d) ? d : NAN;
}

class VerifyMovingWalls : public ::testing::TestWithParam<MovingCase> {};

TEST_P(VerifyMovingWalls, OrderAndLimitAgainstTheSeries) {
  const MovingCase& c = GetParam();
  const int finest = 4 * c.steps;
  const double table_dt = T_END / finest;
  std::vector<Answer> runs;
  for (int k : {1, 2, 4}) {
    runs.push_back(c.flow == Flow::Duct ? duct(c, k * c.steps, table_dt)
                                        : plane(c, k * c.steps, table_dt));
    ASSERT_EQ(runs.back().value.size(), runs.front().value.size());
  }
  const std::vector<double>& exact = runs[0].exact;
  const double e1 = max_diff(runs[0].value, exact), e2 = max_diff(runs[1].value, exact),
               e3 = max_diff(runs[2].value, exact);
  const double d12 = max_diff(runs[0].value, runs[1].value);
  const double d24 = max_diff(runs[1].value, runs[2].value);
  const double p = std::log2(d12 / d24);
  std::vector<double> limit(exact.size());
  const double r = std::pow(2.0, c.order) - 1.0;
  for (std::size_t k = 0; k < limit.size(); ++k)
    limit[k] = runs[2].value[k] + (runs[2].value[k] - runs[1].value[k]) / r;
  const double e_limit = max_diff(limit, exact);
  const std::string steps = std::to_string(c.steps);
  report(c.name, "error at " + steps + " steps", e1, NAN);
  report(c.name, "error at 2 x " + steps + " steps", e2, NAN);
  report(c.name, "error at 4 x " + steps + " steps", e3, 1.5 * c.floor);
  report(c.name, "observed order", p, c.order);
  report(c.name, "error of the extrapolated limit", e_limit, c.floor);
  EXPECT_NEAR(p, c.order, 0.15 * c.order);
  EXPECT_LT(e_limit, c.floor);
  EXPECT_LT(e3, 1.5 * c.floor);
}

// Measured at t = T: the limits of every IALFA are 1.37e-3 (channel, four
// 9-node elements across), 1.0e-3 (pipe, four across the radius) and
// 3.2e-3 (duct, 4 x 4 x 2 21-node hexahedra) off the series, for a wall speed
// of up to 2: the spatial floor of each mesh.  A backward Euler that sets the
// prescribed values of the new time before the levels shift loses their
// motion in the mass term: its limits are 6.3e-3, 6.8e-3 and 9.7e-3, while
// its observed order stays 1.
INSTANTIATE_TEST_SUITE_P(
    Schemes, VerifyMovingWalls,
    ::testing::Values(MovingCase{"ChannelBackwardEuler", Flow::Channel, 1, 400, 1.0, 1.6e-3},
                      MovingCase{"ChannelCrankNicolson", Flow::Channel, 2, 40, 2.0, 1.6e-3},
                      MovingCase{"ChannelTheta", Flow::Channel, 3, 200, 1.0, 1.6e-3},
                      MovingCase{"PipeBackwardEuler", Flow::Pipe, 1, 400, 1.0, 1.2e-3},
                      MovingCase{"PipeCrankNicolson", Flow::Pipe, 2, 40, 2.0, 1.2e-3},
                      MovingCase{"PipeTheta", Flow::Pipe, 3, 200, 1.0, 1.2e-3},
                      MovingCase{"DuctBackwardEuler", Flow::Duct, 1, 100, 1.0, 3.7e-3},
                      MovingCase{"DuctCrankNicolson", Flow::Duct, 2, 40, 2.0, 3.7e-3},
                      MovingCase{"DuctTheta", Flow::Duct, 3, 100, 1.0, 3.7e-3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe::verification
