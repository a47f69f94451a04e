/*
 * Checks PRNODV's listing of seven nodal tables taken from row 2 of GNODE. LANG selects Serbian
 * (0), English (1) or no headings (2), and IFORM selects exponent (0) or fixed-point (1) numbers.
 * Every value k*100+n names its field and node, so 405 is field 4 of node 5.
 */
#include <gtest/gtest.h>

#include "core/run_state.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "mesh_fixture_support.hpp"
#include "output/nodal_tables.hpp"

namespace flowfe {
namespace {

// The listing text of PRNODV for NP nodes with GNODE(2,k,n) = k*100 + n.
std::vector<std::string> tables(int NP, int LANG, int IFORM) {
  TempDir dir;
  // The table holds 22 values per node, and at least one node's worth even when NP is 0.
  std::vector<double> g(static_cast<std::size_t>(22) * (NP > 0 ? NP : 1), 0.0);
  RArr3 GNODE(g.data(), 2, 11, NP);
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 11; ++k) GNODE(2, k, n) = k * 100 + n;
  Units units;
  units.open(IIZLAZ, "t.lst");
  PRNODV(units, GNODE, IIZLAZ, LANG, NP, IFORM);
  units.close(IIZLAZ);
  return test::lines_of(read_file("t.lst"));
}

TEST(NodalTables, EnglishTablesWithShortLastLine) {
  const auto l = tables(5, 1, 0);
  ASSERT_EQ(l.size(), 7u * 7u);
  const std::vector<std::string> first = {
      "",
      "    N O D A L    V E L O C I T I E S   I N   D I R E C T I O N   X 1 ",
      "",
      " NODE  VELOCITY    NODE  VELOCITY    NODE  VELOCITY    NODE VELOCITY   ",
      "  No.               No.               No.               No.",
      "    1  0.10100D+03    2  0.10200D+03    3  0.10300D+03    4  0.10400D+03",
      "    5  0.10500D+03",
  };
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 7), first);
  // Table 4 (pressures) and table 7 (its field-6 column words after the first).
  EXPECT_EQ(l[21 + 1], "                    N O D A L    P R E S S U R E S");
  EXPECT_EQ(l[21 + 3], " NODE  PRESSURE    NODE  PRESSURE    NODE  PRESSURE    NODE PRESSURE   ");
  EXPECT_EQ(l[21 + 6], "    5  0.40500D+03");
  EXPECT_EQ(l[42 + 1], "                  N O D A L    M A C R O P H A G E.");
  EXPECT_EQ(l[42 + 3],
            " NODE  MACROPHAGE. NODE  ELEC. POTEN. NODE  ELEC. POTEN. NODE    ELEC. POTEN.");
  EXPECT_EQ(l[42 + 5],
            "    1  0.70100D+03    2  0.70200D+03    3  0.70300D+03    4  0.70400D+03");
}

// Without headings each table is only its data lines: six nodes take two lines, so seven tables
// give 14.
TEST(NodalTables, SerbianFixedPointAndNoHeadings) {
  const auto sr = tables(4, 0, 1);
  ASSERT_EQ(sr.size(), 7u * 6u);  // a multiple of four: no short line
  EXPECT_EQ(sr[1], "    C V O R N E    B R Z I N E    U    X 1    P R A V C U            ");
  EXPECT_EQ(sr[4], " BROJ              BROJ              BROJ              BROJ");
  EXPECT_EQ(sr[5], "    1      101.000    2      102.000    3      103.000    4      104.000");
  EXPECT_EQ(sr[18 + 1], "                  C V O R N I    P R I T I S C I  ");

  const auto none = tables(6, 2, 0);
  ASSERT_EQ(none.size(), 14u);
  EXPECT_EQ(none[0], "    1  0.10100D+03    2  0.10200D+03    3  0.10300D+03    4  0.10400D+03");
  EXPECT_EQ(none[1], "    5  0.10500D+03    6  0.10600D+03");
}

// With no nodes a table keeps its five heading lines and adds one empty data line.
TEST(NodalTables, NoNodesGivesHeadingAndOneEmptyLine) {
  const auto l = tables(0, 1, 0);
  ASSERT_EQ(l.size(), 7u * 6u);
  EXPECT_EQ(l[4], "  No.               No.               No.               No.");
  EXPECT_EQ(l[5], "");
}

}  // namespace
}  // namespace flowfe
