// Flow along a rectangular duct at the sizes of real runs (about 30,000 equations,
// sparse solver): 8-node hexahedra with penalty, 21-node hexahedra and 10-node
// tetrahedra with mixed pressure, against the series solution of the duct;
// and the penalty duct started from rest, marched to its steady state.  The
// flow is driven by a body force G along z, the pressure gradient of
// Poiseuille flow; the ends are open (vx = vy = 0, w free, no traction), so
// the flow is fully developed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "exact_series.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

using testing3d::Deck3Input;
using testing3d::Kind;
using testing3d::Mesh3;
using testing3d::Run3;
using testing3d::VelFix;

constexpr double G = 1.0, MU = 1.0;

struct DuctCase {
  const char* name;
  Kind kind;
  int nx, ny, nz;
  double width, length;  // the section is width x 1
  double PENALT;
  double bound;  // largest |w - series| over the centre velocity
};

void PrintTo(const DuctCase& c, std::ostream* os) { *os << c.name; }

Deck3Input duct(const DuctCase& c) {
  Deck3Input s;
  s.title = std::string("SQUARE DUCT, ") + c.name;
  s.kind = c.kind;
  s.nx = c.nx;
  s.ny = c.ny;
  s.nz = c.nz;
  s.x1 = c.width;
  s.z1 = c.length;
  s.FZ = G;
  s.AMI = MU;
  s.PENALT = c.PENALT;
  s.ISPARS = 1;
  s.MAXIT = 30;
  s.EPSTR = c.PENALT > 0.0 ? 1e-5 : 1e-6;
  const double W = c.width, L = c.length;
  s.bc = [W, L](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == W || y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (z == 0.0 || z == L) f.fx = f.fy = true;
    return f;
  };
  return s;
}

// Largest |w - series| and the largest transverse speed over the nodes.
std::pair<double, double> duct_errors(const DuctCase& c, const Mesh3& m, const Run3& r) {
  std::map<std::pair<double, double>, double> series;
  double ew = 0.0, euv = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    const auto& x = m.xyz[n];
    const auto key = std::make_pair(x[0], x[1]);
    auto it = series.find(key);
    if (it == series.end())
      it = series.emplace(key, duct_steady(x[0], x[1], c.width, 1.0, G, MU)).first;
    ew = std::max(ew, std::fabs(r.w.at(n) - it->second));
    euv = std::max({euv, std::fabs(r.u.at(n)), std::fabs(r.v.at(n))});
  }
  return {ew, euv};
}

class VerifyDuct : public ::testing::TestWithParam<DuctCase> {};

TEST_P(VerifyDuct, SteadyFlowMatchesTheSeries) {
  const DuctCase& c = GetParam();
  const Deck3Input s = duct(c);
  const Mesh3 m = make_mesh(s);
  const long neq = equations(s, m);
  EXPECT_GE(neq, 30000);
  const Run3 r = testing3d::run3(write_deck(s, m));
  ASSERT_EQ(r.status, 0) << tail(r.screen) << tail(r.listing);
  ASSERT_EQ(static_cast<int>(r.w.size()), m.NP);
  const double wc = duct_steady(0.5 * c.width, 0.5, c.width, 1.0, G, MU);
  const auto [ew, euv] = duct_errors(c, m, r);
  report(c.name, std::to_string(neq) + " equations, |w - series|/wc", ew / wc, c.bound);
  report(c.name, "largest |u|, |v| over wc", euv / wc, 2e-3);
  EXPECT_LT(ew / wc, c.bound);
  EXPECT_LT(euv / wc, 2e-3);
}

// Measured |w - series| over the centre velocity: 2.3e-3 (8-node, penalty
// 1e7, 2 x 1 section of 24 x 12 cells, 30,107 equations), 1.6e-3 (21-node,
// square section of 8 x 8, 30,622),
// 1.9e-3 (10-node, 8 x 8 cells of six, 31,338); the transverse velocities of
// the mixed elements up to 5.7e-4.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VerifyDuct,
    ::testing::Values(DuctCase{"Hexahedra8Penalty", Kind::H8, 24, 12, 40, 2.0, 3.0, 1.0e7, 5e-3},
                      DuctCase{"Hexahedra21", Kind::H21, 8, 8, 34, 1.0, 3.0, 0.0, 3e-3},
                      DuctCase{"Tetrahedra10", Kind::T10, 8, 8, 22, 1.0, 2.0, 0.0, 3e-3}),
    [](const auto& info) { return std::string(info.param.name); });

// The penalty duct from rest: backward Euler with DT 0.05 over 20 steps
// (the slowest mode decays as exp(-2 pi^2 t)) ends at the steady flow
// (measured 3.1e-3, as the steady run).
TEST(VerifyDuctTransient, PenaltyDuctFromRestReachesTheSeries) {
  const DuctCase c{"Hexahedra8PenaltyFromRest", Kind::H8, 16, 16, 45, 1.0, 3.0, 1.0e7, 5e-3};
  Deck3Input s = duct(c);
  s.NSTAC = 0;
  s.NKORP = 20;
  s.DT = 0.05;
  const Mesh3 m = make_mesh(s);
  const long neq = equations(s, m);
  const Run3 r = testing3d::run3(write_deck(s, m));
  ASSERT_EQ(r.status, 0) << tail(r.screen) << tail(r.listing);
  EXPECT_NE(r.screen.find(" STEP=           20"), std::string::npos);
  ASSERT_EQ(static_cast<int>(r.w.size()), m.NP);
  const double wc = duct_steady(0.5 * c.width, 0.5, c.width, 1.0, G, MU);
  const auto [ew, euv] = duct_errors(c, m, r);
  report(c.name, std::to_string(neq) + " equations, t = 1, |w - series|/wc", ew / wc, c.bound);
  EXPECT_LT(ew / wc, c.bound);
  EXPECT_LT(euv / wc, 1e-4);
}

}  // namespace
}  // namespace flowfe::verification
