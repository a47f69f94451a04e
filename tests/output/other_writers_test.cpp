/*
 * Checks four writers. TGRSHL writes wall faces of solid elements as shell records. WRPILL unrolls
 * a two-layer pillar mesh into newcoord.unv. WRSTRE writes nodes and elements lying on z = 0 as
 * deck cards and renumbers them. GENCHN writes a channel mesh and ends the run by throwing
 * RunStop. The Out fixture sends console messages to a string stream so that they can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "output/other_writers.hpp"

namespace flowfe {
namespace {

struct Out {
  TempDir dir;
  std::ostringstream screen;
  Units units;
  Out() { units.set_console(&screen, nullptr); }
};

// std::getline drops the final newline, so text ending in "\n" yields no trailing empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A unit cube brick whose bottom face (1..4) lies on the cylinder r = 0.00025
// and has no velocity equations; node 5 also lacks them, node 6..8 have them.
TEST(OtherWriters, WallFacesAsShells) {
  Out o;
  // q = r/√2 puts node 3 at (-q, -q), also on the radius-r circle.
  const double r = 0.00025, q = r / std::sqrt(2.0);
  std::vector<double> cord = {r, 0, 0, 0, r, 0, -q, -q, 0, 0, -r, 0,
                              1, 0, 1, 0, 1, 1, -1, 0,  1, 0, -1, 1};
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 1};
  // Each node has 11 id words. The first word set to a node number marks its velocity equation.
  std::vector<std::int32_t> id(11 * 8, 0);
  for (int n = 6; n <= 8; ++n) id[11 * (n - 1)] = n;  // a velocity equation
  o.units.open(59, "s.unv");
  // The bottom face gives the same descriptor-94 four-node record in each of the two datasets
  // written.
  TGRSHL(o.units, IMat(nel.data(), 9, 1), 1, 59, IMat(id.data(), 11, 8), RMat(cord.data(), 3, 8));
  o.units.close(59);
  const std::string rec =
      "         1         5        94         1         1         7         4\n"
      "         1         2         3         4\n";
  EXPECT_EQ(read_file("s.unv"),
            "    -1\n    71\n" + rec + "    -1\n    -1\n    71\n" + rec + "    -1\n");
  // All faces free of walls: two empty datasets.
  for (int n = 1; n <= 8; ++n) id[11 * (n - 1) + 2] = 1;
  o.units.open(59, "s.unv");
  TGRSHL(o.units, IMat(nel.data(), 9, 1), 1, 59, IMat(id.data(), 11, 8), RMat(cord.data(), 3, 8));
  o.units.close(59);
  EXPECT_EQ(read_file("s.unv"), "    -1\n    71\n    -1\n    -1\n    71\n    -1\n");
}

// Layer size c = 21 and side step d = 2 (o = 7): sides at 1, 3, 5 | 11, 13, 15 |
// 19, 21 of each layer; two layers of 21 nodes.
struct PillarMesh {
  std::vector<double> cord = std::vector<double>(3 * 42, 0.0);
  std::vector<std::int32_t> nel = {22, 0, 0, 0, 1, 0, 0, 3, 0};
  std::vector<double> val = std::vector<double>(3 * 42, 0.0);
  PillarMesh() {
    cord[3 * 2] = 0.3, cord[3 * 2 + 1] = 0.4;  // node 3: G = 0.5
    cord[3 * 21 + 2] = 2.0;                    // node 22: h = 2
    // The first value component of each node is its node number, so values in the output identify
    // nodes.
    for (int n = 1; n <= 42; ++n) val[3 * (n - 1)] = n;
  }
};

// Only the side nodes 1, 3, 5, 11, 13, 15, 19 and 21 of each layer are written, eight per layer.
// Their x is the unrolled position starting at 0.5 and their y is the layer height, 2 or 4.
TEST(OtherWriters, UnrolledPillar) {
  Out o;
  PillarMesh m;
  WRPILL(o.units, IMat(m.nel.data(), 9, 1), RMat(m.cord.data(), 3, 42), 42,
         RMat(m.val.data(), 3, 42));
  const auto l = lines(read_file("newcoord.unv"));
  ASSERT_GT(l.size(), 40u);
  EXPECT_EQ(l[2],
            "         1         0         0         8  0.50000E+00  0.20000E+01  0.00000E+00");
  EXPECT_EQ(l[9],
            "        21         0         0         8  0.40000E+01  0.20000E+01  0.00000E+00");
  EXPECT_EQ(l[10],
            "        22         0         0         8  0.50000E+00  0.40000E+01  0.00000E+00");
  EXPECT_EQ(l[17],
            "        42         0         0         8  0.40000E+01  0.40000E+01  0.00000E+00");
  EXPECT_EQ(l[18], "    -1");
  // Seven shells between the two layers: five along the sides, two at the corners.
  const char* shells[7] = {"1 3 24 22",   "3 5 26 24",  "11 13 34 32", "13 15 36 34",
                           "19 21 42 40", "5 11 32 26", "13 19 40 34"};
  // The shell dataset holds seven header-and-node pairs after its markers, then its closing -1.
  ASSERT_EQ(l[21 + 14], "    -1");
  for (int e = 0; e < 7; ++e) {
    std::istringstream in(l[21 + 2 * e + 1]);
    std::string got, w;
    while (in >> w) got += (got.empty() ? "" : " ") + w;
    EXPECT_EQ(got, shells[e]) << e;
  }
  EXPECT_EQ(l[38], "Pillar shear stress" + std::string(61, ' '));
  EXPECT_EQ(l[39], " SHEAR STRESSES");
  EXPECT_EQ(l[45], "     1.00E-03");
  EXPECT_EQ(l[46], "         1");
  EXPECT_EQ(l[47], "  1.00000E+00  0.00000E+00  0.00000E+00");
  EXPECT_EQ(l.back(), "    -1");
  // The shear dataset holds 16 node records of two lines each, one per written side node, after
  // eight header lines.
  EXPECT_EQ(l.size(), 38u + 8 + 2 * 16 + 1);
}

TEST(OtherWriters, PillarLayoutThatDoesNotFit) {
  Out o;
  PillarMesh m;
  // With 41 nodes the layout check fails: no file is created and the console gets the message.
  WRPILL(o.units, IMat(m.nel.data(), 9, 1), RMat(m.cord.data(), 3, 42), 41,  // one layer
         RMat(m.val.data(), 3, 42));
  EXPECT_FALSE(std::filesystem::exists("newcoord.unv"));
  EXPECT_NE(o.screen.str().find("NOT A LAYERED PILLAR MESH"), std::string::npos);
}

// Brick with nodes 1, 2, 4 exactly on z = 0, node 3 at 1e-12: no element card.
// A second brick with four nodes on z = 0 gives the card with q3, q4 swapped.
TEST(OtherWriters, PlaneAsDeckCards) {
  Out o;
  std::vector<double> cord = {0, 0, 0, 1, 0, 0, 1, 1, 1e-12, 0, 1, 0, 0, 0, 1,
                              1, 0, 1, 1, 1, 1, 0, 1, 1,     2, 0, 0, 2, 1, 0};
  std::vector<double> gnode(22 * 10, 0.0);
  RArr3 GNODE(gnode.data(), 2, 11, 10);
  GNODE(2, 1, 2) = 0.5;
  GNODE(2, 2, 2) = -0.25;
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 9, 10, 4, 6, 5, 7, 8, 1};
  // Each map entry starts at -1. After the call, nodes on the plane hold new numbers 1..5 in node
  // order and all others hold 0.
  std::vector<std::int32_t> map(10, -1);
  WRSTRE(o.units, 10, 2, GNODE, IMat(nel.data(), 9, 2), 8, RMat(cord.data(), 3, 10),
         IVec(map.data(), 10), 7);
  EXPECT_EQ(map, (std::vector<std::int32_t>{1, 2, 0, 3, 0, 0, 0, 0, 4, 5}));
  // The element card numbers elements as cards are written, so the second brick is card 1. Its
  // nodes 2, 9, 10, 4 map to 2, 4, 5, 3 and are written with the last two swapped. Each new node
  // gets two velocity lines from GNODE of its old node, so 5 nodes give a total of 10.
  EXPECT_EQ(read_file("STRE0007.DAT"),
            "    1    1    1    1    1    1    0.0000    0.0000    0.0000\n"
            "    2    1    1    1    1    1    1.0000    0.0000    0.0000\n"
            "    3    1    1    1    1    1    0.0000    1.0000    0.0000\n"
            "    4    1    1    1    1    1    2.0000    0.0000    0.0000\n"
            "    5    1    1    1    1    1    2.0000    1.0000    0.0000\n"
            " C ELEMENTS\n"
            "    1    2    4    3    5\n"
            " C VELOCITES\n"
            "    1    1    1 0.0000000\n    1    2    1 0.0000000\n"
            "    2    1    1 0.5000000\n    2    2    1-0.2500000\n"
            "    3    1    1 0.0000000\n    3    2    1 0.0000000\n"
            "    4    1    1 0.0000000\n    4    2    1 0.0000000\n"
            "    5    1    1 0.0000000\n    5    2    1 0.0000000\n"
            " TOTAL VELOCITIES          10\n");
  // The deck file's unit is closed again when WRSTRE returns.
  EXPECT_FALSE(o.units.is_open(107));
}

// RunStop with status 0 ends the run normally after the file is written.
TEST(OtherWriters, ChannelMeshEndsTheRun) {
  Out o;
  o.units.open(20, "chan.dat");
  try {
    GENCHN(o.units, 20);
    FAIL() << "the run goes on";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 0);
  }
  o.units.close(20);
  const auto l = lines(read_file("chan.dat"));
  // The file holds one heading, 2121 node cards, a second heading and 2000 element cards.
  ASSERT_EQ(l.size(), 1u + 2121 + 1 + 2000);
  EXPECT_EQ(l[0], " C CVOROVI");
  EXPECT_EQ(l[1],
            "    1    1    1    1    1    1    1    1    1    1  -5.00000   0.00000   0.00000");
  // x = -0.1 * 0 is a negative zero and keeps its sign.
  EXPECT_EQ(l[1061],
            " 1061    1    1    1    1    0    0    0    0    0  -0.00000   1.30000   0.00000");
  EXPECT_EQ(l[2121],
            " 2121    0    1    1    1    1    1    1    1    1   5.00000   2.00000   0.00000");
  EXPECT_EQ(l[2122], " C ELEMENTI");
  // Element 1 uses nodes 1, 22, 23 and 2, so nodes run in columns of 21. That gives 101 columns
  // for 2121 nodes and 100×20 quadrilaterals.
  EXPECT_EQ(l[2123], "         1         1        22        23         2");
  EXPECT_EQ(l.back(), "      2000      2099      2120      2121      2100");
}

}  // namespace
}  // namespace flowfe
