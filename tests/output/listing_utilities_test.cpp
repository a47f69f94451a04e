/*
 * Checks the exact text that the listing printers write to a unit. PRFORC writes a force table
 * whose heading depends on a language code, PRFRC2 writes the interface force table, and IVECPR
 * and RVECPR write integer and real vectors. Each result is compared character for character with
 * the expected listing, numbers included.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "elements/flow2d/elem2d_oldest.hpp"
#include "output/listing_utilities.hpp"

namespace flowfe {
namespace {

// Opens unit 56 on l.lst in a temporary directory. text() closes the unit before reading, so all
// the written lines are on disk; call it once per Listing.
struct Listing {
  TempDir dir;
  Units units;
  Listing() { units.open(56, "l.lst"); }
  std::string text() {
    units.close(56);
    return read_file("l.lst");
  }
};

TEST(ListingUtilities, ForceTableByLanguage) {
  std::vector<double> f = {1.0, -2.0, 0.5, 4.0, 0.0, 0.0};
  const std::string rows =
      "    1  0.10000D+01 -0.20000D+01  0.50000D+00\n"
      "    2  0.40000D+01  0.00000D+00  0.00000D+00\n";
  struct Case {
    int lang;
    std::string head;
  };
  // Code 1 gives the English heading, code 0 the other language's, and code 2 no heading. The rows
  // are the same in every case.
  const Case cases[] = {
      {1, "\n\n\n      F O R C E S  F R O M  F L U I D  C A L C U L A T I O N\n      " +
              std::string(53, '-') + "\n\n\nNODE    FORCES (FX,FY,FZ)\n\n"},
      // 6X alone before the line end writes nothing.
      {0,
       "\n\n\n      S I L E  K O J E   S E  D O B I J A J U   P R O R A C U N O M   F L U I D "
       "A\n\n" +
           std::string(75, '-') + "\nCVOR    SILE (FX,FY,FZ)\n\n"},
      {2, ""}};
  for (const Case& c : cases) {
    Listing l;
    PRFORC(l.units, RMat(f.data(), 3, 2), 3, 56, 2, c.lang);
    EXPECT_EQ(l.text(), c.head + rows) << c.lang;
  }
  // More than three values per node continue on the next line.
  Listing l;
  std::vector<double> g = {1, 2, 3, 4};
  // With four values and three per line, the fourth value wraps to a line of its own, indented two
  // spaces.
  PRFORC(l.units, RMat(g.data(), 4, 1), 4, 56, 1, 2);
  EXPECT_EQ(l.text(), "    1  0.10000D+01  0.20000D+01  0.30000D+01\n  0.40000D+01\n");
}

TEST(ListingUtilities, InterfaceForcesAndVectors) {
  Listing l;
  std::vector<double> f2 = {1.5, -0.25, 0.0, 3.0};
  El2dcm blk;
  blk.IUNIT = 56;
  blk.NDESC = 2;
  PRFRC2(l.units, RMat(f2.data(), 2, 2), blk);
  const std::int32_t iv[2] = {7, -12};
  IVECPR(l.units, iv, 2, 56);
  // A count of 0 writes nothing: the expected text has lines only from the nonzero calls.
  IVECPR(l.units, iv, 0, 56);
  const float rv[1] = {0.1f};
  RVECPR(l.units, rv, 1, 56);
  RVECPR(l.units, rv, 0, 56);
  EXPECT_EQ(l.text(),
            " INTERACTIVE FORCES FROM FLUID CALCULATION\n"
            " CVOR         Fx         Fy\n"
            "    1  0.15000D+01 -0.25000D+00\n"
            "    2  0.00000D+00  0.30000D+01\n"
            "         7\n"
            "       -12\n"
            "  0.10000D+00\n");
}

}  // namespace
}  // namespace flowfe
