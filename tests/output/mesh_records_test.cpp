#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"
#include "output/mesh_records.hpp"
#include "core/test_dir_support.hpp"

namespace flowfe {
namespace {

struct Graphics {
  TempDir dir;
  Units units;
  Switches sw;
  Graphics() { units.open(59, "g.unv"); }
  std::string text() {
    units.close(59);
    return read_file("g.unv");
  }
};

TEST(MeshRecords, NoMotionHeaderWithoutAMode) {
  for (int imotn : {0, 6}) {
    Graphics g;
    g.sw.motion.IMOTN = imotn;
    const std::vector<double> cord = {1.5, -2.0, 0.25};
    TGRAFC(g.units, g.sw, cord.data(), 1, 59);
    EXPECT_EQ(g.text(),
              "    -1\n    15\n"
              "         1         0         0         8  0.15000E+01 -0.20000E+01  0.25000E+00\n"
              "    -1\n");
  }
}

TEST(MeshRecords, MotionHeaderModeOne) {
  Graphics g;
  Motion& m = g.sw.motion;
  m.IMOTN = 1;
  m.TPER = 1.0;
  m.AMPL = 0.05;
  m.VMOT12 = 0.1;
  m.RCIRC = 0.2;
  m.VMOT13 = 0.3;
  m.VMOT14 = 0.4;
  m.VMOT15 = 0.5;
  m.ISUBMD = 2;
  m.KMOT4 = 3;
  m.NCIRC = 4;
  m.PCIRC = 0.6;
  m.XCIRC = 0.7;
  m.VMOT16 = 0.8;
  m.KMOT3 = 5;
  m.VMOT17 = 0.9;
  m.VMOT18 = 0.11;
  m.KMOT5 = 6;
  m.KMOT6 = 7;
  TGRAFC(g.units, g.sw, nullptr, 0, 59);
  EXPECT_EQ(g.text(),
            "    1\n"
            " 0.1000000 0.2000000 0.3000000 0.4000000 0.5000000    3    4 0.6000000    2\n"
            " 0.7000000     0.800 0.0500000    5     0.900     1.000 0.110E+00    6    0\n"
            "    0    0    0\n"
            "    -1\n    15\n    -1\n");
}

TEST(MeshRecords, MotionHeaderModeThree) {
  Graphics g;
  Motion& m = g.sw.motion;
  m.IMOTN = 3;
  m.TPER = 2.0;
  m.KMOT3 = 3;
  m.VMOT17 = 0.1;
  m.VMOT18 = 0.2;
  m.VMOT8 = 0.3;
  m.VMOT1 = 1;
  m.VMOT2 = 2;
  m.VMOT3 = 3;
  m.KMOT1 = 4;
  m.KMOT2 = 5;
  m.VMOT9 = 0.6;
  m.VMOT10 = 0.7;
  m.VMOT11 = 0.8;
  m.VMOT4 = 0.15;
  m.VMOT5 = 0.25;
  m.VMOT6 = 0.35;
  m.VMOT7 = 0.45;
  g.sw.KSCBEG = 12;
  TGRAFC(g.units, g.sw, nullptr, 0, 59);
  EXPECT_EQ(g.text(),
            "    2\n"
            "     2.000    3 0.1000000 0.2000000 0.300E+00\n"
            " 1.0000000 2.0000000 3.0000000    4    5 0.6000000 0.7000000 0.8000000\n"
            " 0.1500000 0.2500000 0.3500000 0.4500000\n"
            "   12\n"
            "    -1\n    15\n    -1\n");
}

TEST(MeshRecords, ConstraintSetFromNumbersOrCodes) {
  Graphics g;
  std::vector<std::int32_t> id(22, 0);
  id[0] = 1;
  id[3] = 2;
  id[11 + 5] = 3;
  TGRBFC(g.units, g.sw, 2, 59, id.data());
  std::vector<std::int32_t> code(22, 1);
  code[1] = 0;
  TGRBFC_CODES(g.units, g.sw, 1, 59, code.data());
  EXPECT_EQ(g.text(),
            "    -1\n   757\n         2\n  DOF SET         2\n"
            "         1         7 0 1 1 0 1 1 1 1 1 1 1\n"
            "         2         7 1 1 1 1 1 0 1 1 1 1 1\n"
            "    -1\n"
            "    -1\n   757\n         2\n  DOF SET         2\n"
            "         1         7 1 0 1 1 1 1 1 1 1 1 1\n"
            "    -1\n");
}

TEST(MeshRecords, TwoDimensionalElements) {
  Graphics g;
  // One 9-node element (row of 10 words) and one with node numbers 11..19.
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0};
  TGRELE(g.units, nel.data(), 9, 2, 1, 59, 2, 9, nullptr, 0);
  EXPECT_EQ(g.text(),
            "    -1\n    71\n"
            "         1        28        45         1         1         8         8\n"
            "         1         5         2         6         3         7         4         8\n"
            "         2        28        45         1         1         8         8\n"
            "        11        15        12        16        13        17        14        18\n"
            "    -1\n");
}

TEST(MeshRecords, SolidElementsOfEveryTypeWordAndWallFaces) {
  Graphics g;
  // Two 8-node bricks: type words 0 and 1; three surface records.
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 0, 11, 12, 13, 14, 15, 16, 17, 18, 1};
  std::vector<std::int32_t> ngpsi = {2, 11, 12, 13, 14, 2, 0, 0,   // element 2, wall
                                     1, 1,  2,  3,  4,  2, 0, 0,   // element 1, wall
                                     1, 5,  6,  7,  8,  1, 0, 0,   // not a wall
                                     9, 1,  2,  3,  4,  2, 0, 0};  // no such element
  TGRELE(g.units, nel.data(), 8, 2, 1, 59, 3, 8, ngpsi.data(), 4);
  EXPECT_EQ(g.text(),
            "    -1\n    71\n"
            "         1        19       115         1         1         8         8\n"
            "         1         2         3         4         5         6         7         8\n"
            "         2        19       115         1         1         8         8\n"
            "        11        12        13        14        15        16        17        18\n"
            "    -1\n"
            "    -1\n    71\n"
            "         1        27        44         1         1         8         4\n"
            "         1         2         3         4\n"
            "         2        27        44         1         1         8         4\n"
            "        11        12        13        14\n"
            "    -1\n");
}

TEST(MeshRecords, TetrahedraAndTwentyOneNodeBricks) {
  struct Case {
    int ndim;
    std::string head, nodes;
  };
  const std::vector<Case> cases = {
      {4, "         1        19       111         1         1         8         4\n",
       "         1         2         3         4\n"},
      {5, "         1        19       111         1         1         8         4\n",
       "         1         2         3         4\n"},
      {10, "         1        19       118         1         1         8        10\n",
       "         1         2         3         4         5         6         7         8\n"
       "         9        10\n"},
      {21, "         1        20       116         1         1         8        20\n",
       "         1         9         2        10         3        11         4        12\n"
       "        17        18        19        20         5        13         6        14\n"
       "         7        15         8        16\n"},
  };
  for (const Case& c : cases) {
    Graphics g;
    std::vector<std::int32_t> nel;
    for (int k = 1; k <= c.ndim; ++k) nel.push_back(k);
    nel.push_back(0);
    TGRELE(g.units, nel.data(), c.ndim, 1, 1, 59, 3, c.ndim, nullptr, 0);
    EXPECT_EQ(g.text(), "    -1\n    71\n" + c.head + c.nodes + "    -1\n    -1\n    71\n    -1\n")
        << c.ndim;
  }
}

TEST(MeshRecords, ForceEvaluationTypesWriteNoElements) {
  Graphics g;
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 1};
  TGRELE(g.units, nel.data(), 4, 1, 1, 59, 33, 4, nullptr, 0);
  TGRELE(g.units, nel.data(), 4, 1, 1, 59, 22, 4, nullptr, 0);
  EXPECT_EQ(g.text(), "");
}

TEST(MeshRecords, StepCountOfTheHeader) {
  Switches sw;
  sw.KSCBEG = 2;
  sw.KSCEND = 11;
  sw.KSCINC = 3;
  sw.motion.VMOT17 = 0.5;
  EXPECT_EQ(KSCCNT(sw), 4);
  EXPECT_EQ(sw.motion.KMOT3, 4);
  EXPECT_DOUBLE_EQ(sw.motion.VMOT17, 1.5);
}

}  // namespace
}  // namespace flowfe
