// The equation numbering of a pass: node order with the fixed fields left
// out, and the delayed numbering that puts every pressure after the
// velocities of its elements.
#include "solvers/equation_numbering.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/run_state.hpp"
#include "solvers/skyline_layout.hpp"

namespace flowfe {
namespace {

TEST(EquationNumbering, PassMasksNodeOrderAndFixedFields) {
  // Two nodes; every code free except those listed.  Fields 5, 9 and 11 are
  // fixed by the input stage at every node, so they never get a number.
  std::vector<std::int32_t> icode(22, 0), id(22, -7);
  IMat ICODE(icode.data(), 11, 2), ID(id.data(), 11, 2);
  for (int n = 1; n <= 2; ++n) ICODE(5, n) = ICODE(9, n) = ICODE(11, n) = 1;
  ICODE(2, 1) = 1;  // v fixed at node 1
  ICODE(7, 2) = 1;  // field 7 fixed at node 2
  struct Case {
    int pass, neq;
    std::vector<int> node1, node2;
  };
  const Case cases[] = {
      {1, 7, {1, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0}, {4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0}},
      {2, 7, {0, 0, 0, 0, 0, 1, 2, 3, 0, 4, 0}, {0, 0, 0, 0, 0, 5, 0, 6, 0, 7, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(number_pass(ICODE, ID, 2, c.pass), c.neq);
    std::vector<int> got1, got2;
    for (int k = 1; k <= 11; ++k) {
      got1.push_back(ID(k, 1));
      got2.push_back(ID(k, 2));
    }
    EXPECT_EQ(got1, c.node1) << c.pass;
    EXPECT_EQ(got2, c.node2) << c.pass;
  }
}

// MBAND = 1 on quadrilateral grids whose velocities on the first grid row are
// fixed, numbered from that row up or in a scrambled order: every pressure
// equation follows every velocity equation of the elements that hold its
// node (a node-order numbering breaks this), the count of equations is that
// of the node-order numbering and the profile at most twice its profile.
TEST(EquationNumbering, DelayedPressuresFollowTheVelocitiesOfTheirElements) {
  struct Case {
    const char* what;
    int ndim, nx, ny;
    bool scrambled;
  };
  const Case cases[] = {{"4-node rows", 4, 3, 3, false},
                        {"9-node rows", 9, 2, 3, false},
                        {"9-node scrambled", 9, 3, 2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int m = k.ndim == 9 ? 2 : 1, gx = m * k.nx + 1, gy = m * k.ny + 1, np = gx * gy;
    std::vector<int> number(np);
    for (int i = 0; i < np; ++i) number[i] = i + 1;
    if (k.scrambled)
      for (int i = 0; i < np; ++i) std::swap(number[i], number[(7 * i + 3) % np]);
    auto node = [&](int ix, int iy) { return number[ix + gx * iy]; };
    std::vector<std::int32_t> icode(11 * np, 1), nel;
    IMat ICODE(icode.data(), 11, np);
    for (int iy = 0; iy < gy; ++iy)
      for (int ix = 0; ix < gx; ++ix) {
        const int n = node(ix, iy);
        ICODE(1, n) = ICODE(2, n) = iy == 0 ? 1 : 0;
        ICODE(4, n) = ix % m == 0 && iy % m == 0 ? 0 : 1;
      }
    for (int ey = 0; ey < k.ny; ++ey)
      for (int ex = 0; ex < k.nx; ++ex) {
        for (int jy = 0; jy <= m; ++jy)
          for (int jx = 0; jx <= m; ++jx) nel.push_back(node(m * ex + jx, m * ey + jy));
        nel.push_back(1);
      }
    const int net = k.nx * k.ny;
    const IMat NEL(nel.data(), k.ndim + 1, net);
    const ElementNodes elements{NEL, net, k.ndim};
    auto pressures_last = [&](IMat ID) {
      for (int e = 1; e <= net; ++e)
        for (int a = 1; a <= k.ndim; ++a)
          for (int b = 1; b <= k.ndim; ++b) {
            const int p = ID(4, NEL(a, e));
            if (p != 0 && (ID(1, NEL(b, e)) > p || ID(2, NEL(b, e)) > p)) return false;
          }
      return true;
    };
    flowfe::Run run(1000);
    auto profile = [&](IMat ID, int neq) {
      std::vector<std::int32_t> maxa(neq + 1), mht(neq + 1);
      std::int64_t nwk = 0;
      MAXATE(maxa.data(), mht.data(), ID.data(), nel.data(), net, k.ndim, neq, nwk, 11,
             k.ndim + 1, run.units, run.sw);
      return nwk;
    };
    std::vector<std::int32_t> id0(11 * np), id1(11 * np);
    const IMat ID0(id0.data(), 11, np), ID1(id1.data(), 11, np);
    const int neq0 = number_pass(ICODE, ID0, np, 1);
    const int neq1 = number_pass(ICODE, ID1, np, 1, &elements);
    EXPECT_EQ(neq1, neq0);
    EXPECT_FALSE(pressures_last(ID0));
    EXPECT_TRUE(pressures_last(ID1));
    EXPECT_LE(profile(ID1, neq1), 2 * profile(ID0, neq0));
    // Pass 2 holds no pressure: the node order stays.
    EXPECT_EQ(number_pass(ICODE, ID1, np, 2, &elements), number_pass(ICODE, ID0, np, 2));
    EXPECT_EQ(id1, id0);
  }
}

}  // namespace
}  // namespace flowfe
