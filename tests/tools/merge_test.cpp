/*
 * Checks the node-merge tools on small meshes. merge_nodes fills a renumbering map and returns how
 * many nodes survive. order_by_height lists node numbers from lowest to highest z. MRGH8 merges
 * duplicate nodes, shrinks NP to the survivor count, renumbers the element array in place and
 * writes MERGE.DAT as three sections: node, element and velocity cards. The MRGH8 tests compare
 * the whole file with golden lines, including a second run over an old file and coordinates too
 * wide for the fixed layout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/record_io.hpp"
#include "core/units.hpp"
#include "tools/merge_file.hpp"
#include "tools_fixture.hpp"

namespace flowfe::test {
namespace {

// One parameterised merge case: its name, the x positions of nodes on a line (y = z = 0), and the
// map merge_nodes is expected to fill.
struct MergeCase {
  const char* name;
  std::vector<double> xs;  // nodes on the x axis
  // A positive entry is the node's number among the survivors; -k means the node was merged into
  // survivor k.
  std::vector<int> map;
};

// GoogleTest calls this to print a failing parameter, so a failure shows the case name instead of
// raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

class MergeMap : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeMap, FollowsTheBoxTestAgainstSurvivors) {
  const MergeCase& c = GetParam();
  HexMesh m;
  for (double x : c.xs) m.add_node(x, 0.0, 0.0);
  // One entry per input node, written by merge_nodes.
  std::vector<std::int32_t> inew(c.xs.size());
  // 0.001 is the box half-width; the return value is the number of survivors.
  const int kept = merge_nodes(m.X(), m.NP, 0.001, IVec(inew.data(), m.NP));
  EXPECT_EQ(std::vector<int>(inew.begin(), inew.end()), c.map);
  int expect_kept = 0;
  // Survivors are the positive map entries, e.g. {1, 2, -2} gives 2.
  for (int v : c.map) expect_kept += v > 0 ? 1 : 0;
  EXPECT_EQ(kept, expect_kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeMap,
    ::testing::Values(MergeCase{"within_the_box", {0.0, 0.0009}, {1, -1}},
                      MergeCase{"the_bound_is_strict", {0.0, 0.001}, {1, 2}},
                      MergeCase{"no_chaining", {0.0, 0.0006, 0.0012}, {1, -1, 2}},
                      MergeCase{"last_keeper_wins", {0.0, 0.0015, 0.0008}, {1, 2, -2}},
                      MergeCase{"one_node", {5.0}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The z values are 3, 1, 2, 1, 0.5, so the expected order is 5 (0.5), then the two z = 1 nodes as
// 4 before 2, then 3 and 1.
TEST(MergeOrder, ExchangeSortByHeight) {
  HexMesh m;
  for (double z : {3.0, 1.0, 2.0, 1.0, 0.5}) m.add_node(0, 0, z);
  std::vector<std::int32_t> nord(5);
  order_by_height(m.X(), m.NP, IVec(nord.data(), 5));
  EXPECT_EQ(std::vector<int>(nord.begin(), nord.end()), (std::vector<int>{5, 4, 2, 3, 1}));
}

// Two unit cubes side by side, each with its own eight nodes, so the four nodes on their common
// face appear twice.
TEST(Mrgh8, MergesTwoCubesAndWritesTheFragment) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(2);
  m.nel[8] = 7;  // a type word that the cards replace by 1
  // NZAD holds two prescribed-value cards of three entries, node number first: the first names
  // input node 16 and the second node 3. INEW receives the merge map.
  std::vector<std::int32_t> inew(m.NP), nzad = {16, 1, 1, 3, 2, 1};
  std::vector<double> zadvr = {0.5, 1.25};
  // NP is passed by reference and comes back as the survivor count.
  int NP = m.NP;
  MRGH8(units, m.X(), m.NEL(), 8, NP, m.NET, IVec(inew.data(), m.NP), IMat(nzad.data(), 3, 2),
        RVec(zadvr.data(), 2), 2);
  // 16 input nodes less the 4 duplicated face nodes.
  EXPECT_EQ(NP, 12);
  EXPECT_EQ(m.nel[9 + 0], 2);  // NEL renumbered in place
  const std::vector<std::string> golden = {
      " C NODES",
      "    1    1    1    1    1    1 0.0000000 0.0000000 0.0000000",
      "    2    1    1    1    1    1 1.0000000 0.0000000 0.0000000",
      "    3    1    1    1    1    1 1.0000000 1.0000000 0.0000000",
      "    4    1    1    1    1    1 0.0000000 1.0000000 0.0000000",
      "    5    1    1    1    1    1 0.0000000 0.0000000 1.0000000",
      "    6    1    1    1    1    1 1.0000000 0.0000000 1.0000000",
      "    7    1    1    1    1    1 1.0000000 1.0000000 1.0000000",
      "    8    1    1    1    1    1 0.0000000 1.0000000 1.0000000",
      "    9    1    1    1    1    1 2.0000000 0.0000000 0.0000000",
      "   10    1    1    1    1    1 2.0000000 1.0000000 0.0000000",
      "   11    1    1    1    1    1 2.0000000 0.0000000 1.0000000",
      "   12    1    1    1    1    1 2.0000000 1.0000000 1.0000000",
      " C ELEMENTS",
      "    1    1    2    3    4    5    6    7    8    1",
      "    2    2    9   10    3    6   11   12    7    1",
      " C VELOCITIES",
      "    7    1    1 0.5000000",  // node 16 is a duplicate of 7
      "    3    2    1 1.2500000"};
  EXPECT_EQ(file_lines("MERGE.DAT"), golden);
  EXPECT_EQ(nzad[0], 16);  // NZAD itself is not changed
  // The merge file's unit is closed once the fragment is written.
  EXPECT_FALSE(units.is_open(IUMRG));
}

// The old seven-line file is replaced, not appended to. With no elements and no prescribed values,
// the element and velocity sections are only their comment lines.
TEST(Mrgh8, SecondRunReplacesTheFileAndEmptyGroupsKeepTheirComments) {
  TempDir dir;
  Units units;
  write_file("MERGE.DAT", "old\nold\nold\nold\nold\nold\nold\n");
  HexMesh m;
  m.add_node(-1.5, 12.0, 0.25);
  std::vector<std::int32_t> inew(1);
  int NP = 1;
  std::vector<double> no_value(1);
  // Zero-column matrices stand for an empty element array and an empty NZAD.
  MRGH8(units, m.X(), IMat(nullptr, 9, 0), 8, NP, 0, IVec(inew.data(), 1), IMat(nullptr, 3, 0),
        RVec(no_value.data(), 0), 0);
  // A single node has nothing to merge with, so NP stays 1.
  EXPECT_EQ(NP, 1);
  // The fixed card would run the coordinates together ("1-1.500000012.0000000"),
  // which no node-card reader can take apart: the card is written free.
  EXPECT_EQ(file_lines("MERGE.DAT"),
            (std::vector<std::string>{
                " C NODES", "1 1 1 1 1 1 -1.500000000E+00  1.200000000E+01  2.500000000E-01",
                " C ELEMENTS", " C VELOCITIES"}));
}

// A coordinate the merge layout cannot hold (100 and more, below -9.9999999)
// makes no card of asterisks: that node card is written as a free list, the
// other cards stay fixed, and the screen names the file and the node.
TEST(Mrgh8, CoordinateOverflowWritesThatNodeCardFree) {
  // 123.0 is too large and -12.0 too negative for the fixed layout; the loop checks both sides.
  for (double x : {123.0, -12.0}) {
    TempDir dir;
    Units units;
    std::ostringstream screen;
    // Screen output goes to a string stream so the test can search the warning text.
    units.set_console(&screen, nullptr);
    HexMesh m;
    m.add_node(0.5, 0.5, 0.5);
    m.add_node(x, 0.0, 0.25);
    std::vector<std::int32_t> inew(2);
    int NP = 2;
    std::vector<double> no_value(1);
    MRGH8(units, m.X(), IMat(nullptr, 9, 0), 8, NP, 0, IVec(inew.data(), 2), IMat(nullptr, 3, 0),
          RVec(no_value.data(), 0), 0);
    EXPECT_NE(screen.str().find("MERGE.DAT: the node card of node 2 ("), std::string::npos)
        << screen.str();
    EXPECT_NE(screen.str().find("it is written as a free list"), std::string::npos);
    const std::vector<std::string> lines = file_lines("MERGE.DAT");
    // Header, two node cards, and the empty element and velocity headers.
    ASSERT_EQ(lines.size(), 5u);
    // Node 1 fits the fixed layout and keeps it.
    EXPECT_EQ(lines[1], "    1    1    1    1    1    1 0.5000000 0.5000000 0.5000000");
    // The free card writes each coordinate in the (1P,E16.9) layout, so the expected text for x is
    // built with the same formatter.
    EXPECT_EQ(lines[2], "2 1 1 1 1 1 " + fio::format("(1P,E16.9)", {x}).front() +
                            "  0.000000000E+00  2.500000000E-01");
  }
}

}  // namespace
}  // namespace flowfe::test
