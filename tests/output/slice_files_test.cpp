/*
 * Checks the slice output on one 8-node brick. SLFRAM builds the slice frame from an element's
 * nodes; SLROT and SLVELO then map coordinates and velocities into that frame. STAGKA writes the
 * velocity, dataset 57 and translation datasets for a node window. STAGSL writes one file per
 * slice with nodes, elements and results, and TGRBIF writes the bifurcation files. Tests compute
 * the frame with SLFRAM before calling the writers that read SLDIR and SLNORM.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "output/slice_files.hpp"

namespace flowfe {
namespace {

// One 8-node brick whose first three nodes give the frame
// SLDIR = (0, 0, 1), SLNORM = (0.8, -0.6, 0); node 4 has velocity (1, 2, 3).
struct Brick {
  TempDir dir;
  std::ostringstream screen;
  Units units;
  Switches sw;
  int NP = 8, NET = 1, NDIM = 8;
  // Column-major 3 x 8: node 1 at (0,0,0), node 2 at (0,0,2), node 3 at (3,4,0), node 4 at
  // (1,1,1).
  std::vector<double> cord = {0, 0, 0, 0, 0, 2, 3, 4, 0, 1, 1, 1,
                              5, 0, 0, 5, 0, 2, 8, 4, 0, 6, 1, 1};
  // NDIM + 1 = 9 entries: the brick's eight nodes, then one more value.
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 1};
  // Backing storage for the 2 x 11 x NP GNODE view.
  std::vector<double> gnode = std::vector<double>(22 * 8, 0.0);
  // The single element's pressure, used as dataset 57's value when PENALT is above 1.
  std::vector<double> epres = {-2.5};
  Brick() {
    units.set_console(&screen, nullptr);
    sw.LANG = 1;
    GNODE()(2, 1, 4) = 1.0;
    GNODE()(2, 2, 4) = 2.0;
    GNODE()(2, 3, 4) = 3.0;
  }
  // The views wrap the vectors without copying, so writes through GNODE() in the constructor
  // change gnode itself.
  RMat CORD() { return RMat(cord.data(), 3, NP); }
  IMat NEL() { return IMat(nel.data(), NDIM + 1, NET); }
  RArr3 GNODE() { return RArr3(gnode.data(), 2, 11, NP); }
  RMat EPRES() { return RMat(epres.data(), 1, NET); }
};

TEST(SliceFiles, FrameRotationAndVelocity) {
  Brick b;
  Vec3 dir{}, norm{};
  // The expected numbers match dir = (node 2 - node 1)/2 = (0,0,1) and norm = (3,4,0)/5 x (0,0,1)
  // = (0.8,-0.6,0).
  SLFRAM(b.NEL(), 1, b.CORD(), dir, norm);
  EXPECT_NEAR(dir[2], 1.0, 1e-15);
  EXPECT_NEAR(norm[0], 0.8, 1e-15);
  EXPECT_NEAR(norm[1], -0.6, 1e-15);
  EXPECT_EQ(norm[2], 0.0);
  double xy[2];
  // Node 3 maps to (1.4, -4.8); the slice file below shows its 1.4 as 0.14000E+01.
  SLROT(3, b.CORD(), norm, xy);  // (3, 4)
  EXPECT_NEAR(xy[0], -0.6 * 3 + 0.8 * 4, 1e-14);
  EXPECT_NEAR(xy[1], -0.8 * 3 - 0.6 * 4, 1e-14);
  double v[3];
  // v[0] = 3 is node 4's velocity (1,2,3) dotted with dir, and v[2] = 0.8 - 1.2 = -0.4 is the same
  // velocity dotted with norm.
  SLVELO(4, norm, dir, v, b.GNODE());
  EXPECT_NEAR(v[0], 3.0, 1e-15);
  EXPECT_EQ(v[1], 3.0);
  EXPECT_NEAR(v[2], 0.8 - 1.2, 1e-15);
}

TEST(SliceFiles, WindowDatasets) {
  Brick b;
  b.units.open(40, "w.unv");
  StagkaArgs a;
  a.GNODE = b.GNODE();
  a.TITLE = "W";
  a.TIME = 0.25;
  a.KKORAK = 7;
  a.IUNIT = 40;
  a.EPRES = b.EPRES();
  // The node window holds only node 4 and the element window only element 1.
  a.IFIRST = 4, a.ILAST = 4, a.JFIRST = 1, a.JLAST = 1;
  SLFRAM(b.NEL(), 1, b.CORD(), a.SLDIR, a.SLNORM);
  a.IDPRIT = 1;
  a.PENALT = 10.0;
  STAGKA(b.units, b.sw, a);
  b.units.close(40);
  // The title is padded with spaces to 80 columns.
  const std::string title = "W" + std::string(79, ' ') + "\n";
  const std::string dates = "DATE AND TIME\nEMPTY\nLOAD CASE         :         7\n";
  const std::string serb = "DATUM I VREME\nPRAZNA\nSLUCAJ OPTERECENJA:         7\n";
  const std::string pres =
      " -2.50000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"
      "  0.00000E+00\n";
  // Three datasets follow one another. The velocity dataset has node 4's frame velocity; dataset
  // 57 has EPRES -2.5 for each of the element's four nodes; the last dataset has time 0 and -0.4
  // in its third column.
  EXPECT_EQ(read_file("w.unv"),
            "    -1\n    55\n" + title + "NODAL VELOSITIES AND ANGLE VELOSITIES\n" + dates +
                "         1         1         3        11         3         2\n"
                "         1         1         7\n"
                "  2.50000E-01\n"
                "         4\n"
                "  3.00000E+00  3.00000E+00 -4.00000E-01\n"
                "    -1\n    -1\n    57\n" +
                title + "PRITISCI U FLUIDU\n" + serb +
                "         1         1         4        20         2         6\n"
                "         1         1         7\n"
                "     2.50E-01\n"
                "         1         1         4         6\n" +
                pres + pres + pres + pres + "    -1\n    -1\n    55\n" + title +
                "NODAL VELOSITIES AND ANGLE VELOSITIES\n" + dates +
                "         1         1         3         8         3         6\n"
                "         1         1         7\n"
                "  0.00000E+00\n"
                "         4\n"
                "  0.00000E+00  0.00000E+00 -4.00000E-01  0.00000E+00  0.00000E+00"
                "  0.00000E+00\n"
                "    -1\n");
}

// LANG 2 drops the title and date lines of datasets 1 and 3; without element
// pressures (PENALT <= 1, or no pressure slot) dataset 57 is its header only.
TEST(SliceFiles, WindowWithoutTitlesOrPressures) {
  struct Case {
    double penalt;
    int idprit;
  };
  for (Case c : {Case{1.0, 1}, Case{10.0, 0}}) {
    Brick b;
    b.sw.LANG = 2;
    b.units.open(40, "w.unv");
    StagkaArgs a;
    a.GNODE = b.GNODE();
    a.TITLE = "W";
    a.KKORAK = 7;
    a.IANTYP = 2;
    a.TIME = 1.5;
    a.IUNIT = 40;
    a.EPRES = b.EPRES();
    // ILAST 0 below IFIRST 1 leaves the node window empty, so no node records are written.
    a.IFIRST = 1, a.ILAST = 0, a.JFIRST = 1, a.JLAST = 1;
    a.IDPRIT = c.idprit;
    a.PENALT = c.penalt;
    STAGKA(b.units, b.sw, a);
    b.units.close(40);
    const std::string t = read_file("w.unv");
    EXPECT_EQ(t.find("NODAL"), std::string::npos);
    EXPECT_EQ(t.find("DATE"), std::string::npos);
    EXPECT_NE(t.find("PRITISCI U FLUIDU\nDATUM I VREME\n"), std::string::npos);
    EXPECT_NE(t.find("     1.50E+00\n    -1\n"), std::string::npos);  // no element records
    // IANTYP 2: analysis type 4, record 7 with the step twice, time in dataset 3.
    EXPECT_NE(t.find("         1         4         3         8         3         6\n"
                     "         2         1         7         7\n"
                     "  1.50000E+00\n    -1\n"),
              std::string::npos);
  }
}

// The step number is divided by 10 and padded to three digits (25 gives 002, 12345 gives 1234);
// the slice number is padded to three digits. The node windows differ by ibif: step 12 gives
// 732..803 with ibif 1 but 727..792 with ibif 0.
TEST(SliceFiles, SliceNamesAndWindows) {
  EXPECT_EQ(slice_file_name(25, 3), "S002C003.UNV");
  EXPECT_EQ(slice_file_name(125, 12), "S012C012.UNV");
  EXPECT_EQ(slice_file_name(12345, 1), "S1234C001.UNV");  // digits only
  struct Case {
    int k, ibif, first, last;
  };
  for (Case c : {Case{1, 0, 1, 66}, Case{10, 1, 595, 660}, Case{11, 1, 661, 731},
                 Case{12, 1, 732, 803}, Case{13, 1, 804, 875}, Case{12, 0, 727, 792}}) {
    int f = 0, l = 0;
    slice_nodes(c.k, c.ibif, f, l);
    EXPECT_EQ(f, c.first) << c.k;
    EXPECT_EQ(l, c.last) << c.k;
  }
}

TEST(SliceFiles, SliceFilePerSlice) {
  Brick b;
  StagslArgs a;
  a.GNODE = b.GNODE();
  a.NEL = b.NEL();
  a.CORD = b.CORD();
  a.KKORAK = 25;
  a.EPRES = b.EPRES();
  a.TITLE = "S";
  a.NDIM = 8;
  a.IDPRIT = 1;
  a.PENALT = 10.0;
  a.NSEL = 1;
  // Sentinel showing whether STAGSL writes nsnod.
  int nsnod = -3;
  // With no slices no file is written and nsnod keeps its value.
  a.NSLICE = 0;
  STAGSL(b.units, b.sw, a, nsnod);
  EXPECT_EQ(nsnod, -3);
  EXPECT_FALSE(std::filesystem::exists("S002C001.UNV"));

  a.NSLICE = 2;
  STAGSL(b.units, b.sw, a, nsnod);
  // 66 matches the last node of the window slice_nodes gives for 1 with ibif 0 above.
  EXPECT_EQ(nsnod, 66);
  const std::string first = read_file("S002C001.UNV");
  // The nodes of the mesh in the frame of the slice's last element, then its
  // four-node element record and the result datasets.
  EXPECT_EQ(first.substr(0, 104),
            "    -1\n    15\n"
            "         1         0         0         8  0.00000E+00  0.00000E+00  0.00000E+00\n"
            "         2");
  // Node 3's first frame coordinate is the 1.4 SLROT produced above.
  EXPECT_NE(first.find("         3         0         0         8  0.14000E+01  0.00000E+00"),
            std::string::npos);
  // Dataset 71 holds one four-node element record listing nodes 1 to 4.
  EXPECT_NE(first.find(
                "    -1\n    71\n         1        27        44         1         1"
                "         8         4\n         1         2         3         4\n    -1\n"),
            std::string::npos);
  EXPECT_NE(first.find("         4\n  3.00000E+00  3.00000E+00 -4.00000E-01\n"),
            std::string::npos);
  // Slice 2 has neither nodes of the mesh nor elements: empty datasets and a
  // zero frame.
  const std::string second = read_file("S002C002.UNV");
  EXPECT_EQ(second.substr(0, 42), "    -1\n    15\n    -1\n    -1\n    71\n    -1\n");
  // Unit 66 is closed once STAGSL returns.
  EXPECT_FALSE(b.units.is_open(66));
}

// For this small mesh TGRBIF leaves units 31 to 33 open, and each of its three files holds empty
// node and element datasets.
TEST(SliceFiles, BifurcationWindowsOfASmallMesh) {
  Brick b;
  TGRBIF(b.units, b.sw, b.NEL(), b.CORD(), 8);
  for (int k = 31; k <= 33; ++k) EXPECT_TRUE(b.units.is_open(k));
  b.units.close_all();
  for (const char* name : {"BIFURCA.A", "BIFURCA.B", "BIFURCA.C"})
    EXPECT_EQ(read_file(name), "    -1\n    15\n    -1\n    -1\n    71\n    -1\n") << name;
}

}  // namespace
}  // namespace flowfe
