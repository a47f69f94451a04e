// The wall shear stress that 8-node hexahedra write ("ShearStress") on a
// square duct against the series of the steady duct flow, at 8 and 16 cells
// across: the stress is the normal derivative of the trilinear velocity on
// the wall faces, a one-sided difference across the first cell, so it
// converges at first order (the 21-node hexahedra and the quadratic
// quadrilaterals at second).  The case pins the order and the figures that
// the manual states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "exact_series.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

// The duct 0 < x, y < 1 driven by G = 1 along z (mu = 1), open ends, 8-node
// penalty hexahedra, n x n cells across and two along; the largest relative
// error of the axial shear stress over the nodes of the wall y = 0 away from
// the corners (0.25 <= x <= 0.75), against mu dw/dy of the series, and the
// signed error at the middle of the wall.
struct WssError {
  double largest = NAN, middle = NAN;
};

WssError brick_wss_error(int n) {
  testing3d::Deck3Input s;
  s.title = "SQUARE DUCT, BRICK WALL SHEAR " + std::to_string(n);
  s.kind = testing3d::Kind::H8;
  s.nx = s.ny = n;
  s.nz = 2;
  s.z1 = 2.0 / n;
  s.FZ = 1.0;
  s.AMI = 1.0;
  s.PENALT = 1e7;
  s.MAXIT = 30;
  s.EPSTR = 1e-6;
  s.IVTK = 1;
  const double L = s.z1;
  s.bc = [L](double x, double y, double z) {
    testing3d::VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (z == 0.0 || z == L) f.fx = f.fy = true;
    return f;
  };
  const testing3d::Mesh3 m = make_mesh(s);
  const testing3d::Run3 r = testing3d::run3(write_deck(s, m));
  EXPECT_EQ(r.status, 0) << tail(r.screen);
  const auto it = r.vtk.find("ShearStress");
  WssError e;
  if (r.status != 0 || it == r.vtk.end()) return e;
  double err = 0.0;
  int seen = 0;
  for (int k = 1; k <= m.NP; ++k) {
    const auto& x = m.xyz[k];
    if (x[1] != 0.0 || x[0] < 0.25 || x[0] > 0.75 || x[2] != 0.5 * L) continue;
    const double d = 1e-5;  // dw/dy at the wall, from the series
    const double exact = (4.0 * duct_steady(x[0], d, 1.0, 1.0, 1.0, 1.0) -
                          duct_steady(x[0], 2 * d, 1.0, 1.0, 1.0, 1.0)) /
                         (2 * d);
    const double tau = std::fabs(it->second[3 * (k - 1) + 2]);
    err = std::max(err, std::fabs(tau / exact - 1.0));
    if (x[0] == 0.5) e.middle = tau / exact - 1.0;
    ++seen;
  }
  if (seen > 0) e.largest = err;
  return e;
}

TEST(VerifyBrickWallShear, FirstOrderAcrossTheDuct) {
  const WssError e8 = brick_wss_error(8), e16 = brick_wss_error(16);
  const double order = std::log2(e8.largest / e16.largest);
  report("BrickWallShear", "8 cells, largest |tau/exact - 1|", e8.largest, NAN);
  report("BrickWallShear", "8 cells, tau/exact - 1 mid-wall", e8.middle, NAN);
  report("BrickWallShear", "16 cells, largest |tau/exact - 1|", e16.largest, 0.12);
  report("BrickWallShear", "16 cells, tau/exact - 1 mid-wall", e16.middle, NAN);
  report("BrickWallShear", "observed order", order, 1.0);
  EXPECT_NEAR(order, 1.0, 0.25);
  EXPECT_LT(e16.largest, 0.12);
  // Low, not high: the one-sided difference misses the curvature.
  EXPECT_LT(e8.middle, 0.0);
  EXPECT_LT(e16.middle, 0.0);
}

}  // namespace
}  // namespace flowfe::verification
