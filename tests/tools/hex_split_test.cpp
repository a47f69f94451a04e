/*
 * Checks the hexahedron-splitting tables and the card writers built on them. The tables are tested
 * by signed volumes over the CUBE corners: orientation per tetrahedron, and a total equal to the
 * cube's. The writers are run on fixture cubes, and MERGE.DAT is read back card by card. The tests
 * cover four-node cards, eight-node cards with repeated corners, five-node cards with numbered
 * centroid nodes, an empty mesh, and a mesh refused for too few corners.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/units.hpp"
#include "tools/hex_split.hpp"
#include "tools/merge_file.hpp"
#include "tools_fixture.hpp"

namespace flowfe::test {
namespace {

// Triple product of the edges from corner a to b, c and d, which is six times the signed volume;
// the table holds corner numbers from 1, hence the minus one.
double triple(const std::array<int, 4>& t) {
  const auto& a = CUBE[t[0] - 1];
  const auto& b = CUBE[t[1] - 1];
  const auto& c = CUBE[t[2] - 1];
  const auto& d = CUBE[t[3] - 1];
  double u[3], v[3], w[3];
  for (int j = 0; j < 3; ++j) u[j] = b[j] - a[j], v[j] = c[j] - a[j], w[j] = d[j] - a[j];
  return (u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
         (u[0] * v[1] - u[1] * v[0]) * w[2];
}

TEST(HexSplit, TablesFillTheCubeWithTheStatedOrientations) {
  double v5 = 0, v6 = 0;
  // Corner tetrahedra 1, 2, 3 and 5; the central one is tetrahedron 4.
  for (int m : {0, 1, 2, 4}) EXPECT_EQ(triple(SPLIT5[m]), -1.0);
  EXPECT_EQ(triple(SPLIT5[3]), -2.0);
  // Four corner tetrahedra of magnitude 1 and a central one of 2 sum to 6, and 6 / 6 = 1, the
  // whole cube.
  for (const auto& t : SPLIT5) v5 += std::abs(triple(t)) / 6;
  for (const auto& t : SPLIT6) {
    EXPECT_EQ(triple(t), 1.0);
    v6 += triple(t) / 6;
  }
  // Only the orientation is checked here; this table's volume is not summed.
  for (const auto& t : SPLIT6X) EXPECT_EQ(triple(t), -1.0);
  EXPECT_DOUBLE_EQ(v5, 1.0);
  EXPECT_DOUBLE_EQ(v6, 1.0);
}

// The fixture cube is numbered in the mirror order of the analysis
// hexahedron: the tetrahedra its tables give with a negative volume (the
// five-split's) are written with their second and third corners exchanged,
// so that every one has a positive volume; the six-split's keep the table's.
TEST(HexSplit, FourNodeCardsOfOneHexahedron) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  EXPECT_EQ(stop_status([&] { SPL5T4(units, m.X(), m.NEL(), 8, m.NP, 1); }), 0);
  EXPECT_EQ(
      file_lines("MERGE.DAT"),
      (std::vector<std::string>{" c tethra4 elements",
                                "         1         1         8         3         4         1",
                                "         2         1         6         2         3         1",
                                "         3         1         8         5         6         1",
                                "         4         1         6         3         8         1",
                                "         5         3         8         6         7         1"}));
  // The merge unit is left closed once the cards are written.
  EXPECT_FALSE(units.is_open(IUMRG));

  EXPECT_EQ(stop_status([&] { SPL5C8(units, m.X(), m.NEL(), 8, m.NP, 1); }), 0);
  auto lines = file_lines("MERGE.DAT");
  ASSERT_EQ(lines.size(), 6u);
  // Tetrahedron 1 (corners 1 8 3 4) is written as eight corners, the third and fourth repeated to
  // fill the card.
  EXPECT_EQ(lines[1], "    1    1    8    3    3    4    4    4    4");

  EXPECT_EQ(stop_status([&] { SPL6T4(units, m.X(), m.NEL(), 8, m.NP, 1); }), 0);
  lines = file_lines("MERGE.DAT");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "         1         1         2         4         5         1");
  EXPECT_EQ(lines[6], "         6         3         4         5         7         1");
}

TEST(HexSplit, FiveNodeCardsGetCentroidNodes) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(2);
  // Centroid nodes are numbered after the fifth argument: 2 hexahedra × 6 tetrahedra give nodes
  // 101 to 112.
  EXPECT_EQ(stop_status([&] { SPL6T5(units, m.X(), m.NEL(), 8, 100, 2); }), 0);
  auto lines = file_lines("MERGE.DAT");
  ASSERT_EQ(lines.size(), 1u + 12 + 1 + 12);
  EXPECT_EQ(lines[0], " c nodes");
  EXPECT_EQ(lines[1], "  101    1    1    1    1    1    0.2500    0.2500    0.2500");
  EXPECT_EQ(lines[12].substr(0, 5), "  112");
  EXPECT_EQ(lines[13], " c tethra41 elements");
  // Tetrahedron 8 is the second of hexahedron 2 (corners 2 3 4 5 -> 10 11 12 13).
  EXPECT_EQ(lines[14 + 7], "    8   10   11   12   13  108");

  // With 16 nodes, tetrahedron 10's centroid is 16 + 10 = 26, and its corners are hexahedron 2's 3
  // 8 6 7 offset by 8.
  EXPECT_EQ(stop_status([&] { SPL5T5(units, m.X(), m.NEL(), 8, 16, 2); }), 0);
  lines = file_lines("MERGE.DAT");
  ASSERT_EQ(lines.size(), 1u + 10 + 1 + 10);
  EXPECT_EQ(lines.back(), "   10   11   16   14   15   26");
}

TEST(HexSplit, NoHexahedraGiveOnlyCommentsAndTooFewCornersAreRefused) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  EXPECT_EQ(stop_status([&] { SPL6T5(units, m.X(), m.NEL(), 8, 8, 0); }), 0);
  EXPECT_EQ(file_lines("MERGE.DAT"),
            (std::vector<std::string>{" c nodes", " c tethra41 elements"}));
  // Removing the file lets the next check show that the refused call writes none.
  std::remove("MERGE.DAT");
  std::ostringstream screen;
  units.set_console(&screen, nullptr);
  // Four corners per element is refused with stop status 1, a message on the console, and no
  // MERGE.DAT.
  EXPECT_EQ(stop_status([&] { SPL5T4(units, m.X(), IMat(m.nel.data(), 5, 1), 4, 8, 1); }), 1);
  EXPECT_NE(screen.str().find("SPL5T4: the elements have 4 nodes"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("MERGE.DAT"));
}

}  // namespace
}  // namespace flowfe::test
