/*
 * Calls the coordinate, tube-mesh, node-moving and analytic-case tools directly on small
 * hand-filled arrays and checks selected entries. Node arrays are 3 by NP or wider matrices
 * indexed from 1 as (component, node). GNODE is a three-index array whose third index is the node.
 * Several tests call the same routine repeatedly with different arguments to show step limits,
 * repeat calls and empty ranges. The last tests cover the exact-solution functions, the
 * initial-value fillers built on them, and the printers that write them to unit 20.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/units.hpp"
#include "tools/analytic_cases.hpp"
#include "tools/coord_tools.hpp"
#include "tools/node_moving.hpp"
#include "tools/tube_mesh.hpp"
#include "tools_fixture.hpp"

namespace flowfe::test {
namespace {

// Two nodes with reference coordinates CORD and current coordinates CCORD. GNODE is pre-filled
// with 7 so entries the routine leaves alone stay visible.
TEST(CoordTools, RampSqueezesYAndSetsZVelocities) {
  std::vector<double> cord = {0, 2, 3, 0, 4, -2}, ccord = {0, 2, -1, 0, 4, -2};
  std::vector<double> gnode(44, 7.0);
  RMat CORD(cord.data(), 3, 2), CCORD(ccord.data(), 3, 2);
  RArr3 GNODE(gnode.data(), 2, 11, 2);
  // Ramp step 10.
  RAMPYZ(CORD, 2, CCORD, 10, GNODE);
  // Node 1: negative current z becomes half the reference z, then gets a velocity.
  EXPECT_DOUBLE_EQ(CCORD(3, 1), 1.5);
  // Worked value: z = 1.5 at step 10 gives (1.5 - 0.6375) * 2 = 1.725.
  EXPECT_DOUBLE_EQ(CCORD(2, 1), (1.5 - 1.275 * 10 / 20) * 2);
  EXPECT_DOUBLE_EQ(GNODE(1, 3, 1), -40.0);
  EXPECT_DOUBLE_EQ(GNODE(2, 3, 1), -40.0);
  // Node 2 stays below: no velocity.
  EXPECT_DOUBLE_EQ(CCORD(3, 2), -1.0);
  EXPECT_EQ(GNODE(2, 3, 2), 7.0);

  // Step 0 sets a zero velocity.
  RAMPYZ(CORD, 2, CCORD, 0, GNODE);
  EXPECT_DOUBLE_EQ(CCORD(2, 2), 6.0);
  EXPECT_EQ(GNODE(2, 3, 1), 0.0);
  // Step 20 doubles the step-10 velocity, -40 to -80: the velocity is linear in the step.
  RAMPYZ(CORD, 2, CCORD, 20, GNODE);
  const double y20 = CCORD(2, 2);
  EXPECT_DOUBLE_EQ(GNODE(2, 3, 1), -80.0);
  // Step 21 is past the ramp. y keeps its step-20 value and every velocity entry checked is set to
  // zero.
  RAMPYZ(CORD, 2, CCORD, 21, GNODE);
  EXPECT_EQ(CCORD(2, 2), y20);
  EXPECT_EQ(GNODE(1, 3, 1), 0.0);
  EXPECT_EQ(GNODE(2, 3, 2), 0.0);
}

// MOVGRP works on fixed node numbers. The test checks one node left at zero, a few moved
// components and the last node of the full-size array.
TEST(CoordTools, MoveGroupsGrowTheStepAfterEachPeriod) {
  std::vector<double> x(3 * 15807, 0.0);
  MOVGRP(RMat(x.data(), 3, 15807));
  RMat X(x.data(), 3, 15807);
  EXPECT_EQ(X(1, 13322), 0.0);
  EXPECT_DOUBLE_EQ(X(1, 13347), 0.1 * -0.1951095);
  EXPECT_DOUBLE_EQ(X(2, 13348), 0.1 * 1.4 * 0.4794649);
  EXPECT_DOUBLE_EQ(X(3, 15308), 0.1 * 0.4364946);
  EXPECT_NE(X(3, 15807), 0.0);
  // A shorter array is moved as far as it goes.
  std::vector<double> shorter(3 * 13400, 0.0);
  MOVGRP(RMat(shorter.data(), 3, 13400));
  // shorter[3 * 13346] is X(1, 13347) in column-major storage, since (13347 - 1) * 3 = 39038.
  EXPECT_DOUBLE_EQ(shorter[3 * 13346], 0.1 * -0.1951095);
}

TEST(CoordTools, RegradeRowEndsIntoThirds) {
  const int NA = 11, NP = NA * NA + NA;  // a full layer and one row of the next
  std::vector<double> x(3 * NP);
  RMat X(x.data(), 3, NP);
  // x is the column index 0..10, y the row index, z a constant 5.
  for (int n = 1; n <= NP; ++n) X(1, n) = (n - 1) % NA, X(2, n) = (n - 1) / NA, X(3, n) = 5;
  GRADRW(X, NP, NA);
  // Positions 1 to 3 are pulled into [0, 1] at thirds and positions 7 to 9 into [9, 10]. Positions
  // 0, 4 to 6 and 10 keep their values.
  const double row0[11] = {0, 1.0 / 3, 2.0 / 3, 1, 4, 5, 6, 9, 28.0 / 3, 29.0 / 3, 10};
  for (int p = 0; p < NA; ++p) {
    EXPECT_NEAR(X(1, 1 + p), row0[p], 1e-14) << p;
    EXPECT_NEAR(X(1, NA * NA + 1 + p), row0[p], 1e-14) << p;  // next layer, row 0
    EXPECT_EQ(X(1, 6 * NA + 1 + p), p);                       // row 6 untouched
  }
  // Only x changes; y and z keep their values.
  EXPECT_EQ(X(2, 2), 0.0);
  EXPECT_EQ(X(3, 2), 5.0);
}

// With NA = 5 a layer is 25 nodes. Nodes 21..25, the last row of the first layer, keep z = 3,
// while every other node's z becomes 1.
TEST(CoordTools, ThirdOfZAndScale) {
  const int NA = 5, NP = 30;
  std::vector<double> x(3 * NP, 3.0);
  RMat X(x.data(), 3, NP);
  ZTHIRD(X, NP, NA);
  for (int n = 1; n <= NP; ++n) {
    const bool third = n <= 20 || n >= 26;
    EXPECT_EQ(X(3, n), third ? 1.0 : 3.0) << n;
    EXPECT_EQ(X(1, n), 3.0);
  }
  // SCALE4 with 0 leaves the array as it is. With 2, y of node 2 goes from 3 to 3e-4 while x stays
  // 3.
  SCALE4(X, 0);
  EXPECT_EQ(X(1, 1), 3.0);
  SCALE4(X, 2);
  EXPECT_DOUBLE_EQ(X(2, 2), 3e-4);
  EXPECT_EQ(X(1, 3), 3.0);
}

// A 6 x 6 block at origin O laid out as the straight edges expect: node (r,p)
// at x = 5 - (p-1), z = r, y = r + p.
void uniform_block(const RMat& X, int O) {
  // Rows r = 0..5 and positions p = 1..6 give 36 nodes from O + 1 to O + 36.
  for (int r = 0; r <= 5; ++r)
    for (int p = 1; p <= 6; ++p) {
      const int n = O + 6 * r + p;
      X(1, n) = 5 - (p - 1), X(2, n) = r + p, X(3, n) = r;
    }
}

// Fills a block at origin 36 and keeps a copy as the expected result.
TEST(TubeMesh, BlockFillRebuildsABilinearBlock) {
  std::vector<double> x(3 * 72);
  RMat X(x.data(), 3, 72);
  uniform_block(X, 36);
  const std::vector<double> want = x;
  // Scramble the interior, x along row 0 and z along the last column.
  for (int r = 1; r <= 4; ++r)
    for (int p = 2; p <= 5; ++p) {
      const int n = 36 + 6 * r + p;
      X(1, n) += 0.3 * p, X(2, n) -= 0.7 * r, X(3, n) += 0.1 * (r + p);
    }
  // Node 36 + k is row 0, position k; node 36 + 6k is row k, position 6. Both edges are disturbed
  // as well as the interior.
  for (int k = 2; k <= 5; ++k) X(1, 36 + k) = -3.0 * k, X(3, 36 + 6 * k) = 9.0 * k;
  // TUBBLK rebuilds the interior and those edges exactly from the block's straight edges.
  TUBBLK(X, 5, 5, 36);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], want[i], 1e-13) << i;
  // A second call changes nothing: the routine reproduces its own output.
  TUBBLK(X, 5, 5, 36);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], want[i], 1e-13) << i;

  // Sections: NSEC = 0 treats the block at origin 0 only; NSEC < 0 nothing.
  uniform_block(X, 0);
  // Node 8 is (r = 1, p = 2) of the block at 0 and node 44 the same point of the block at 36. Both
  // should have y = r + p = 3.
  X(2, 8) = 100.0, X(2, 44) = 100.0;
  TUBSEC(X, 5, 5, -1);
  EXPECT_EQ(X(2, 8), 100.0);
  TUBSEC(X, 5, 5, 0);
  EXPECT_NEAR(X(2, 8), 3.0, 1e-13);
  EXPECT_EQ(X(2, 44), 100.0);
}

TEST(TubeMesh, ClosingBlockAndShortArrays) {
  std::vector<double> x(3 * 75);
  RMat X(x.data(), 3, 75);
  // Closing block at NOFF = 40: row 0 is nodes 41..45 and node 10, rows 1..5
  // the six nodes from 40 + 6r.
  auto node = [](int r, int p) { return r == 0 ? (p <= 5 ? 40 + p : 10) : 40 + 6 * r + p - 1; };
  for (int r = 0; r <= 5; ++r)
    for (int p = 1; p <= 6; ++p)
      X(1, node(r, p)) = p, X(2, node(r, p)) = 2 * r, X(3, node(r, p)) = 1;
  // Disturbs one interior x and one interior y of the closing block.
  X(1, node(2, 3)) = -9, X(2, node(4, 5)) = 50;
  TUBWRP(X, 5, 5, 40);
  // The rebuilt values are p = 3 and 2r = 8, the undisturbed layout.
  EXPECT_NEAR(X(1, node(2, 3)), 3.0, 1e-13);
  EXPECT_NEAR(X(2, node(4, 5)), 8.0, 1e-13);

  // Blocks that do not fit the array, or too few rows, are left alone.
  std::vector<double> shorter(3 * 35, 1.0);
  TUBMSH(RMat(shorter.data(), 3, 35), 5, 5);
  TUBFIL(RMat(shorter.data(), 3, 35));
  EXPECT_EQ(shorter, std::vector<double>(3 * 35, 1.0));
  uniform_block(X, 0);
  const std::vector<double> before = x;
  TUBBLK(X, 0, 5, 0);  // no rows to interpolate: only the straight edges
  EXPECT_EQ(x, before);
}

TEST(NodeMoving, GrowLiftsThenRespacesColumns) {
  // The same checks hold whether element 2's type word is 1 or 2.
  for (bool fluid_element : {true, false}) {
    HexMesh m;
    m.NDIM = 4;
    // Two columns of 21 nodes each: x = 0 for nodes 1..21 and x = 1 for nodes 22..42, with y from
    // 0 to 20.
    const int g = 21, NPT = 2 * g;
    for (int n = 1; n <= NPT; ++n) m.add_node(n > g ? 1 : 0, (n - 1) % g, 0);
    m.nel = {1, 22, 23, 2, 2, 11, 32, 33, 12, fluid_element ? 1 : 2};
    m.NET = 2;
    std::vector<double> gnode(22 * NPT, 0.0);
    RArr3 GNODE(gnode.data(), 2, 11, NPT);
    // Only nodes 3 and 21 are given GNODE values; every other entry is zero.
    GNODE(2, 6, 3) = 2.0, GNODE(2, 7, 3) = 0.5;
    GNODE(2, 6, 21) = 1.0, GNODE(2, 7, 21) = 1.0;
    GROWWL(m.X(), GNODE, NPT, 0.1, 0.2, m.NEL(), 4, m.NET);
    EXPECT_DOUBLE_EQ(m.X()(2, 3), 2.0 + 6.0);
    // Column 1: node 11 at 10, top node 21 lifted to 26; tenths between.
    EXPECT_DOUBLE_EQ(m.X()(2, 21), 26.0);
    EXPECT_DOUBLE_EQ(m.X()(2, 12), 0.9 * 10 + 0.1 * 26);
    EXPECT_DOUBLE_EQ(m.X()(2, 20), 0.1 * 10 + 0.9 * 26);
    // Node 33 keeps y = 11, because column 2 already lies evenly between 10 and 20.
    EXPECT_DOUBLE_EQ(m.X()(2, 33), 0.9 * 10 + 0.1 * 20);  // column 2: l = 10, h = 20
  }
}

// With every GNODE entry zero nothing is lifted, and a column length of 1 leaves nothing to
// respace, so each y stays n.
TEST(NodeMoving, GrowWithoutColumnsOnlyLifts) {
  HexMesh m;
  m.NDIM = 4;
  for (int n = 1; n <= 21; ++n) m.add_node(0, n, 0);
  m.nel = {1, 2, 3, 4, 1};  // column length 1
  m.NET = 1;
  std::vector<double> gnode(22 * 21, 0.0);
  GROWWL(m.X(), RArr3(gnode.data(), 2, 11, 21), 21, 1.0, 1.0, m.NEL(), 4, 1);
  for (int n = 1; n <= 21; ++n) EXPECT_EQ(m.X()(2, n), n);
}

TEST(NodeMoving, RespaceRowsUpToTheFirstWallNode) {
  HexMesh m;
  m.NDIM = 4;
  const int L = 6, NPT = 12;
  // Two rows of six nodes with x = 0, 1, 4, 9, 16, 25 along each row.
  for (int n = 1; n <= NPT; ++n) m.add_node(((n - 1) % L) * ((n - 1) % L), 0, 0);
  m.nel = {1, 2, 8, 7, 1, 4, 5, 11, 10, 2};  // wall element: b = 4, L = 10 - 4
  m.NET = 2;
  std::vector<double> u(3 * NPT, 0.0);
  RMat U(u.data(), 3, NPT);
  for (int n = 1; n <= NPT; ++n) U(1, n) = 2.0;
  // Each x first loses 0.5 * 2 = 1, so nodes 1, 4 and 5 go from 0, 9, 16 to -1, 8, 15. Nodes 2 and
  // 3 are then placed at thirds of the way from -1 to 8, giving 2 and 5.
  RESPCX(m.X(), NPT, 0.5, U, m.NEL(), 4, m.NET);
  for (int row = 0; row < 2; ++row) {
    // Positions 1 and 4 lose 1; 2 and 3 lie at thirds between them.
    EXPECT_DOUBLE_EQ(m.X()(1, row * L + 1), -1.0);
    EXPECT_DOUBLE_EQ(m.X()(1, row * L + 4), 8.0);
    EXPECT_DOUBLE_EQ(m.X()(1, row * L + 2), 2.0);
    EXPECT_DOUBLE_EQ(m.X()(1, row * L + 3), 5.0);
    EXPECT_DOUBLE_EQ(m.X()(1, row * L + 5), 15.0);
  }
  // Without a wall element only the displacement comes off.
  m.nel[9] = 1;
  // Factor 1.0 removes 2: node 2 goes from 2 to 0 and node 3 from 5 to 3.
  RESPCX(m.X(), NPT, 1.0, U, m.NEL(), 4, m.NET);
  EXPECT_NEAR(m.X()(1, 2), 0.0, 1e-14);
  EXPECT_NEAR(m.X()(1, 3), 3.0, 1e-14);
}

// ROTPNT turns (x, y) about the point given by the next two arguments by the angle in radians,
// updating x and y in place.
TEST(NodeMoving, Rotation) {
  double x = 1, y = 0;
  ROTPNT(x, y, 0, 0, 0.0);
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 0.0);
  ROTPNT(x, y, 0, 0, std::numbers::pi / 2);
  EXPECT_NEAR(x, 0.0, 1e-15);
  EXPECT_NEAR(y, 1.0, 1e-15);
  x = 2, y = 1;
  // (2, 1) turned by pi about (1, 1) lands on (0, 1).
  ROTPNT(x, y, 1, 1, std::numbers::pi);
  EXPECT_NEAR(x, 0.0, 1e-15);
  EXPECT_NEAR(y, 1.0, 1e-15);
}

TEST(AnalyticCases, ExactSolutions) {
  EXPECT_DOUBLE_EQ(UEXADV(0.3, 0.0), std::sin(0.6));
  // The value at (0.8, 0.5) is the one at (0.3, 0) times e^-2: a shift of 0.5 in x and a decay
  // factor.
  EXPECT_DOUBLE_EQ(UEXADV(0.8, 0.5), UEXADV(0.3, 0.0) * std::exp(-2.0));
  for (double t : {0.0, 0.1, 2.0}) EXPECT_EQ(UEXBRG(0.0, t), 0.0);
  EXPECT_NEAR(UEXBRG(1.0, 0.05), 0.0, 1e-14);
  EXPECT_NEAR(UEXBRG(0.3, 10.0), 0.0, 1e-30);
  // Against the closed form at t = 0.
  const double x = 0.3, p = std::numbers::pi;
  EXPECT_NEAR(UEXBRG(x, 0.0),
              2 * p * (std::sin(2 * p * x) + 0.25 * std::sin(p * x)) /
                  (1 + 0.5 * std::cos(2 * p * x) + 0.25 * std::cos(p * x)),
              1e-14);
}

TEST(AnalyticCases, InitialValuesOnFreeNodes) {
  // x = 0.1, 0.28, 0.2800001 and 0.5, a pair straddling 0.28.
  std::vector<double> cord = {0.1, 0, 0, 0.28, 0, 0, 0.2800001, 0, 0, 0.5, 0, 0};
  std::vector<std::int32_t> id(44, 0);
  IMat ID(id.data(), 11, 4);
  // ID(1, n) is the equation number of node n; 0 means no equation.
  ID(1, 1) = 2, ID(1, 2) = 1, ID(1, 3) = 3;  // node 4 fixed
  std::vector<double> v(3, -1.0), gnode(88, -1.0);
  RArr3 GNODE(gnode.data(), 2, 11, 4);
  INISTP(RVec(v.data(), 3), ID, 4, RMat(cord.data(), 3, 4), GNODE);
  // The value goes to v[ID - 1]. Nodes 1 and 2 (x <= 0.28) fill equations 2 and 1 with 1, while
  // node 3 (x = 0.2800001) fills equation 3 with 0.
  EXPECT_EQ(v, (std::vector<double>{1.0, 1.0, 0.0}));
  EXPECT_EQ(GNODE(2, 1, 3), 0.0);
  EXPECT_EQ(GNODE(2, 1, 4), -1.0);
  INIBRG(RVec(v.data(), 3), ID, 4, RMat(cord.data(), 3, 4), GNODE);
  // Node 1 holds equation 2, hence v[1].
  EXPECT_DOUBLE_EQ(v[1], UEXBRG(0.1, 0.0));
  EXPECT_DOUBLE_EQ(GNODE(2, 1, 2), UEXBRG(0.28, 0.0));
  EXPECT_EQ(GNODE(2, 1, 4), -1.0);
  // With NP = 0 the call must simply return; nothing is checked afterwards.
  INIBRG(RVec(v.data(), 3), ID, 0, RMat(cord.data(), 3, 4), GNODE);  // NP < 1
}

TEST(AnalyticCases, Printers) {
  TempDir dir;
  Units units;
  units.open(20, "PRINT.TXT");
  std::vector<double> cord = {0.5, 0, 0, 1, 0.0019305, 0, 2, 5e-8, 0, 3, 0.0037125, 0, 4, 1, 0};
  std::vector<double> gnode(110, 0.0);
  RArr3 GNODE(gnode.data(), 2, 11, 5);
  GNODE(2, 1, 1) = 1.0, GNODE(2, 1, 4) = -2.5;
  // Of the five nodes, only nodes 1 and 4 appear in the output, as (x, value) pairs.
  PRTXU(units, RMat(cord.data(), 3, 5), GNODE, 5, 20);
  std::vector<std::int32_t> id(55, 0);
  IMat ID(id.data(), 11, 5);
  ID(1, 1) = 1, ID(2, 1) = 2, ID(1, 2) = 3;  // node 3 has no equations
  std::vector<double> v = {0.25, -0.5, 0.75};
  PRTSTA(units, RMat(cord.data(), 3, 5), RVec(v.data(), 3), 5, ID, 20, 1.5);
  units.close(20);
  const auto lines = file_lines("PRINT.TXT");
  // Two PRTXU lines, the time line, the column header and the PRTSTA node lines, ten in all.
  ASSERT_EQ(lines.size(), 2u + 1 + 1 + 2 + 1 + 1 + 1 + 1);
  EXPECT_EQ(lines[0], "  5.00000E-01  1.00000E+00");
  EXPECT_EQ(lines[1], "  3.00000E+00 -2.50000E+00");
  EXPECT_EQ(lines[2].rfind(" TIME(S)= ", 0), 0u);
  EXPECT_NE(lines[2].find("1.5000000000000000E+00"), std::string::npos);
  EXPECT_EQ(lines[3].rfind(" X/XLM= ", 0), 0u);
  EXPECT_EQ(lines[4], "    1 -5.00000E-01  5.00000E-01  2.50000E-01  5.00000E-01");
  // Node 3 has no equation numbers, so its state columns print as zero.
  EXPECT_EQ(lines[5], "    3  0.00000E+00  2.00000E+00  0.00000E+00  2.00000E+00");
  EXPECT_EQ(lines[7], "    2  0.00000E+00  1.00000E+00  7.50000E-01  1.00000E+00");
  EXPECT_EQ(lines[9], "    4  0.00000E+00  3.00000E+00  0.00000E+00  3.00000E+00");
  TSTNUL();
}

}  // namespace
}  // namespace flowfe::test
