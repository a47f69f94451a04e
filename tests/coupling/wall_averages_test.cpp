// The artery-wall averages on small structured blocks with wall nodes on the
// plane y = 0 and unit wall shear there: golden records of the written files.
#include "coupling/wall_averages.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/units.hpp"
#include "coupling/wall_mesh_support.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "tools/tools_fixture.hpp"

namespace flowfe {
namespace {

using test::block;
using test::file_lines;
using test::WallMesh;

struct WallFiles : ::testing::Test {
  TempDir dir;
  Units units;
};

// ---- shared routines ---------------------------------------------------

TEST(WallRoutines, QuadrilateralAreaIsTheTwoTrianglesOnTheOppositeCorners) {
  // (0,0) (1,0) (0,1) (1,1) | (2,0) (3,0) (2,1) (5,1)
  std::vector<double> x{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 3, 0, 0, 1, 1, 0, 2, 1, 0};
  const RMat X(x.data(), 3, 8);
  EXPECT_DOUBLE_EQ(QAREA(X, 1, 2, 3, 4), 1.0);  // N2, N3 opposite
  EXPECT_DOUBLE_EQ(QAREA(X, 1, 2, 4, 3), 1.0);  // cyclic order: still halves of a parallelogram
  // Trapezium (0,0)-(3,0)-(2,1)-(1,1): area 2 with the opposite corners in place.
  EXPECT_NEAR(QAREA(X, 5, 6, 7, 8), 2.0, 1e-14);
  // The faces of the hexahedron as corner quadruples, c2 and c3 opposite.
  EXPECT_EQ(HEXFNP[0], (std::array<int, 4>{8, 4, 5, 1}));
  EXPECT_EQ(HEXFNP[4], (std::array<int, 4>{3, 2, 4, 1}));
  EXPECT_EQ(HEXFNP[5], (std::array<int, 4>{7, 6, 8, 5}));
}

double unit(int) { return 1.0; }

TEST(WallRoutines, WallFaceIntegralCountsFacesWithFourWallCorners) {
  struct Case {
    const char* name;
    void (*change)(WallMesh&);
    double integral;
    bool signed_wall_1;  // node 1 a wall node in the signed test
  };
  const Case cases[] = {
      {"four wall corners", [](WallMesh&) {}, 1.0, true},
      {"three wall corners", [](WallMesh& m) { m.make_fluid(1); }, 0.0, false},
      {"at rest but free", [](WallMesh& m) { m.ID(2, 1) = 7; }, 0.0, false},
      {"slightly negative x velocity", [](WallMesh& m) { m.G(2, 1, 1) = -1e-6; }, 0.0, true},
      {"wall shear (0,3,4) at one corner",
       [](WallMesh& m) { m.wss[0] = 0, m.wss[1] = 3, m.wss[2] = 4; }, 2.0, true},
  };
  for (const auto& c : cases) {
    WallMesh m = block({0, 1}, {0, 1}, 1, unit);
    c.change(m);
    const WallArgs a = m.args();
    double area = 0.0;
    EXPECT_DOUBLE_EQ(wall_face_integral(a, 1, 1, &area), c.integral) << c.name;
    EXPECT_DOUBLE_EQ(area, c.integral > 0 ? 1.0 : 0.0) << c.name;
    EXPECT_EQ(wall_node(a, 1, 1, true), c.signed_wall_1) << c.name;
    EXPECT_DOUBLE_EQ(lateral_area(a, 1), 1.0);
    EXPECT_DOUBLE_EQ(end_face_area(a, 1), 1.0);
  }
}

// ---- AWSTAT --------------------------------------------------------------

double falling(int e) { return 100.0 - e; }  // one element a layer: layer L at 100 - L

TEST_F(WallFiles, StationBalanceOfAHundredLayerColumn) {
  WallMesh m = block({0, 1}, {0, 1}, 100, falling);
  WallArgs a = m.args();
  a.TAU0 = 2.0;
  AWSTAT(units, a);
  const auto lines = file_lines("ANG3D.TXT");
  ASSERT_EQ(lines.size(), 99u);
  // L, 2(P1 A1 - P2 A2), 2 S, L 2 pi 0.28 TAU0, 0, 0, wall area
  EXPECT_EQ(lines[0],
            "  0.20000D+01  0.20000D+01  0.40000D+01  0.70372D+01  0.00000D+00  0.00000D+00"
            "  0.20000D+01");
  EXPECT_EQ(lines[98],
            "  0.10000D+03  0.19800D+03  0.20000D+03  0.35186D+03  0.00000D+00  0.00000D+00"
            "  0.10000D+03");
}

TEST_F(WallFiles, StationBalanceRefusesFewerThanAHundredLayers) {
  WallMesh m = block({0, 1}, {0, 1}, 99, falling);
  EXPECT_EQ(test::stop_status([&] { AWSTAT(units, m.args()); }), 1);
  EXPECT_FALSE(units.is_open(IUWALL));
}

// Meshes of 100 elements (or 100 N) whose elements are not N a layer in 100
// layers stacked along z: a row of 100 elements along x, and 2 x 100 along x
// in two layers (taken as layers of N = 2, each one beside the last).
TEST_F(WallFiles, StationBalanceRefusesMeshesNotLayeredAlongZ) {
  std::vector<double> xs(101);
  for (int i = 0; i <= 100; ++i) xs[static_cast<std::size_t>(i)] = i;
  for (int layers : {1, 2}) {
    WallMesh m = block(xs, {0, 1}, layers, unit);
    std::string why;
    try {
      AWSTAT(units, m.args());
      ADD_FAILURE() << layers << " layers taken";
    } catch (const RunStop& s) {
      why = s.what();
    }
    EXPECT_NE(why.find("AWSTAT: layer 2 (elements "), std::string::npos) << why;
    EXPECT_NE(why.find("is not stacked along z"), std::string::npos) << why;
    EXPECT_FALSE(units.is_open(IUWALL));
  }
}

// ---- AWRESI --------------------------------------------------------------

// 101 sections of 116 nodes (58 columns of 2 nodes, unit spacing) and 100
// layers of 100 elements; element q of a layer is the unit cube of column
// (q-1) mod 57.  Element pressure = layer number; VNOD = (1, 5, 2).
WallMesh resistance_mesh() {
  std::vector<double> xs(58);
  for (int c = 0; c < 58; ++c) xs[c] = c;
  WallMesh m = block(xs, {0, 1}, 100, unit);
  m.nel.clear();
  m.epres.clear();
  m.NET = 0;
  for (int L = 1; L <= 100; ++L)
    for (int q = 1; q <= 100; ++q) {
      const int i = (q - 1) % 57;
      const int n5 = 1 + 2 * i + 116 * (L - 1), n6 = n5 + 1, n8 = n5 + 2, n7 = n8 + 1;
      m.add_element({n5 + 116, n6 + 116, n7 + 116, n8 + 116, n5, n6, n7, n8}, L);
    }
  for (int n = 1; n <= m.NP; ++n)
    m.vnod[3 * (n - 1)] = 1, m.vnod[3 * (n - 1) + 1] = 5, m.vnod[3 * (n - 1) + 2] = 2;
  // A prescribed node of section 2 moving backwards along z: counted in the
  // signed node sums, no wall node for the shear.
  m.ID(1, 118) = m.ID(2, 118) = m.ID(3, 118) = 0;
  m.G(2, 3, 118) = -1.0;
  return m;
}

TEST_F(WallFiles, ResistanceBalanceOfTheFixedMesh) {
  WallMesh m = resistance_mesh();
  AWRESI(units, m.args());
  const auto lines = file_lines("RESISTANCE.TXT");
  ASSERT_EQ(lines.size(), 99u);
  // LEN, LEN, 2 R, (PIN - PST/100) AIN2, |2 (SX, SZ)|, reference
  EXPECT_EQ(lines[0],
            "  0.20000D+01  0.20000D+01  0.40000D+03 -0.20000D+03  0.26386D+03  0.16724D+04");
  EXPECT_EQ(lines[98],
            "  0.10000D+03  0.10000D+03  0.20000D+05 -0.19800D+05  0.25683D+05  0.83621D+05");
}

TEST_F(WallFiles, ResistanceBalanceRefusesASmallerMesh) {
  WallMesh m = block({0, 1}, {0, 1}, 100, unit);
  EXPECT_EQ(test::stop_status([&] { AWRESI(units, m.args()); }), 1);
}

// ---- patch rows: AWROWS, AWRESU, AWTRIR ------------------------------------

// Pressure = patch number of the local element (12 a layer, 4 a patch).
double by_patch(int e) { return ((e - 1) % 12) / 4 + 1; }

std::vector<double> columns(double x0, double x6) {
  std::vector<double> xs(13);
  for (int c = 0; c < 13; ++c) xs[c] = x0 + c;
  xs[6] = x6;
  return xs;
}

TEST_F(WallFiles, RowAveragesOverThreePatches) {
  // 12 elements a layer in one row of columns x = 0..12, two layers.
  WallMesh m = block(columns(0, 6), {0, 1}, 2, by_patch);
  AWROWS(units, m.args());
  // XS, 2 A3 (P2 - P1 - P3), 2 S, P2, 2 G
  EXPECT_EQ(file_lines("ANG3D.TXT"),
            (std::vector<std::string>{
                "  0.60000D+01 -0.80000D+01  0.36000D+02  0.20000D+01  0.12000D+02",
                "  0.70000D+01 -0.80000D+01  0.48000D+02  0.20000D+01  0.24000D+02"}));
  // Wall velocities of -1e-6 are no rest in the absolute test: no wall shear.
  for (int n = 1; n <= m.NP; ++n)
    if (m.ID(1, n) == 0) m.G(2, 1, n) = -1e-6;
  AWROWS(units, m.args());
  EXPECT_EQ(file_lines("ANG3D.TXT")[1],
            "  0.70000D+01 -0.80000D+01  0.00000D+00  0.20000D+01  0.00000D+00");
}

TEST_F(WallFiles, PressureResultantAndWallVectorsByRow) {
  for (double vwall : {0.0, -1e-6}) {  // the node sum takes the signed test
    WallMesh m = block(columns(0, 6), {0, 1}, 2, by_patch);
    for (int n = 1; n <= m.NP; ++n) {
      m.vnod[3 * (n - 1)] = 3, m.vnod[3 * (n - 1) + 1] = 4;
      m.ID(5, n) = 9;
      if (m.ID(1, n) == 0) m.G(2, 1, n) = vwall;
    }
    AWRESU(units, m.args());
    // 2 |x1|, resultant (x, y) of the patch pressures, 0, 0, sum of |VNOD|
    EXPECT_EQ(
        file_lines("ANG3D.TXT"),
        (std::vector<std::string>{
            "  0.12000D+02 -0.17764D-14  0.69282D+01  0.00000D+00  0.00000D+00  0.18000D+03",
            "  0.14000D+02 -0.17764D-14  0.69282D+01  0.00000D+00  0.00000D+00  0.19500D+03"}))
        << vwall;
    for (int n = 1; n <= m.NP; ++n) ASSERT_EQ(m.ID(5, n), 0);
  }
}

TEST_F(WallFiles, RowFilesOfMeshesWithoutRowsAreEmpty) {
  WallMesh m = block({0, 1}, {0, 1}, 2, unit);
  m.nel[7] = m.nel[4];  // NEL(8,1) = NEL(5,1): lines of one node
  for (auto* f : {AWROWS, AWRESU, AWTRIR}) f(units, m.args());
  EXPECT_TRUE(file_lines("ANG3D.TXT").empty());
  EXPECT_TRUE(file_lines("ANG3D33.TXT").empty());
}

TEST_F(WallFiles, PatchRowsRefuseLayersTooSmallForThePatches) {
  WallMesh m = block({0, 1, 2, 3, 4, 5}, {0, 1}, 2, unit);  // 5 elements a layer
  EXPECT_EQ(test::stop_status([&] { AWROWS(units, m.args()); }), 1);
  EXPECT_FALSE(units.is_open(IUWALL));
}

TEST_F(WallFiles, WallShearBetweenTwoTriangles) {
  // Section from x = -6 to 6 on the plane y = 0 (nodes y = 0 and 0.1); the
  // element of columns -3.1 .. -2.93 has its centroid between the triangles
  // of sizes 6 (XMAX) and 6.06 (last row).  T0 = 2 |x6| decides whether it
  // lies inside the triangle TT.
  struct Case {
    double x6;
    const char* row1;
  };
  const Case cases[] = {
      {0.5, "  0.30300D+01 -0.32000D+01  0.68000D+00  0.68000D+00"},
      {4.0, "  0.30300D+01 -0.32000D+01  0.68000D+00  0.00000D+00"},
  };
  for (const auto& c : cases) {
    std::vector<double> xs{-6, -5, -4, -3.1, -2.93, -1, c.x6, 4.5, 5, 5.2, 5.4, 5.6, 6};
    WallMesh m = block(xs, {0, 0.1}, 2, by_patch);
    AWTRIR(units, m.args());
    // g/2, 2 A3 (P2 - P1 - P3), 2 M, 2 N
    EXPECT_EQ(file_lines("ANG3D33.TXT"),
              (std::vector<std::string>{"  0.15150D+01 -0.16000D+01  0.00000D+00  0.00000D+00",
                                        c.row1}))
        << c.x6;
  }
}

}  // namespace
}  // namespace flowfe
