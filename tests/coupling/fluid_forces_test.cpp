// Nodal fluid forces of the element types 22 and 33 on small structured
// meshes with analytic flow fields.
#include "coupling/fluid_forces.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/test_dir_support.hpp"
#include "coupling/force_fixture_support.hpp"

namespace flowfe {
namespace {

using test::ForceFixture;
using P3 = std::array<double, 3>;

// The three-point rules hold single-precision values: results agree with the
// exact integrals to a few parts in 1e7.
constexpr double kTol = 2e-6;

// ---------------------------------------------------------------- two dimensions

// Plane Couette flow u = U y / H between a fixed wall (y = 0) and a moving one
// (y = H): the fluid drags the fixed wall forward and holds the moving wall
// back with the wall shear mu U / H over the length L; no other node carries
// a force.
TEST(FFORC2, CouetteWallForcesAreWallShearTimesLength) {
  for (int N : {4, 9}) {
    SCOPED_TRACE(N);
    const double U = 3.0, H = 1.0, L = 2.0, mu = 0.7;
    ForceFixture f(22, N, 2, 2, 0, {0, 0, 0}, {L, H, 0});
    f.rctrl[rctrl::AMI - 1] = mu;
    f.rctrl[rctrl::GUSM - 1] = 1.3;
    f.set([&](const P3& x) { return P3{U * x[1] / H, 0, 0}; });
    FFORC2(f.c);
    EXPECT_EQ(f.c.NBREL, f.NET + 1);
    EXPECT_NEAR(f.sum(1, [](const P3& x) { return x[1] == 0.0; }), mu * U / H * L, kTol);
    EXPECT_NEAR(f.sum(1, [&](const P3& x) { return x[1] == H; }), -mu * U / H * L, kTol);
    for (int n = 1; n <= f.NP; ++n) {
      const double y = f.xyz[n - 1][1];
      if (y != 0.0 && y != H) {
        EXPECT_NEAR(f.F(1, n), 0.0, kTol) << n;
      }
      EXPECT_NEAR(f.F(2, n), 0.0, kTol) << n;
      // Two values per node at the head of each node's NETIP values.
      for (int k = 3; k <= 22; ++k) EXPECT_EQ(f.F(k, n), 0.0);
    }
  }
}

// Plane Poiseuille flow on 9-node elements: u = G y (H - y) / (2 mu),
// p = -G (x - L/2).  Interior nodes are in equilibrium; the nodes of the
// lower wall carry the wall shear G H / 2 over L, less the shares of the
// inlet and outlet pressures (G L / 2 each, Simpson weight h/6) at its two
// end nodes.
TEST(FFORC2, PoiseuilleWithPressureBalancesInsideAndLoadsTheWall) {
  const double G = 2.0, mu = 0.5, L = 2.0, H = 1.0, h = 0.5;
  ForceFixture f(22, 9, 2, 2, 0, {0, 0, 0}, {L, H, 0});
  f.rctrl[rctrl::AMI - 1] = mu;
  f.set(
      [&](const P3& x) {
        return P3{G * x[1] * (H - x[1]) / (2 * mu), 0, 0};
      },
      [&](const P3& x) { return -G * (x[0] - L / 2); });
  FFORC2(f.c);
  auto inside = [&](const P3& x) { return x[0] > 0 && x[0] < L && x[1] > 0 && x[1] < H; };
  for (int n = 1; n <= f.NP; ++n)
    if (inside(f.xyz[n - 1])) {
      EXPECT_NEAR(f.F(1, n), 0.0, kTol) << n;
      EXPECT_NEAR(f.F(2, n), 0.0, kTol) << n;
    }
  EXPECT_NEAR(f.sum(1, [](const P3& x) { return x[1] == 0.0; }),
              G * H * L / 2 - 2 * (G * L / 2) * (h / 6), kTol);
  EXPECT_NEAR(f.sum(1, [](const P3&) { return true; }), 0.0, kTol);
  EXPECT_NEAR(f.sum(2, [](const P3&) { return true; }), 0.0, kTol);
}

// Pressure alone: the penalty factor decides whether the nodal pressures act,
// and in an axisymmetric analysis every force is divided by 2 pi.
TEST(FFORC2, PressureTermFollowsPenaltyFactorAndAxisymmetry) {
  struct Case {
    double PENALT;
    int INDAX;
    double factor;  // of the plane forces without penalty
  };
  const Case cases[] = {{0.0, 0, 1.0}, {0.5, 0, 1.0}, {2.0, 0, 0.0}, {0.0, 1, 1 / (2 * M_PI)}};
  auto field = [](const P3& x) { return 1.0 + x[0] + 2.0 * x[1]; };
  ForceFixture ref(22, 4, 1, 1, 0, {1, 0, 0}, {2, 1, 0});
  ref.set([](const P3&) { return P3{0, 0, 0}; }, field);
  FFORC2(ref.c);
  EXPECT_GT(std::fabs(ref.F(1, 1)), 0.1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.PENALT + 10 * k.INDAX);
    ForceFixture f(22, 4, 1, 1, 0, {1, 0, 0}, {2, 1, 0});
    f.rctrl[rctrl::PENALT - 1] = k.PENALT;
    f.ictrl[ictrl::INDAX - 1] = k.INDAX;
    f.set([](const P3&) { return P3{0, 0, 0}; }, field);
    FFORC2(f.c);
    for (int n = 1; n <= f.NP; ++n)
      for (int a = 1; a <= 2; ++a) EXPECT_NEAR(f.F(a, n), k.factor * ref.F(a, n), kTol);
  }
}

// The unit of the axisymmetric forces: a constant pressure p0 in the annulus
// R < r < R + 0.25, 0 < z < L, presses on the wall r = R with the force
// p0 R L per radian (2 pi p0 R L for the whole ring); the nodes of that wall
// carry p0 L / (2 pi) whatever R: the force per unit length of the circle
// through the wall (the per-radian force over R), divided by 2 pi.
struct RingCase {
  const char* name;
  double R;
  int N;
};

void PrintTo(const RingCase& c, std::ostream* os) { *os << c.name; }

class AxisymmetricUnit : public ::testing::TestWithParam<RingCase> {};

TEST_P(AxisymmetricUnit, WallForceIsThePerRadianForceOverTwoPiR) {
  const RingCase& k = GetParam();
  const double L = 2.0, p0 = 1.5;
  test::ForceFixture f(22, k.N, 2, 4, 0, {k.R, 0, 0}, {k.R + 0.25, L, 0});
  f.ictrl[ictrl::INDAX - 1] = 1;
  f.set([](const P3&) { return P3{0, 0, 0}; }, [&](const P3&) { return p0; });
  FFORC2(f.c);
  const double per_radian = -p0 * k.R * L;
  EXPECT_NEAR(f.sum(1, [&](const P3& x) { return x[0] == k.R; }), per_radian / (2 * M_PI * k.R),
              kTol);
}

INSTANTIATE_TEST_SUITE_P(Radii, AxisymmetricUnit,
                         ::testing::Values(RingCase{"R1_Quad4", 1.0, 4},
                                           RingCase{"R1_Quad9", 1.0, 9},
                                           RingCase{"R0_5_Quad4", 0.5, 4},
                                           RingCase{"R0_5_Quad9", 0.5, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

// A uniform velocity change of 0.8 over DT = 0.5 gives the total force
// -rho A 0.8 / DT in a transient run; none in a steady run, and none in the
// second iteration of step 1, where the previous values are the current ones.
TEST(FFORC2, InertiaOfTheStep) {
  struct Case {
    int NSTAC, KKORAK, ITER;
    double total;
  };
  const double rho = 1.5, A = 2.0, dt = 0.5;
  const Case cases[] = {{0, 2, 3, -rho * A * 0.8 / dt},
                        {1, 2, 3, 0.0},
                        {0, 1, 1, 0.0},
                        {0, 1, 2, -rho * A * 0.8 / dt}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.NSTAC) + std::to_string(k.KKORAK) + std::to_string(k.ITER));
    ForceFixture f(22, 9, 2, 1, 0, {0, 0, 0}, {2, 1, 0});
    f.rctrl[rctrl::GUSM - 1] = rho;
    f.ictrl[ictrl::NSTAC - 1] = k.NSTAC;
    f.ictrl[ictrl::KKORAK - 1] = k.KKORAK;
    f.c.ITER = k.ITER;
    f.c.DT = dt;
    for (int n = 1; n <= f.NP; ++n) {
      f.u(2, 1, n) = 1.0;
      f.u(1, 1, n) = 0.2;
    }
    FFORC2(f.c);
    EXPECT_NEAR(f.sum(1, [](const P3&) { return true; }), k.total, kTol);
    EXPECT_NEAR(f.sum(2, [](const P3&) { return true; }), 0.0, kTol);
  }
}

// Stagnation flow u = (x, -y): the total force is minus the convective
// momentum rate, -rho (integral of x, integral of y) over the unit square;
// with the mesh moving with the fluid (IALE 1) the convection vanishes.
TEST(FFORC2, ConvectionUsesTheVelocityRelativeToTheMesh) {
  for (int iale : {0, 1}) {
    SCOPED_TRACE(iale);
    const double rho = 2.0;
    ForceFixture f(22, 4, 2, 2, 0, {0, 0, 0}, {1, 1, 0});
    f.rctrl[rctrl::GUSM - 1] = rho;
    f.sw.flags.IALE = iale;
    f.set([](const P3& x) { return P3{x[0], -x[1], 0}; });
    for (int n = 1; n <= f.NP; ++n) {
      f.wmesh[3 * (n - 1)] = f.xyz[n - 1][0];
      f.wmesh[3 * (n - 1) + 1] = -f.xyz[n - 1][1];
    }
    FFORC2(f.c);
    const double want = iale == 1 ? 0.0 : -rho / 2;
    EXPECT_NEAR(f.sum(1, [](const P3&) { return true; }), want, kTol);
    EXPECT_NEAR(f.sum(2, [](const P3&) { return true; }), want, kTol);
  }
}

// ---------------------------------------------------------------- three dimensions

// The three total-force lines of the listing.
std::array<double, 3> listed_totals(const std::string& listing, int which = 0) {
  std::array<double, 3> t{NAN, NAN, NAN};
  const char* label[3] = {"total force Fx= ", "total force Fy= ", "total force Fz= "};
  for (int k = 0; k < 3; ++k) {
    std::size_t at = 0;
    for (int w = 0; w <= which; ++w) {
      at = listing.find(label[k], w == 0 ? 0 : at + 1);
      if (at == std::string::npos) return t;
    }
    t[k] = std::stod(listing.substr(at + std::string(label[k]).size()));
  }
  return t;
}

// Couette flow u = U z / H through a box: the walls z = 0 and z = H carry
// +-mu U / H times their area; the totals on the listing are zero.
TEST(FFORC3, CouetteWallForcesAreWallShearTimesArea) {
  for (int N : {8, 21}) {
    SCOPED_TRACE(N);
    TempDir dir;
    const double U = 2.0, H = 0.5, mu = 0.3, A = 2.0 * 1.0;
    const int ne = N == 8 ? 2 : 1;
    ForceFixture f(33, N, ne, ne, ne, {0, 0, 0}, {2, 1, H});
    f.rctrl[rctrl::AMI - 1] = mu;
    f.set([&](const P3& x) { return P3{U * x[2] / H, 0, 0}; });
    FFORC3(f.c);
    f.units.close_all();
    EXPECT_NEAR(f.sum(1, [](const P3& x) { return x[2] == 0.0; }), mu * U / H * A, kTol);
    EXPECT_NEAR(f.sum(1, [&](const P3& x) { return x[2] == H; }), -mu * U / H * A, kTol);
    for (int n = 1; n <= f.NP; ++n) {
      const double z = f.xyz[n - 1][2];
      if (z != 0.0 && z != H) {
        EXPECT_NEAR(f.F(1, n), 0.0, kTol) << n;
      }
      EXPECT_NEAR(f.F(2, n), 0.0, kTol);
      EXPECT_NEAR(f.F(3, n), 0.0, kTol);
      for (int k = 4; k <= 33; ++k) EXPECT_EQ(f.F(k, n), 0.0);
    }
    const auto t = listed_totals(read_file("fort.56"));
    for (double v : t) EXPECT_NEAR(v, 0.0, kTol);
  }
}

// Convection and inertia reach the totals: stagnation flow u = (a x, -a y, 0)
// in the unit cube gives -rho a^2 (1/2, 1/2, 0); a uniform change du in z over
// DT adds -rho V du / DT, also in the first iteration of step 1.
TEST(FFORC3, TotalsOfConvectionAndInertiaOnTheListing) {
  TempDir dir;
  const double a = 1.5, rho = 0.8, du = 0.6, dt = 0.25;
  ForceFixture f(33, 8, 2, 2, 2, {0, 0, 0}, {1, 1, 1});
  f.rctrl[rctrl::GUSM - 1] = rho;
  f.ictrl[ictrl::NSTAC - 1] = 0;
  f.ictrl[ictrl::KKORAK - 1] = 1;
  f.c.ITER = 1;
  f.c.DT = dt;
  f.set([&](const P3& x) { return P3{a * x[0], -a * x[1], 1.0}; });
  for (int n = 1; n <= f.NP; ++n) f.u(1, 3, n) = 1.0 - du;
  FFORC3(f.c);
  f.units.close_all();
  const auto t = listed_totals(read_file("fort.56"));
  EXPECT_NEAR(t[0], -rho * a * a / 2, 1e-12);
  EXPECT_NEAR(t[1], -rho * a * a / 2, 1e-12);
  EXPECT_NEAR(t[2], -rho * du / dt, 1e-12);
  EXPECT_NEAR(t[0], f.sum(1, [](const P3&) { return true; }), 1e-12);
}

// Pressure and penalty: with PENALT >= 1 the nodal pressures do not act; a
// mesh without elements still lists three zero totals.
TEST(FFORC3, PenaltyFactorAndEmptyMesh) {
  TempDir dir;
  for (double penalt : {0.0, 0.5, 2.0}) {
    SCOPED_TRACE(penalt);
    ForceFixture f(33, 8, 1, 1, 1, {0, 0, 0}, {1, 1, 1});
    f.rctrl[rctrl::PENALT - 1] = penalt;
    f.set([](const P3&) { return P3{0, 0, 0}; }, [](const P3& x) { return x[0] + x[2]; });
    FFORC3(f.c);
    // The corners of the face x = 1 take the pressure on that face (p = 1 + z,
    // 3/2 in all) less their share x of the gradient dp/dx = 1 (1/2 in all).
    const double want = penalt < 1 ? 1.0 : 0.0;
    EXPECT_NEAR(f.sum(1, [](const P3& x) { return x[0] == 1.0; }), want, kTol);
  }
  ForceFixture f(33, 8, 1, 1, 1, {0, 0, 0}, {1, 1, 1});
  f.ictrl[ictrl::NET - 1] = 0;
  FFORC3(f.c);
  f.units.close_all();
  const std::string lst = read_file("fort.56");
  const auto t = listed_totals(lst);
  for (double v : t) EXPECT_EQ(v, 0.0);
  EXPECT_NE(lst.find(" total force Fz=   0.0000000000000000E+00\n"), std::string::npos) << lst;
}

}  // namespace
}  // namespace flowfe
