/*
 * Checks the writers of universal-file mesh records by comparing their exact text on unit 59. Each
 * Graphics object opens that unit in a fresh temporary directory, and its text() closes the unit
 * and reads the file back, so it runs once, after the writers. TGRAFC writes node coordinates as
 * dataset 15, after a motion header when the mode asks for one. TGRBFC and TGRBFC_CODES write DOF
 * sets as dataset 757, while TGRELE and TGRWAL write element and wall-face records as dataset 71.
 * read_mesh parses the output again so that mid-side slot order can be checked against real
 * geometry.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "mesh_fixture_support.hpp"
#include "output/mesh_records.hpp"

namespace flowfe {
namespace {

// Members are built in declaration order, so the temporary directory exists before the constructor
// opens g.unv inside it.
struct Graphics {
  TempDir dir;
  Units units;
  Switches sw;
  Graphics() { units.open(59, "g.unv"); }
  // Closing the unit first makes sure the file holds everything the writers sent before it is
  // read.
  std::string text() {
    units.close(59);
    return read_file("g.unv");
  }
};

TEST(MeshRecords, NoMotionHeaderWithoutAMode) {
  // Modes 0 and 6 both skip the header: the expected text begins straight with the dataset 15
  // markers, one node record, then the closing -1.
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

// The header's first line is the mode word, then three fixed-layout lines carry the motion fields.
// A zero-node coordinate dataset follows.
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
  // No coordinates and a node count of zero still give an opened and closed dataset 15 with no
  // records in between.
  TGRAFC(g.units, g.sw, nullptr, 0, 59);
  EXPECT_EQ(g.text(),
            "    1\n"
            " 0.1000000 0.2000000 0.3000000 0.4000000 0.5000000    3    4 0.6000000    2\n"
            " 0.7000000     0.800 0.0500000    5     0.900     1.000 0.110E+00    6    0\n"
            "    0    0    0\n"
            "    -1\n    15\n    -1\n");
}

// For mode 3 the header's leading word is 2, not the IMOTN value. Its lines hold TPER, KMOT3 and
// VMOT17/18 with VMOT8, then VMOT1..3, KMOT1..2, VMOT9..11, then VMOT4..7, and finally KSCBEG.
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

// The id table has 11 words per node. A nonzero word gives flag 0 and a zero word gives flag 1. So
// id[0] and id[3] clear node 1's first and fourth flags, and id[16] clears node 2's sixth. The
// codes form copies its words as flags. Only one node is passed, so it writes a single record.
// Each call closes its own dataset.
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

// Each row is nine nodes plus a type word. Type argument 2 writes descriptor 45 with eight nodes,
// dropping the centre node and interleaving corners and mid-sides: 1 5 2 6 3 7 4 8.
TEST(MeshRecords, TwoDimensionalElements) {
  Graphics g;
  // One 9-node element (row of 10 words) and one with node numbers 11..19.
  std::vector<std::int32_t> nel = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0,
                                   11, 12, 13, 14, 15, 16, 17, 18, 19, 0};
  TGRELE(g.units, nel.data(), 9, 2, 1, 59, 2, 9, nullptr, 0);
  EXPECT_EQ(g.text(),
            "    -1\n    71\n"
            "         1        28        45         1         1         8         8\n"
            "         1         5         2         6         3         7         4         8\n"
            "         2        28        45         1         1         8         8\n"
            "        11        15        12        16        13        17        14        18\n"
            "    -1\n");
}

// Type words 0 and 1 both give descriptor 115 with nodes in row order. A second dataset 71 then
// lists wall faces as descriptor 44 quadrilaterals, ordered by element rather than by surface
// record.
TEST(MeshRecords, SolidElementsOfEveryTypeWordAndWallFaces) {
  Graphics g;
  // Two 8-node bricks: type words 0 and 1; three surface records.
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 0, 11, 12, 13, 14, 15, 16, 17, 18, 1};
  // A surface record is eight words: element, four face nodes, a flag (2 marks a wall), and two
  // unused zeros. The flag-1 record and the record naming element 9 give no face.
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

// Faces of tetrahedra are triangles: three corners, no node 0.  Records stay
// in element order and, within an element, in the order of the surface records.
TEST(MeshRecords, TetrahedralWallFacesAreTriangles) {
  // Both 5- and 10-node tetrahedra give descriptor 41 triangles from the first three face nodes.
  for (int ndim : {5, 10}) {
    Graphics g;
    std::vector<std::int32_t> nel(static_cast<std::size_t>(2 * (ndim + 1)), 2);
    for (int k = 0; k < ndim; ++k) nel[k] = k + 1, nel[ndim + 1 + k] = 11 + k;
    std::vector<std::int32_t> ngpsi = {2, 11, 12, 13, 0, 2, 0, 0,  //
                                       1, 1,  3,  4,  0, 2, 0, 0,  //
                                       2, 12, 13, 14, 0, 2, 0, 0,  //
                                       1, 1,  2,  4,  0, 2, 0, 0};
    // TGRWAL writes only the wall-face dataset, with no element dataset before it.
    TGRWAL(g.units, ndim, 2, 59, ngpsi.data(), 4);
    EXPECT_EQ(g.text(),
              "    -1\n    71\n"
              "         1        27        41         1         1         8         3\n"
              "         1         3         4\n"
              "         1        27        41         1         1         8         3\n"
              "         1         2         4\n"
              "         2        27        41         1         1         8         3\n"
              "        11        12        13\n"
              "         2        27        41         1         1         8         3\n"
              "        12        13        14\n"
              "    -1\n")
        << ndim;
  }
}

// Corner-only tetrahedra (4 or 5 nodes) give descriptor 111 with four nodes. Ten nodes give 118 in
// the order 1 5 2 6 3 7 10 8 9 4. A 21-node brick gives 116 with twenty nodes, so node 21 is left
// out. Solid types always end with a wall dataset, which here is empty.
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
       "         1         5         2         6         3         7        10         8\n"
       "         9         4\n"},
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
    EXPECT_EQ(g.text(),
              "    -1\n    71\n" + c.head + c.nodes + "    -1\n    -1\n    71\n    -1\n")
        << c.ndim;
  }
}

// Reads the mesh back from the records: the coordinates of dataset 15 and the
// node lists of the first dataset 71 with their descriptors.
struct ReadBack {
  std::map<int, test::P> xyz;
  std::vector<std::pair<int, std::vector<int>>> elements;  // descriptor, nodes
};

// The parser skips to the "15" marker and reads node records until -1, keyed by node number. It
// then skips to the first "71" and reads each 7-word header, whose third word is the descriptor
// and last word the node count. It reads whole lines until that count is reached. Reading stops at
// the first -1, so the wall-face dataset is ignored.
ReadBack read_mesh(const std::string& text) {
  ReadBack r;
  const std::vector<std::string> lines = test::lines_of(text);
  std::size_t k = 0;
  while (k < lines.size() && lines[k] != "    15") ++k;
  for (++k; k < lines.size() && lines[k] != "    -1"; ++k) {
    std::istringstream in(lines[k]);
    int n, a, b, c;
    test::P p;
    in >> n >> a >> b >> c >> p[0] >> p[1] >> p[2];
    r.xyz[n] = p;
  }
  while (k < lines.size() && lines[k] != "    71") ++k;
  // The loop has no step: k moves on as the header and node lines are consumed.
  for (++k; k < lines.size() && lines[k] != "    -1";) {
    std::istringstream head(lines[k++]);
    int i, d, p, one, one2, eight, n;
    head >> i >> d >> p >> one >> one2 >> eight >> n;
    std::vector<int> nodes;
    while (static_cast<int>(nodes.size()) < n) {
      std::istringstream in(lines[k++]);
      for (int v; in >> v;) nodes.push_back(v);
    }
    r.elements.emplace_back(p, nodes);
  }
  return r;
}

// Every mid-side slot of a descriptor-118 tetrahedron and a descriptor-116
// brick lies at the middle of the edge that the descriptor gives it: slot,
// then the two corner slots (0-based positions in the record).
TEST(MeshRecords, MidSideSlotsSitOnTheirDescriptorEdges) {
  // In the 118 order the corners sit in slots 0, 2, 4 and 9. In the 116 order they sit in 0, 2, 4,
  // 6 on the bottom and 12, 14, 16, 18 on the top.
  static const std::vector<std::array<int, 3>> EDGES_118 = {{1, 0, 2}, {3, 2, 4}, {5, 4, 0},
                                                            {6, 0, 9}, {7, 2, 9}, {8, 4, 9}};
  static const std::vector<std::array<int, 3>> EDGES_116 = {
      {1, 0, 2},   {3, 2, 4},   {5, 4, 6},    {7, 6, 0},    {8, 0, 12},   {9, 2, 14},
      {10, 4, 16}, {11, 6, 18}, {13, 12, 14}, {15, 14, 16}, {17, 16, 18}, {19, 18, 12}};
  struct Case {
    int ndim, descriptor;
    std::vector<test::P> shape;
    const std::vector<std::array<int, 3>>* edges;
  };
  // The 21- and 20-node bricks must give the same descriptor and the same slot order.
  for (const Case& c : {Case{10, 118, test::tet_shape(10), &EDGES_118},
                        Case{21, 116, test::hex_shape(21), &EDGES_116},
                        Case{20, 116, test::hex_shape(20), &EDGES_116}}) {
    Graphics g;
    // Two sheared elements (an affine map keeps mid-sides in the middle), the
    // second one mirrored.
    std::vector<test::P> shape = c.shape;
    for (test::P& p : shape) p = {p[0] + 0.3 * p[1] + 0.1 * p[2], p[1] + 0.2 * p[2], 1.5 * p[2]};
    test::Fixture f = test::make_mesh(3, c.ndim, {shape, test::mirrored(shape, 0)});
    TGRAFC(g.units, g.sw, f.cord.data(), f.NP, 59);
    // Zero surface records, so only the element dataset carries nodes.
    TGRELE(g.units, f.nel.data(), c.ndim, f.NET, 1, 59, 3, c.ndim, f.ngpsi.data(), 0);
    const ReadBack r = read_mesh(g.text());
    ASSERT_EQ(r.elements.size(), 2u) << c.ndim;
    for (const auto& [descriptor, nodes] : r.elements) {
      EXPECT_EQ(descriptor, c.descriptor);
      // The 21st brick node is dropped, so both brick kinds read back twenty nodes.
      ASSERT_EQ(nodes.size(), c.ndim == 10 ? 10u : 20u);
      for (const auto& [m, a, b] : *c.edges) {
        const test::P pm = r.xyz.at(nodes[m]), pa = r.xyz.at(nodes[a]), pb = r.xyz.at(nodes[b]);
        for (int q = 0; q < 3; ++q)
          EXPECT_NEAR(pm[q], (pa[q] + pb[q]) / 2, 1e-5)
              << c.ndim << " slot " << m << " axis " << q;
      }
    }
  }
}

// Types 33 and 22 write nothing at all, not even the dataset markers.
TEST(MeshRecords, ForceEvaluationTypesWriteNoElements) {
  Graphics g;
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 1};
  TGRELE(g.units, nel.data(), 4, 1, 1, 59, 33, 4, nullptr, 0);
  TGRELE(g.units, nel.data(), 4, 1, 1, 59, 22, 4, nullptr, 0);
  EXPECT_EQ(g.text(), "");
}

// Steps 2 to 11 in increments of 3 are 2, 5, 8 and 11, a count of 4. KSCCNT also stores that count
// in KMOT3 and changes VMOT17 from 0.5 to 1.5.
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
