/*
 * Runs the surface-card writers, the half-model cutter, the shell writer and the input-fragment
 * writers on small meshes. Each writer writes a fixed-name file (OGRANIC.DAT, 3D.DAT, SHELL.DAT or
 * INPUT.DAT) in a temporary directory, and the test reads it back line by line. Grid meshes share
 * their nodes, so a node's element count separates the surface from the interior. Separate cubes
 * have nodes of their own, so none of their faces is shared. Column offsets such as substr(5, 15)
 * pick out the code fields of the fixed card layout.
 */
#include <gtest/gtest.h>

#include "core/units.hpp"
#include "tools/fragment_writers.hpp"
#include "tools/half_model.hpp"
#include "tools/surface_cards.hpp"
#include "tools_fixture.hpp"

namespace flowfe::test {
namespace {

// Node 14 is the centre of the 2 x 2 x 2 block, the only node in 8 elements.
constexpr int CENTRE = 14;

// A 2 x 2 x 2 block of unit cubes: 27 nodes and 8 elements.
TEST(SurfaceCards, CountedSurfaceOfABlockOfCubes) {
  TempDir dir;
  Units units;
  HexMesh m = grid_mesh(2, 2, 2);
  // ICNT receives each node's element count, printed in the last column: 8 at the centre, 1 at a
  // corner. NZAD names nodes 1 and 2, with values 1.0 and 1.5.
  std::vector<std::int32_t> icnt(m.NP), nzad = {1, 1, 1, 2, 1, 1};
  std::vector<double> zadvr = {1.0, 1.5};
  IVec ICNT(icnt.data(), m.NP);

  OGRPRS(units, m.X(), m.NEL(), 8, m.NP, m.NET, ICNT, IMat(nzad.data(), 3, 2),
         RVec(zadvr.data(), 2), 2);
  auto lines = file_lines("OGRANIC.DAT");
  // One card per node.
  ASSERT_EQ(lines.size(), 27u);
  // A value of exactly 1.0 keeps node 1 on the surface; 1.5 frees node 2.
  EXPECT_EQ(lines[0], "    1    1    1    1    1    1 0.0000000 0.0000000 0.0000000    1");
  EXPECT_EQ(lines[1], "    2    0    0    0    1    1 1.0000000 0.0000000 0.0000000    2");
  EXPECT_EQ(lines[CENTRE - 1],
            "   14    0    0    0    1    1 1.0000000 1.0000000 1.0000000    8");

  // OGRX3 triples the coordinates (centre 1 to 3, node 27 from 2 to 6) and writes 0 in the fifth
  // code.
  OGRX3(units, m.X(), m.NEL(), 8, m.NP, m.NET, ICNT);
  lines = file_lines("OGRANIC.DAT");
  EXPECT_EQ(lines[CENTRE - 1],
            "   14    0    0    0    1    0 3.0000000 3.0000000 3.0000000    8");
  EXPECT_EQ(lines[26], "   27    1    1    1    1    0 6.0000000 6.0000000 6.0000000    1");

  // OGRY10 multiplies y by 10 (node 5 from 1 to 10) and writes the coordinates in a wider layout.
  OGRY10(units, m.X(), m.NEL(), 8, m.NP, m.NET, ICNT);
  lines = file_lines("OGRANIC.DAT");
  EXPECT_EQ(lines[4], "    5    1    1    1    1    1   1.00000  10.00000   0.00000    4");

  // OGRFAC flags nodes on faces that only one element uses. Each node but the centre gets 1 in its
  // first three codes and in the last column.
  OGRFAC(units, m.X(), m.NEL(), 8, m.NP, m.NET, ICNT);
  lines = file_lines("OGRANIC.DAT");
  for (int n = 1; n <= 27; ++n) {
    const std::string s = n == CENTRE ? "0" : "1";
    // substr(5, 15) spans the first three code fields and substr(60) the last column.
    EXPECT_EQ(lines[n - 1].substr(5, 15), "    " + s + "    " + s + "    " + s) << n;
    EXPECT_EQ(lines[n - 1].substr(60), "    " + s) << n;
  }
}

TEST(SurfaceCards, UnsharedFacesOfAnIsolatedHexahedronFlagAllItsNodes) {
  TempDir dir;
  Units units;
  // With no node shared, every face belongs to one element only.
  HexMesh m = separate_cubes(2);                     // touching, but with nodes of their own
  for (int n = 9; n <= 16; ++n) m.X()(2, n) += 5.0;  // move the second away
  std::vector<std::int32_t> icnt(m.NP);
  OGRFAC(units, m.X(), m.NEL(), 8, m.NP, m.NET, IVec(icnt.data(), m.NP));
  for (const std::string& l : file_lines("OGRANIC.DAT")) EXPECT_EQ(l.substr(60), "    1");
}

TEST(SurfaceCards, QuadrilateralSurface) {
  TempDir dir;
  Units units;
  // A 2 x 2 grid of quadrilaterals: 9 nodes and 4 elements.
  HexMesh m = grid_mesh(2, 2, 0);
  std::vector<std::int32_t> icnt(m.NP);
  OGRQ4(units, m.X(), m.NEL(), 4, m.NP, m.NET, IVec(icnt.data(), m.NP));
  const auto lines = file_lines("OGRANIC.DAT");
  ASSERT_EQ(lines.size(), 9u);
  // The centre node 5 is in all four elements; its first two codes are 0 and its last column is 4.
  EXPECT_EQ(lines[4], "    5    0    0    1    1    1   1.00000   1.00000   0.00000    4");
  EXPECT_EQ(lines[0], "    1    1    1    1    1    1   0.00000   0.00000   0.00000    1");
}

TEST(SurfaceCards, Face3dWritesSideFacesWithAllCornersOnTheSurface) {
  TempDir dir;
  Units units;
  HexMesh m = grid_mesh(2, 2, 2);
  std::vector<std::int32_t> icnt(m.NP);
  // Each card is an element number followed by the four nodes of one face.
  FACE3D(units, m.NEL(), 8, m.NP, m.NET, IVec(icnt.data(), m.NP));
  const auto lines = file_lines("3D.DAT");
  // Every element has two outer side faces; the two inner ones touch the centre.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "    1    1   10   11    2");
  EXPECT_EQ(lines[1], "    1    1    4   13   10");
}

TEST(HalfModel, CutElementsPullTheirLowNodesOntoThePlane) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  // Nodes 1..3 lie below the plane at z = -1, node 4 on it, and nodes 5..8 above.
  const double z[8] = {-1, -1, -1, 0, 1, 1, 1, 1};
  for (int n = 1; n <= 8; ++n) m.X()(3, n) = z[n - 1];
  m.ID()(5, 5) = 3;   // pressure... field 5 free at node 5
  m.ID()(5, 6) = -1;  // a negative number keeps the code of the card before
  std::vector<std::int32_t> iwnum(16), nzad = {2, 1, 1, 1, 2, 1};
  std::vector<double> zadvr = {0.25, 0.5};
  HalfzCodes carried;
  // Worked means: node 1 is ((0 + 1) / 2, (1 + 0) / 2) = (0.5, 0.5); node 2 is the mean of (0.5,
  // 0.5) and (1, 1), giving (0.75, 0.75); node 3 is the mean of (0.75, 0.75) and (0, 1), giving
  // (0.375, 0.875).
  HALFZ(units, m.X(), m.NEL(), 8, m.NP, m.NET, m.ID(), IMat(iwnum.data(), 2, 8),
        IMat(nzad.data(), 3, 2), RVec(zadvr.data(), 2), 2, carried);
  // Node 1 takes the means of node 8 (the row closes) and node 2; node 2 of the
  // moved node 1 and node 3; node 3 of the moved node 2 and node 4.
  EXPECT_EQ(file_lines("OGRANIC.DAT"),
            (std::vector<std::string>{
                "    1    0    0    1    1    1 0.5000000 0.5000000 0.0000000",
                "    2    0    0    1    1    1 0.7500000 0.7500000 0.0000000",
                "    3    0    0    1    1    1 0.3750000 0.8750000 0.0000000",
                "    4    1    1    1    1    1 0.0000000 1.0000000 0.0000000",
                "    5    1    1    1    1    0 0.0000000 0.0000000 1.0000000",
                "    6    1    1    1    1    0 1.0000000 0.0000000 1.0000000",
                "    7    1    1    1    1    1 1.0000000 1.0000000 1.0000000",
                "    8    1    1    1    1    1 0.0000000 1.0000000 1.0000000",
                " C NODES           8", "    1    1    2    3    4    5    6    7    8    1",
                " C ELEMENTS           1", "    2    1    1 0.2500000",
                "    1    2    1 0.5000000", " C PRESCRIBED VELOCITY            2"}));
  EXPECT_EQ(m.ID()(1, 1), 1);
  EXPECT_EQ(iwnum[0], 2);  // node 1 pulled
  // carried ends up with all five codes equal to 1.
  EXPECT_EQ(carried.code, (std::array<int, 5>{1, 1, 1, 1, 1}));
}

TEST(HalfModel, DropsTheLowerHalfAndKeepsNearPlaneNodes) {
  TempDir dir;
  Units units;
  // Three layers of four nodes on one element column.
  HexMesh m = grid_mesh(1, 1, 2);                      // z = 0, 1, 2
  for (int n = 1; n <= m.NP; ++n) m.X()(3, n) -= 1.0;  // z = -1, 0, 1
  m.X()(3, 5) = -5e-6;                                 // on the plane within 1e-5
  m.X()(3, 6) = 5e-5;                                  // above it, but within 1e-4: symmetry code
  m.ID()(3, 6) = 7;
  std::vector<std::int32_t> iwnum(2 * m.NP), nzad = {1, 1, 1, 5, 1, 1, 9, 1, 1};
  std::vector<double> zadvr = {1.0, 2.0, 3.0};
  HalfzCodes carried;
  // Three prescribed values, at nodes 1, 5 and 9.
  HALFZ(units, m.X(), m.NEL(), 8, m.NP, m.NET, m.ID(), IMat(iwnum.data(), 2, m.NP),
        IMat(nzad.data(), 3, 3), RVec(zadvr.data(), 3), 3, carried);
  const auto lines = file_lines("OGRANIC.DAT");
  // Eight node cards, the node trailer, one element card, the element trailer, one value card and
  // the velocity trailer.
  ASSERT_EQ(lines.size(), 8u + 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(lines[1].substr(0, 30), "    2    1    1    1    1    1");  // old node 6
  EXPECT_EQ(lines[8], " C NODES           8");
  // The kept upper element, renumbered to the new node numbers.
  EXPECT_EQ(lines[9], "    1    1    2    4    3    5    6    8    7    1");
  // Node 1 is dropped; node 5 (z < 0) is kept but its value is not written.
  EXPECT_EQ(lines[11], "    5    1    1 3.0000000");
  EXPECT_EQ(lines[12], " C PRESCRIBED VELOCITY            1");
}

TEST(ShellWriter, WallNodesAndFaces) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  std::vector<std::int32_t> nzad = {5, 1, 1};
  // NZAD prescribes a value at node 5.
  SHELLW(units, m.X(), m.NEL(), 8, m.NP, m.NET, m.ID(), IMat(nzad.data(), 3, 1), 1);
  const auto lines = file_lines("SHELL.DAT");
  // Header, seven node cards, the node total, the element header, three faces of two lines each,
  // and the element total.
  ASSERT_EQ(lines.size(), 1u + 7 + 1 + 1 + 2 * 3 + 1);
  EXPECT_EQ(lines[0], " C NODES");
  EXPECT_EQ(lines[1], "    1  0 0 1 1 1 0   0.0000000 0.0000000 0.0000000         1");
  EXPECT_EQ(lines[5], "    6  0 0 0 0 0 0   1.0000000 0.0000000 1.0000000         0");
  EXPECT_EQ(lines[8], " C TOTAL NODES            7");
  EXPECT_EQ(lines[9], " C ELEMENTS");
  // Node 5 has a prescribed value: faces 1, 3 and 6 are not wall faces.
  EXPECT_EQ(lines[10], "    1    1    0    0    0    0.0500    0    0.0000    0.0000");
  EXPECT_EQ(lines[11], "    7    3    2    6");
  EXPECT_EQ(lines[13], "    7    3    4    8");
  EXPECT_EQ(lines[14], "    3    1    0    0    0    0.0500    0    0.0000    0.0000");
  EXPECT_EQ(lines[15], "    3    2    1    4");
  EXPECT_EQ(lines[16], " C TOTAL ELEMENTS            3");
}

TEST(ShellWriter, EmptyMeshWritesTheFourComments) {
  TempDir dir;
  Units units;
  // Zero-column null matrices stand for a mesh with no nodes and no elements.
  SHELLW(units, RMat(nullptr, 3, 0), IMat(nullptr, 9, 0), 8, 0, 0, IMat(nullptr, 11, 0),
         IMat(nullptr, 3, 0), 0);
  EXPECT_EQ(file_lines("SHELL.DAT"),
            (std::vector<std::string>{" C NODES", " C TOTAL NODES            0", " C ELEMENTS",
                                      " C TOTAL ELEMENTS            0"}));
}

TEST(InputFragments, NodeCardsAndPlaneValues) {
  TempDir dir;
  Units units;
  HexMesh m;
  m.add_node(0.005062, 0.0, 0.0);
  m.add_node(0.5, 0.25, -1.0);
  // Nodes 1 and 3 sit close to x = 0.005 and node 2 far from it.
  m.add_node(0.00507, 1.0, 0.0);  // within 1e-4 of the plane
  for (int n = 1; n <= 3; ++n) m.ID()(1, n) = 1, m.ID()(2, n) = 2, m.ID()(5, n) = 0;
  m.ID()(5, 1) = 4;
  // stop_status returns 0 when the writer finishes without stopping.
  EXPECT_EQ(stop_status([&] { INPNOD(units, m.X(), m.NP, m.ID()); }), 0);
  EXPECT_EQ(
      file_lines("INPUT.DAT"),
      (std::vector<std::string>{"    1    1    1    1    1    1 5.062E-03 0.000E+00 0.000E+00",
                                // "2.500E-01-1.000E+00" would run together: a free card
                                "2 0 0 1 1 1  5.000000000E-01  2.500000000E-01 -1.000000000E+00",
                                "    3    1    1    1    1    1 5.070E-03 1.000E+00 0.000E+00",
                                " C NNODE, INDPR, ITIMF, VALUE", "    1    5    2 1.000E+00",
                                "    3    5    2 1.000E+00"}));
}

// Each circle has radius 2e-4, so nodes 1, 2, 3 and 5, 6 lie on circles and node 4 lies off both.
TEST(InputFragments, SideCardsOnTheSmallCircles) {
  TempDir dir;
  Units units;
  HexMesh m;
  m.NDIM = 4;
  m.add_node(2e-4, 5e-4, 0);  // 1: circle (0, 5e-4)
  m.add_node(0, 7e-4, 0);     // 2: circle (0, 5e-4)
  m.add_node(0, 3e-4, 0);     // 3: circle (0, 5e-4)
  m.add_node(4e-4, 4e-4, 0);  // 4: off
  m.add_node(2e-4, 1e-3, 0);  // 5: circle (0, 1e-3)
  m.add_node(0, 1.2e-3, 0);   // 6: circle (0, 1e-3)
  // Three four-node elements, each with a type word: {4, 1, 2, 4}, {1, 2, 3, 4} and {1, 5, 3, 6}.
  m.nel = {4, 1, 2, 4, 1, 1, 2, 3, 4, 1, 1, 5, 3, 6, 1};
  m.NET = 3;
  EXPECT_EQ(stop_status([&] { INPSUR(units, m.X(), m.NEL(), 4, m.NET); }), 0);
  // Each card names an element and two of its nodes, followed by 3.
  EXPECT_EQ(file_lines("INPUT.DAT"),
            (std::vector<std::string>{"    1    1    2    3", "    3    1    3    3",
                                      "    3    5    6    3"}));
}

}  // namespace
}  // namespace flowfe::test
