// The standard two-dimensional element on small meshes against analytic
// flows, through a Newton loop with a dense solve (see flow2d_mesh_support).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "flow2d_mesh_support.hpp"

using flowfe::testing2d::Mesh2D;

namespace {

// Channel 0 <= x <= L, 0 <= y <= 1: no slip on the walls, the inlet profile
// prescribed at x = 0, a traction-free outlet at x = L.
// With the penalty formulation the pressure carries no equations.
void channel(Mesh2D& m, double (*profile)(double)) {
  for (int n = 1; n <= m.NP; ++n) {
    if (m.PENALT >= 1) m.fix(n, 4, 0.0);
    const double x = m.x(n), y = m.y(n);
    if (y == m.y0 || y == m.y1 || x == m.x0) {
      m.fix(n, 1, x == m.x0 || y == m.y1 ? profile(y) : 0.0);
      m.fix(n, 2, 0.0);
    }
  }
}

double couette(double y) { return y; }
double poiseuille(double y) { return 4 * y * (1 - y); }

TEST(Elem2DFlow, PlaneCouetteIsExact) {
  for (int N : {4, 9}) {
    Mesh2D m(N, 3, 2, 0.0, 2.0, 0.0, 1.0);
    m.GUSM = 1.0;
    m.PENALT = N == 4 ? 1e6 : 0.0;  // 4-node elements with penalty, 9-node mixed
    channel(m, couette);
    ASSERT_GT(m.solve(10, 1e-10), 0);
    for (int n = 1; n <= m.NP; ++n) {
      EXPECT_NEAR(m.g(2, 1, n), m.y(n), 1e-9) << "N=" << N << " node " << n;
      EXPECT_NEAR(m.g(2, 2, n), 0.0, 1e-9);
      if (N == 9 && m.corner(n)) {
        EXPECT_NEAR(m.g(2, 4, n), 0.0, 1e-8);
      }
    }
  }
}

TEST(Elem2DFlow, PlanePoiseuilleMixedNineNode) {
  // u = 4y(1-y), p = 8 mu (L - x): both in the element's spaces.
  Mesh2D m(9, 4, 2, 0.0, 2.0, 0.0, 1.0);
  m.GUSM = 1.0;
  m.AMI = 1.0;
  channel(m, poiseuille);
  ASSERT_GT(m.solve(10, 1e-10), 0);
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(m.g(2, 1, n), poiseuille(m.y(n)), 1e-6);
    EXPECT_NEAR(m.g(2, 2, n), 0.0, 1e-6);
    if (m.corner(n)) {
      EXPECT_NEAR(m.g(2, 4, n), 8.0 * (2.0 - m.x(n)), 1e-6);
    }
  }
}

TEST(Elem2DFlow, AxisymmetricHagenPoiseuilleNineNode) {
  // x the radius 0..1, y the axis 0..2: vy = 1 - r^2, p = 4 mu (L - z).
  Mesh2D m(9, 2, 4, 0.0, 1.0, 0.0, 2.0);
  m.GUSM = 1.0;
  m.INDAX = 1;
  for (int n = 1; n <= m.NP; ++n) {
    const double r = m.x(n), z = m.y(n);
    if (r == 0.0) m.fix(n, 1, 0.0);
    if (r == 1.0 || z == 0.0) {
      m.fix(n, 1, 0.0);
      m.fix(n, 2, 1 - r * r);
    }
  }
  ASSERT_GT(m.solve(10, 1e-10), 0);
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(m.g(2, 1, n), 0.0, 1e-6);
    EXPECT_NEAR(m.g(2, 2, n), 1 - m.x(n) * m.x(n), 1e-6);
    if (m.corner(n)) {
      EXPECT_NEAR(m.g(2, 4, n), 4.0 * (2.0 - m.y(n)), 1e-6);
    }
  }
}

TEST(Elem2DFlow, HydrostaticPressureUnderBodyForce) {
  // A box closed on three sides and open at the top, gravity FB3 on the y
  // rows: the fluid rests and p = rho g (1 - y).
  Mesh2D m(9, 2, 2, 0.0, 1.0, 0.0, 1.0);
  m.GUSM = 2.0;
  m.FB3 = -9.81;
  for (int n = 1; n <= m.NP; ++n)
    if (m.x(n) == 0.0 || m.x(n) == 1.0 || m.y(n) == 0.0) {
      m.fix(n, 1, 0.0);
      m.fix(n, 2, 0.0);
    }
  ASSERT_GT(m.solve(10, 1e-10), 0);
  for (int n = 1; n <= m.NP; ++n) {
    // exact to the single-precision Gauss constants
    EXPECT_NEAR(m.g(2, 1, n), 0.0, 1e-6);
    EXPECT_NEAR(m.g(2, 2, n), 0.0, 1e-6);
    if (m.corner(n)) {
      EXPECT_NEAR(m.g(2, 4, n), 2.0 * 9.81 * (1.0 - m.y(n)), 1e-6);
    }
  }
}

TEST(Elem2DFlow, AssemblyPathsGiveTheSameAnswer) {
  // Default (unsymmetric profile), ISYMSK = 1, IFACT1 = 1 and ISPARS = 1 on a
  // Poiseuille channel with convection: the same converged solution.
  auto run = [](int isymsk, int ifact1, int ispars) {
    Mesh2D m(9, 3, 2, 0.0, 1.5, 0.0, 1.0);
    m.GUSM = 5.0;
    m.sw.ISYMSK = isymsk;
    m.sw.IFACT1 = ifact1;
    m.sw.ISPARS = ispars;
    channel(m, poiseuille);
    EXPECT_GT(m.solve(60, 1e-11), 0) << isymsk << ifact1 << ispars;
    return m;
  };
  const Mesh2D ref = run(0, 0, 0);
  for (auto [s, f, p] : {std::tuple{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}}) {
    const Mesh2D m = run(s, f, p);
    for (int n = 1; n <= m.NP; ++n)
      for (int k : {1, 2, 4})
        EXPECT_NEAR(m.g(2, k, n), ref.g(2, k, n), 1e-8) << s << f << p << " node " << n;
  }
}

}  // namespace

namespace {

TEST(Elem2DFlow, PlanePoiseuillePenaltyFourNode) {
  // Penalty formulation on 4-node elements, with the recovered pressures
  // written into GNODE field 4 between iterations as the driver does: the
  // iterations converge quadratically, the velocity error shrinks with the
  // penalty and mesh, and the pressure is linear.  The listed nodal pressure
  // at an interior node is the analytic one; at the inlet and outlet nodes
  // the average of the adjacent element centres lies half an element in.
  double last_err = 1e30;
  for (int nx : {4, 8}) {
    Mesh2D m(4, nx, nx / 2, 0.0, 2.0, 0.0, 1.0);
    m.GUSM = 1.0;
    m.PENALT = 1e6;
    m.recover_pressure = true;
    for (int n = 1; n <= m.NP; ++n) m.fix(n, 4, 0.0);
    channel(m, poiseuille);
    std::vector<double> norms;
    ASSERT_GT(m.solve(10, 1e-9, &norms), 0) << nx;
    ASSERT_GE(norms.size(), 3u);
    EXPECT_LT(norms[2], 1e-3 * norms[1]);  // Newton, not a stalled iteration
    double err = 0;
    for (int n = 1; n <= m.NP; ++n)
      err = std::max(err, std::fabs(m.g(2, 1, n) - poiseuille(m.y(n))));
    EXPECT_LT(err, 1e-4);
    EXPECT_LE(err, last_err * 1.01);
    last_err = err;
    const double h = 2.0 / nx;
    for (int ix = 0; ix <= nx; ++ix) {
      const int n = m.node(ix, nx / 4);
      const double x = m.x(n);
      const double expect = ix == 0 ? 8 * (2 - h / 2) : ix == nx ? 8 * (h / 2) : 8 * (2 - x);
      EXPECT_NEAR(m.g(2, 4, n), expect, 1e-3) << "nx " << nx << " x " << x;
    }
  }
}

}  // namespace
