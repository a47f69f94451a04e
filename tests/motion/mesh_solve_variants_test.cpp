// Variants of the wall growth and of the mesh solve (WALGRE, MOVMS1, MAXAM2,
// UTUNPL).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "box_mesh_support.hpp"
#include "core/switches.hpp"
#include "motion/mesh_solve.hpp"
#include "motion/mesh_solve_variants.hpp"
#include "motion/wall_growth.hpp"

namespace flowfe {
namespace {

using testing::BoxMesh;
using testing::QuietUnits;

// WALGRE on a column of two unit cubes.  On a unit cube the gradients of the
// shape function of local node m summed over the 8 points of the 2-point rule
// are 2 (r_m, s_m, t_m); a node moves by the mean over its wall elements of
// that sum times FACT and its field-10 value.
TEST(Walgre, MovesTheNodesOfWallElementsByTheirMean) {
  for (int fluid_below : {0, 1}) {
    BoxMesh m(1, 1, 2, 0.0, [&](int, int, int ez) { return ez == 0 && fluid_below ? 1 : 2; });
    for (int n = 1; n <= m.a.np; ++n) m.a.GNODE()(2, 10, n) = 0.1 * n;
    std::vector<std::int32_t> indel(m.a.np, -3);
    std::vector<double> want(3 * m.a.np, 0.0);
    std::vector<int> count(m.a.np, 0);
    IMat NEL = m.a.NEL();
    const double fact = -0.5;
    for (int e = 1; e <= 2; ++e) {
      if (NEL(9, e) != 2) continue;
      for (int k = 1; k <= 8; ++k) {
        const int n = NEL(k, e);
        ++count[n - 1];
        for (int c = 0; c < 3; ++c)
          want[3 * (n - 1) + c] += 2.0 * HEX21_NODES[k - 1][c] * fact * 0.1 * n;
      }
    }
    QuietUnits q;
    WalgrwArgs w;
    w.GNODE = m.a.GNODE();
    w.NEL = NEL;
    w.CCORD = m.a.CCORD();
    w.NET = 2;
    w.INDEL = IVec(indel.data(), m.a.np);
    w.FACT = fact;
    w.NP = m.a.np;
    w.CORD = m.a.CORD();
    w.NGAUSS = 2;
    WALGRE(q.units, w);
    RMat C = m.a.CCORD(), X = m.a.CORD();
    for (int n = 1; n <= m.a.np; ++n) {
      EXPECT_EQ(indel[n - 1], count[n - 1]) << n;
      for (int c = 1; c <= 3; ++c) {
        const double d = count[n - 1] ? want[3 * (n - 1) + c - 1] / count[n - 1] : 0.0;
        EXPECT_NEAR(C(c, n), X(c, n) + d, 1e-12) << "fluid " << fluid_below << " node " << n;
      }
    }
  }
  // Without wall elements nothing moves.
  BoxMesh f(1, 1, 1, 0.0, [](int, int, int) { return 1; });
  for (int n = 1; n <= f.a.np; ++n) f.a.GNODE()(2, 10, n) = 1.0;
  std::vector<std::int32_t> indel(f.a.np);
  QuietUnits q;
  WalgrwArgs w;
  w.GNODE = f.a.GNODE();
  w.NEL = f.a.NEL();
  w.CCORD = f.a.CCORD();
  w.NET = 1;
  w.INDEL = IVec(indel.data(), f.a.np);
  w.FACT = 1.0;
  w.NP = f.a.np;
  w.CORD = f.a.CORD();
  WALGRE(q.units, w);
  EXPECT_EQ(f.a.ccord, f.a.cord);
}

// A bar of five unit cubes along x from -1 to 4: wall cubes at both ends and
// fluid between; the nodes at x = 0 and 3 are driven, x = -1 and 4 held.
TEST(Movms1, FluidMeshFollowsALinearFieldOnTheSkylinePath) {
  BoxMesh m(5, 1, 1, -1.0, [](int ex, int, int) { return ex == 0 || ex == 4 ? 2 : 1; });
  RMat C = m.a.CCORD(), X = m.a.CORD();
  auto u = [&](int c, int n) { return c == 1 ? 0.05 + 0.01 * X(1, n) : -0.003 * X(c, n); };
  for (int n = 1; n <= m.a.np; ++n)
    for (int c = 1; c <= 3; ++c) {
      if (X(1, n) == 0.0 || X(1, n) == 3.0) C(c, n) = X(c, n) + u(c, n);
      if (X(1, n) == -1.0 || X(1, n) == 4.0) C(c, n) = X(c, n) + 5.0;
    }
  std::vector<std::int32_t> idmsh(4 * m.a.np, 77);
  QuietUnits q;
  Switches sw;
  sw.ISPARS = 1;  // no sparse path: no assembler is handed in
  Work work(400000);
  std::int64_t lmax = 1;
  MovmshArgs a;
  a.IDMSH = IVec(idmsh.data(), 4 * m.a.np);
  a.CORD = X;
  a.CCORD = C;
  a.NEL = m.a.NEL();
  a.NP = m.a.np;
  a.NET = m.a.net;
  a.work = &work;
  a.LMAX = &lmax;
  a.NTOT = work.ntot();
  MOVMS1(q.units, sw, a);
  for (int n = 1; n <= m.a.np; ++n) {
    const double xn = X(1, n);
    for (int c = 1; c <= 3; ++c) {
      if (xn == -1.0 || xn == 4.0)
        EXPECT_EQ(C(c, n), X(c, n) + 5.0);
      else
        EXPECT_NEAR(C(c, n), X(c, n) + u(c, n), 1e-12) << n;
    }
    EXPECT_EQ(idmsh[4 * (n - 1) + 3], xn == -1.0 || xn == 4.0  ? 2
                                      : xn == 0.0 || xn == 3.0 ? -1
                                                               : 1);
    if (xn == -1.0) {
      EXPECT_EQ(idmsh[4 * (n - 1)], 0);
    }
  }
  EXPECT_EQ(q.out.str().find("neq="), std::string::npos);

  // The second copy of the sizing gives the first one's layout.
  const int neq = 48;
  std::vector<std::int32_t> maxa1(neq + 1), mht1(neq + 1), maxa2(neq + 1), mht2(neq + 1);
  std::int64_t nwk1 = 0, nwk2 = 0;
  MAXAMS(maxa1.data(), mht1.data(), idmsh.data(), m.a.nel.data(), m.a.net, 8, neq, nwk1, 3);
  MAXAM2(maxa2.data(), mht2.data(), idmsh.data(), m.a.nel.data(), m.a.net, 8, neq, nwk2, 3);
  EXPECT_EQ(nwk1, nwk2);
  EXPECT_EQ(maxa1, maxa2);
}

TEST(Utunpl, ExpandsPackedRowsUpToTheirLastColumn) {
  const std::array<double, 6> sp{1, 2, 3, 4, 5, 6};
  // M = N, LDS = N: the expansion of UTUNPK.
  std::array<double, 9> s1{}, s2{};
  UTUNPL(sp.data(), s1.data(), 3, 3, 3);
  UTUNPK(s2.data(), sp.data(), 3);
  EXPECT_EQ(s1, s2);
  // A wider leading dimension leaves the rows below N alone.
  std::array<double, 12> s3;
  s3.fill(-1.0);
  UTUNPL(sp.data(), s3.data(), 3, 3, 4);
  EXPECT_EQ(s3, (std::array<double, 12>{1, 2, 3, -1, 2, 4, 5, -1, 3, 5, 6, -1}));
  // Rows past the last column take no packed entry; N < 1 writes nothing.
  std::array<double, 9> s4;
  s4.fill(-1.0);
  UTUNPL(sp.data(), s4.data(), 3, 2, 3);  // rows (1,1..2), (2,2), row 3 empty
  EXPECT_EQ(s4, (std::array<double, 9>{1, 2, -1, 2, 3, -1, -1, -1, -1}));
  UTUNPL(sp.data(), s4.data(), 0, 3, 3);
  EXPECT_EQ(s4[2], -1.0);
}

}  // namespace
}  // namespace flowfe
