// Wall shear stress and penalty pressure recovery on small two-dimensional
// meshes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "core/units.hpp"
#include "elements/geometry/pressure_2d.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/wall_shear_2d.hpp"

namespace flowfe {
namespace {

constexpr double NODE_R[9] = {1, -1, -1, 1, 0, -1, 0, 1, 0};
constexpr double NODE_S[9] = {1, 1, -1, -1, 1, 0, -1, 0, 0};

// A row of quadrilaterals over [0, nel] x [0, 1] with a slanted top (the
// elements are trapezoids), bilinear placement of the nodes of each element.
// Node numbers are made per element (nodes shared along the row keep one
// number): the mesh holds its coordinates, connectivity and counts.
struct Mesh {
  int N = 4, NET = 0, NP = 0;
  std::vector<double> cord;         // (3,NP)
  std::vector<std::int32_t> nel;    // (N+1,NET)
  std::vector<std::int32_t> id;     // (11,NP)
  std::vector<std::int32_t> nelem;  // elements at each node
  RMat CORD() { return RMat(cord.data(), 3, NP); }
  IMat NEL() { return IMat(nel.data(), N + 1, NET); }
  IMat ID() { return IMat(id.data(), 11, NP); }
};

// Element e spans x in [e-1, e]; its top is at y = 1 + 0.2 x.  Nodes are
// numbered by their reference position in the element and shared by
// coordinates.
Mesh row_mesh(int N, int nel) {
  Mesh m;
  m.N = N;
  m.NET = nel;
  std::vector<std::array<double, 2>> pts;
  auto node_at = [&](double x, double y) {
    for (std::size_t i = 0; i < pts.size(); ++i)
      if (std::fabs(pts[i][0] - x) < 1e-12 && std::fabs(pts[i][1] - y) < 1e-12)
        return static_cast<int>(i) + 1;
    pts.push_back({x, y});
    return static_cast<int>(pts.size());
  };
  for (int e = 1; e <= nel; ++e) {
    for (int k = 0; k < N; ++k) {
      const double x = e - 0.5 + 0.5 * NODE_R[k];
      const double top = 1.0 + 0.2 * x;
      const double y = top * (1.0 + NODE_S[k]) / 2.0;
      m.nel.push_back(node_at(x, y));
    }
    m.nel.push_back(1);
  }
  m.NP = static_cast<int>(pts.size());
  for (const auto& p : pts) m.cord.insert(m.cord.end(), {p[0], p[1], 0.0});
  // Wall nodes (y = 0) have no velocity equations.
  m.id.assign(11 * m.NP, 0);
  int eq = 0;
  for (int n = 1; n <= m.NP; ++n)
    if (pts[n - 1][1] > 1e-12) m.id[11 * (n - 1)] = ++eq, m.id[11 * (n - 1) + 1] = ++eq;
  m.nelem.assign(m.NP, 0);
  for (int e = 0; e < nel; ++e)
    for (int k = 0; k < N; ++k) ++m.nelem[m.nel[e * (N + 1) + k] - 1];
  return m;
}

class Wall2d : public ::testing::Test {
 protected:
  void SetUp() override { units.set_console(&screen, nullptr); }
  std::ostringstream screen;
  Units units;
};

// Couette flow vx = y over the wall y = 0: the wall traction is AMI in x at
// every wall node, for one, two or three side points, on 4- and 9-node rows.
TEST_F(Wall2d, CouetteFlowGivesTheWallTraction) {
  struct Case {
    int N, NG;
    double penalt;
  };
  const Case cases[] = {{4, 2, 0.0}, {4, 2, 1e5}, {4, 3, 0.0},
                        {9, 3, 0.0}, {9, 3, 1e5}, {9, 2, 1.0}};
  const double AMI = 0.035;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "N " << c.N << " NG " << c.NG << " PENALT " << c.penalt);
    Mesh m = row_mesh(c.N, 2);
    std::vector<double> wss(3 * m.NP, 0.0);
    Wss2dArgs a;
    a.NEL = m.NEL();
    a.ID = m.ID();
    a.N = c.N;
    a.AMI = AMI;
    a.PENALT = c.penalt;
    a.NG = c.NG;
    a.WSS = RMat(wss.data(), 3, m.NP);
    a.NWF = IVec(m.nelem.data(), m.NP);
    std::array<double, 5 * 9 + 4> uel{};
    std::array<double, 9> x{}, y{};
    QuadPointOut kern;
    for (int e = 1; e <= m.NET; ++e) {
      uel.fill(0.0);
      for (int k = 1; k <= c.N; ++k) {
        const int n = a.NEL(k, e);
        x[k - 1] = m.CORD()(1, n);
        y[k - 1] = m.CORD()(2, n);
        uel[k - 1] = y[k - 1];  // vx = y, vy = 0
      }
      a.UEL = uel.data();
      a.X = x.data();
      a.Y = y.data();
      a.NBREL = e;
      WSS2D(units, a, kern);
    }
    for (int n = 1; n <= m.NP; ++n) {
      const bool wall = m.CORD()(2, n) == 0.0;
      // Corner wall nodes only: midside nodes of 9-node elements get nothing.
      const bool corner = std::fabs(m.CORD()(1, n) - std::round(m.CORD()(1, n))) < 1e-12;
      SCOPED_TRACE(n);
      EXPECT_NEAR(a.WSS(1, n), wall && corner ? AMI : 0.0, 1e-14);
      EXPECT_NEAR(a.WSS(2, n), 0.0, 1e-14);
      EXPECT_EQ(a.WSS(3, n), 0.0);
    }
  }
  EXPECT_EQ(screen.str(), "");
}

// An element without a wall side adds nothing; the kernel scratch is left as
// it was.
TEST_F(Wall2d, NoWallSideAddsNothing) {
  Mesh m = row_mesh(4, 1);
  std::fill(m.id.begin(), m.id.end(), 1);
  std::vector<double> wss(3 * m.NP, 0.25);
  std::array<double, 5 * 9 + 4> uel{};
  std::array<double, 9> x{}, y{};
  for (int k = 1; k <= 4; ++k) x[k - 1] = m.CORD()(1, k), y[k - 1] = m.CORD()(2, k);
  Wss2dArgs a;
  a.NEL = m.NEL();
  a.ID = m.ID();
  a.UEL = uel.data();
  a.X = x.data();
  a.Y = y.data();
  a.AMI = 1.0;
  a.NBREL = 1;
  a.WSS = RMat(wss.data(), 3, m.NP);
  a.NWF = IVec(m.nelem.data(), m.NP);
  QuadPointOut kern;
  kern.DL = 42.0;
  WSS2D(units, a, kern);
  for (double v : wss) EXPECT_EQ(v, 0.25);
  EXPECT_EQ(kern.DL, 42.0);
}

// Gathers a PRES2D case: GNODE level 2 from fields of (x, y).
struct PresCase {
  Mesh m;
  std::vector<double> gnode;  // (2,11,NP)
  std::vector<double> epres;  // (IDPRIT,NET)
  Pres2dArgs a;
};

void setup_pres(PresCase& pc, int N, int idprit, double penalt,
                const std::function<std::array<double, 3>(double, double)>& vxvyp) {
  pc.m = row_mesh(N, 2);
  // Shift so that x is a radius away from the axis.
  for (int n = 0; n < pc.m.NP; ++n) pc.m.cord[3 * n] += 1.0;
  pc.gnode.assign(2 * 11 * pc.m.NP, 0.0);
  RArr3 G(pc.gnode.data(), 2, 11, pc.m.NP);
  for (int n = 1; n <= pc.m.NP; ++n) {
    const auto v = vxvyp(pc.m.CORD()(1, n), pc.m.CORD()(2, n));
    G(2, 1, n) = v[0];
    G(2, 2, n) = v[1];
    G(2, 4, n) = v[2];
    G(1, 1, n) = 99.0;  // level 1 is not read
  }
  pc.epres.assign(std::max(idprit, 1) * pc.m.NET, -5.0);
  pc.a.GNODE = G;
  pc.a.NEL = pc.m.NEL();
  pc.a.CCORD = pc.m.CORD();
  pc.a.EPRES = RMat(pc.epres.data(), std::max(idprit, 1), pc.m.NET);
  pc.a.NDIM = N;
  pc.a.IDPRIT = idprit;
  pc.a.PENALT = penalt;
  pc.a.NET = pc.m.NET;
}

// v = (x, y): p = -PENALT div v = -2 PENALT at every reduced point.
TEST_F(Wall2d, PenaltyPressureOfRadialField) {
  for (int N : {4, 9}) {
    SCOPED_TRACE(N);
    PresCase pc;
    const int np = N == 4 ? 1 : 4;
    setup_pres(pc, N, np, 1e7, [](double x, double y) {
      return std::array<double, 3>{x, y, 0.0};
    });
    PRES2D(units, pc.a);
    for (int e = 1; e <= pc.m.NET; ++e)
      for (int p = 1; p <= np; ++p) EXPECT_NEAR(pc.a.EPRES(p, e), -2e7, 1e-5) << e << " " << p;
  }
  EXPECT_EQ(screen.str(), "");
}

TEST_F(Wall2d, PressureRecoveryCases) {
  // Axisymmetric, vx = x (the radius): div v + vx/r = 2 at every point.
  PresCase ax;
  setup_pres(ax, 4, 1, 1e7, [](double x, double) { return std::array<double, 3>{x, 0.0, 0.0}; });
  ax.a.INDAX = 1;
  PRES2D(units, ax.a);
  EXPECT_NEAR(ax.a.EPRES(1, 1), -2e7, 1e-5);
  EXPECT_NEAR(ax.a.EPRES(1, 2), -2e7, 1e-5);

  // PENALT below 1: the corner pressures interpolated at the reduced points;
  // a linear pressure comes back exactly.  9-node: the point order is
  // (+a,+a), (+a,-a), (-a,+a), (-a,-a).
  PresCase lo;
  auto p = [](double x, double y) { return 1.0 + 2.0 * x - y; };
  setup_pres(lo, 9, 4, 0.5, [&](double x, double y) {
    return std::array<double, 3>{0.0, 0.0, p(x, y)};
  });
  PRES2D(units, lo.a);
  const double a = XGQ(2, 1);
  const double rs[4][2] = {{a, a}, {a, -a}, {-a, a}, {-a, -a}};
  for (int e = 1; e <= 2; ++e)
    for (int k = 0; k < 4; ++k) {
      // The point's position by the bilinear corner map of the element.
      double x = 0, y = 0;
      for (int c = 1; c <= 4; ++c) {
        const double h = (1 + NODE_R[c - 1] * rs[k][0]) * (1 + NODE_S[c - 1] * rs[k][1]) / 4;
        x += h * lo.a.CCORD(1, lo.a.NEL(c, e));
        y += h * lo.a.CCORD(2, lo.a.NEL(c, e));
      }
      EXPECT_NEAR(lo.a.EPRES(k + 1, e), p(x, y), 1e-13) << e << " " << k;
    }

  // PENALT exactly 1: zero.  IDPRIT = 2 on 9-node elements: the first two
  // points only; the rest of the column does not exist.
  PresCase one;
  setup_pres(one, 9, 2, 1.0, [](double x, double y) { return std::array<double, 3>{x, y, 3.0}; });
  PRES2D(units, one.a);
  for (double v : one.epres) EXPECT_EQ(v, 0.0);

  // IDPRIT = 0: nothing stored.
  PresCase none;
  setup_pres(none, 4, 0, 0.0, [](double x, double y) {
    return std::array<double, 3>{x, y, 3.0};
  });
  PRES2D(units, none.a);
  for (double v : none.epres) EXPECT_EQ(v, -5.0);
  EXPECT_EQ(screen.str(), "");
}

}  // namespace
}  // namespace flowfe
