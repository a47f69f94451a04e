// Element-level tests of the hexahedral moving-mesh element: on a mesh that
// does not move it is ELEM3D without body force and with a constant
// viscosity; its matrix is the Jacobian of its residual there; the moving-mesh
// terms are the first-order change of the internal terms under the mesh
// displacement of one step, and a rigid translation is convection relative
// to the mesh.
#include "elements/flow3d/elem3d_ale.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/run_stop.hpp"
#include "elem_fixture_support.hpp"
#include "elements/element_checks_support.hpp"
#include "elements/flow3d/elem3d.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;

// One distorted hexahedron of N nodes, fields 1, 2, 3, 5 at every node and
// the pressure at the corners, a smooth state at both levels.
struct HexAle {
  ElemFixture f;
  std::vector<double> vale2;
  explicit HexAle(int N) : f(nodes(N), {iota(N)}, N, 10 * N + 8) {
    std::fill(f.id.begin(), f.id.end(), 0);
    int neq = 0;
    for (int n = 1; n <= N; ++n)
      for (int fld : {1, 2, 3, 4, 5})
        if (fld != 4 || n <= 8) f.id[11 * (n - 1) + fld - 1] = ++neq;
    f.NEQ = neq;
    f.rhs.assign(neq, 0.0);
    f.ictrl[27 - 1] = SCREEN;
    f.ictrl[43 - 1] = 2;  // KKORAK
    f.sw.flags.IALE = 2;
    vale2.assign(3 * f.NP, 0.0);
    bind();
    f.c.NGAUS = N == 8 ? 2 : 3;
    f.c.DT = 0.25;
    f.c.ALFA = 1.0;
    f.c.IPASS = 1;
    f.c.GUSM() = 1.3;
    f.c.AMI() = 1.7;
    f.c.CC() = 0.8;
    f.c.AKT() = 0.6;
    for (int n = 1; n <= N; ++n) {
      const double x = f.ccord[3 * (n - 1)], y = f.ccord[3 * (n - 1) + 1],
                   z = f.ccord[3 * (n - 1) + 2];
      const double s = 0.1 * std::sin(3.0 * n);
      for (int lv = 1; lv <= 2; ++lv) {
        const double d = lv == 1 ? 0.9 : 1.0;
        f.u(lv, 1, n) = d * (0.7 * y * z - 0.2 * x + s);
        f.u(lv, 2, n) = d * (0.3 * x * y + 0.1 - s);
        f.u(lv, 3, n) = d * (0.2 * x - 0.4 * z * z + s);
        f.u(lv, 4, n) = d * (2.0 - x + 0.5 * y + s);
        f.u(lv, 5, n) = d * (0.4 * x + y * z);
      }
    }
  }
  static std::vector<std::array<double, 3>> nodes(int n) {
    std::vector<std::array<double, 3>> xyz;
    for (int k = 0; k < n; ++k) {
      const auto& r = HEX21_NODES[k];
      const double x = 0.5 * (r[0] + 1), y = 0.5 * (r[1] + 1), z = 0.5 * (r[2] + 1);
      xyz.push_back({x + 0.08 * y * z, 1.2 * y + 0.05 * x * x, 0.9 * z + 0.06 * x * y});
    }
    return xyz;
  }
  static std::vector<int> iota(int n) {
    std::vector<int> v(n);
    for (int k = 0; k < n; ++k) v[k] = k + 1;
    return v;
  }
  void bind() {
    f.rebind();
    f.c.VALE2 = RMat(vale2.data(), 3, f.NP);
  }
  void mesh_velocity(double (*w)(int a, const double* x)) {
    for (int n = 0; n < f.NP; ++n)
      for (int a = 1; a <= 3; ++a) f.wmesh[3 * n + a - 1] = w(a, &f.ccord[3 * n]);
  }
  template <class R>
  std::vector<double> rhs(R routine) {
    std::fill(f.nodv.begin(), f.nodv.end(), 0.0);
    std::fill(f.indel.begin(), f.indel.end(), 1);
    return f.assemble(routine);
  }
  void same_previous_step() {
    for (int n = 1; n <= f.NP; ++n)
      for (int fl = 1; fl <= 5; ++fl) f.u(1, fl, n) = f.u(2, fl, n);
  }
};

double nonuniform_w(int a, const double* x) {
  if (a == 1) return 0.3 * x[0] + 0.2 * x[1] * x[2] - 0.1;
  if (a == 2) return -0.25 * x[0] * x[1] + 0.15 * x[2];
  return 0.1 * x[0] * x[0] - 0.2 * x[1];
}

double at(const std::map<std::pair<int, int>, double>& m, std::pair<int, int> rc) {
  const auto it = m.find(rc);
  return it == m.end() ? 0.0 : it->second;
}

void expect_same(const std::vector<double>& a, const std::vector<double>& b, double tol,
                 const std::string& what) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], tol * (1.0 + std::abs(b[i]))) << what << " equation " << i + 1;
}

// Fixed mesh, no body force, a face record with words 6-8 = 1, 1, 1: the
// matrix and the residual of ELEM3D.  The Casson switch is ignored here.
// Rows: 8 and 21 nodes; mixed, penalty with coupling, pure penalty;
// transient and steady.
TEST(Ale3dFixedMesh, IsTheFlowElement) {
  struct Row {
    int N;
    double PENALT;
    int NSTAC;
  };
  for (const Row& k : {Row{8, 0.0, 0}, Row{21, 0.5, 1}, Row{8, 1e4, 1}, Row{21, 0.0, 0}}) {
    HexAle a(k.N);
    a.f.c.PENALT() = k.PENALT;
    a.f.c.NSTAC() = k.NSTAC;
    a.f.add_face({1, 1, 4, 8, 5, 1, 1, 1});
    a.bind();
    a.f.c.INDAMI() = 1;
    const std::vector<double> ale = a.rhs(ELEM3DALE);
    const auto K = a.f.matrix;
    a.f.c.INDAMI() = 0;
    const std::vector<double> flow = a.rhs(ELEM3D);
    const std::string what = "N=" + std::to_string(k.N);
    expect_same(ale, flow, 1e-12, what);
    for (const auto* m : {&K, static_cast<const decltype(K)*>(&a.f.matrix)})
      for (const auto& [rc, v] : *m)
        EXPECT_NEAR(at(K, rc), at(a.f.matrix, rc), 1e-12 * (1 + std::abs(v))) << what;
  }
}

// On a mesh that does not move the matrix is minus the Jacobian of the
// residual, by central differences, in every entry (a full Newton tangent).
// With the mesh moving it leaves out the dependence of the moving-mesh terms
// on the unknowns.
TEST(Ale3dTangent, IsTheJacobianOnAFixedMesh) {
  for (int N : {8, 21}) {
    HexAle a(N);
    a.f.c.PENALT() = 0.5;
    a.f.c.NSTAC() = 0;
    SCOPED_TRACE("N=" + std::to_string(N));
    // Each entry within 2e-6 (1 + |J|).
    test::expect_tangent_is_minus_jacobian(
        a.f, [&] { return a.rhs(ELEM3DALE); }, [](int, int) { return false; },
        [](int, int) { return 0.0; }, test::TangentCheck{0.0, 2e-6, 2e-6});
  }
}

// The moving-mesh terms (GUSM = 0: pressure, viscous and continuity terms)
// against the change of the fixed-mesh residual when the nodes move by
// h*DT*w, by central differences.
TEST(Ale3dMeshTerms, AreTheFirstOrderChangeOfTheInternalTerms) {
  for (int N : {8, 21}) {
    HexAle a(N);
    a.f.c.GUSM() = 0.0;
    test::expect_mesh_terms_are_coordinate_change(
        a.f, [&] { return a.rhs(ELEM3DALE); }, [&] { a.mesh_velocity(nonuniform_w); },
        "N=" + std::to_string(N));
  }
}

// A rigid translation of the mesh with the velocity unchanged since the
// previous step: ELEM3D's residual with the convection relative to the mesh.
TEST(Ale3dMeshTerms, RigidTranslationIsConvectionRelativeToTheMesh) {
  for (int N : {8, 21}) {
    HexAle a(N);
    a.f.c.NSTAC() = 0;
    a.same_previous_step();
    a.mesh_velocity([](int c, const double*) { return c == 1 ? 0.4 : c == 2 ? -0.25 : 0.3; });
    const std::vector<double> ale = a.rhs(ELEM3DALE);
    a.f.sw.flags.IALE = 1;
    expect_same(ale, a.rhs(ELEM3D), 1e-11, "N=" + std::to_string(N));
  }
}

// Galilean invariance: a mesh that translates with the uniform velocity w,
// carrying a flow that is steady on the mesh and whose velocities are those
// of a steady flow on the still mesh plus w, has the residual of the still
// mesh in every row (temperature 0), so the translation leaves the flow
// answer unchanged.  The mesh convection term -rho N_k (w . grad) v_i enters once:
// taken K = 3 times, as in the point terms with the factor of the
// component count, the translating mesh would convect the flow with v - 3 w.
TEST(Ale3dMeshTerms, TranslationLeavesTheFlowUnchanged) {
  for (const bool transient : {false, true})
    for (int N : {8, 21}) {
      HexAle a(N);
      a.f.c.NSTAC() = transient ? 0 : 1;
      a.same_previous_step();
      for (int n = 1; n <= a.f.NP; ++n) a.f.u(1, 5, n) = a.f.u(2, 5, n) = 0.0;
      const std::vector<double> still = a.rhs(ELEM3DALE);
      const double w[3] = {0.4, -0.25, 0.3};
      a.mesh_velocity([](int c, const double*) { return c == 1 ? 0.4 : c == 2 ? -0.25 : 0.3; });
      for (int n = 1; n <= a.f.NP; ++n)
        for (int c = 1; c <= 3; ++c) {
          a.f.u(1, c, n) += w[c - 1];
          a.f.u(2, c, n) += w[c - 1];
        }
      expect_same(a.rhs(ELEM3DALE), still, 1e-11,
                  "N=" + std::to_string(N) + (transient ? " transient" : " steady"));
    }
}

// Words 6, 7, 8 of a face record scale the x, y and z components of the
// unit outward normal load: on the face x = 1 of a unit cube, a total of
// word 6 on the x rows and nothing on the others.
TEST(Ale3dFaceLoads, ScaleTheNormalComponents) {
  for (const std::array<int, 3> m : {std::array<int, 3>{1, 1, 1}, {2, 0, 0}, {0, 0, 0}}) {
    ElemFixture f(
        {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}},
        {HexAle::iota(8)}, 8, 88);
    f.number({1, 2, 3});
    f.sw.flags.IALE = 2;
    f.c.NGAUS = 2;
    f.c.DT = 1.0;
    f.c.IPASS = 1;
    f.add_face({1, 1, 4, 8, 5, m[0], m[1], m[2]});  // r = +1: x = 1
    const std::vector<double> r = f.assemble(ELEM3DALE);
    double s[3] = {0, 0, 0};
    for (int n = 0; n < 8; ++n)
      for (int c = 0; c < 3; ++c) s[c] += r[3 * n + c];
    EXPECT_NEAR(s[0], m[0], 1e-12);
    EXPECT_NEAR(s[1], 0.0, 1e-12);
    EXPECT_NEAR(s[2], 0.0, 1e-12);
  }
}

// NODV: minus the velocity rows applied to the unknowns; in a transient run
// the inertia enters with the change since the previous step, M (v - vo) / DT,
// so a flow that has not changed since the previous step has the forces of
// the steady run.  (The product M (v - vo v) / DT would give a uniform flow
// v = vo = 2 that has not changed an inertial force -2 M / DT, which grows
// as the step shrinks and changes with the unit of velocity.)
TEST(Ale3dNodalForces, AreMinusTheVelocityRowsAppliedToTheUnknowns) {
  struct Previous {
    const char* name;
    double scale, shift;  // previous-step velocity = scale * current + shift
  };
  for (const Previous p : {Previous{"unchanged", 1.0, 0.0}, Previous{"at rest", 0.0, 0.0},
                           Previous{"changed", 0.5, 0.3}}) {
    HexAle a(8);
    a.mesh_velocity(nonuniform_w);
    for (int n = 1; n <= a.f.NP; ++n)
      for (int c = 1; c <= 3; ++c) a.f.u(1, c, n) = p.scale * a.f.u(2, c, n) + p.shift;
    a.rhs(ELEM3DALE);
    const auto Ks = a.f.matrix;
    const std::vector<double> steady = a.f.nodv;
    expect_same(a.f.nodv, a.f.nodal_forces(Ks, Ks, 3, 1.0), 1e-10, "steady");
    a.f.c.NSTAC() = 0;
    a.rhs(ELEM3DALE);
    expect_same(a.f.nodv, a.f.nodal_forces(Ks, a.f.matrix, 3, 1.0), 1e-10, p.name);
    if (p.scale == 1.0 && p.shift == 0.0) expect_same(a.f.nodv, steady, 1e-10, "no change");
  }
}

// Pass 2: no velocity equations, so nothing is assembled and the wall shear
// stress of pass 1 stays; the nodal forces are formed again.
TEST(Ale3dPasses, Pass2LeavesWallShearStressAlone) {
  HexAle a(8);
  a.f.number({6, 7});
  a.bind();
  a.f.c.IPASS = 2;
  std::fill(a.f.wss.begin(), a.f.wss.end(), 0.25);
  a.rhs(ELEM3DALE);
  for (double v : a.f.wss) EXPECT_EQ(v, 0.25);
  EXPECT_TRUE(a.f.matrix.empty());
  double forces = 0;
  for (double v : a.f.nodv) forces += std::abs(v);
  EXPECT_GT(forces, 0.0);
}

// Tetrahedra have no moving-mesh element: the run stops with a message.
TEST(Ale3dElements, TetrahedraAreRefused) {
  ElemFixture f({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 2, 3, 4}}, 4, 48);
  f.ictrl[27 - 1] = SCREEN;
  f.sw.flags.IALE = 2;
  EXPECT_THROW(f.assemble(ELEM3DALE), RunStop);
  EXPECT_NE(f.screen.str().find(
                "MOVING MESH (IALE = 2) NEEDS HEXAHEDRA OF 8 OR 21 NODES; NDIM =    4"),
            std::string::npos)
      << f.screen.str();
}

}  // namespace
}  // namespace flowfe
