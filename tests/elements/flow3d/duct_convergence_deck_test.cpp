// The convergence decision on penalty ducts of 8-node hexahedra: the square
// duct 0 < x, y < 1 fed at z = 0 with the fully developed profile (the series
// solution) and free at its far end, on the sparse path.  Its transverse
// velocities are a small fraction of the axial one (the developing flow of
// the discrete profile), and from the second iteration on every increment
// sits at the rounding floor of the penalty system.  Judged against their own
// reference, the transverse components never pass at that floor and the run
// ends at MAXIT; judged with the axial one, as the velocity, they converge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "deck3d_support.hpp"

using namespace flowfe::testing3d;

namespace {

// The fully developed velocity of the unit square duct for -lap w = 1 (the
// single series), divided by its centre value 0.07367 so that the inflow
// peaks at 1.
double developed(double x, double y) {
  double w = 0.5 * x * (1.0 - x);
  for (int n = 1; n < 200; n += 2) {
    const double a = n * M_PI;
    w -= 4.0 / (a * a * a) * std::sin(a * x) * std::cosh(a * (y - 0.5)) / std::cosh(0.5 * a);
  }
  return w / 0.0736713532;
}

int count(const std::string& text, const std::string& what) {
  int k = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++k;
  return k;
}

struct DuctCase {
  const char* name;
  int n, nz;  // n x n cells across, nz along
  double PENALT, EPSTR;
};

void PrintTo(const DuctCase& c, std::ostream* os) { *os << c.name; }

class PenaltyDuct : public ::testing::TestWithParam<DuctCase> {};

// Every duct converges in at most six iterations of its flow pass (its
// transport pass adds one), and its outlet carries the developed profile:
// the centre velocity within 3 % of the series (the mesh's error).
Deck3Input duct(const DuctCase& c) {
  Deck3Input s;
  s.kind = Kind::H8;
  s.nx = s.ny = c.n;
  s.nz = c.nz;
  s.z1 = static_cast<double>(c.nz) / c.n;
  s.PENALT = c.PENALT;
  s.EPSTR = c.EPSTR;
  s.MAXIT = 30;
  s.ISPARS = 1;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0 || z == 0.0) f.fx = f.fy = f.fz = true;
    if (z == 0.0) f.vz = developed(x, y);
    return f;
  };
  return s;
}

TEST_P(PenaltyDuct, ConvergesInAFewIterations) {
  const DuctCase c = GetParam();
  const Deck3Input s = duct(c);
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  const int solves = count(r.screen, " ITER=");
  std::printf("%s: exit %d, %d solves\n", c.name, r.status, solves);
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  EXPECT_LE(solves - 1, 6);
  int centre = 0;
  for (int n = 1; n <= m.NP; ++n)
    if (m.xyz[n][0] == 0.5 && m.xyz[n][1] == 0.5 && m.xyz[n][2] == s.z1) centre = n;
  ASSERT_TRUE(r.w.count(centre));
  EXPECT_NEAR(r.w.at(centre), 1.0, 0.03);
}

// The larger ducts (5,000 and 18,000 equations) are labelled slow; the
// tolerance 1e-6 shows the fault on the small one.
INSTANTIATE_TEST_SUITE_P(
    Ducts, PenaltyDuct,
    ::testing::Values(DuctCase{"d8x8x20_penalty_1e5", 8, 20, 1e5, 1e-5},
                      DuctCase{"d8x8x20_penalty_1e7", 8, 20, 1e7, 1e-5},
                      DuctCase{"d8x8x20_penalty_1e7_tol_1e-6", 8, 20, 1e7, 1e-6},
                      DuctCase{"Slow_d14x14x36_penalty_1e5", 14, 36, 1e5, 1e-5},
                      DuctCase{"Slow_d14x14x36_penalty_1e7", 14, 36, 1e7, 1e-5}),
    [](const auto& info) {
      std::string s = info.param.name;
      for (char& ch : s)
        if (ch == '-') ch = 'm';
      return s;
    });

// Twenty steps of 0.05 of the larger duct from rest: the flow becomes
// steady, the step's change falls to the rounding floor, and every step
// still converges in a few iterations (the progress line counts both passes).
TEST(PenaltyDuctTransient, SlowFromRestToSteady) {
  Deck3Input s = duct({"", 14, 36, 1e7, 1e-5});
  s.NSTAC = 0;
  s.NKORP = 20;
  s.DT = 0.05;
  const Run3 r = run3(write_deck(s));
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  int steps = 0;
  for (auto at = r.screen.find(" ITERATIONS "); at != std::string::npos;
       at = r.screen.find(" ITERATIONS ", at + 1)) {
    ++steps;
    EXPECT_LE(std::stoi(r.screen.substr(at + 12, 6)), 7) << r.screen.substr(at - 40, 80);
  }
  EXPECT_EQ(steps, 20);
}

}  // namespace
