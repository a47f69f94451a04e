// End-to-end runs of the hexahedral and tetrahedral flow elements: decks of
// small box meshes through the program binary, checked against analytic flows.
// Values are read from the VTK step file (twelve digits) where exactness is
// checked, from the listing tables otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/text_count.hpp"
#include "deck3d_support.hpp"
#include "elements/flow2d/flow2d_deck_support.hpp"

namespace flowfe::testing3d {
using flowfe::testing::count_of;

namespace {

std::string tail(const std::string& s, std::size_t n) {
  return s.size() > n ? s.substr(s.size() - n) : s;
}

// The run must end normally with its nodal tables; otherwise the test stops
// with the end of the screen and listing texts.
#define ASSERT_RAN(r)                                                            \
  ASSERT_EQ((r).status, 0) << tail((r).screen, 2000) << tail((r).listing, 3000); \
  ASSERT_FALSE((r).w.empty()) << "no velocity table"

constexpr double PI = 3.14159265358979323846;

// ---- analytic flows ------------------------------------------------------

// Plane Poiseuille flow between plates y = 0 and y = 1 along z, driven by a
// body force G on the z rows (material word GZ) with mu = 0.5, G = 4:
// w = G/(2 mu) y (1 - y), at most 1; wall shear stress G/2 = 2.
// Sides x = const are symmetry planes (vx = 0); the ends z = 0, 2 are open
// (vx = vy = 0, w free, no traction): the exact pressure is 0.
Deck3Input plates(Kind kind, int nx, int ny, int nz) {
  Deck3Input s;
  s.title = "PLANE POISEUILLE FLOW BETWEEN PLATES";
  s.kind = kind;
  s.nx = nx, s.ny = ny, s.nz = nz;
  s.z1 = 2.0;
  s.AMI = 0.5;
  s.FZ = 4.0;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (x == 0.0 || x == 1.0) f.fx = true;
    if (z == 0.0 || z == 2.0) f.fx = f.fy = true;
    return f;
  };
  return s;
}
double plates_w(double y) { return 4.0 * y * (1.0 - y); }

// Flow along z in the square duct 0 < x, y < 1 driven by a body force G = 1
// (mu = 1), open ends: the series solution of -lap w = 1 with w = 0 on the
// walls.
Deck3Input duct(Kind kind, int nxy, int nz) {
  Deck3Input s;
  s.title = "FLOW IN A SQUARE DUCT";
  s.kind = kind;
  s.nx = s.ny = nxy, s.nz = nz;
  s.FZ = 1.0;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (z == 0.0 || z == 1.0) f.fx = f.fy = true;
    return f;
  };
  return s;
}
double duct_w(double x, double y) {
  double sum = 0.0;
  for (int m = 1; m < 400; m += 2)
    for (int n = 1; n < 400; n += 2)
      sum += std::sin(m * PI * x) * std::sin(n * PI * y) / (m * n * double(m * m + n * n));
  return 16.0 / std::pow(PI, 4) * sum;
}
double duct_flow_rate() {
  double sum = 0.0;
  for (int m = 1; m < 400; m += 2)
    for (int n = 1; n < 400; n += 2) sum += 1.0 / (double(m) * m * n * n * (m * m + n * n));
  return 64.0 / std::pow(PI, 6) * sum;  // 0.035144...
}

// Couette flow between plates y = 0 (at rest) and y = 1 (moving with w = 1):
// w = y; every boundary velocity prescribed, one pressure fixed at 0.
Deck3Input couette(Kind kind, int n) {
  Deck3Input s;
  s.title = "COUETTE FLOW";
  s.kind = kind;
  s.nx = s.ny = s.nz = n;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    const bool boundary = x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0 || z == 0.0 || z == 1.0;
    if (boundary) {
      f.fx = f.fy = f.fz = true;
      f.vz = y;
    }
    return f;
  };
  s.fixp = [](double, double, double) { return true; };
  return s;
}

double max_error(const Mesh3& m, const std::map<int, double>& w,
                 const std::function<double(double, double, double)>& exact) {
  double e = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    const auto& x = m.xyz[n];
    e = std::max(e, std::fabs(w.at(n) - exact(x[0], x[1], x[2])));
  }
  return e;
}

// Flow rate through the section z = 0 of a hexahedral mesh: each cell of the
// section integrated with its face functions (bilinear for 8-node, the
// 8-node serendipity set for 21-node elements: the centre bubble vanishes on
// the faces) and the 3 x 3 Gauss rule.
double section_flow_rate(const Deck3Input& s, const Mesh3& m, const std::map<int, double>& w) {
  std::map<std::pair<long, long>, int> at;  // (x, y) on the section, in 1e-9 units
  auto key = [](double v) { return std::lround(v * 1e9); };
  for (int n = 1; n <= m.NP; ++n)
    if (m.xyz[n][2] == s.z0) at[{key(m.xyz[n][0]), key(m.xyz[n][1])}] = n;
  auto val = [&](double x, double y) { return w.at(at.at({key(x), key(y)})); };
  const double g[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)}, gw[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  const double hx = (s.x1 - s.x0) / s.nx, hy = (s.y1 - s.y0) / s.ny;
  double q = 0.0;
  for (int i = 0; i < s.nx; ++i)
    for (int j = 0; j < s.ny; ++j) {
      const double xc = s.x0 + (i + 0.5) * hx, yc = s.y0 + (j + 0.5) * hy;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
          const double r = g[a], t = g[b];
          double f = 0.0;
          for (int cr = -1; cr <= 1; cr += 2)
            for (int ct = -1; ct <= 1; ct += 2) {
              const double c = val(xc + cr * hx / 2, yc + ct * hy / 2);
              if (s.kind == Kind::H8)
                f += c * (1 + cr * r) * (1 + ct * t) / 4;
              else
                f += c * (1 + cr * r) * (1 + ct * t) * (cr * r + ct * t - 1) / 4;
            }
          if (s.kind == Kind::H21) {
            for (int c = -1; c <= 1; c += 2) {
              f += val(xc, yc + c * hy / 2) * (1 - r * r) * (1 + c * t) / 2;
              f += val(xc + c * hx / 2, yc) * (1 + c * r) * (1 - t * t) / 2;
            }
          }
          q += gw[a] * gw[b] * f * hx * hy / 4;
        }
    }
  return q;
}

struct KindCase {
  const char* name;
  Kind kind;
  double penalt;
  friend std::ostream& operator<<(std::ostream& o, const KindCase& c) { return o << c.name; }
};

// ---- hexahedra -------------------------------------------------------------

TEST(Hex3DDeck, PlanePoiseuilleOn21NodeHexahedraIsExactWithWallShearStress) {
  Deck3Input s = plates(Kind::H21, 1, 2, 2);
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  ASSERT_EQ(r.vtk.count("Velocities"), 1u);
  const auto& vel = r.vtk.at("Velocities");
  const auto& pr = r.vtk.at("Pressures");
  const auto& wss = r.vtk.at("ShearStress");
  ASSERT_EQ(vel.size(), 3u * m.NP);
  ASSERT_EQ(wss.size(), 3u * m.NP);
  int walls = 0, mid_edges = 0;
  for (int n = 1; n <= m.NP; ++n) {
    const double y = m.xyz[n][1];
    EXPECT_NEAR(vel[3 * (n - 1) + 2], plates_w(y), 1e-6) << "node " << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 0], 0.0, 1e-6) << "node " << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 1], 0.0, 1e-6) << "node " << n;
    if (m.pressure_node[n]) {
      EXPECT_NEAR(pr[n - 1], 0.0, 1e-6) << "node " << n;
    }
    // Wall shear stress of the plates at every node of the wall faces, the
    // corners and the mid-edge nodes (from their corners): the stress of the
    // fluid on the wall, mu |dw/dn| = G/2 = 2 along the flow on both plates,
    // as pass 1 forms it (pass 2 passes over these elements: see the Casson
    // test for a pass 2 that runs them).
    if (y == 0.0 || y == 1.0) {
      ++walls;
      if (!m.pressure_node[n]) ++mid_edges;
      EXPECT_NEAR(wss[3 * (n - 1) + 2], 2.0, 1e-6) << "wall node " << n;
      EXPECT_NEAR(wss[3 * (n - 1) + 0], 0.0, 1e-6) << "wall node " << n;
      EXPECT_NEAR(wss[3 * (n - 1) + 1], 0.0, 1e-6) << "wall node " << n;
    }
  }
  EXPECT_GT(walls, 0);
  EXPECT_GT(mid_edges, 0);
}

// With the Casson viscosity the element runs in pass 2 as well (the
// viscosity is formed there too), where no velocity has an equation and every
// face looks like a wall face.  The wall shear stress stays that of pass 1:
// nothing on nodes off the walls, a finite stress along the flow on the wall
// nodes.  (The viscosity is the live control word that each point of the
// Casson law overwrites, so the iterations need not settle; a loose
// tolerance ends pass 1 after its first solve.)
TEST(Hex3DDeck, CassonViscosityLeavesTheWallShearStressOfPassOne) {
  Deck3Input s = plates(Kind::H21, 1, 2, 2);
  s.INDAMI = 1;
  s.IVTK = 1;
  s.EPSTR = 0.5;
  s.MAXIT = 60;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  const auto& wss = r.vtk.at("ShearStress");
  int walls = 0;
  for (int n = 1; n <= m.NP; ++n) {
    const double y = m.xyz[n][1];
    const bool wall = y == 0.0 || y == 1.0;
    for (int a = 0; a < 3; ++a) ASSERT_TRUE(std::isfinite(wss[3 * (n - 1) + a])) << n;
    if (!wall) {
      for (int a = 0; a < 3; ++a) EXPECT_EQ(wss[3 * (n - 1) + a], 0.0) << n;
      continue;
    }
    ++walls;
    EXPECT_GT(wss[3 * (n - 1) + 2], 0.0) << n;
    EXPECT_NEAR(wss[3 * (n - 1) + 0], 0.0, 1e-9) << n;
  }
  // Each plate: 2 x 3 corners and 7 mid-edge nodes.
  EXPECT_EQ(walls, 26);
}

// Flow between plates driven by traction records: each listed face carries a
// unit traction along its outward normal.  On the inlet z = 0 alone this sets
// p = -1 there against p = 0 at the free outlet z = 2: dp/dz = 1/2 and
// w = (dp/dz)/(2 mu) y (y - 1) = y (y - 1)/2, towards the inlet.
TEST(Hex3DDeck, TractionRecordsDrivePlanePoiseuilleFlow) {
  Deck3Input s = plates(Kind::H21, 1, 2, 2);
  s.FZ = 0.0;
  s.traction_face = [](double, double, double z) { return z == 0.0; };
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  ASSERT_EQ(m.tractions.size(), 2u);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  const auto& vel = r.vtk.at("Velocities");
  const auto& pr = r.vtk.at("Pressures");
  for (int n = 1; n <= m.NP; ++n) {
    const double y = m.xyz[n][1], z = m.xyz[n][2];
    EXPECT_NEAR(vel[3 * (n - 1) + 2], 0.5 * y * (y - 1.0), 1e-6) << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 1], 0.0, 1e-6) << n;
    if (m.pressure_node[n]) {
      EXPECT_NEAR(pr[n - 1], -1.0 + 0.5 * z, 1e-6) << n;
    }
  }
}

TEST(Hex3DDeck, PlanePoiseuilleOn8NodeHexahedraWithPenaltyConverges) {
  double last = 1e9;
  for (int ny : {2, 4, 8}) {
    Deck3Input s = plates(Kind::H8, 1, ny, 1);
    s.PENALT = 1.0e6;
    const Mesh3 m = make_mesh(s);
    const Run3 r = run3(write_deck(s, m));
    ASSERT_RAN(r);
    const double e = max_error(m, r.w, [](double, double y, double) { return plates_w(y); });
    EXPECT_LE(e, last + 1e-5) << ny;
    EXPECT_LT(e, 2e-3) << ny;
    last = e;
    EXPECT_LT(max_error(m, r.u, [](double, double, double) { return 0.0; }), 1e-5);
    EXPECT_LT(max_error(m, r.v, [](double, double, double) { return 0.0; }), 1e-5);
  }
}

// The square duct on 4 x 4 x 2 21-node hexahedra (mixed): flow rate within
// 0.5 % of the series value and velocities within 1 % of the centre velocity.
// (A single layer of cells along the duct leaves the corner pressures of this
// mesh undetermined: the run does not converge.)
TEST(Hex3DDeck, SquareDuctOn21NodeHexahedraMatchesTheSeriesSolution) {
  const Deck3Input s = duct(Kind::H21, 4, 2);
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  const double q = section_flow_rate(s, m, r.w), q0 = duct_flow_rate();
  EXPECT_NEAR(q, q0, 0.005 * q0) << "Q = " << q << ", series " << q0;
  const double wc = duct_w(0.5, 0.5);
  EXPECT_LT(max_error(m, r.w, [](double x, double y, double) { return duct_w(x, y); }),
            0.01 * wc);
}

// 8-node hexahedra with penalty on 2 x 2, 4 x 4 and 8 x 8 sections: the
// error of the velocities and of the flow rate shrinks with the mesh.
TEST(Hex3DDeck, SquareDuctOn8NodeHexahedraConvergesUnderRefinement) {
  std::vector<double> ew, eq;
  const double q0 = duct_flow_rate();
  for (int n : {2, 4, 8}) {
    Deck3Input s = duct(Kind::H8, n, 1);
    s.PENALT = 1.0e6;
    const Mesh3 m = make_mesh(s);
    const Run3 r = run3(write_deck(s, m));
    ASSERT_RAN(r);
    ew.push_back(max_error(m, r.w, [](double x, double y, double) { return duct_w(x, y); }));
    eq.push_back(std::fabs(section_flow_rate(s, m, r.w) - q0));
  }
  for (std::size_t k = 1; k < ew.size(); ++k) {
    EXPECT_LT(ew[k], 0.5 * ew[k - 1]) << k;
    EXPECT_LT(eq[k], 0.5 * eq[k - 1]) << k;
  }
  EXPECT_LT(eq.back(), 0.03 * q0);
}

// A box of fluid at rest under a body force -g along z, walls on the sides
// and the bottom, the top z = 1 open (vx = vy = 0, w free, no traction): the
// pressure is rho g (1 - z), zero at the top, and there is no velocity.
Deck3Input hydrostatic_box(Kind kind, const char* title) {
  Deck3Input s;
  s.title = title;
  s.kind = kind;
  s.nx = s.ny = s.nz = 2;
  s.DENS = 2.0;
  s.FZ = -9.81;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0 || z == 0.0) f.fx = f.fy = f.fz = true;
    if (z == 1.0) f.fx = f.fy = true;
    return f;
  };
  return s;
}

TEST(Hex3DDeck, HydrostaticPressureOn21NodeHexahedra) {
  const Deck3Input s = hydrostatic_box(Kind::H21, "HYDROSTATIC PRESSURE");
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  int checked = 0;
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(r.w.at(n), 0.0, 1e-6) << n;
    EXPECT_NEAR(r.u.at(n), 0.0, 1e-6) << n;
    if (!m.pressure_node[n]) continue;
    ++checked;
    EXPECT_NEAR(r.p.at(n), 2.0 * 9.81 * (1.0 - m.xyz[n][2]), 1e-4) << n;
  }
  EXPECT_EQ(checked, 27);
}

// The same box on hexahedra with penalty: the pressure recovered for each
// element is rho g (1 - z) at its centre (for 21-node elements the mean over
// the reduced points, where the penalty term holds the divergence); a node
// between two layers gets the mean of its elements, the exact value there.
TEST(Hex3DDeck, HydrostaticPressureOnHexahedraWithPenalty) {
  for (Kind kind : {Kind::H8, Kind::H21}) {
    SCOPED_TRACE(nodes_of(kind));
    Deck3Input s = hydrostatic_box(kind, "HYDROSTATIC PRESSURE, PENALTY");
    s.PENALT = 1.0e6;
    const Mesh3 m = make_mesh(s);
    const Run3 r = run3(write_deck(s, m));
    ASSERT_RAN(r);
    // The element table: "ELEMENT     PRESSURE", then (I10, D13.5) lines.
    const auto at = r.listing.rfind("ELEMENT     PRESSURE");
    ASSERT_NE(at, std::string::npos);
    std::istringstream in(r.listing.substr(at));
    std::string line;
    std::getline(in, line);
    int elements = 0;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      int e = 0;
      std::string v;
      if (!(l >> e >> v)) break;
      for (char& c : v)
        if (c == 'D') c = 'E';
      const double zc = (e <= 4 ? 0.25 : 0.75);
      EXPECT_NEAR(std::strtod(v.c_str(), nullptr), 2.0 * 9.81 * (1.0 - zc), 1e-3) << e;
      ++elements;
    }
    EXPECT_EQ(elements, 8);
    for (int n = 1; n <= m.NP; ++n) {
      if (m.xyz[n][2] == 0.5) {
        EXPECT_NEAR(r.p.at(n), 9.81, 1e-3) << n;
      }
    }
  }
}

// A developing channel flow with convection (uniform inflow w = 1 between
// plates, open outlet): the unsymmetric skyline, the symmetric skyline (on
// the symmetrised tangent), the kept first factor and the sparse path
// converge to the same answer.  The symmetrised tangent loses the convection
// Newton terms' skew part; on the tetrahedral mesh at rho = 20 its iteration
// diverges, so that case runs at rho = 2.
Deck3Input entrance(Kind kind, double dens) {
  Deck3Input s;
  s.title = "ENTRANCE FLOW";
  s.kind = kind;
  s.nx = 1, s.ny = 2, s.nz = 2;
  s.z1 = 2.0;
  s.DENS = dens;
  s.AMI = 1.0;
  s.MAXIT = 60;
  s.bc = [](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == 1.0) f.fx = true;
    if (z == 0.0) {
      f.fx = f.fy = f.fz = true;
      f.vz = 1.0;
    }
    if (y == 0.0 || y == 1.0) {
      f.fx = f.fy = f.fz = true;
      f.vz = 0.0;
    }
    return f;
  };
  return s;
}

void expect_same_answer(Deck3Input base, const char* what) {
  const Mesh3 m = make_mesh(base);
  const Run3 ref = run3(write_deck(base, m));
  ASSERT_RAN(ref);
  struct Case {
    int isymsk, ifact1, ispars;
  };
  for (Case c : {Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{0, 1, 1}}) {
    Deck3Input s = base;
    s.ISYMSK = c.isymsk;
    s.IFACT1 = c.ifact1;
    s.ISPARS = c.ispars;
    const Run3 r = run3(write_deck(s, m));
    SCOPED_TRACE(std::string(what) + " ISYMSK " + std::to_string(c.isymsk) + " IFACT1 " +
                 std::to_string(c.ifact1) + " ISPARS " + std::to_string(c.ispars));
    ASSERT_RAN(r);
    for (const auto& [n, val] : ref.w) EXPECT_NEAR(r.w.at(n), val, 1e-4) << n;
    for (const auto& [n, val] : ref.v) EXPECT_NEAR(r.v.at(n), val, 1e-4) << n;
    for (const auto& [n, val] : ref.p)
      EXPECT_NEAR(r.p.at(n), val, 1e-3 * (1 + std::fabs(val))) << n;
  }
}

TEST(Hex3DDeck, AssemblyPathsGiveTheSameAnswer) {
  expect_same_answer(entrance(Kind::H21, 20.0), "21-node hexahedra");
}

// A slab of one layer of 8-node hexahedra (vz = 0 everywhere, the x-y
// velocities free on both faces) gives the velocities of the 4-node
// quadrilaterals on the same plane problem: a lid-driven cavity with some
// convection, penalty formulation on both.
TEST(Hex3DDeck, SlabOfHexahedraMatchesQuadrilaterals) {
  testing2d::DeckInput q;
  q.N = 4;
  q.nx = q.ny = 4;
  q.IPENAL = 1;
  q.PENALT = 1.0e6;
  q.DENS = 10.0;
  q.AMI = 1.0;
  q.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) {
      fu = fv = true;
      u = (y == 1.0 && x > 0.0 && x < 1.0) ? 1.0 : 0.0;
      v = 0.0;
    }
  };
  const testing2d::DeckMesh dq = testing2d::deck_mesh(q);
  const testing2d::RunResult rq = testing2d::run_deck(testing2d::write_deck(q));
  ASSERT_EQ(rq.status, 0) << tail(rq.screen, 2000);

  Deck3Input s;
  s.title = "LID-DRIVEN CAVITY, ONE LAYER OF HEXAHEDRA";
  s.kind = Kind::H8;
  s.nx = s.ny = 4;
  s.nz = 1;
  s.z1 = 0.25;
  s.PENALT = 1.0e6;
  s.DENS = 10.0;
  s.bc = [](double x, double y, double) {
    VelFix f;
    f.fz = true;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) {
      f.fx = f.fy = true;
      f.vx = (y == 1.0 && x > 0.0 && x < 1.0) ? 1.0 : 0.0;
    }
    return f;
  };
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  int matched = 0;
  double vmax = 0.0;
  for (int n = 1; n <= m.NP; ++n)
    for (int k = 1; k <= dq.NP; ++k) {
      if (std::fabs(dq.xs[k] - m.xyz[n][0]) > 1e-12 || std::fabs(dq.ys[k] - m.xyz[n][1]) > 1e-12)
        continue;
      ++matched;
      EXPECT_NEAR(r.u.at(n), rq.u.at(k), 2e-5) << n;
      EXPECT_NEAR(r.v.at(n), rq.v.at(k), 2e-5) << n;
      EXPECT_NEAR(r.w.at(n), 0.0, 1e-12) << n;
      vmax = std::max(vmax, std::fabs(rq.v.at(k)));
    }
  EXPECT_EQ(matched, m.NP);
  EXPECT_GT(vmax, 0.01);  // the flow has a real vertical component
}

// Transient runs: fluid between free-slip walls under a uniform body force G
// along z accelerates uniformly, w = G t; backward Euler steps hold this
// exactly, on hexahedra and tetrahedra.
class UniformAcceleration : public ::testing::TestWithParam<KindCase> {};

TEST_P(UniformAcceleration, FollowsGTimesT) {
  const KindCase c = GetParam();
  Deck3Input s;
  s.title = "UNIFORM ACCELERATION";
  s.kind = c.kind;
  s.nx = 2, s.ny = 1, s.nz = 2;
  s.PENALT = c.penalt;
  s.NSTAC = 0;
  s.NKORP = 3;
  s.DT = 0.1;
  s.FZ = 2.0;
  s.bc = free_slip_box;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  EXPECT_NE(r.screen.find(" STEP=            3"), std::string::npos);
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(r.w.at(n), 0.6, 2e-5) << n;
    EXPECT_NEAR(r.u.at(n), 0.0, 1e-6) << n;
    if (m.pressure_node[n]) {
      EXPECT_NEAR(r.p.at(n), 0.0, 1e-5) << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UniformAcceleration,
                         ::testing::Values(KindCase{"Hexahedra8Penalty", Kind::H8, 1.0e6},
                                           KindCase{"Hexahedra21", Kind::H21, 0.0},
                                           KindCase{"Tetrahedra10", Kind::T10, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The example deck of the duct: the largest velocity is the centre velocity
// of the series solution within 0.5 %.
TEST(Hex3DDeck, ExampleDuctDeckRuns) {
  const std::string deck =
      testing::slurp(std::filesystem::path(FLOWFE_SOURCE_DIR) / "examples" / "duct3d.dat");
  ASSERT_FALSE(deck.empty());
  const Run3 r = run3(deck);
  ASSERT_RAN(r);
  double wmax = 0.0;
  for (const auto& [n, w] : r.w) wmax = std::max(wmax, w);
  const double wc = duct_w(0.5, 0.5);
  EXPECT_NEAR(wmax, wc, 0.005 * wc);
}

// ---- tetrahedra ------------------------------------------------------------

class TetCouette : public ::testing::TestWithParam<KindCase> {};

// Couette flow is reproduced exactly by the 5- and 10-node mixed kinds,
// velocities and pressure.  (The 4-node element's penalty form is refused,
// see TetrahedralForms; its mixed form, one pressure per element at its
// first node, holds more pressures than this closed box has velocities to
// balance, and the system is singular.)
TEST_P(TetCouette, IsExact) {
  const KindCase c = GetParam();
  Deck3Input s = couette(c.kind, 2);
  s.PENALT = c.penalt;
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  ASSERT_EQ(r.vtk.count("Velocities"), 1u);
  const auto& vel = r.vtk.at("Velocities");
  const auto& pr = r.vtk.at("Pressures");
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(vel[3 * (n - 1) + 2], m.xyz[n][1], 1e-6) << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 0], 0.0, 1e-6) << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 1], 0.0, 1e-6) << n;
    if (m.pressure_node[n]) {
      EXPECT_NEAR(pr[n - 1], 0.0, 1e-5) << n;  // single-precision rule constants
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TetCouette,
                         ::testing::Values(KindCase{"Bubble5", Kind::T5, 0.0},
                                           KindCase{"Quadratic10", Kind::T10, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Curved 10-node tetrahedra: the mid-edge nodes inside the box moved off
// their edges by 5 % of the cell size, each in its own direction.  The
// shear flow w = y is linear in the coordinates, so it lies in the
// isoparametric space of the curved mesh; weighted by the point's own det J
// the flow comes back to 1e-4 at every node (with the straight element's
// volume instead, to about 8e-3).
TEST(Tet3DDeck, CurvedQuadraticTetrahedraHoldTheShearFlow) {
  Deck3Input s = couette(Kind::T10, 2);
  s.IVTK = 1;
  Mesh3 m = make_mesh(s);
  const double h = 0.5;
  int moved = 0;
  for (int n = 1; n <= m.NP; ++n) {
    auto& x = m.xyz[n];
    const bool inside =
        x[0] > 0.0 && x[0] < 1.0 && x[1] > 0.0 && x[1] < 1.0 && x[2] > 0.0 && x[2] < 1.0;
    if (m.pressure_node[n] || !inside) continue;
    const double d[3] = {std::sin(1.3 * n), std::cos(2.1 * n), std::sin(0.7 * n + 1.0)};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int k = 0; k < 3; ++k) x[k] += 0.05 * h * d[k] / len;
    ++moved;
  }
  ASSERT_GT(moved, 6);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  const auto& vel = r.vtk.at("Velocities");
  double worst = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    worst = std::max(worst, std::fabs(vel[3 * (n - 1) + 2] - m.xyz[n][1]));
    worst = std::max(worst, std::fabs(vel[3 * (n - 1) + 0]));
    worst = std::max(worst, std::fabs(vel[3 * (n - 1) + 1]));
  }
  EXPECT_LT(worst, 1e-4);
}

// 10-node tetrahedra hold the parabola of plane Poiseuille flow exactly.
TEST(Tet3DDeck, PlanePoiseuilleOn10NodeTetrahedraIsExact) {
  Deck3Input s = plates(Kind::T10, 1, 2, 1);
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  const auto& vel = r.vtk.at("Velocities");
  const auto& pr = r.vtk.at("Pressures");
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(vel[3 * (n - 1) + 2], plates_w(m.xyz[n][1]), 1e-6) << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 0], 0.0, 1e-6) << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 1], 0.0, 1e-6) << n;
    if (m.pressure_node[n]) {
      EXPECT_NEAR(pr[n - 1], 0.0, 1e-5) << n;  // single-precision rule constants
    }
  }
}

// Traction records on tetrahedra: on 10- and 5-node elements the listed faces
// get the face term (the traction of the current iterate); the Poiseuille
// outlet has none, so the exact flow stays the answer.  A 4-node element has
// no face kernel: a record on it would load nothing and is refused.
TEST(Tet3DDeck, TractionRecordsOnTetrahedra) {
  {
    Deck3Input s = plates(Kind::T10, 1, 2, 1);
    s.traction_face = [](double, double, double z) { return z == 2.0; };
    // The face term of the current iterate is not in the tangent: the
    // iterations settle linearly, their increments stalling near 2e-8 of
    // the velocity.
    s.EPSTR = 1e-6;
    const Mesh3 m = make_mesh(s);
    ASSERT_GT(m.tractions.size(), 0u);
    const Run3 r = run3(write_deck(s, m));
    ASSERT_RAN(r);
    for (int n = 1; n <= m.NP; ++n) EXPECT_NEAR(r.w.at(n), plates_w(m.xyz[n][1]), 2e-5) << n;
  }
  {
    Deck3Input s = couette(Kind::T4, 2);
    s.traction_face = [](double, double, double z) { return z == 1.0; };
    const Mesh3 m = make_mesh(s);
    ASSERT_GT(m.tractions.size(), 0u);
    const Run3 r = run3(write_deck(s, m));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find("(4-NODE TETRAHEDRA TAKE NO FACE LOADS)"), std::string::npos)
        << r.screen;
  }
}

// Square-duct flow on tetrahedra converges under refinement of the section.
class TetDuct : public ::testing::TestWithParam<KindCase> {};

TEST_P(TetDuct, ConvergesUnderRefinement) {
  const KindCase c = GetParam();
  std::vector<double> e;
  for (int n : {2, 4}) {
    Deck3Input s = duct(c.kind, n, 1);
    s.PENALT = c.penalt;
    const Mesh3 m = make_mesh(s);
    const Run3 r = run3(write_deck(s, m));
    ASSERT_RAN(r);
    e.push_back(max_error(m, r.w, [](double x, double y, double) { return duct_w(x, y); }));
  }
  const double wc = duct_w(0.5, 0.5);
  EXPECT_LT(e[1], 0.5 * e[0]) << e[0] << " " << e[1];
  // Measured on 4 x 4 sections: 4.6 % (4-node, mixed or penalty alike on this
  // one-layer mesh, whose flow needs no divergence), 18 % (5-node: the pressure
  // of this one-layer mesh does not refine along z), 1.6 % (10-node).
  const double bound = c.kind == Kind::T4 ? 0.06 : c.kind == Kind::T5 ? 0.2 : 0.02;
  EXPECT_LT(e[1], bound * wc) << e[1];
}

INSTANTIATE_TEST_SUITE_P(Kinds, TetDuct,
                         ::testing::Values(KindCase{"Linear4", Kind::T4, 0.0},
                                           KindCase{"Bubble5", Kind::T5, 0.0},
                                           KindCase{"Quadratic10", Kind::T10, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every tetrahedral kind in each pressure form, on the body-force duct of
// 4 x 4 x 1 cells.  The penalty form of the 4- and 5-node elements locks
// (one divergence constraint per element, at the centroid, against three
// velocities per node): the input stage refuses it, on the second element
// group card, naming the field that chose it and the remedy.  The other
// forms run and give the centre velocity of the series.
struct TetFormCase {
  const char* name;
  Kind kind;
  double PENALT;
  int IPENAL;
  const char* refusal;  // the field named, or nullptr: the deck runs
};

void PrintTo(const TetFormCase& c, std::ostream* os) { *os << c.name; }

class TetrahedralForms : public ::testing::TestWithParam<TetFormCase> {};

TEST_P(TetrahedralForms, PenaltyFormOfLinearElementsIsRefused) {
  const TetFormCase& c = GetParam();
  Deck3Input s = duct(c.kind, 4, 1);
  s.PENALT = c.PENALT;
  s.IPENAL = c.IPENAL;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  if (c.refusal != nullptr) {
    EXPECT_EQ(r.status, 1) << tail(r.screen, 2000);
    const std::string head = "INPUT ERROR: SECOND ELEMENT GROUP CARD AT LINE ";
    EXPECT_NE(r.screen.find(head), std::string::npos) << tail(r.screen, 2000);
    EXPECT_NE(r.screen.find(c.refusal), std::string::npos) << tail(r.screen, 2000);
    EXPECT_NE(r.screen.find("LOCK"), std::string::npos) << tail(r.screen, 2000);
    EXPECT_NE(r.screen.find("USE 5- OR 10-NODE TETRAHEDRA IN THE MIXED FORM"), std::string::npos);
    EXPECT_TRUE(r.w.empty()) << "a refused deck lists no velocities";
    return;
  }
  ASSERT_RAN(r);
  const double wc = duct_w(0.5, 0.5);
  double wmax = 0.0;
  for (const auto& [n, w] : r.w) wmax = std::max(wmax, w);
  EXPECT_NEAR(wmax, wc, 0.2 * wc);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TetrahedralForms,
    ::testing::Values(TetFormCase{"Linear4Penalty", Kind::T4, 1.0e6, 1, "IPENAL = 1"},
                      TetFormCase{"Linear4PenaltyFactorOnly", Kind::T4, 1.0e6, 0, "PENALT ="},
                      TetFormCase{"Linear4Mixed", Kind::T4, 0.0, 0, nullptr},
                      TetFormCase{"Bubble5Penalty", Kind::T5, 1.0e6, 1, "IPENAL = 1"},
                      TetFormCase{"Bubble5Mixed", Kind::T5, 0.0, 0, nullptr},
                      TetFormCase{"Quadratic10Penalty", Kind::T10, 1.0e6, 1, nullptr},
                      TetFormCase{"Quadratic10Mixed", Kind::T10, 0.0, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A duct flow whose profile is quadratic in both section coordinates,
// w = (x (1 - x) + y (1 - y))/4 for -lap w = 1, prescribed on the walls: the
// 21-node hexahedra and the 10-node tetrahedra reproduce it exactly.
class QuadraticProfile : public ::testing::TestWithParam<KindCase> {};

TEST_P(QuadraticProfile, IsReproducedExactly) {
  const KindCase c = GetParam();
  Deck3Input s = duct(c.kind, 2, c.kind == Kind::H21 ? 2 : 1);
  auto exact = [](double x, double y) { return 0.25 * (x * (1 - x) + y * (1 - y)); };
  s.bc = [&](double x, double y, double z) {
    VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) {
      f.fx = f.fy = f.fz = true;
      f.vz = exact(x, y);
    }
    if (z == 0.0 || z == 1.0) f.fx = f.fy = true;
    return f;
  };
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  const Run3 r = run3(write_deck(s, m));
  ASSERT_RAN(r);
  const auto& vel = r.vtk.at("Velocities");
  const auto& pr = r.vtk.at("Pressures");
  for (int n = 1; n <= m.NP; ++n) {
    EXPECT_NEAR(vel[3 * (n - 1) + 2], exact(m.xyz[n][0], m.xyz[n][1]), 1e-6) << n;
    EXPECT_NEAR(vel[3 * (n - 1) + 0], 0.0, 1e-6) << n;
    if (m.pressure_node[n]) {
      EXPECT_NEAR(pr[n - 1], 0.0, 1e-5) << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuadraticProfile,
                         ::testing::Values(KindCase{"Hexahedra21", Kind::H21, 0.0},
                                           KindCase{"Tetrahedra10", Kind::T10, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The VTK step files of Couette runs on every kind load in VTK's own reader
// (Debian's python3-vtk9): every node a point, every element a cell, the
// cells fill the unit box, and the velocities read back are w = y.
class VtkReadBack : public ::testing::TestWithParam<KindCase> {};

TEST_P(VtkReadBack, LoadsInVtk) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python) ||
      std::system("/usr/bin/python3 -c 'import vtk' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "VTK's Python module is not installed";
  const KindCase c = GetParam();
  // On 2 x 2 x 2 cells the closed box leaves the corner pressures of the
  // 21-node hexahedra one spurious mode (singular for the sparse solver
  // too); 3 x 3 x 3 has none.
  Deck3Input s = couette(c.kind, c.kind == Kind::H21 ? 3 : 2);
  s.PENALT = c.penalt;
  s.IVTK = 1;
  const Mesh3 m = make_mesh(s);
  std::string out;
  int rc = -1;
  const Run3 r = run3(write_deck(s, m), [&](const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() != ".vtk") continue;
      const std::string cmd = std::string(python) + " " + FLOWFE_SOURCE_DIR +
                              "/tests/output/vtk_check.py '" + e.path().string() + "' > '" +
                              (dir / "vtk.out").string() + "' 2>&1";
      rc = std::system(cmd.c_str());
      out = testing::slurp(dir / "vtk.out");
    }
  });
  ASSERT_RAN(r);
  ASSERT_EQ(rc, 0) << out;
  long points = -1, cells = -1;
  double measure = 0.0;
  std::vector<double> vel;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string key;
    l >> key;
    if (key == "points") l >> points;
    if (key == "cells") l >> cells;
    if (key == "measure") l >> measure;
    if (key == "array") {
      std::string name;
      int ncomp = 0;
      long ntup = 0;
      l >> name >> ncomp >> ntup;
      if (name == "Velocities")
        for (double x; l >> x;) vel.push_back(x);
    }
  }
  EXPECT_EQ(points, m.NP);
  EXPECT_EQ(cells, static_cast<long>(m.elements.size()));
  EXPECT_NEAR(measure, 1.0, 1e-6);
  ASSERT_EQ(vel.size(), 3u * m.NP);
  for (int n = 1; n <= m.NP; ++n) EXPECT_NEAR(vel[3 * (n - 1) + 2], m.xyz[n][1], 1e-6) << n;
}

INSTANTIATE_TEST_SUITE_P(Kinds, VtkReadBack,
                         ::testing::Values(KindCase{"Hexahedra8Penalty", Kind::H8, 1.0e6},
                                           KindCase{"Hexahedra21", Kind::H21, 0.0},
                                           KindCase{"Tetrahedra5", Kind::T5, 0.0},
                                           KindCase{"Tetrahedra10", Kind::T10, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tet3DDeck, AssemblyPathsGiveTheSameAnswer) {
  expect_same_answer(entrance(Kind::T10, 2.0), "10-node tetrahedra");
}

// The inlet and the walls numbered first (as a mesher may number them): a
// node-order numbering meets pressure equations before the velocities they
// couple to, where the skyline factorisation meets zero pivots.  The input
// stage sees it and numbers each pressure after the velocities of its
// elements, as MBAND = 1 does, saying so in the listing: the skyline path
// meets no zero pivot and converges to the sparse path's answer, on the
// profile of MBAND = 1.  With the free velocities first, a corner of the
// x = 0 wall first of all, the pressure of node 1 follows its own velocities
// only, whose coupling to it cancels over its elements to round-off (a pivot
// of 2e-14 of its coupling scale, not an exact zero): its first
// factorisation renumbers the pressures the same way.  A skyline path that
// took that pivot for an exact zero would stop at iteration 0 as a singular
// system.
TEST(Deck3D, DelayedPressureNumberingOnTheSkylinePath) {
  struct Case {
    const char* what;
    Kind kind;
    double dens;
    bool fixed_first;
    std::function<bool(double, double, double)> first;
    const char* cause;
  };
  const std::string note = "EACH PRESSURE IS NUMBERED AFTER THE VELOCITIES OF ITS ELEMENTS";
  const auto wall_corner = [](double x, double y, double z) {
    return x == 0.0 && y == 0.5 && z == 1.0;
  };
  for (const Case& k :
       {Case{"10-node tetrahedra", Kind::T10, 2.0, true, {}, "WOULD BE NUMBERED BEFORE EVERY"},
        Case{"21-node hexahedra", Kind::H21, 20.0, true, {}, "WOULD BE NUMBERED BEFORE EVERY"},
        Case{"10-node tetrahedra, a free wall corner first", Kind::T10, 2.0, false, wall_corner,
             "GETS NO PIVOT FROM THE VELOCITIES NUMBERED BEFORE IT"}}) {
    SCOPED_TRACE(k.what);
    Deck3Input s = entrance(k.kind, k.dens);
    s.fixed_first = k.fixed_first;
    s.numbered_first = k.first;
    const Mesh3 m = make_mesh(s);
    const Run3 r0 = run3(write_deck(s, m));
    ASSERT_RAN(r0);
    EXPECT_EQ(count_of(r0.listing, note), 1);
    EXPECT_EQ(count_of(r0.listing, k.cause), 1);
    EXPECT_EQ(count_of(r0.screen, "ZERO PIVOT"), 0);
    Deck3Input sparse = s;
    sparse.ISPARS = 1;
    const Run3 ref = run3(write_deck(sparse, m));
    ASSERT_RAN(ref);
    Deck3Input delayed = s;
    delayed.MBAND = 1;
    const Run3 r = run3(write_deck(delayed, m));
    ASSERT_RAN(r);
    EXPECT_EQ(count_of(r.screen, "ZERO PIVOT"), 0);
    EXPECT_EQ(count_of(r.listing, note), 0);
    auto nwk = [](const std::string& listing) {
      const auto at = listing.find("NWK=");
      return at == std::string::npos ? -1L : std::stol(listing.substr(at + 4, 12));
    };
    EXPECT_GT(nwk(r.listing), 0);
    // The profile the input stage sized (the listing's): MBAND 1's where it
    // renumbered; a renumbering at the factorisation comes after it.
    if (k.fixed_first) {
      EXPECT_EQ(nwk(r0.listing), nwk(r.listing));
    }
    for (const Run3* got : {&r, &r0}) {
      for (const auto& [n, val] : ref.w) EXPECT_NEAR(got->w.at(n), val, 1e-5) << n;
      for (const auto& [n, val] : ref.v) EXPECT_NEAR(got->v.at(n), val, 1e-5) << n;
      for (const auto& [n, val] : ref.p)
        EXPECT_NEAR(got->p.at(n), val, 1e-5 * (1 + std::fabs(val))) << n;
    }
  }
}

// The Gmsh views the run writes for 10-node tetrahedra load in Gmsh, with the
// pressure and speed of every corner.
TEST(Tet3DDeck, GmshViewsOfTheResultsLoad) {
  const char* gmsh = "/usr/bin/gmsh";
  if (!std::filesystem::exists(gmsh)) GTEST_SKIP() << "Debian's gmsh is not installed";
  Deck3Input s = couette(Kind::T10, 2);
  const Mesh3 m = make_mesh(s);
  std::string log;
  int rc = -1;
  std::string saved;
  const Run3 r = run3(write_deck(s, m), [&](const std::filesystem::path& dir) {
    std::ofstream(dir / "check.geo")
        << "Merge \"EffectiveVelocity.pos\";\nMerge \"Pressure.pos\";\n"
           "Save View[0] \"v_saved.pos\";\n";
    // HOME is the run's folder: gmsh keeps its preferences there.
    const std::string cmd = "cd '" + dir.string() + "' && HOME=\"$PWD\" " + gmsh +
                            " check.geo -0 -nopopup > gmsh.log 2>&1";
    rc = std::system(cmd.c_str());
    log = testing::slurp(dir / "gmsh.log");
    saved = testing::slurp(dir / "v_saved.pos");
  });
  ASSERT_RAN(r);
  ASSERT_EQ(rc, 0) << log;
  // One scalar tetrahedron per element; speed w = y at the corners.
  int count = 0;
  std::istringstream in(saved);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SS(", 0) != 0) continue;
    ++count;
    for (char& ch : line)
      if (ch == ',' || ch == '(' || ch == ')' || ch == '{' || ch == '}' || ch == ';' || ch == 'S')
        ch = ' ';
    std::istringstream l(line);
    std::vector<double> v;
    for (double x; l >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 16u) << line;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[12 + k], v[3 * k + 1], 1e-4) << line;
  }
  EXPECT_EQ(count, static_cast<int>(m.elements.size()));
}

}  // namespace
}  // namespace flowfe::testing3d
