// Pseudo-elastic mesh solve (MOVMSH) and its helpers.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "box_mesh_support.hpp"
#include "core/switches.hpp"
#include "motion/mesh_solve.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/sparse_assembler.hpp"

namespace flowfe {
namespace {

using testing::BoxMesh;
using testing::QuietUnits;

TEST(Dmat, LameConstantsOfTheMeshMaterial) {
  std::array<double, 36> D;
  D.fill(-1.0);
  DMAT(D.data(), 1e9, 0.3);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double want = 0.0;
      if (i < 3 && j < 3) want = i == j ? 1346153846.153846 : 576923076.9230769;
      if (i >= 3 && i == j) want = 384615384.61538464;
      EXPECT_NEAR(D[i + 6 * j], want, 1e-6) << i << "," << j;
    }
}

TEST(Integk, AddsBtDBOnTheRowsAndColumnsWithEquations) {
  const int N = 4;
  std::array<double, 6 * N> B;
  for (int k = 0; k < 6 * N; ++k) B[k] = 0.1 * ((k * 7) % 11) - 0.3;
  std::array<double, 36> D;
  DMAT(D.data(), 2.0, 0.25);
  const std::array<std::int32_t, N> LM{3, 0, 1, 7};
  std::array<double, N*(N + 1) / 2> S;
  S.fill(7.0);
  QuietUnits q;
  Switches sw;
  INTEGK(S.data(), B.data(), D.data(), LM.data(), 0.5, N, 6, 6, q.units, sw);
  int p = 0;
  for (int i = 0; i < N; ++i)
    for (int j = i; j < N; ++j, ++p) {
      double k = 0.0;
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) k += B[a + 6 * i] * D[a + 6 * b] * B[b + 6 * j];
      const double want = LM[i] != 0 && LM[j] != 0 ? 7.0 + 0.5 * k : 7.0;
      EXPECT_NEAR(S[p], want, 1e-12) << i << "," << j;
    }
  // The full matrix of the packed one.
  std::array<double, N * N> F;
  UTUNPK(F.data(), S.data(), N);
  EXPECT_EQ(F[1 + N * 3], F[3 + N * 1]);
  EXPECT_EQ(F[0 + N * 2], S[2]);
}

// A bar of five unit cubes along x from -1 to 4: wall cubes at both ends,
// fluid in between.  Nodes at x = 0 and 3 are driven, x = -1 and 4 held.
struct Bar {
  Bar() : m(5, 1, 1, -1.0, [](int ex, int, int) { return ex == 0 || ex == 4 ? 2 : 1; }) {
    idmsh.assign(4 * m.a.np, 0);
  }
  void run(int ispars) {
    Switches sw;
    sw.ISPARS = ispars;
    SparseAssembler sa(q.units);
    MovmshArgs a;
    a.IDMSH = IVec(idmsh.data(), 4 * m.a.np);
    a.CORD = m.a.CORD();
    a.CCORD = m.a.CCORD();
    a.NEL = m.a.NEL();
    a.NP = m.a.np;
    a.NET = m.a.net;
    a.NDIM = 8;
    a.work = &work;
    a.LMAX = &lmax;
    a.NTOT = work.ntot();
    a.SA = &sa;
    MOVMSH(q.units, sw, a);
  }
  double x(int n) { return m.a.CORD()(1, n); }
  BoxMesh m;
  std::vector<std::int32_t> idmsh;
  Work work{400000};
  std::int64_t lmax = 1;
  QuietUnits q;
};

// Linear fields are reproduced exactly by trilinear elements: a translation,
// and the uniaxial stress field (a x, -nu a y, -nu a z) whose lateral faces
// carry no traction.
TEST(Movmsh, InteriorFollowsTheDrivenInterface) {
  struct Field {
    const char* name;
    std::array<double, 3> d;  // translation
    double a;                 // uniaxial strain
  };
  for (int ispars : {0, 1})
    for (Field fld : {Field{"translation", {0.1, -0.05, 0.02}, 0.0},
                      Field{"uniaxial", {0.0, 0.0, 0.0}, 0.01}}) {
      Bar b;
      RMat C = b.m.a.CCORD(), X = b.m.a.CORD();
      auto u = [&](int c, int n) {
        const double lin = c == 1 ? fld.a * X(1, n) : -0.3 * fld.a * X(c, n);
        return fld.d[c - 1] + lin;
      };
      for (int n = 1; n <= b.m.a.np; ++n) {
        const double xn = b.x(n);
        for (int c = 1; c <= 3; ++c) {
          if (xn == 0.0 || xn == 3.0) C(c, n) = X(c, n) + u(c, n);  // driven
          if (xn == -1.0 || xn == 4.0) C(c, n) = X(c, n) + 5.0;     // held: kept
        }
      }
      b.run(ispars);
      for (int n = 1; n <= b.m.a.np; ++n) {
        const double xn = b.x(n);
        for (int c = 1; c <= 3; ++c) {
          if (xn == -1.0 || xn == 4.0)
            EXPECT_EQ(C(c, n), X(c, n) + 5.0);
          else
            EXPECT_NEAR(C(c, n), X(c, n) + u(c, n), 1e-12)
                << fld.name << " ISPARS " << ispars << " node " << n << " x " << xn;
        }
        const int flag = b.idmsh[4 * (n - 1) + 3];
        EXPECT_EQ(flag, xn == -1.0 || xn == 4.0 ? 2 : xn == 0.0 || xn == 3.0 ? -1 : 1);
      }
      const std::string screen = b.q.out.str();
      EXPECT_NE(screen.find("neq="), std::string::npos);
      EXPECT_EQ(screen.find("neq="), screen.rfind("neq="));
      EXPECT_NE(screen.find(" 48"), std::string::npos);
    }
}

TEST(Movmsh, RepeatedSolveGivesTheSamePositions) {
  Bar b;
  RMat C = b.m.a.CCORD(), X = b.m.a.CORD();
  for (int n = 1; n <= b.m.a.np; ++n)
    if (b.x(n) == 3.0) C(1, n) = X(1, n) + 0.2;
  b.run(0);
  const auto first = b.m.a.ccord;
  b.run(0);
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_NEAR(b.m.a.ccord[k], first[k], 1e-14);
  // The free interior moved towards the pulled end.
  for (int n = 1; n <= b.m.a.np; ++n)
    if (b.x(n) == 2.0) {
      EXPECT_GT(C(1, n), X(1, n) + 0.05);
    }
}

// A fluid-only mesh (no wall element, so no driven node) that a motion moved
// keeps the motion's positions: the solve has no load to apply.
TEST(Movmsh, WithoutADrivenNodeTheMeshStaysWhereTheMotionPutIt) {
  BoxMesh m(2, 1, 1, 0.0, [](int, int, int) { return 1; });
  for (double& v : m.a.ccord) v += 0.125;
  std::vector<std::int32_t> idmsh(4 * m.a.np);
  QuietUnits q;
  Switches sw;
  Work work(1000);
  std::int64_t lmax = 1;
  MovmshArgs a;
  a.IDMSH = IVec(idmsh.data(), 4 * m.a.np);
  a.CORD = m.a.CORD();
  a.CCORD = m.a.CCORD();
  a.NEL = m.a.NEL();
  a.NP = m.a.np;
  a.NET = m.a.net;
  a.work = &work;
  a.LMAX = &lmax;
  a.NTOT = work.ntot();
  const std::vector<double> moved = m.a.ccord;
  MOVMSH(q.units, sw, a);
  EXPECT_EQ(m.a.ccord, moved);
  EXPECT_EQ(q.out.str().find("POSITIVE"), std::string::npos);
}

// The mesh solve factorises only when a fluid element shares a node with a
// wall element; the passes' sparse systems are released for it only then.
TEST(Movmsh, FactorisesOnlyWithADrivenNode) {
  BoxMesh bar(5, 1, 1, -1.0, [](int ex, int, int) { return ex == 0 || ex == 4 ? 2 : 1; });
  EXPECT_TRUE(mesh_solve_factorises(8, bar.a.net, bar.a.NEL(), bar.a.np));
  BoxMesh fluid(2, 1, 1, 0.0, [](int, int, int) { return 1; });
  EXPECT_FALSE(mesh_solve_factorises(8, fluid.a.net, fluid.a.NEL(), fluid.a.np));
  BoxMesh wall(2, 1, 1, 0.0, [](int, int, int) { return 2; });
  EXPECT_FALSE(mesh_solve_factorises(8, wall.a.net, wall.a.NEL(), wall.a.np));
  // Only hexahedra of 8 and 21 nodes have a mesh solve.
  EXPECT_FALSE(mesh_solve_factorises(4, bar.a.net, bar.a.NEL(), bar.a.np));
}

// The mesh-problem sizing is the symmetric sizing of the three displacement
// codes of each node.
TEST(Maxams, AgreesWithTheSymmetricSizing) {
  Bar b;
  b.run(0);
  const int np = b.m.a.np;
  int neq = 0;
  std::vector<std::int32_t> id3(3 * np);
  for (int n = 0; n < np; ++n)
    for (int c = 0; c < 3; ++c) {
      id3[3 * n + c] = b.idmsh[4 * n + c];
      neq = std::max(neq, b.idmsh[4 * n + c]);
    }
  std::vector<std::int32_t> maxa1(neq + 1), mht1(neq + 1), maxa2(neq + 1), mht2(neq + 1);
  std::int64_t nwk1 = 0, nwk2 = 0;
  MAXAMS(maxa1.data(), mht1.data(), b.idmsh.data(), b.m.a.nel.data(), b.m.a.net, 8, neq, nwk1, 3);
  MAXASY(maxa2.data(), mht2.data(), id3.data(), b.m.a.nel.data(), b.m.a.net, 8, neq, nwk2, 3);
  EXPECT_EQ(nwk1, nwk2);
  EXPECT_EQ(maxa1, maxa2);
  EXPECT_EQ(mht1, maxa1);
}

}  // namespace
}  // namespace flowfe
