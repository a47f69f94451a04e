// The order in time of each IALFA on hexahedra and tetrahedra: the start-up
// of the flow between a fixed plate (y = 0) and a plate whose speed grows as
// t (y = 1), by self-convergence under step halving.  (The 10-node
// tetrahedron takes its mass with a rule of degree 4: with the four-point
// rule of its other terms the mass matrix had rank 4 of 10, the components
// without mass were not integrated to second order, and Crank-Nicolson gave
// a ratio of 1.86.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "deck3d_support.hpp"

using namespace flowfe::testing3d;

namespace {

// vx at the node (0, 0.5, 0) at T = 0.4, from the last VTK step file.
double startup_mid_u(Kind kind, int ialfa, int steps) {
  Deck3Input s;
  s.kind = kind;
  s.ny = 2;
  s.NSTAC = 0;
  s.IALFA = ialfa;
  s.NKORP = steps;
  s.DT = 0.4 / steps;
  s.AMI = 0.1;
  s.EPSTR = 1e-10;
  s.IVTK = 1;
  s.ramp = true;
  s.bc = [](double, double y, double) {
    VelFix f;
    f.fy = f.fz = true;
    if (y == 0.0 || y == 1.0) {
      f.fx = true;
      f.vx = y;
    }
    return f;
  };
  // With v and w fixed everywhere the pressure would be free along y and z:
  // it is fixed at every pressure node.
  s.fixp = [](double, double, double) { return true; };
  s.fix_all_matching_p = true;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  EXPECT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 1500 ? r.screen.size() - 1500 : 0);
  int mid = 0;
  for (int n = 1; n <= m.NP; ++n)
    if (m.xyz[n][0] == 0.0 && m.xyz[n][1] == 0.5 && m.xyz[n][2] == 0.0) mid = n;
  EXPECT_GT(mid, 0);
  const auto it = r.vtk.find("Velocities");
  if (it == r.vtk.end() || it->second.size() < 3u * mid) return NAN;
  return it->second[3 * (mid - 1)];
}

struct OrderCase {
  Kind kind;
  int IALFA;
  double ratio;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << "NDIM_" << nodes_of(c.kind) << "_IALFA_" << c.IALFA;
}

class TimeOrder3D : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TimeOrder3D, SelfConvergenceUnderStepHalving) {
  const OrderCase c = GetParam();
  std::vector<double> u;
  for (int steps : {16, 32, 64}) u.push_back(startup_mid_u(c.kind, c.IALFA, steps));
  const double d1 = std::fabs(u[0] - u[1]), d2 = std::fabs(u[1] - u[2]);
  ASSERT_GT(d2, 1e-9) << "the steps must change the answer";
  EXPECT_NEAR(d1 / d2, c.ratio, 0.12 * c.ratio) << u[0] << " " << u[1] << " " << u[2];
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TimeOrder3D,
    ::testing::Values(OrderCase{Kind::H8, 1, 2.0}, OrderCase{Kind::H8, 2, 4.0},
                      OrderCase{Kind::H21, 2, 4.0}, OrderCase{Kind::T4, 2, 4.0},
                      OrderCase{Kind::T5, 2, 4.0}, OrderCase{Kind::T10, 2, 4.0},
                      OrderCase{Kind::T4, 3, 2.0}),
    [](const auto& info) {
      return "NDIM" + std::to_string(nodes_of(info.param.kind)) + "_IALFA" +
             std::to_string(info.param.IALFA);
    });

// Crank-Nicolson on the square duct 0 < x, y < 1 of 5-node tetrahedra (the
// walls x, y = 0, 1 at rest, the ends free along z), driven from rest by the
// body force 1 along z (viscosity 1), in steps of 1e-3: at t = 0.1 the
// centre velocity of the double sine series is 0.06226.  (With a negative
// bubble mass the steps small against the mesh's diffusion time grow without
// bound.)
TEST(BubbleTetrahedra, CrankNicolsonDuctReachesTheSeries) {
  Deck3Input s;
  s.kind = Kind::T5;
  s.nx = s.ny = 4;
  s.nz = 1;
  s.NSTAC = 0;
  s.IALFA = 2;
  s.NKORP = 100;
  s.DT = 1e-3;
  s.EPSTR = 1e-8;
  s.FZ = 1.0;
  s.IVTK = 1;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (z == 0.0 || z == 1.0) f.fx = f.fy = true;
    return f;
  };
  s.fixp = [](double, double, double) { return true; };
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 1500 ? r.screen.size() - 1500 : 0);
  const auto it = r.vtk.find("Velocities");
  ASSERT_NE(it, r.vtk.end());
  double largest = 0.0, centre = NAN;
  for (int n = 1; n <= m.NP; ++n) {
    largest = std::max(largest, std::fabs(it->second[3 * (n - 1) + 2]));
    if (m.xyz[n][0] == 0.5 && m.xyz[n][1] == 0.5 && m.xyz[n][2] == 0.0)
      centre = it->second[3 * (n - 1) + 2];
  }
  std::printf("centre %.5f largest %.5f\n", centre, largest);
  EXPECT_NEAR(centre, 0.06226, 2e-2);
  EXPECT_LT(largest, 0.06226 + 2e-2);
}

}  // namespace
