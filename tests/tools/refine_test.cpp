#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/units.hpp"
#include "tools/refine.hpp"
#include "tools_fixture.hpp"

namespace flowfe::test {
namespace {

// Work arrays of a converter run, sized for the refinement kind.
struct Converter {
  HexMesh& m;
  Refinement kind;
  std::vector<std::int32_t> inew, nelw, kodx, nord;
  std::vector<double> cordx;
  RefineArgs a;
  Converter(HexMesh& mesh, Refinement k) : m(mesh), kind(k) {
    const RefineShape s = refine_shape(k);
    const int N = m.NP + s.NGEN * m.NET;
    inew.assign(N, 0), nord.assign(N, 0), kodx.assign(4 * N, 0), cordx.assign(3 * N, 0.0);
    nelw.assign(static_cast<std::size_t>(s.NWID) * std::max(m.NET, 1), 0);
    a.X = m.X(), a.NEL = m.NEL(), a.NDIM = m.NDIM, a.NP = m.NP, a.NET = m.NET, a.ID = m.ID();
    a.INEW = IVec(inew.data(), N), a.NELW = IMat(nelw.data(), s.NWID, m.NET);
    a.CORDX = RMat(cordx.data(), 3, N), a.KODX = IMat(kodx.data(), 4, N);
    a.NORD = IVec(nord.data(), N);
    // The card ranges a small mesh can serve.
    a.NPRS = std::min(116, m.NP / 2);
    a.NFACE = std::min(100, m.NET);
  }
};

// Node cards of the file by node number: the five codes as text and z.
std::map<int, std::string> node_cards(const std::vector<std::string>& lines) {
  std::map<int, std::string> cards;
  for (std::size_t i = 1;
       i < lines.size() && lines[i] != " c tethra elements" && lines[i] != " c 21-node elements";
       ++i)
    cards[std::stoi(lines[i].substr(0, 5))] = lines[i];
  return cards;
}

TEST(Refine, GeneratedNodesOfTheUnitCube) {
  HexMesh m = separate_cubes(1);
  m.id[0] = 3;  // node 1 free in x (ID(1,1) != 0), fixed in y and z
  for (Refinement kind : {Refinement::Tet10Five, Refinement::Tet10Six, Refinement::Tet5Six}) {
    Converter c(m, kind);
    for (int k = 1; k <= 8; ++k) c.a.NELW(k, 1) = k;
    for (int n = 1; n <= 8; ++n) {
      for (int j = 1; j <= 3; ++j) c.a.CORDX(j, n) = m.X()(j, n);
      for (int j = 1; j <= 3; ++j) c.a.KODX(j, n) = m.ID()(j, n) == 0 ? 1 : 0;
    }
    refine_hexahedron(kind, 1, 8, c.a.NELW, c.a.CORDX, c.a.KODX);
    auto at = [&](int pos) {
      const int n = c.a.NELW(pos, 1);
      return std::array<double, 3>{c.a.CORDX(1, n), c.a.CORDX(2, n), c.a.CORDX(3, n)};
    };
    auto codes = [&](int pos) {
      const int n = c.a.NELW(pos, 1);
      return std::array<int, 4>{c.a.KODX(1, n), c.a.KODX(2, n), c.a.KODX(3, n), c.a.KODX(4, n)};
    };
    EXPECT_EQ(c.a.NELW(9, 1), 9);
    if (kind == Refinement::Tet5Six) {
      // Centroid of tetrahedron 1 (corners 1 4 2 5), free in velocity.
      EXPECT_EQ(at(9), (std::array<double, 3>{0.25, 0.25, 0.25}));
      EXPECT_EQ(codes(9), (std::array<int, 4>{0, 0, 0, 1}));
      continue;
    }
    EXPECT_EQ(at(9), (std::array<double, 3>{0.5, 0, 0}));
    EXPECT_EQ(at(12), (std::array<double, 3>{0, 0.5, 0}));
    EXPECT_EQ(at(21), (std::array<double, 3>{0.5, 0.5, 0}));
    EXPECT_EQ(at(23), (std::array<double, 3>{0.5, 0.5, 1}));
    // Mid 1-2: x free at corner 1, so free; y, z fixed at both corners.
    EXPECT_EQ(codes(9), (std::array<int, 4>{0, 1, 1, 1}));
    EXPECT_EQ(codes(10), (std::array<int, 4>{1, 1, 1, 1}));
    if (kind == Refinement::Tet10Six) {
      EXPECT_EQ(at(27), (std::array<double, 3>{0.5, 0.5, 0.5}));
      EXPECT_EQ(codes(27), (std::array<int, 4>{0, 0, 0, 1}));
    }
  }
}

TEST(Refine, SixFiveNodeTetrahedraOfOneHexahedron) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  Converter c(m, Refinement::Tet5Six);
  EXPECT_EQ(stop_status([&] { CNV6T5(units, c.a); }), 0);
  EXPECT_EQ(c.a.NP, 14);
  const auto lines = file_lines("MERGE.DAT");
  ASSERT_EQ(lines.size(), 1u + 14 + 1 + 6 + 1 + 4 + 1 + 2);
  EXPECT_EQ(lines[0], " C NODES");
  // Lowest first: the four corners at z = 0 in exchange-sort order.
  EXPECT_EQ(lines[1], "    1    1    1    1    1    1 0.000E+00 0.000E+00 0.000E+00");
  EXPECT_EQ(lines[15], " c tethra elements");
  // The fixture cube is numbered in the mirror order of the analysis
  // hexahedron: the table's corners 2 and 3 come exchanged back.
  EXPECT_EQ(lines[16], "    1    1    2    4    5    9");
  EXPECT_EQ(lines[21], "    6    3    4    5    7   14");
  EXPECT_EQ(lines[22], " C numzad pressure");
  EXPECT_EQ(lines[23], "    1    4    1    1.0000");
  EXPECT_EQ(lines[26], "    4    4    1    1.0000");
  EXPECT_EQ(lines[27], " C boundary conditions pressure");
  EXPECT_EQ(lines[28], "    3    6    5    7");
  EXPECT_EQ(lines[29], "    4    7    5    8");
  const auto cards = node_cards(lines);
  EXPECT_EQ(cards.at(9), "    9    0    0    0    1    1 2.500E-01 2.500E-01 2.500E-01");
}

TEST(Refine, TenNodeTetrahedraOfTwoCubesShareTheirFaceNodes) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(2);
  Converter c(m, Refinement::Tet10Five);
  EXPECT_EQ(stop_status([&] { CNV5T10(units, c.a); }), 0);
  EXPECT_EQ(c.a.NP, 16 + 36);  // the count before merging
  const auto lines = file_lines("MERGE.DAT");
  const auto cards = node_cards(lines);
  // 5 x 3 x 3 half-step points less the two body centres.
  EXPECT_EQ(cards.size(), 43u);
  EXPECT_EQ(cards.rbegin()->first, 43);
  // Node cards rise in z.
  double last = -1;
  for (std::size_t i = 1; i <= cards.size(); ++i) {
    const double z = std::stod(lines[i].substr(50, 10));
    EXPECT_GE(z, last);
    last = z;
  }
  auto at = std::find(lines.begin(), lines.end(), " c tethra elements");
  ASSERT_NE(at, lines.end());
  // Tetrahedron 6 is the first of hexahedron 2: corners 1 3 8 4 of the second
  // cube (input nodes 9, 11, 16, 12) are the merged nodes 2, 10, 7, 3.
  const std::string t6 = *(at + 6);
  EXPECT_EQ(t6.substr(0, 25), "    6    2   10    7    3");
  at = std::find(lines.begin(), lines.end(), " C boundary conditions pressure");
  ASSERT_EQ(lines.end() - at, 5);
  EXPECT_EQ(*(at + 1), "    3    5    8    6");
  // The face cards name the merged numbers: input nodes 14, 16, 15 of the
  // second cube are the fragment's nodes 11, 7, 12 (fragment node 14 is a
  // generated node elsewhere).
  EXPECT_EQ(*(at + 4), "   10   11    7   12");
}

TEST(Refine, PressureRangesAndCodesOfTheFirstAndLast116Nodes) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  for (int n = 9; n <= 240; ++n) m.add_node(5.0 + n, 0.0, 10.0 + n);
  for (int n = 1; n <= 240; ++n) m.ID()(1, n) = 1;  // x free everywhere
  m.ID()(1, 117) = 0;                               // x fixed at node 117
  m.ID()(1, 118) = 0;                               // and at node 118
  Converter c(m, Refinement::Hex21);
  EXPECT_EQ(stop_status([&] { CNVH21(units, c.a); }), 0);
  EXPECT_EQ(c.a.NP, 240 + 13);
  const auto lines = file_lines("MERGE.DAT");
  const auto cards = node_cards(lines);
  // Node 1 and 2 take the codes of nodes 117 and 118; node 120 keeps its own
  // (x free) and has pressure 0; node 240 is among the last 116.
  EXPECT_EQ(cards.at(1).substr(5, 25), "    1    1    1    1    1");
  EXPECT_EQ(cards.at(3).substr(5, 25), "    0    1    1    1    1");
  EXPECT_EQ(cards.at(120).substr(5, 25), "    0    1    1    0    1");
  EXPECT_EQ(cards.at(124).substr(5, 25), "    0    1    1    0    1");
  EXPECT_EQ(cards.at(125).substr(5, 25), "    0    1    1    1    1");
  // Mid 1-2 (new number 241) is fixed in x: both corners are.
  EXPECT_EQ(cards.at(241).substr(5, 25), "    1    1    1    1    1");
  // Mid 2-3 (242): corner 3 is free in x.
  EXPECT_EQ(cards.at(242).substr(5, 25), "    0    1    1    1    1");
  // The centre is free in velocity.
  EXPECT_EQ(cards.at(253).substr(5, 25), "    0    0    0    1    1");

  auto at = std::find(lines.begin(), lines.end(), " c 21-node elements");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "    1    1    2    3    4    5    6    7    8");
  EXPECT_EQ(*(at + 2), "  241  242  243  244  245  246  247  248  249  250  251  252  253");
  at = std::find(lines.begin(), lines.end(), " C numzad pressure");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "    1    4    1    1.0000");
  EXPECT_EQ(*(at + 116), "  116    4    1    1.0000");
  EXPECT_EQ(*(at + 117), "  240    4    1    0.0000");
  EXPECT_EQ(*(at + 232), "  125    4    1    0.0000");
  EXPECT_EQ(*(at + 233), " C boundary conditions pressure");
  EXPECT_EQ(*(at + 234), "    1    5    6    7    8");
  EXPECT_EQ(*(at + 235), "    1    1    2    3    4");
  EXPECT_EQ(at + 236, lines.end());
}


struct FirstCard {
  const char* name;
  Refinement kind;
  void (*run)(Units&, RefineArgs&);
  int nodes;  // node cards of one cube (nothing merges)
  std::string first, last;
};

void PrintTo(const FirstCard& c, std::ostream* os) { *os << c.name; }

class OneCube : public ::testing::TestWithParam<FirstCard> {};

// On one cube the generated node at position p has the number p, so the cards
// show the node lists of the tables directly.
TEST_P(OneCube, ElementCardsFollowTheNodeListTables) {
  TempDir dir;
  Units units;
  HexMesh m = separate_cubes(1);
  const FirstCard& c = GetParam();
  Converter conv(m, c.kind);
  EXPECT_EQ(stop_status([&] { c.run(units, conv.a); }), 0);
  const auto lines = file_lines("MERGE.DAT");
  EXPECT_EQ(node_cards(lines).size(), static_cast<std::size_t>(c.nodes));
  auto at = std::find(lines.begin(), lines.end(), " c tethra elements");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), c.first);
  at = std::find(lines.begin(), lines.end(), " C numzad pressure");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at - 1), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Members, OneCube,
    ::testing::Values(FirstCard{"Tet10Five", Refinement::Tet10Five, CNV5T10, 26,
                                "    1    1    3    8    4   21   26   24   11   20   12",
                                "    5    3    6    8    7   22   23   26   14   15   19"},
                      FirstCard{"Tet10Six", Refinement::Tet10Six, CNV6T10, 27,
                                "    1    1    4    2    5   12   21    9   24   25   17",
                                "    6    3    5    4    7   27   24   11   23   26   19"},
                      FirstCard{"Tet5Five", Refinement::Tet5Five, CNV5T5, 13,
                                "    1    1    8    3    4    9",
                                "    5    3    8    6    7   13"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe::test
