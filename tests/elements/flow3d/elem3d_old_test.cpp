// The older hexahedral element: fluid elements against the flow hexahedron,
// the wall-region rows and face fluxes on a unit cube, the least-squares
// estimate, and the nodal gradient of the growth field.
#include "elements/flow3d/elem3d_old.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "elem_fixture_support.hpp"
#include "elements/flow3d/elem3d.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;

// The 8-node hexahedron [0,1]^3 in the kernel's node order (node 1 at
// (1,1,1)), optionally skewed.
std::vector<std::array<double, 3>> cube(double skew = 0.0) {
  std::vector<std::array<double, 3>> xyz;
  for (int k = 0; k < 8; ++k) {
    const auto& r = HEX21_NODES[k];
    const double x = 0.5 * (r[0] + 1), y = 0.5 * (r[1] + 1), z = 0.5 * (r[2] + 1);
    xyz.push_back({x + skew * 0.08 * y * z, y + skew * 0.2 * y, z + skew * 0.06 * x * y});
  }
  return xyz;
}

void set_constants(Switches& sw) {
  for (int k = 1; k <= 19; ++k) sw.PARLDL[k] = 0.1 + 0.05 * k;
}

// The estimation arrays, with five leading equations that no element
// touches, so that the estimates written to YSENS(1..5) overwrite nothing.
struct Estimation {
  std::vector<double> xs, ys;
  void shift(ElemFixture& f) {
    for (auto& e : f.id)
      if (e != 0) e += 5;
    f.NEQ += 5;
    f.rhs.assign(f.NEQ, 0.0);
    f.ictrl[33 - 1] = f.NEQ;  // NEQF
    f.rebind();
    xs.assign(6 * f.NEQ, 0.0);
    ys.assign(f.NEQ, 0.0);
  }
  auto routine() {
    return [this](ElemCtx& c) {
      ELEM3DOLD(c, RMat(xs.data(), 6, static_cast<std::int64_t>(ys.size())),
                RVec(ys.data(), static_cast<std::int64_t>(ys.size())));
    };
  }
  double X(int k, int e) const { return xs[(k - 1) + 6 * (e - 1)]; }
};

// A fluid element forms the matrix of the flow hexahedron, with PARLDL(5) as
// the conduction coefficient, and its pressure and temperature residual rows;
// its velocity rows hold the loads less the pressure and penalty terms alone,
// which are the velocity rows of the flow hexahedron of a fluid without
// density and viscosity (no convection, viscous or time term).  Nothing
// reaches the transport rows of a steady run.
TEST(Elem3dOld, FluidElementKeepsOnlyPressureAndPenaltyInItsVelocityRows) {
  for (const int nstac : {1, 0}) {
    ElemFixture f(cube(1.0), {{1, 2, 3, 4, 5, 6, 7, 8}}, 8, 88);
    f.number({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Estimation est;
    est.shift(f);
    set_constants(f.sw);
    f.c.GUSM() = 1.2;
    f.c.AMI() = 0.6;
    f.c.CC() = 0.9;
    f.c.PENALT() = 0.5;  // both the pressure coupling and the penalty
    f.c.NSTAC() = nstac;
    f.c.DT = 0.3;
    f.c.NGAUS = 2;
    f.c.ALFA = 0.8;
    f.c.IPASS = 1;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n = 1; n <= 8; ++n)
      for (int fld = 1; fld <= 11; ++fld) {
        f.u(2, fld, n) = u(rng);
        f.u(1, fld, n) = u(rng);
      }
    f.c.AKT() = 99.0;  // not read: PARLDL(5) conducts
    const std::vector<double> r1 = f.assemble(est.routine());
    const auto K1 = f.matrix;
    f.c.AKT() = f.sw.PARLDL[5];
    const std::vector<double> r0 = f.assemble(ELEM3D);
    const auto K0 = f.matrix;
    f.c.GUSM() = 0.0;
    f.c.AMI() = 0.0;
    const std::vector<double> rp = f.assemble(ELEM3D);
    double moved = 0;
    for (int row = 6; row <= f.NEQ; ++row) {
      const int fld = f.unknown(row).first;
      if (fld <= 3) {
        EXPECT_NEAR(r1[row - 1], rp[row - 1], 1e-12) << "velocity row " << row;
        moved = std::max(moved, std::fabs(r0[row - 1] - rp[row - 1]));
      } else if (fld <= 5) {
        EXPECT_NEAR(r1[row - 1], r0[row - 1], 1e-12) << "row " << row;
      } else {
        EXPECT_EQ(r1[row - 1], 0.0) << "transport row " << row;
      }
    }
    EXPECT_GT(moved, 0.1);     // the left-out terms are not empty
    if (nstac == 0) continue;  // the transient matrix has capacity in fields 5 to 10
    for (const auto& [rc, v] : K0) {
      auto it = K1.find(rc);
      EXPECT_NEAR(it == K1.end() ? 0.0 : it->second, v, 1e-12);
    }
    for (const auto& [rc, v] : K1) EXPECT_LE(f.unknown(rc.first).first, 5);
  }
}

struct WallCube {
  ElemFixture f{cube(), {{1, 2, 3, 4, 5, 6, 7, 8}}, 8, 88};
  Estimation est;
  const double* k = nullptr;
  WallCube() {
    f.nel[8] = 2;
    f.number({5, 6, 7, 8, 9, 10});
    est.shift(f);
    set_constants(f.sw);
    k = f.sw.PARLDL.data();
    f.c.GUSM() = 1.2;
    f.c.NSTAC() = 1;
    f.c.NGAUS = 2;
    f.c.ALFA = 0.7;
    f.c.IPASS = 2;
  }
  double x(int n) const { return f.ccord[3 * (n - 1)]; }
  int eq(int fld, int n) const { return f.id[11 * (n - 1) + fld - 1]; }
};

// Constant c6, c7, c8 and c9 = x: the nodal reaction 8 k1 c6 c7 / 8 per node,
// the decay k4 c8 once per node, the diffusion of c9 = x the face fluxes
// +-k5/4.  Tangent: ALFA times the diffusion blocks, the decay block.
TEST(Elem3dOld, WallRowsOnTheUnitCube) {
  WallCube w;
  ElemFixture& f = w.f;
  const double* k = w.k;
  for (int n = 1; n <= 8; ++n) {
    f.u(2, 6, n) = 0.5;
    f.u(2, 7, n) = 0.4;
    f.u(2, 8, n) = 0.3;
    f.u(2, 9, n) = w.x(n);
  }
  const std::vector<double> r = f.assemble(w.est.routine());
  const double R = k[1] * 0.2;
  for (int n = 1; n <= 8; ++n) {
    auto res = [&](int fld) { return r[w.eq(fld, n) - 1]; };
    EXPECT_EQ(res(5), 0.0);
    EXPECT_NEAR(res(6), -R, 1e-12);
    EXPECT_NEAR(res(7), -R, 1e-12);
    EXPECT_NEAR(res(8), R - k[4] * 0.3, 1e-12);
    EXPECT_NEAR(res(9), R - k[5] * (w.x(n) > 0.5 ? 0.25 : -0.25), 1e-7) << "node " << n;
    EXPECT_NEAR(res(10), R, 1e-12);
  }
  // integral |grad N_1|^2 = 1/3, integral N_1^2 = 1/27 on the unit cube.
  const double A = 0.7;
  EXPECT_NEAR(f.K(w.eq(6, 1), w.eq(6, 1)), A * k[6] / 3, 1e-7);
  EXPECT_NEAR(f.K(w.eq(8, 1), w.eq(8, 1)), A * k[8] / 3 + k[4] * 1.2 / 27, 1e-7);
  EXPECT_NEAR(f.K(w.eq(9, 1), w.eq(9, 1)), A * k[5] / 3, 1e-7);
  EXPECT_EQ(f.K(w.eq(6, 1), w.eq(7, 1)), 0.0);  // the reaction is lagged
  EXPECT_EQ(f.K(w.eq(5, 1), w.eq(5, 1)), 0.0);  // steady: no capacity
  // Transient: CC M/DT on the temperature and CC Q/DT on fields 5..10.
  f.c.NSTAC() = 0;
  f.c.CC() = 2.0;
  f.c.DT = 0.5;
  f.assemble(w.est.routine());
  EXPECT_NEAR(f.K(w.eq(5, 1), w.eq(5, 1)), 2.0 * (1.2 + 1.0) / 27 / 0.5, 1e-7);
  EXPECT_NEAR(f.K(w.eq(7, 1), w.eq(7, 1)), A * k[7] / 3 + 2.0 / 27 / 0.5, 1e-7);
}

// A surface record (word 6 not 4) on the face x = 1 feeds the solute flux,
// the uptake and the volume flux of its four nodes, and the face-only
// estimation sums; PARLDL(13) keeps the last pressure difference.
TEST(Elem3dOld, FaceFluxesOfAWallElement) {
  WallCube w;
  ElemFixture& f = w.f;
  const double* k = w.k;
  for (int n = 1; n <= 8; ++n) {
    f.u(2, 4, n) = 3.0;
    f.u(2, 5, n) = 0.6;
    f.u(2, 6, n) = 0.2;
    f.u(2, 8, n) = 1.0;
    f.u(2, 9, n) = 1.0;
  }
  f.u(2, 4, 8) = 3.5;  // node 8: p - c9 = 2.5
  f.add_face({1, 1, 4, 8, 5, 1, 0, 0});
  const std::vector<double> r = f.assemble(w.est.routine());
  for (int n = 1; n <= 8; ++n) {
    const bool on = w.x(n) > 0.5;
    const double dp = n == 8 ? 2.5 : 2.0;
    auto res = [&](int fld) { return r[w.eq(fld, n) - 1]; };
    const double qs = on ? ((0.6 - 0.2) * k[14] + (1 - k[15]) * 0.5 * 0.8 * k[12] * dp) / 4 : 0;
    const double qm = on ? 0.5 / 4 : 0, qv = on ? k[12] * dp / 4 : 0;
    EXPECT_NEAR(res(6), qs - k[6] * 0.0, 1e-12) << "node " << n;
    EXPECT_NEAR(res(7), qm, 1e-12);
    EXPECT_NEAR(res(8), -k[4] * 1.0, 1e-12);
    EXPECT_NEAR(res(9), qv, 1e-12);
    EXPECT_EQ(res(5), 0.0);  // wall elements have no temperature residual
    // face-only sums: XSENS(5, e8) -= n SN (c6 - k3), YSENS(e8) -= k4 c8
    EXPECT_NEAR(w.est.X(5, w.eq(8, n)), -(0.2 - k[3]), 1e-12);
    EXPECT_NEAR(w.est.ys[w.eq(8, n) - 1], -k[4] * 1.0, 1e-12);
    EXPECT_NEAR(w.est.ys[w.eq(7, n) - 1], qm, 1e-12);
  }
  // Nodes are visited 1..8 at each face point; node 8 comes last.
  EXPECT_DOUBLE_EQ(f.sw.PARLDL[13], 3.5 - 1.0);
}

// The estimates solve the normal equations of the collected sums, are
// written to YSENS(1..5) and listed with the six constants.
TEST(Elem3dOld, EstimatesSolveTheNormalEquations) {
  WallCube w;
  ElemFixture& f = w.f;
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  for (int n = 1; n <= 8; ++n)
    for (int fld = 4; fld <= 10; ++fld) f.u(2, fld, n) = u(rng);
  f.add_face({1, 1, 2, 3, 4, 1, 0, 0});
  f.units.open(56, "old.lst");
  f.assemble(w.est.routine());
  f.units.close(56);
  std::array<double, 25> a{};
  std::array<double, 5> b{};
  for (int e = 6; e <= f.NEQ; ++e)
    for (int i = 0; i < 5; ++i) {
      b[i] += w.est.X(i + 1, e) * w.est.ys[e - 1];
      for (int j = 0; j < 5; ++j) a[i + 5 * j] += w.est.X(i + 1, e) * w.est.X(j + 1, e);
    }
  double bmax = 0;
  for (double v : b) bmax = std::max(bmax, std::fabs(v));
  ASSERT_GT(bmax, 0.0);
  for (int i = 0; i < 5; ++i) {
    double s = 0;
    for (int j = 0; j < 5; ++j) s += a[i + 5 * j] * w.est.ys[j];
    EXPECT_NEAR(s, b[i], 1e-9 * bmax) << "equation " << i + 1;
  }
  std::ifstream in("old.lst");
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  EXPECT_EQ(text.rfind(" RESENJA SU: ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
}

// A singular normal-equation system gives no estimate, and the listing says
// so before the estimates: without wall elements (all sums 0, so the
// estimates are 0), and with a wall element that no record names (the
// interface-source sensitivity, the fifth column, stays 0).
TEST(Elem3dOld, SingularEstimateIsFlagged) {
  for (const bool wall : {false, true}) {
    ElemFixture f(cube(), {{1, 2, 3, 4, 5, 6, 7, 8}}, 8, 88);
    if (wall) f.nel[8] = 2;
    f.number({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Estimation est;
    est.shift(f);
    est.ys.assign(est.ys.size(), 7.0);
    set_constants(f.sw);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.1, 1.0);
    for (int n = 1; n <= 8; ++n)
      for (int fld = 6; fld <= 10; ++fld) f.u(2, fld, n) = u(rng);
    f.c.NGAUS = 2;
    f.c.IPASS = 1;
    f.units.open(56, "singular.lst");
    f.assemble(est.routine());
    f.units.close(56);
    std::ifstream in("singular.lst");
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_EQ(
        text.rfind(" NORMAL EQUATIONS OF THE ESTIMATE ARE SINGULAR: NO ESTIMATE\n RESENJA SU: ",
                   0),
        0u)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    if (!wall) {
      for (double v : est.ys) EXPECT_EQ(v, 0.0);
      for (double v : est.xs) EXPECT_EQ(v, 0.0);
    }
  }
}

// The growth field's gradient, shared by the wall-face counts (3 at every
// corner of a lone fluid cube without velocity equations), lands at the
// corner nearest each point: with c10 = x y, d/dx = y at the point.
TEST(Elem3dOld, GrowthGradientAtTheNearestCorner) {
  ElemFixture f(cube(), {{1, 2, 3, 4, 5, 6, 7, 8}}, 8, 88);
  f.number({});
  Estimation est;
  est.shift(f);
  std::vector<double> w3b(24, 0.0);
  f.c.W3B = RMat(w3b.data(), 3, 8);
  f.c.NGAUS = 2;
  f.c.IPASS = 1;
  for (int n = 1; n <= 8; ++n) f.u(2, 10, n) = f.ccord[3 * (n - 1)] * f.ccord[3 * (n - 1) + 1];
  f.assemble(est.routine());
  const double a = 0.5773502588272095;
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(f.indel[n - 1], 3);
    const double x = f.ccord[3 * (n - 1)], y = f.ccord[3 * (n - 1) + 1];
    const double yp = 0.5 + 0.5 * a * (y > 0.5 ? 1 : -1), xp = 0.5 + 0.5 * a * (x > 0.5 ? 1 : -1);
    EXPECT_NEAR(w3b[3 * (n - 1)], yp / 3, 1e-12) << "node " << n;
    EXPECT_NEAR(w3b[3 * (n - 1) + 1], xp / 3, 1e-12);
    EXPECT_NEAR(w3b[3 * (n - 1) + 2], 0.0, 1e-12);
  }
}

// A 21-node wall element (3 x 3 x 3 rule): the reaction amount counts the 21
// nodes; W3B has no point table for this rule and stays untouched.
TEST(Elem3dOld, TwentyOneNodeWallElement) {
  std::vector<std::array<double, 3>> xyz;
  std::vector<int> nodes;
  for (int k = 0; k < 21; ++k) {
    const auto& r = HEX21_NODES[k];
    xyz.push_back({0.5 * (r[0] + 1), 0.5 * (r[1] + 1), 0.5 * (r[2] + 1)});
    nodes.push_back(k + 1);
  }
  ElemFixture f(xyz, {nodes}, 21, 218);
  f.nel[21] = 2;
  f.number({6, 9});
  Estimation est;
  est.shift(f);
  set_constants(f.sw);
  std::vector<double> w3b(63, 0.0);
  f.c.W3B = RMat(w3b.data(), 3, 21);
  f.c.NGAUS = 3;
  f.c.IPASS = 2;
  for (int n = 1; n <= 21; ++n) {
    f.u(2, 6, n) = 0.5;
    f.u(2, 7, n) = 0.4;
    f.u(2, 10, n) = n;
  }
  const std::vector<double> r = f.assemble(est.routine());
  double s6 = 0, s9 = 0;
  for (int row = 6; row <= f.NEQ; ++row) (f.unknown(row).first == 6 ? s6 : s9) += r[row - 1];
  const double k1 = f.sw.PARLDL[1];
  EXPECT_NEAR(s6, -21 * k1 * 0.2, 1e-6);
  EXPECT_NEAR(s9, 21 * k1 * 0.2, 1e-6);
  for (double v : w3b) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace flowfe
