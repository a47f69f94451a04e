// Element-level tests of the two-dimensional moving-mesh element: on a mesh
// that does not move it is the flow element with a substitution-linearised
// convection; the moving-mesh terms are the first-order change of the
// element's internal terms under the mesh displacement of one step; a rigid
// translation of the mesh is convection relative to the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../flow3d/elem_fixture_support.hpp"
#include "elements/element_checks_support.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/flow2d/elem2d_ale.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;

// Two quadrilaterals side by side on [1,3] x [0,1] (x > 0, so that the
// axisymmetric terms are defined), the grid bent by a smooth map.
struct Quads {
  int N, m, gx, gy;
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::vector<int>> elems;
  Quads(int n, bool bent = true) : N(n), m(n == 9 ? 2 : 1), gx(2 * m + 1), gy(m + 1) {
    for (int iy = 0; iy < gy; ++iy)
      for (int ix = 0; ix < gx; ++ix) {
        const double x = 1.0 + 2.0 * ix / (gx - 1), y = 1.0 * iy / (gy - 1);
        if (bent)
          xyz.push_back({x + 0.1 * y * y, y + 0.05 * (x - 1) * (3 - x) + 0.1 * x * y, 0.0});
        else
          xyz.push_back({x, y, 0.0});
      }
    for (int ex = 0; ex < 2; ++ex) {
      const int x0 = m * ex;
      auto id = [&](int ix, int iy) { return 1 + ix + gx * iy; };
      std::vector<int> e{id(x0 + m, m), id(x0, m), id(x0, 0), id(x0 + m, 0)};
      if (N == 9) {
        e.push_back(id(x0 + 1, 2));
        e.push_back(id(x0, 1));
        e.push_back(id(x0 + 1, 0));
        e.push_back(id(x0 + 2, 1));
        e.push_back(id(x0 + 1, 1));
      }
      elems.push_back(e);
    }
  }
};

// A fixture of the two elements with every field 1, 2, 4, 5 numbered, the
// moving-mesh slices bound, and a smooth state at both levels.
struct AleFixture {
  Quads q;
  ElemFixture f;
  std::vector<double> vold, vale2, cordo;
  AleFixture(int N, bool bent = true) : q(N, bent), f(q.xyz, q.elems, N, 10 * N + 4) {
    f.ictrl[25 - 1] = 2;       // NETIP
    f.ictrl[27 - 1] = SCREEN;  // listing lines go to the captured screen
    f.ictrl[43 - 1] = 2;       // KKORAK
    f.sw.flags.IALE = 2;
    f.number({1, 2, 4, 5});
    vold.assign(3 * f.NP, 0.0);
    vale2.assign(3 * f.NP, 0.0);
    cordo = f.ccord;
    bind();
    f.c.NGAUS = N == 4 ? 2 : 3;
    f.c.DT = 0.25;
    f.c.ALFA = 1.0;
    f.c.ITER = 2;
    f.c.IPASS = 1;
    f.c.GUSM() = 1.3;
    f.c.AMI() = 1.7;
    f.c.CC() = 0.8;
    f.c.AKT() = 0.6;
    for (int n = 1; n <= f.NP; ++n) {
      const double x = f.ccord[3 * (n - 1)], y = f.ccord[3 * (n - 1) + 1];
      const double s = 0.1 * std::sin(3.0 * n);
      for (int lv = 1; lv <= 2; ++lv) {
        const double d = lv == 1 ? 0.9 : 1.0;
        f.u(lv, 1, n) = d * (0.7 * y * y - 0.2 * x + s);
        f.u(lv, 2, n) = d * (0.3 * x * y + 0.1 - s);
        f.u(lv, 4, n) = d * (2.0 - x + 0.5 * y + s);
        f.u(lv, 5, n) = d * (0.4 * x + y * y);
      }
      for (int a = 1; a <= 2; ++a) vold[3 * (n - 1) + a - 1] = 0.8 * f.u(1, a, n);
    }
  }
  void bind() {
    f.rebind();
    f.c.VOLD = RMat(vold.data(), 3, f.NP);
    f.c.VALE2 = RMat(vale2.data(), 3, f.NP);
    f.c.CORDO = RMat(cordo.data(), 3, f.NP);
  }
  void mesh_velocity(double (*w)(int a, double x, double y)) {
    for (int n = 1; n <= f.NP; ++n)
      for (int a = 1; a <= 2; ++a)
        f.wmesh[3 * (n - 1) + a - 1] = w(a, f.ccord[3 * (n - 1)], f.ccord[3 * (n - 1) + 1]);
  }
  template <class R>
  std::vector<double> rhs(R routine) {
    std::fill(f.nodv.begin(), f.nodv.end(), 0.0);
    return f.assemble(routine);
  }
  bool velocity(int eq) const { return f.unknown(eq).first <= 2; }
};

double nonuniform_w(int a, double x, double y) {
  return a == 1 ? 0.3 * x + 0.2 * y * y - 0.1 : -0.25 * x * y + 0.15 * y;
}

void expect_same(const std::vector<double>& a, const std::vector<double>& b, double tol,
                 const std::string& what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol * (1.0 + std::abs(b[i]))) << what << " equation " << i + 1;
}

struct Case {
  int N;
  double PENALT;
  int NSTAC, INDAX;
};
std::string case_name(const Case& c) {
  std::ostringstream s;
  s << "N" << c.N << "_penalty" << static_cast<int>(c.PENALT * 10)
    << (c.NSTAC == 0 ? "_transient" : "_steady") << (c.INDAX ? "_axisymmetric" : "_plane");
  return s.str();
}
void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }
std::string name_of(const ::testing::TestParamInfo<Case>& i) { return case_name(i.param); }

class AleFixedMesh : public ::testing::TestWithParam<Case> {};

// With a mesh that does not move the residual is that of ELEM2D, and so is
// the matrix when the velocity is uniform (no Newton terms of the convection
// to leave out).  Rows: mixed, mixed with penalty, penalty with recovered
// pressures; transient; axisymmetric.
TEST_P(AleFixedMesh, IsTheFlowElementWithSubstitutionConvection) {
  const Case k = GetParam();
  AleFixture a(k.N);
  a.f.c.PENALT() = k.PENALT;
  a.f.c.NSTAC() = k.NSTAC;
  a.f.c.INDAX() = k.INDAX;
  a.f.c.BETA() = 0.3;
  a.f.c.TETAO() = 1.5;
  expect_same(a.rhs(ELEM2DALE), a.rhs(ELEM2D), 1e-12, "residual");
  for (int n = 1; n <= a.f.NP; ++n) {
    a.f.u(2, 1, n) = 0.6;
    a.f.u(2, 2, n) = -0.4;
  }
  a.rhs(ELEM2DALE);
  const auto ale = a.f.matrix;
  a.rhs(ELEM2D);
  const auto flow = a.f.matrix;
  auto at = [](const auto& m, std::pair<int, int> rc) {
    const auto it = m.find(rc);
    return it == m.end() ? 0.0 : it->second;
  };
  for (const auto* m : {&flow, &ale})
    for (const auto& [rc, v] : *m)
      EXPECT_NEAR(at(ale, rc), at(flow, rc), 1e-12 * (1 + std::abs(v)))
          << rc.first << "," << rc.second;
}

INSTANTIATE_TEST_SUITE_P(Rows, AleFixedMesh,
                         ::testing::Values(Case{4, 0.0, 1, 0}, Case{9, 0.0, 0, 0},
                                           Case{9, 0.5, 1, 1}, Case{4, 1e4, 0, 0},
                                           Case{9, 1e4, 1, 1}),
                         name_of);

// The matrix against a central-difference Jacobian of the residual (fixed
// mesh): equal in every row and column except velocity row / velocity
// column, where the matrix leaves out the Newton terms of the convection; at
// a uniform velocity those vanish and the whole matrix is the Jacobian (this
// also checks the penalty cross terms of the velocity blocks).
TEST(AleTangent, IsTheJacobianButTheConvectionNewtonTerms) {
  for (int N : {4, 9}) {
    for (bool uniform : {false, true}) {
      AleFixture a(N);
      a.f.c.PENALT() = 0.5;
      a.f.c.NSTAC() = 0;
      a.f.c.FB2() = 2.0;
      a.f.c.FB3() = -1.0;
      a.f.c.BETA() = 0.3;
      if (uniform)
        for (int n = 1; n <= a.f.NP; ++n) {
          a.f.u(2, 1, n) = 0.6;
          a.f.u(2, 2, n) = -0.4;
        }
      SCOPED_TRACE("N=" + std::to_string(N) + (uniform ? " uniform" : ""));
      // Each entry within 2e-6 (1 + |J|).
      test::expect_tangent_is_minus_jacobian(
          a.f, [&] { return a.rhs(ELEM2DALE); },
          [&](int r, int c) { return !uniform && a.velocity(r) && a.velocity(c); },
          [](int, int) { return 0.0; }, test::TangentCheck{0.0, 2e-6, 2e-6});
    }
  }
}

// The moving-mesh terms (GUSM = 0: the pressure, viscous and continuity
// terms) against the change of the fixed-mesh residual when the coordinates
// move by h*DT*w, by central differences: the terms carry the viscosity, the
// pressure interpolated once with the corner functions, and the divergence
// change in the pressure rows.
TEST(AleMeshTerms, AreTheFirstOrderChangeOfTheInternalTerms) {
  for (int N : {4, 9}) {
    AleFixture a(N);
    a.f.c.GUSM() = 0.0;
    test::expect_mesh_terms_are_coordinate_change(
        a.f, [&] { return a.rhs(ELEM2DALE); }, [&] { a.mesh_velocity(nonuniform_w); },
        "N=" + std::to_string(N));
  }
}

// A mesh translating rigidly, with the velocity unchanged since the previous
// step: the residual is ELEM2D's with the convection relative to the mesh.
TEST(AleMeshTerms, RigidTranslationIsConvectionRelativeToTheMesh) {
  for (int N : {4, 9}) {
    AleFixture a(N);
    a.f.c.NSTAC() = 0;
    for (int n = 1; n <= a.f.NP; ++n)
      for (int fl : {1, 2, 4, 5}) a.f.u(1, fl, n) = a.f.u(2, fl, n);
    for (int n = 1; n <= a.f.NP; ++n)
      for (int c = 1; c <= 2; ++c) a.vold[3 * (n - 1) + c - 1] = a.f.u(1, c, n);
    a.mesh_velocity([](int c, double, double) { return c == 1 ? 0.4 : -0.25; });
    const std::vector<double> ale = a.rhs(ELEM2DALE);
    a.f.sw.flags.IALE = 1;
    expect_same(ale, a.rhs(ELEM2D), 1e-11, "N=" + std::to_string(N));
  }
}

// Galilean invariance: a mesh that translates with the uniform velocity w,
// carrying a flow that is steady on the mesh and whose velocities are those
// of a steady flow on the still mesh plus w, has the residual of the still
// mesh in every row (temperature 0), so the translation leaves the flow
// answer unchanged.  The mesh convection term -rho N_k (w . grad) v_i enters once:
// taken K = 2 times, as in the point terms with the factor of the
// component count, the translating mesh would convect the flow with v - 2 w.
TEST(AleMeshTerms, TranslationLeavesTheFlowUnchanged) {
  for (const bool transient : {false, true})
    for (int N : {4, 9}) {
      AleFixture a(N);
      a.f.c.NSTAC() = transient ? 0 : 1;
      for (int n = 1; n <= a.f.NP; ++n) {
        a.f.u(1, 5, n) = a.f.u(2, 5, n) = 0.0;
        for (int fl : {1, 2, 4}) a.f.u(1, fl, n) = a.f.u(2, fl, n);
        for (int c = 1; c <= 2; ++c) a.vold[3 * (n - 1) + c - 1] = a.f.u(1, c, n);
      }
      const std::vector<double> still = a.rhs(ELEM2DALE);
      const double w[2] = {0.4, -0.25};
      a.mesh_velocity([](int c, double, double) { return c == 1 ? 0.4 : -0.25; });
      for (int n = 1; n <= a.f.NP; ++n)
        for (int c = 1; c <= 2; ++c) {
          a.f.u(1, c, n) += w[c - 1];
          a.f.u(2, c, n) += w[c - 1];
          a.vold[3 * (n - 1) + c - 1] += w[c - 1];
        }
      expect_same(a.rhs(ELEM2DALE), still, 1e-11,
                  "N=" + std::to_string(N) + (transient ? " transient" : " steady"));
    }
}

// NODV is minus the element velocity rows applied to the unknowns; in a
// transient run the inertia enters with the change since the previous step,
// M (v - vo) / DT, so a flow that has not changed since the previous step has
// the forces of the steady run.  (The product M (v - vo v) / DT would give a
// uniform flow v = vo = 2 that has not changed an inertial force -2 M / DT,
// which grows as the step shrinks and changes with the unit of velocity.)
// Axisymmetric forces are per radian (divided by 2 pi).
TEST(AleNodalForces, AreMinusTheVelocityRowsAppliedToTheUnknowns) {
  struct Case {
    const char* name;
    int indax;
    double scale, shift;  // previous-step velocity = scale * current + shift
  };
  for (const Case p : {Case{"unchanged", 0, 1.0, 0.0}, Case{"at rest", 1, 0.0, 0.0},
                       Case{"changed", 0, 0.5, 0.3}, Case{"changed axisymmetric", 1, 0.5, 0.3}}) {
    AleFixture a(9);
    a.f.c.INDAX() = p.indax;
    a.mesh_velocity(nonuniform_w);
    for (int n = 1; n <= a.f.NP; ++n)
      for (int c = 1; c <= 2; ++c) a.f.u(1, c, n) = p.scale * a.f.u(2, c, n) + p.shift;
    const double f = p.indax ? 6.283185307179586 : 1.0;
    a.rhs(ELEM2DALE);
    const auto Ks = a.f.matrix;
    const std::vector<double> steady = a.f.nodv;
    expect_same(a.f.nodv, a.f.nodal_forces(Ks, Ks, 2, f), 1e-10, std::string("steady ") + p.name);
    a.f.c.NSTAC() = 0;
    a.rhs(ELEM2DALE);
    expect_same(a.f.nodv, a.f.nodal_forces(Ks, a.f.matrix, 2, f), 1e-10, p.name);
    if (p.scale == 1.0 && p.shift == 0.0) expect_same(a.f.nodv, steady, 1e-10, "no change");
  }
}

// Side records load the x rows by word 4 and the y rows by word 5 times the
// unit outward normal; word 4 = 3 loads nothing.  Every side point writes a
// line on the listing.
TEST(AleSideLoads, ScaleTheNormalByWordsFourAndFive) {
  struct Row {
    int w4, w5;
    double fx, fy;  // expected totals on the side x = 3 of length 1
  };
  for (const Row& row : {Row{1, 1, 1.0, 0.0}, Row{2, 0, 2.0, 0.0}, Row{3, 1, 0.0, 0.0}}) {
    AleFixture a(9, false);
    const std::vector<double> r0 = a.rhs(ELEM2DALE);
    const auto& e2 = a.q.elems[1];
    a.f.add_face({2, e2[0], e2[3], row.w4, row.w5, 0, 0, 0});  // r = +1: x = 3
    a.bind();
    a.f.screen.str("");
    const std::vector<double> r1 = a.rhs(ELEM2DALE);
    double fx = 0, fy = 0;
    for (int eq = 1; eq <= a.f.NEQ; ++eq) {
      const int fl = a.f.unknown(eq).first;
      if (fl == 1) fx += r1[eq - 1] - r0[eq - 1];
      if (fl == 2) fy += r1[eq - 1] - r0[eq - 1];
    }
    EXPECT_NEAR(fx, row.fx, 1e-6) << row.w4;
    EXPECT_NEAR(fy, row.fy, 1e-6) << row.w4;
    const std::string s = a.f.screen.str();
    int lines = 0;
    for (auto p = s.find("NBREL="); p != std::string::npos; p = s.find("NBREL=", p + 1)) ++lines;
    EXPECT_EQ(lines, 3) << s;  // three side points of the 9-node element
  }
}

// ELEM2DALX on a mesh at rest at its start-of-pass place, with the velocity
// unchanged since the previous step and the saved velocities equal to it:
// its second residual is the first again (steady, no loads).
TEST(AleVariant, SecondResidualIsTheStartOfPassOperatorOnThePreviousValues) {
  for (int N : {4, 9}) {
    AleFixture a(N);
    for (int n = 1; n <= a.f.NP; ++n) {
      for (int fl : {1, 2, 4, 5}) a.f.u(1, fl, n) = a.f.u(2, fl, n);
      for (int c = 1; c <= 2; ++c) a.vold[3 * (n - 1) + c - 1] = a.f.u(1, c, n);
    }
    std::vector<double> twice = a.rhs(ELEM2DALE);
    for (double& v : twice) v *= 2;
    expect_same(a.rhs(ELEM2DALX), twice, 1e-11, "N=" + std::to_string(N));
    // The previous values at rest: only the first residual remains.
    for (int n = 1; n <= a.f.NP; ++n)
      for (int fl : {1, 2, 4, 5}) a.f.u(1, fl, n) = 0.0;
    std::fill(a.vold.begin(), a.vold.end(), 0.0);
    expect_same(a.rhs(ELEM2DALX), a.rhs(ELEM2DALE), 1e-11, "at rest");
  }
}

// WSS(1, node) takes the temperature rows applied to the unknowns in pass 1;
// in pass 2 (no flow equations) nothing is assembled and WSS stays, while the
// nodal forces are formed again.
TEST(AlePasses, WallShearStressInPassOneOnly) {
  AleFixture a(4);
  a.rhs(ELEM2DALE);
  double heat = 0;
  for (int n = 0; n < a.f.NP; ++n) heat += std::abs(a.f.wss[3 * n]);
  EXPECT_GT(heat, 0.0);
  a.f.number({6, 7});
  a.bind();
  a.f.c.IPASS = 2;
  std::fill(a.f.wss.begin(), a.f.wss.end(), 0.25);
  a.rhs(ELEM2DALE);
  for (double v : a.f.wss) EXPECT_EQ(v, 0.25);
  EXPECT_TRUE(a.f.matrix.empty());
  double forces = 0;
  for (double v : a.f.nodv) forces += std::abs(v);
  EXPECT_GT(forces, 0.0);
}

// No elements: nothing is done and the element counter is 1; otherwise it
// is NET + 1 on return.
TEST(AleElementCounter, IsOneWithoutElementsAndNetPlusOneAfter) {
  AleFixture a(4);
  a.rhs(ELEM2DALE);
  EXPECT_EQ(a.f.c.NBREL, 3);
  a.f.c.NET() = 0;
  EXPECT_TRUE(a.rhs(ELEM2DALE) == std::vector<double>(a.f.NEQ, 0.0));
  EXPECT_EQ(a.f.c.NBREL, 1);
}

}  // namespace
}  // namespace flowfe
