// The pulsating three-dimensional domain run through the program: a duct of
// 8-node bricks (penalty) whose walls x = 0, 1, y = 0, 1 and end z = 0 hold
// their velocities (the motion's), the end z = 1 open.  The domain scales by
// g(t) = 1 + c sin(2 pi (t - TPER/4) / TPER) about (0, 0, -0.0215).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_run_support.hpp"
#include "elements/flow3d/hex_deck_support.hpp"

namespace flowfe {
namespace {

using namespace testing3d;

constexpr double TWO_PI = 6.283185307179586;
constexpr double TPER = 1.0, AMPL = 0.3;

double law(double t) {
  const double q = std::cbrt(1.0 + AMPL);
  const double c = (q - 1.0) / (q + 1.0);
  return 1.0 + c * std::sin(TWO_PI * (t - TPER / 4.0) / TPER);
}

HexDeck pulsating_duct(int n, int iale, double dt, int steps) {
  HexDeck s;
  s.title = "PULSATING DUCT";
  s.nx = s.ny = n;
  s.nz = 2 * n;
  s.NSTAC = 0;
  s.NKORP = steps;
  s.DT = dt;
  s.MAXIT = 20;
  s.EPSTR = 1e-6;
  s.PENALT = 1e6;
  s.IALE = iale;
  s.IMOTN = 1;
  s.TPER = TPER;
  s.AMPL = AMPL;
  s.bc = [](double x, double y, double z, int f, bool& fixed, double& value) {
    const bool wall = x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0 || z == 0.0;
    fixed = f > 3 || wall;
    value = 0.0;
  };
  return s;
}

// The NP vectors of the point data `name` of an ASCII VTK file, 3 a point.
std::vector<double> vtk_vectors(const std::filesystem::path& file, const std::string& name,
                                int np) {
  std::istringstream in(testing::slurp(file));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VECTORS " + name + " ", 0) == 0) break;
  std::vector<double> v(static_cast<std::size_t>(3 * np));
  for (double& x : v) in >> x;
  return in ? v : std::vector<double>();
}

// Rows of the mesh check: after every step k the Displacements of the step
// file are the law's, (g(t_k) - 1) (x, y, z + 0.0215), whatever IALE: the
// mesh solve that follows a penalty step finds no driven node and leaves the
// mesh where the motion put it.
struct DisplacementCase {
  const char* name;
  int IALE;
};

void PrintTo(const DisplacementCase& c, std::ostream* os) { *os << c.name; }

class PulsatingDuctMesh : public ::testing::TestWithParam<DisplacementCase> {};

TEST_P(PulsatingDuctMesh, DisplacementsFollowTheLawAfterEveryStep) {
  const int steps = 4;
  const double dt = 0.05;
  HexDeck s = pulsating_duct(2, GetParam().IALE, dt, steps);
  s.NPRINT = 1;
  s.IVTK = 1;
  const HexMesh m = hex_mesh(s);
  std::vector<std::vector<double>> disp;
  const HexRun r = run_hex_deck(write_hex_deck(s), [&](const std::filesystem::path& dir) {
    for (int k = 1; k <= steps; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "ZUVE%04d.vtk", k);
      disp.push_back(vtk_vectors(dir / name, "Displacements", m.NP));
    }
  });
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  for (int k = 1; k <= steps; ++k) {
    const std::vector<double>& d = disp[static_cast<std::size_t>(k - 1)];
    ASSERT_EQ(d.size(), static_cast<std::size_t>(3 * m.NP)) << "step " << k;
    const double g = law(k * dt) - 1.0;
    for (int n = 1; n <= m.NP; ++n) {
      const std::array<double, 3> exact = {g * m.x(n), g * m.y(n), g * (m.z(n) + 0.0215)};
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(d[static_cast<std::size_t>(3 * (n - 1) + c)], exact[c], 1e-9)
            << "step " << k << " node " << n << " component " << c + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, PulsatingDuctMesh,
                         ::testing::Values(DisplacementCase{"FrameConvection", 0},
                                           DisplacementCase{"RelativeConvection", 1},
                                           DisplacementCase{"MovingMeshElements", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows of the DT halving: the velocities at t = 0.6 from DT 0.1, 0.05 and
// 0.025 on a 4 x 4 x 8 duct.  IALE 0 (the mesh velocity unused) settles;
// a moving-mesh form must settle alike: its changes as DT halves no larger
// than twice IALE 0's, and the second not above the first by more than a
// quarter.  A mesh put back on the reference after every step (and a first
// step taken from the deck's coordinates) gave changes six to fourteen times
// IALE 0's, doubling as DT halved.
struct HalvingCase {
  const char* name;
  int IALE;
};

void PrintTo(const HalvingCase& c, std::ostream* os) { *os << c.name; }

using Velocities = std::array<std::map<int, double>, 3>;

Velocities velocities_at(int iale, double dt) {
  const int steps = static_cast<int>(std::lround(0.6 / dt));
  const HexRun r = run_hex_deck(write_hex_deck(pulsating_duct(4, iale, dt, steps)));
  EXPECT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  return {r.field[1], r.field[2], r.field[3]};
}

// The largest change of the velocity vector at a node between two runs.
double change(const Velocities& a, const Velocities& b) {
  double largest = 0.0;
  for (const auto& [n, u] : a[0]) {
    double s = 0.0;
    for (int c = 0; c < 3; ++c) {
      const double d =
          a[static_cast<std::size_t>(c)].at(n) - b[static_cast<std::size_t>(c)].at(n);
      s += d * d;
    }
    largest = std::max(largest, std::sqrt(s));
  }
  return largest;
}

constexpr std::array<double, 3> HALVED_DT = {0.1, 0.05, 0.025};

class PulsatingDuctHalving : public ::testing::TestWithParam<HalvingCase> {
 protected:
  static void SetUpTestSuite() {
    for (std::size_t k = 0; k < HALVED_DT.size(); ++k) frame_[k] = velocities_at(0, HALVED_DT[k]);
  }
  static std::array<Velocities, 3> frame_;  // IALE 0 at each DT
};

std::array<Velocities, 3> PulsatingDuctHalving::frame_;

TEST_P(PulsatingDuctHalving, SettlesAsIALE0Does) {
  std::array<Velocities, 3> v;
  for (std::size_t k = 0; k < HALVED_DT.size(); ++k)
    v[k] = velocities_at(GetParam().IALE, HALVED_DT[k]);
  ASSERT_FALSE(v[0][0].empty());
  const double frame1 = change(frame_[0], frame_[1]), frame2 = change(frame_[1], frame_[2]);
  const double moving1 = change(v[0], v[1]), moving2 = change(v[1], v[2]);
  EXPECT_GT(frame1, 0.0);
  EXPECT_LE(moving1, 2.0 * frame1) << "IALE 0 changes by " << frame1;
  EXPECT_LE(moving2, 2.0 * frame2) << "IALE 0 changes by " << frame2;
  EXPECT_LE(moving2, 1.25 * moving1);
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, PulsatingDuctHalving,
                         ::testing::Values(HalvingCase{"RelativeConvection", 1},
                                           HalvingCase{"MovingMeshElements", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
