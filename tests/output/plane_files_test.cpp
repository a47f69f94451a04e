/*
 * Checks the plane output. PLNODS collects an element's nodes lying on a plane z = value, and
 * STAGPL writes PLANE###.UNV with the plane's nodes, faces, velocities and element pressures. The
 * Bricks fixture holds two stacked bricks of twelve nodes, element pressures 4 and 9, and
 * GNODE(2,k,n) = k + n/10, so node 2's first field is 1.2. args() fills StagplArgs for step 125 at
 * time 2.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "output/plane_files.hpp"

namespace flowfe {
namespace {

// Two bricks.  Element 1 has its nodes 1..4 on z = 0 (node 3 at z = 5e-6:
// inside the face band, outside the node band) and 5..8 on z = 1; element 2
// lies wholly above the plane.
struct Bricks {
  TempDir dir;
  std::ostringstream screen;
  Units units;
  Switches sw;
  // NP, NET and NDIM size the views below, so they must match the vectors.
  int NP = 12, NET = 2, NDIM = 8;
  std::vector<double> cord = {0, 0, 0, 1, 0, 0, 1, 1, 5e-6, 0, 1, 0, 0, 0, 1, 1, 0, 1,
                              1, 1, 1, 0, 1, 1, 0, 0, 2,    1, 0, 2, 1, 1, 2, 0, 1, 2};
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 1, 5, 6, 7, 8, 9, 10, 11, 12, 1};
  std::vector<double> gnode = std::vector<double>(22 * 12, 0.0);
  std::vector<double> epres = {4.0, 9.0};
  Bricks() {
    units.set_console(&screen, nullptr);
    sw.LANG = 1;
    for (int n = 1; n <= NP; ++n)
      for (int k = 1; k <= 11; ++k) GNODE()(2, k, n) = k + n / 10.0;
  }
  // The views share the fixture's storage, so writing through CORD() moves the nodes.
  RMat CORD() { return RMat(cord.data(), 3, NP); }
  IMat NEL() { return IMat(nel.data(), NDIM + 1, NET); }
  RArr3 GNODE() { return RArr3(gnode.data(), 2, 11, NP); }
  RMat EPRES() { return RMat(epres.data(), 1, NET); }
  StagplArgs args() {
    StagplArgs a;
    a.GNODE = GNODE();
    a.NEL = NEL();
    a.CORD = CORD();
    a.TIME = 2.0;
    a.KKORAK = 125;
    a.EPRES = EPRES();
    a.TITLE = "P";
    a.NDIM = NDIM;
    a.IDPRIT = 1;
    a.NCOMP = 3;
    a.PENALT = 100.0;
    a.NP = NP;
    a.NET = NET;
    return a;
  }
};

// The node number is right-aligned in ten columns and followed by the record's three fixed words
// and the coordinates.
std::string node_line(int n, const char* xyz) {
  std::string s = std::to_string(n);
  return std::string(10 - s.size(), ' ') + s + "         0         0         8" + xyz + "\n";
}

TEST(PlaneFiles, InPlaneListSwapsAFourNodeFace) {
  Bricks b;
  std::array<int, 21> list{};
  // Starting at -1 shows that PLNODS always overwrites the count.
  int count = -1;
  // Element 1 meets z = 0 on its face 1, 2, 3, 4 and is listed as 1, 2, 4, 3, with the third and
  // fourth nodes swapped.
  PLNODS(b.NEL(), 8, b.CORD(), 0.0, list, count, 1);
  ASSERT_EQ(count, 4);
  EXPECT_EQ((std::array<int, 4>{list[0], list[1], list[2], list[3]}),
            (std::array<int, 4>{1, 2, 4, 3}));
  PLNODS(b.NEL(), 8, b.CORD(), 0.0, list, count, 2);
  EXPECT_EQ(count, 0);
  // The plane z = 1 holds the top face of element 1 and the bottom of element 2.
  PLNODS(b.NEL(), 8, b.CORD(), 1.0, list, count, 2);
  // The same swap gives 5, 6, 8, 7, so the third entry is 8.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(list[2], 8);
}

TEST(PlaneFiles, WholePlaneFile) {
  Bricks b;
  // Step 125 names the file PLANE012.UNV.
  EXPECT_EQ(plane_file_name(125), "PLANE012.UNV");
  STAGPL(b.units, b.sw, b.args());
  EXPECT_FALSE(b.units.is_open(31));
  const std::string title = "P" + std::string(79, ' ') + "\n";
  const std::string dates = "DATE AND TIME\nEMPTY\nLOAD CASE         :       125\n";
  const std::string pres =
      "  4.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"
      "  0.00000E+00\n";
  // Node 3 is left out of dataset 15 but stays in the face record. Velocities (fields 1 and 2)
  // follow for nodes 1, 2 and 4, then element 1's pressure 4 four times. The text of the pressure
  // dataset is Serbian. A second velocity dataset with time zero follows.
  std::string expect = "    -1\n    15\n" +
                       node_line(1, "  0.00000E+00  0.00000E+00  0.00000E+00") +
                       node_line(2, "  0.10000E+01  0.00000E+00  0.00000E+00") +
                       node_line(4, "  0.00000E+00  0.10000E+01  0.00000E+00") +
                       "    -1\n"
                       "    -1\n    71\n"
                       "         1        27        44         1         1         8         4\n"
                       "         1         2         4         3\n"
                       "    -1\n"
                       "    -1\n    55\n" +
                       title + "NODAL VELOSITIES AND ANGLE VELOSITIES\n" + dates +
                       "         1         1         3        11         3         2\n"
                       "         1         1       125\n"
                       "  2.00000E+00\n"
                       "         1\n  1.10000E+00  2.10000E+00\n"
                       "         2\n  1.20000E+00  2.20000E+00\n"
                       "         4\n  1.40000E+00  2.40000E+00\n"
                       "    -1\n"
                       "    -1\n    57\n" +
                       title +
                       "PRITISCI U FLUIDU\n"
                       "DATUM I VREME\nPRAZNA\nSLUCAJ OPTERECENJA:       125\n"
                       "         1         1         4        20         2         6\n"
                       "         1         1       125\n"
                       "     2.00E+00\n"
                       "         1         1         4         6\n" +
                       pres + pres + pres + pres +
                       "    -1\n"
                       "    -1\n    55\n" +
                       title + "NODAL VELOSITIES AND ANGLE VELOSITIES\n" + dates +
                       "         1         1         3         8         3         6\n"
                       "         1         1       125\n"
                       "  0.00000E+00\n";
  for (int n : {1, 2, 4}) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%d", n);
    auto v = [&](int k) {
      char s[16];
      std::snprintf(s, sizeof s, "  %.5fE+00", k + n / 10.0);
      return std::string(s);
    };
    // The second velocity dataset holds fields 1 to 3 for each plane node, then three zeros.
    expect += std::string(9, ' ') + buf + "\n" + v(1) + v(2) + v(3) +
              "  0.00000E+00  0.00000E+00  0.00000E+00\n";
  }
  expect += "    -1\n";
  EXPECT_EQ(read_file("PLANE012.UNV"), expect);
}

TEST(PlaneFiles, EmptyPlaneAndNoPressures) {
  Bricks b;
  // Moving every node up by 10 through the view leaves nothing on z = 0.
  for (int n = 1; n <= b.NP; ++n) b.CORD()(3, n) += 10.0;  // nothing on z = 0
  StagplArgs a = b.args();
  STAGPL(b.units, b.sw, a);
  const std::string t = read_file("PLANE012.UNV");
  // The six marker lines of seven characters each give 42 characters: empty coordinate and face
  // datasets.
  EXPECT_EQ(t.substr(0, 42), "    -1\n    15\n    -1\n    -1\n    71\n    -1\n");
  // No node record appears in any of the datasets.
  EXPECT_EQ(t.find("         1\n"), std::string::npos);  // no node record anywhere
  // The pressure dataset still appears, with its time line followed at once by -1.
  EXPECT_NE(t.find("     2.00E+00\n    -1\n"), std::string::npos);
}

TEST(PlaneFiles, PressureDatasetNeedsPenaltyAndASlot) {
  struct Case {
    double penalt;
    int idprit;
  };
  // Penalty 1 with a pressure slot, and penalty 100 without one, both leave the pressure dataset
  // without element rows.
  for (Case c : {Case{1.0, 1}, Case{100.0, 0}}) {
    Bricks b;
    StagplArgs a = b.args();
    a.PENALT = c.penalt;
    a.IDPRIT = c.idprit;
    STAGPL(b.units, b.sw, a);
    const std::string t = read_file("PLANE012.UNV");
    EXPECT_NE(t.find("     2.00E+00\n    -1\n"), std::string::npos);
    EXPECT_EQ(t.find("         1         1         4         6\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace flowfe
