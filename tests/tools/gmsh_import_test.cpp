// The gmsh importer: the map from gmsh's local node orders to this program's,
// one tiny mesh of every element kind written in both file versions and
// compared with the element cards it must give (an element gmsh has the other
// way round comes out mirrored, positively oriented), the codes and prescribed
// values of the groups, the refusals, and a plane channel imported and run
// end to end against the Poiseuille profile.
#include "tools/gmsh_import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/deck_run_support.hpp"
#include "tools/tools_run_support.hpp"

namespace flowfe {
namespace {

using gmsh::build_deck;
using gmsh::deck_cards;
using gmsh::ImportError;
using gmsh::Options;

// ---- a tiny gmsh file ------------------------------------------------------

struct Elem {
  int type;
  int dim;
  int physical;  // 0: none
  std::vector<int> nodes;
};
struct Msh {
  std::vector<std::array<double, 3>> X;  // node tag i+1
  std::vector<Elem> elements;
  std::vector<std::tuple<int, int, std::string>> names;  // dim, tag, name
};

std::string names_section(const Msh& m) {
  std::ostringstream s;
  s << "$PhysicalNames\n" << m.names.size() << '\n';
  for (const auto& [d, t, n] : m.names) s << d << ' ' << t << " \"" << n << "\"\n";
  s << "$EndPhysicalNames\n";
  return s.str();
}

std::string msh22(const Msh& m) {
  std::ostringstream s;
  s << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n"
    << names_section(m) << "$Nodes\n"
    << m.X.size() << '\n';
  for (std::size_t i = 0; i < m.X.size(); ++i)
    s << i + 1 << ' ' << m.X[i][0] << ' ' << m.X[i][1] << ' ' << m.X[i][2] << '\n';
  s << "$EndNodes\n$Elements\n" << m.elements.size() << '\n';
  int no = 0;
  for (const auto& e : m.elements) {
    s << ++no << ' ' << e.type << " 2 " << e.physical << ' ' << (e.physical + 10);
    for (int n : e.nodes) s << ' ' << n;
    s << '\n';
  }
  s << "$EndElements\n";
  return s.str();
}

// Format 4.1: one entity per element (entity tag = element number) so that
// each carries its own physical group; the nodes in one block.
std::string msh41(const Msh& m) {
  std::ostringstream s;
  s << "$MeshFormat\n4.1 0 8\n$EndMeshFormat\n" << names_section(m) << "$Entities\n";
  int count[4] = {0, 0, 0, 0};
  for (const auto& e : m.elements) ++count[e.dim];
  s << count[0] << ' ' << count[1] << ' ' << count[2] << ' ' << count[3] << '\n';
  for (int d = 0; d <= 3; ++d) {
    int no = 0;
    for (const auto& e : m.elements) {
      ++no;
      if (e.dim != d) continue;
      s << no << (d == 0 ? " 0 0 0 " : " 0 0 0 1 1 1 ") << (e.physical ? 1 : 0);
      if (e.physical) s << ' ' << e.physical;
      if (d > 0) s << " 0";
      s << '\n';
    }
  }
  s << "$EndEntities\n$Nodes\n1 " << m.X.size() << " 1 " << m.X.size() << '\n'
    << "3 1 0 " << m.X.size() << '\n';
  for (std::size_t i = 0; i < m.X.size(); ++i) s << i + 1 << '\n';
  for (const auto& x : m.X) s << x[0] << ' ' << x[1] << ' ' << x[2] << '\n';
  s << "$EndNodes\n$Elements\n"
    << m.elements.size() << ' ' << m.elements.size() << " 1 " << m.elements.size() << '\n';
  int no = 0;
  for (const auto& e : m.elements) {
    ++no;
    s << e.dim << ' ' << no << ' ' << e.type << " 1\n" << no;
    for (int n : e.nodes) s << ' ' << n;
    s << '\n';
  }
  s << "$EndElements\n";
  return s.str();
}

// The tiny meshes name only the sides their tests look at (the boundary
// checks have a table of gmsh's meshes, gmsh_whole_mesh_test.cpp): the others
// are left open.
gmsh::DeckModel import(const std::string& text, Options opt = {}) {
  opt.open_untagged = true;
  std::istringstream in(text);
  return build_deck(gmsh::read_msh(in, "test.msh"), opt);
}

// The element cards of a deck: the lines after the group data card up to the
// material comment.
std::vector<std::string> element_cards(const std::vector<std::string>& cards) {
  std::vector<std::string> out;
  bool in = false;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (cards[i].rfind("C  DENS", 0) == 0) break;
    if (in) out.push_back(cards[i]);
    if (cards[i].rfind("C  NETIP", 0) == 0) {
      in = true;
      i += 2;  // the group card and the group data card
    }
  }
  return out;
}

// ---- the local maps ----------------------------------------------------------

struct MapCase {
  int type;
  bool mirrored;
  std::vector<int> map;  // our local node k -> gmsh local node
};
void PrintTo(const MapCase& c, std::ostream* os) {
  *os << "gmsh type " << c.type << (c.mirrored ? " mirrored" : "");
}

class LocalMap : public ::testing::TestWithParam<MapCase> {};

// Each row was worked out by hand from the two numbered sketches; a wrong
// table of either order (for example gmsh's tetrahedron edges 8 and 9, which
// run 2-3 and 1-3) shows in its row.
TEST_P(LocalMap, TakesEachNodeFromWhereGmshPutsIt) {
  const MapCase& c = GetParam();
  EXPECT_EQ(gmsh::local_map(*gmsh::element_kind(c.type), c.mirrored), c.map);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LocalMap,
    ::testing::Values(MapCase{3, false, {2, 3, 0, 1}}, MapCase{3, true, {3, 2, 1, 0}},
                      MapCase{10, false, {2, 3, 0, 1, 6, 7, 4, 5, 8}},
                      MapCase{10, true, {3, 2, 1, 0, 6, 5, 4, 7, 8}},
                      MapCase{5, false, {6, 7, 4, 5, 2, 3, 0, 1}},
                      MapCase{5, true, {7, 6, 5, 4, 3, 2, 1, 0}},
                      MapCase{12, false, {6,  7,  4, 5, 2,  3,  0,  1,  19, 17, 16,
                                          18, 13, 9, 8, 11, 14, 15, 10, 12, 26}},
                      // The centre of a 5-node tetrahedron is none of gmsh's nodes.
                      MapCase{4, false, {0, 1, 2, 3, -1}}, MapCase{4, true, {0, 2, 1, 3, -1}},
                      MapCase{11, false, {0, 1, 2, 3, 4, 5, 6, 9, 8, 7}},
                      MapCase{11, true, {0, 2, 1, 3, 6, 5, 4, 8, 9, 7}}),
    [](const ::testing::TestParamInfo<MapCase>& i) {
      return "type" + std::to_string(i.param.type) + (i.param.mirrored ? "_mirrored" : "");
    });

// ---- one tiny mesh per kind --------------------------------------------------

// The sides of a square a-b-c-d as lines (3-node lines with the mid-side
// nodes of the sides ab, cd, da, bc when given) and the group names: walls
// ab and cd, inlet da, outlet bc.
void square_groups(Msh& m, int a, int b, int c, int d, std::array<int, 4> mid = {}) {
  m.names = {{1, 1, "wall"}, {1, 2, "inlet"}, {1, 3, "outlet"}, {2, 4, "fluid"}};
  auto side = [&](int phys, int p, int q, int r) {
    if (r == 0)
      m.elements.push_back({1, 1, phys, {p, q}});
    else
      m.elements.push_back({8, 1, phys, {p, q, r}});
  };
  side(1, a, b, mid[0]);
  side(1, c, d, mid[1]);
  side(2, d, a, mid[2]);
  side(3, b, c, mid[3]);
}

// Two 4-node quadrilaterals, the second clockwise: it must come out mirrored.
Msh quad4() {
  Msh m;
  m.X = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}};
  m.elements = {{3, 2, 4, {1, 2, 3, 4}}, {3, 2, 4, {2, 3, 6, 5}}};
  square_groups(m, 1, 5, 6, 4);
  return m;
}

// One 9-node quadrilateral.
Msh quad9() {
  Msh m;
  m.X = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},  {0, 1, 0},  {.5, 0, 0},
         {1, .5, 0}, {.5, 1, 0}, {0, .5, 0}, {.5, .5, 0}};
  m.elements = {{10, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  square_groups(m, 1, 2, 3, 4, {5, 7, 8, 6});
  return m;
}

// The unit cube's corners in gmsh's order (bottom face, then top).
std::vector<std::array<double, 3>> cube_corners() {
  return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}
void cube_groups(Msh& m, int dim_faces_type, std::vector<int> inlet, std::vector<int> wall) {
  m.names = {{2, 1, "wall"}, {2, 2, "inlet"}, {3, 4, "fluid"}};
  m.elements.push_back({dim_faces_type, 2, 2, inlet});
  m.elements.push_back({dim_faces_type, 2, 1, wall});
}

// Two 8-node hexahedra: the cube as gmsh writes it, and a cube above it given
// top face first (inverted for gmsh): it must come out mirrored.
Msh hex8() {
  Msh m;
  m.X = cube_corners();
  for (int i = 0; i < 4; ++i)
    m.X.push_back(
        {m.X[static_cast<std::size_t>(i + 4)][0], m.X[static_cast<std::size_t>(i + 4)][1], 2});
  m.elements = {{5, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8}}, {5, 3, 4, {9, 10, 11, 12, 5, 6, 7, 8}}};
  cube_groups(m, 3, {1, 2, 3, 4}, {1, 2, 6, 5});
  return m;
}

// One 27-node hexahedron: its six face centres are dropped.
Msh hex27() {
  Msh m;
  m.X = cube_corners();
  const int edges[12][2] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 5}, {2, 3},
                            {2, 6}, {3, 7}, {4, 5}, {4, 7}, {5, 6}, {6, 7}};
  const int faces[6][4] = {{0, 1, 2, 3}, {0, 1, 4, 5}, {0, 3, 4, 7},
                           {1, 2, 5, 6}, {2, 3, 6, 7}, {4, 5, 6, 7}};
  const auto c = cube_corners();
  auto mean = [&](std::initializer_list<int> k) {
    std::array<double, 3> x{};
    for (int i : k)
      for (int a = 0; a < 3; ++a)
        x[static_cast<std::size_t>(a)] +=
            c[static_cast<std::size_t>(i)][static_cast<std::size_t>(a)] /
            static_cast<double>(k.size());
    return x;
  };
  for (const auto& e : edges) m.X.push_back(mean({e[0], e[1]}));
  for (const auto& f : faces) m.X.push_back(mean({f[0], f[1], f[2], f[3]}));
  m.X.push_back(mean({0, 1, 2, 3, 4, 5, 6, 7}));
  std::vector<int> all;
  for (int i = 1; i <= 27; ++i) all.push_back(i);
  m.elements = {{12, 3, 4, all}};
  // The bottom face as a 9-node quadrilateral (corners, edges, its centre).
  cube_groups(m, 10, {1, 2, 3, 4, 9, 12, 14, 10, 21}, {5, 6, 7, 8, 17, 19, 20, 18, 26});
  return m;
}

Msh tet4() {
  Msh m;
  m.X = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
  // The second one is given with a negative volume.  The groups lie on the
  // boundary (their common face 1-2-3 is none).
  m.elements = {{4, 3, 4, {1, 2, 3, 4}}, {4, 3, 4, {1, 2, 3, 5}}};
  cube_groups(m, 2, {1, 3, 4}, {1, 2, 4});
  return m;
}

Msh tet10() {
  Msh m;
  m.X = {{0, 0, 0},   {1, 0, 0},  {0, 1, 0},  {0, 0, 1},   {.5, 0, 0},
         {.5, .5, 0}, {0, .5, 0}, {0, 0, .5}, {0, .5, .5}, {.5, 0, .5}};
  m.elements = {{11, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
  cube_groups(m, 9, {1, 2, 3, 5, 6, 7}, {1, 2, 4, 5, 10, 8});
  return m;
}

struct KindCase {
  const char* name;
  Msh (*mesh)();
  std::vector<std::string> cards;  // the element cards expected
  int mirrored;
  int NP;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ImportKind : public ::testing::TestWithParam<std::tuple<KindCase, bool>> {};

// Cards worked out by hand from the node sketches (this program's order:
// quadrilateral corners counter-clockwise from (+,+), brick top face first,
// tetrahedron mid-edges 1-2, 2-3, 1-3, 2-4, 3-4, 1-4).
TEST_P(ImportKind, WritesTheElementCardsInThisProgramsOrder) {
  const auto& [c, v41] = GetParam();
  const Msh m = c.mesh();
  const auto deck = import(v41 ? msh41(m) : msh22(m));
  EXPECT_EQ(deck.mirrored, c.mirrored);
  EXPECT_EQ(static_cast<int>(deck.X.size()), c.NP);
  EXPECT_EQ(element_cards(deck_cards(deck, Options{}).lines()), c.cards);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImportKind,
    ::testing::Combine(
        ::testing::Values(
            KindCase{"quad4",
                     quad4,
                     {"         1         3         4         1         2         1",
                      "         2         5         6         3         2         1"},
                     1,
                     6},
            KindCase{"quad9",
                     quad9,
                     {"         1         3         4         1         2         7",
                      "    7    8    5    6    9"},
                     0,
                     9},
            KindCase{"hex8",
                     hex8,
                     {"         1         7         8         5         6         3         4"
                      "         1         2         1",
                      "         2         8         7         6         5        12        11"
                      "        10         9         1"},
                     1,
                     12},
            // Deck nodes: tags 1-20 stay, the face centres 21-26 go, 27 becomes 21.
            KindCase{"hex27",
                     hex27,
                     {"    1    7    8    5    6    3    4    1    2",
                      "   20   18   17   19   14   10    9   12   15   16   11   13   21"},
                     0,
                     21},
            // Each takes a centre node, numbered after the mesh's.
            KindCase{"tet4",
                     tet4,
                     {"    1    1    2    3    4    6", "    2    1    3    2    5    7"},
                     1,
                     7},
            KindCase{"tet10",
                     tet10,
                     {"    1    1    2    3    4    5    6    7   10    9    8"},
                     0,
                     10}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<KindCase, bool>>& i) {
      return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_v41" : "_v22");
    });

// ---- groups, codes and prescribed values -------------------------------------

TEST(GmshImport, GroupsGiveTheCodesAndTheInletValues) {
  Options opt;
  opt.inlet_velocity = 2.5;
  const auto deck = import(msh22(quad9()), opt);
  // Inlet x = 0 (nodes 1, 4, 8; the inlet wins at the rim), wall y = 0 and
  // y = 1, outlet x = 1 (node 6 only: 2 and 3 are wall nodes).
  EXPECT_EQ(deck.inlet_nodes, 3);
  EXPECT_EQ(deck.wall_nodes, 4);
  EXPECT_EQ(deck.outlet_nodes, 1);
  auto codes = [&](int n) {
    const auto& c = deck.codes[static_cast<std::size_t>(n - 1)];
    return std::vector<int>(c.begin(), c.end());
  };
  // Corner pressures free, the rest fixed; vz always fixed in a plane mesh.
  EXPECT_EQ(codes(1), (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(codes(5), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(codes(6), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(codes(9), (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  ASSERT_EQ(deck.prescribed.size(), 3u);
  for (const auto& p : deck.prescribed) {
    EXPECT_EQ(p[1], 1.0);
    EXPECT_EQ(p[2], 2.5);
  }
  EXPECT_EQ(deck.pressure_fixed_node, 0);
}

// The two 4-node quadrilaterals of quad4 as an axisymmetric pipe: the axis
// x = 0 (no group), the inlet y = 0, the wall x = 2, the outlet y = 1.
Msh axi_quad4() {
  Msh m = quad4();
  m.elements.resize(2);
  m.names = {{1, 1, "wall"}, {1, 2, "inlet"}, {1, 3, "outlet"}, {2, 4, "fluid"}};
  for (const auto& side :
       std::vector<std::array<int, 3>>{{2, 1, 2}, {2, 2, 5}, {1, 5, 6}, {3, 6, 3}, {3, 3, 4}})
    m.elements.push_back({1, 1, side[0], {side[1], side[2]}});
  return m;
}

TEST(GmshImport, PenaltyElementsFixEveryPressureAndAxisNodesTheirRadialVelocity) {
  Options opt;
  opt.axisymmetric = true;
  opt.inlet_direction = "y";
  const auto deck = import(msh41(axi_quad4()), opt);
  const auto cards = deck_cards(deck, opt).lines();
  for (const auto& c : deck.codes) EXPECT_EQ(c[3], 1);
  // The inlet y = 0 (nodes 1, 2 and 5; node 1 on the axis) takes the
  // velocity along the axis y; the axis nodes 1 and 4 have their radial
  // velocity fixed.
  for (const auto& p : deck.prescribed) EXPECT_EQ(p[1], 2.0);
  EXPECT_EQ(deck.prescribed.size(), 3u);
  EXPECT_EQ(deck.codes[0][0], 1);
  EXPECT_EQ(deck.codes[3][0], 1);
  EXPECT_EQ(deck.codes[2][0], 0);
  // The group card says axisymmetric; the group data card the penalty factor.
  const auto at = std::find(cards.begin(), cards.end(), "C  NETIP NET INDAX IMOTN");
  ASSERT_NE(at, cards.end());
  EXPECT_EQ(*(at + 1), "    2         2    1    0    0");
  EXPECT_EQ(*(at + 2), "    1    1    4 1.000E+07");
}

// ---- the inlet's direction ---------------------------------------------------

// Three inlets, each facing one axis: a plane inlet at x = 0, a solid one at
// z = 0 and an axisymmetric one at y = 0 (facing the axis direction); each
// imported with no direction (the inward normal), the normal given, a
// tangential direction and an outward one.  The default along x (the fault
// this table guards against) puts the 3-D and the axisymmetric inlet
// velocities in the inlets' planes; a check of the sign alone passes the
// tangential rows.
struct InletCase {
  const char* name;
  Msh (*mesh)();
  bool axisymmetric;
  const char* direction;  // --inlet-direction ("" none)
  int field;              // the field of the inlet values (0: refused)
  std::array<double, 3> normal;
  const char* message;  // the refusal
};
void PrintTo(const InletCase& c, std::ostream* os) { *os << c.name; }

class InletDirection : public ::testing::TestWithParam<InletCase> {};

TEST_P(InletDirection, GoesAlongTheInwardNormalOrIsRefused) {
  const InletCase& c = GetParam();
  Options opt;
  opt.axisymmetric = c.axisymmetric;
  opt.inlet_direction = c.direction;
  opt.inlet_velocity = 2.5;
  if (c.field == 0) {
    try {
      (void)import(msh22(c.mesh()), opt);
      FAIL() << "accepted";
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    return;
  }
  const auto deck = import(msh22(c.mesh()), opt);
  EXPECT_EQ(deck.inlet_normal, c.normal);
  EXPECT_EQ(deck.inlet_direction, c.normal);
  ASSERT_FALSE(deck.prescribed.empty());
  EXPECT_EQ(static_cast<int>(deck.prescribed.size()), deck.inlet_nodes);
  for (const auto& p : deck.prescribed) {
    EXPECT_EQ(p[1], c.field) << "node " << p[0];
    EXPECT_EQ(p[2], 2.5) << "node " << p[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inlets, InletDirection,
    ::testing::Values(
        InletCase{"plane_default", quad4, false, "", 1, {1, 0, 0}, ""},
        InletCase{"plane_normal", quad4, false, "x", 1, {1, 0, 0}, ""},
        InletCase{"plane_tangential",
                  quad4,
                  false,
                  "y",
                  0,
                  {},
                  "--inlet-direction y: its component along the inlet's inward normal (1, 0) "
                  "is 0, below 0.5"},
        InletCase{"plane_outward",
                  quad4,
                  false,
                  "-x",
                  0,
                  {},
                  "--inlet-direction -x points out of the domain: its component along the "
                  "inlet's inward normal (1, 0) is -1"},
        InletCase{"solid_default", hex8, false, "", 3, {0, 0, 1}, ""},
        InletCase{"solid_normal", hex8, false, "0,0,2", 3, {0, 0, 1}, ""},
        InletCase{"solid_tangential",
                  hex8,
                  false,
                  "x",
                  0,
                  {},
                  "--inlet-direction x: its component along the inlet's inward normal (0, 0, "
                  "1) is 0, below 0.5"},
        InletCase{"solid_outward",
                  hex8,
                  false,
                  "-z",
                  0,
                  {},
                  "--inlet-direction -z points out of the domain: its component along the "
                  "inlet's inward normal (0, 0, 1) is -1"},
        InletCase{"axisymmetric_default", axi_quad4, true, "", 2, {0, 1, 0}, ""},
        InletCase{"axisymmetric_normal", axi_quad4, true, "y", 2, {0, 1, 0}, ""},
        InletCase{"axisymmetric_tangential",
                  axi_quad4,
                  true,
                  "x",
                  0,
                  {},
                  "--inlet-direction x: its component along the inlet's inward normal (0, 1) "
                  "is 0, below 0.5"},
        InletCase{"axisymmetric_outward",
                  axi_quad4,
                  true,
                  "-y",
                  0,
                  {},
                  "--inlet-direction -y points out of the domain: its component along the "
                  "inlet's inward normal (0, 1) is -1"}),
    [](const ::testing::TestParamInfo<InletCase>& i) { return std::string(i.param.name); });

// A direction within 60 degrees of the normal is taken as given: the inlet
// values are its components (a velocity of the given speed along it).
TEST(GmshImport, AnObliqueInletDirectionGivesEachComponent) {
  Options opt;
  opt.inlet_direction = "1,1";
  opt.inlet_velocity = 2.0;
  const auto deck = import(msh22(quad4()), opt);
  ASSERT_EQ(deck.prescribed.size(), 2u * static_cast<std::size_t>(deck.inlet_nodes));
  for (const auto& p : deck.prescribed) EXPECT_DOUBLE_EQ(p[2], std::sqrt(2.0)) << p[1];
  // 61 degrees off the normal is refused, 59 taken.
  opt.inlet_direction =
      std::to_string(std::cos(61 * M_PI / 180)) + "," + std::to_string(std::sin(61 * M_PI / 180));
  EXPECT_THROW((void)import(msh22(quad4()), opt), ImportError);
  opt.inlet_direction =
      std::to_string(std::cos(59 * M_PI / 180)) + "," + std::to_string(std::sin(59 * M_PI / 180));
  EXPECT_NO_THROW((void)import(msh22(quad4()), opt));
}

// An inlet made of two openings that face opposite ways cannot take one
// uniform velocity; an axisymmetric inlet along the axis has no area.
TEST(GmshImport, AnInletThatCannotTakeOneVelocityIsRefused) {
  Msh m = quad4();
  m.elements.push_back({1, 1, 2, {5, 6}});  // the outlet x = 2 also named inlet
  try {
    (void)import(msh22(m));
    FAIL() << "accepted";
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("the inlet's faces face opposite ways"),
              std::string::npos)
        << e.what();
  }
  Options axial;
  axial.axisymmetric = true;
  try {
    (void)import(msh22(quad4()), axial);
    FAIL() << "accepted";
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find("the inlet group has no area (it lies on the axis"),
              std::string::npos)
        << e.what();
  }
}

// ---- the inlet function ------------------------------------------------------

// A table of t, f(t) becomes the deck's time function 1, which scales every
// inlet value; its points keep their digits (a table that needs more than a
// fixed card's four makes the deck free).
TEST(GmshImport, AnInletFunctionIsTheTimeFunctionOfTheInletValues) {
  std::istringstream table("# t f(t)\n0 0\n\n0.25, 1\n1.5 0.5\n");
  Options opt;
  opt.inlet_function = gmsh::read_time_table(table, "pulse.txt");
  opt.inlet_function_file = "pulse.txt";
  opt.dt = 0.1;
  opt.steps = 15;
  const auto deck = import(msh22(quad9()), opt);
  for (const auto& p : deck.prescribed) EXPECT_EQ(p[2], 1.0);
  auto cards = deck_cards(deck, opt);
  EXPECT_FALSE(cards.free());
  auto lines = cards.lines();
  auto at = std::find(lines.begin(), lines.end(), "    1    3");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "    1    3");
  EXPECT_EQ(*(at + 2), " 0.000E+00 0.000E+00");
  EXPECT_EQ(*(at + 3), " 2.500E-01 1.000E+00");
  EXPECT_EQ(*(at + 4), " 1.500E+00 5.000E-01");
  opt.inlet_function[1][1] = 1.0625;  // five digits
  cards = deck_cards(deck, opt);
  EXPECT_TRUE(cards.free());
  lines = cards.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("2.500000000E-01") != std::string::npos &&
           l.find("1.062500000E+00") != std::string::npos;
  }));
}

struct TableCase {
  const char* name;
  const char* text;  // the table ("" : the one that works)
  double dt;
  int steps;
  const char* message;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class InletFunctionRefusal : public ::testing::TestWithParam<TableCase> {};

// A table that is no time function, or that does not cover the run (after
// its last point the deck would hold the last value, not go on pulsing), is
// refused naming the option, the file and the line.
TEST_P(InletFunctionRefusal, NamesTheOptionAndTheLine) {
  const TableCase& c = GetParam();
  try {
    std::istringstream in(c.text);
    Options opt;
    opt.inlet_function = gmsh::read_time_table(in, "f.txt");
    opt.inlet_function_file = "f.txt";
    opt.dt = c.dt;
    opt.steps = c.steps;
    (void)import(msh22(quad9()), opt);
    FAIL() << "accepted";
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, InletFunctionRefusal,
    ::testing::Values(
        TableCase{"times_not_increasing", "0 0\n1 1\n1 2\n", 0.1, 5,
                  "--inlet-function f.txt:3: the time 1 is not above the time before it"},
        TableCase{"one_point", "0 1\n", 0.1, 5,
                  "--inlet-function f.txt: 1 points; a time function needs at least two"},
        TableCase{"three_numbers", "0 1 2\n1 1\n", 0.1, 5,
                  "--inlet-function f.txt:1: a point is a line \"t f(t)\": two numbers"},
        TableCase{"not_a_number", "0 1\n1 x\n", 0.1, 5,
                  "--inlet-function f.txt:2: a point is a line"},
        TableCase{"steady_run", "0 1\n1 1\n", 0.0, 0,
                  "--inlet-function f.txt: a time function of the inlet needs a transient run"},
        TableCase{"ends_before_the_run", "0 1\n1 1\n", 0.1, 11,
                  "--inlet-function f.txt: the table ends at t = 1, before the run's end at t "
                  "= 1.1 (11 steps of 0.1)"},
        TableCase{"starts_after_zero", "0.1 1\n2 1\n", 0.1, 10,
                  "--inlet-function f.txt: the table starts at t = 0.1, after the run's start"}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// The 10-node tetrahedron is curved when its mid-edge nodes are off the
// straight edges (each point weighted by its own det J): a mid-edge node that
// gmsh put on a curved wall stays where gmsh put it.  (On a gmsh pipe of
// radius 0.5 meshed at 0.2, the axis velocity is 2.0001 U with the nodes on
// the wall, 2.0059 U with them moved to the middles of their edges.)
TEST(GmshImport, TetrahedronMidEdgeNodesKeepTheirMeshedPositions) {
  Msh m = tet10();
  m.X[5] = {0.6, 0.6, 0.0};  // node 6, on edge 2-3, pushed outwards
  const auto deck = import(msh41(m));
  EXPECT_EQ(deck.X[5], (std::array<double, 3>{0.6, 0.6, 0.0}));
  EXPECT_EQ(deck.X[4], (std::array<double, 3>{0.5, 0.0, 0.0}));
}

// A mid-edge node moved so far that the element folds (det J changes sign
// inside it) is no curved element: that element's mid-edge nodes go to the
// middles of their edges.
TEST(GmshImport, ATetrahedronFoldedByItsCurvedEdgesIsMadeStraight) {
  Msh m = tet10();
  m.X[5] = {0.1, 0.1, 0.0};  // node 6, on edge 2-3, pulled across the face to corner 1
  const auto deck = import(msh41(m));
  EXPECT_EQ(deck.straightened, 1);
  EXPECT_EQ(deck.X[5], (std::array<double, 3>{0.5, 0.5, 0.0}));
  // The mildly curved one of the test above is kept.
  Msh k = tet10();
  k.X[5] = {0.6, 0.6, 0.0};
  EXPECT_EQ(import(msh41(k)).straightened, 0);
}

// A straight but flat tetrahedron (quality about 1e-4, above the analysis's
// tolerance) is no folded one: it is taken as it is, not straightened over
// and over.
TEST(GmshImport, AFlatStraightTetrahedronIsTakenAsItIs) {
  Msh m = tet10();
  for (auto& x : m.X) x[2] *= 1e-4;
  const auto deck = import(msh41(m));
  EXPECT_EQ(deck.straightened, 0);
  EXPECT_EQ(deck.elements.size(), 1u);
}

TEST(GmshImport, MixedElementsWithoutAnOutletFixThePressureAtOneCorner) {
  Msh m = quad9();
  m.elements.pop_back();  // no outlet
  const auto deck = import(msh22(m));
  ASSERT_EQ(deck.pressure_fixed_node, 1);
  EXPECT_EQ(deck.codes[0][3], 1);
  EXPECT_EQ(deck.codes[1][3], 0);
}

TEST(GmshImport, TransientOptionsGiveThePeriodAndTheControlCards) {
  Options opt;
  opt.dt = 0.05;
  opt.steps = 40;
  opt.density = 1.06;
  opt.viscosity = 0.0035;
  const auto cards = deck_cards(import(msh41(quad9())), opt).lines();
  EXPECT_EQ(cards[3], "         9    1    1    0    1    1    1    0    0    0    1");
  EXPECT_EQ(cards[5], "    1    0    0   30  0.00E+00  1.00E-06    1    0    0    0    1");
  EXPECT_EQ(cards[8], "   40 5.000E-02");
  const auto at =
      std::find(cards.begin(), cards.end(), "C  DENS INDAMI INDLDL / GX GY GZ AMI BETA TETA0");
  ASSERT_NE(at, cards.end());
  EXPECT_EQ(*(at + 1), " 1.060E+00    0    0");
  EXPECT_EQ(*(at + 2), " 0.000E+00 0.000E+00 0.000E+00 3.500E-03 0.000E+00 0.000E+00");
  EXPECT_EQ(cards.back(), "STOP");
}

// ---- refusals ------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::string text;
  Options opt;
  const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysWhatItCannotTake) {
  const RefusalCase& c = GetParam();
  try {
    const auto deck = import(c.text, c.opt);
    (void)deck_cards(deck, c.opt);
    FAIL() << "accepted";
  } catch (const ImportError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}
Msh renamed(Msh m, const char* name) {
  std::get<2>(m.names[2]) = name;
  return m;
}
Msh with_triangle(Msh m) {
  m.X.push_back({3, 0, 0});
  m.elements.push_back({2, 2, 4, {5, 7, 6}});
  return m;
}
Msh triangles() {
  Msh m;
  m.X = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.elements = {{2, 2, 4, {1, 2, 3}}, {1, 1, 1, {1, 2}}};
  m.names = {{1, 1, "wall"}};
  return m;
}
Msh lifted(Msh m) {
  m.X[8][2] = 0.1;
  return m;
}
Options axisymmetric() {
  Options o;
  o.axisymmetric = true;
  return o;
}
Options along(const char* direction) {
  Options o;
  o.inlet_direction = direction;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"unknown_group",
                    msh22(renamed(quad9(), "exit")),
                    {},
                    "physical group 3 of dimension 1 is named \"exit\"; boundary groups are "
                    "named wall, inlet or outlet"},
        RefusalCase{"mixed_kinds",
                    msh41(with_triangle(quad4())),
                    {},
                    "the mesh mixes element kinds (1 3-node triangle, 2 4-node "
                    "quadrilaterals)"},
        RefusalCase{"triangles", msh22(triangles()), {}, "3-node triangles cannot be taken"},
        RefusalCase{"no_groups",
                    msh22([] {
                      Msh m = quad9();
                      m.elements.resize(1);
                      return m;
                    }()),
                    {},
                    "no physical group named wall or inlet"},
        RefusalCase{"not_plane", msh22(lifted(quad9())), {}, "must lie in the plane z = 0"},
        // One wild coordinate (an overflowed integer) is a stray node, not a
        // mesh whose every node is one place at its scale.
        RefusalCase{"stray_node",
                    msh22([] {
                      Msh m = quad4();
                      m.X[5][0] = -2e9;
                      return m;
                    }()),
                    {},
                    "node 6 has x = -2000000000, far outside the rest of the mesh (x from 0 to "
                    "2): a stray node"},
        RefusalCase{"negative_radius", msh22([] {
                      Msh m = quad9();
                      for (auto& x : m.X) x[0] -= 0.5;
                      return m;
                    }()),
                    axisymmetric(), "x as the radius"},
        RefusalCase{"z_in_a_plane", msh22(quad9()), along("z"),
                    "--inlet-direction z: a plane mesh has velocities in x and y only"},
        RefusalCase{"no_direction", msh22(quad9()), along("up"),
                    "--inlet-direction up: give x, y, z, -x, -y, -z or the components a,b of "
                    "a direction"},
        RefusalCase{"zero_direction", msh22(hex8()), along("0,0,0"),
                    "--inlet-direction 0,0,0: give x, y, z"},
        RefusalCase{"four_components", msh22(hex8()), along("1,0,0,1"),
                    "--inlet-direction 1,0,0,1: give x, y, z"},
        RefusalCase{"axisymmetric_solid", msh22(tet10()), axisymmetric(), "takes a plane mesh"},
        RefusalCase{"binary", "$MeshFormat\n4.1 1 8\n$EndMeshFormat\n", {}, "binary"},
        RefusalCase{
            "version", "$MeshFormat\n4.0 0 8\n$EndMeshFormat\n", {}, "versions 2.2 and 4.1"},
        RefusalCase{"not_a_mesh", "hello\n", {}, "not a gmsh mesh file"},
        RefusalCase{"missing_node",
                    [] {
                      std::string t = msh22(quad9());
                      return t.replace(t.find("\n9 0.5 0.5 0\n"), 12, "\n99 0.5 0.5 0");
                    }(),
                    {},
                    "test.msh:25: node 9 of element 1 is not in $Nodes"},
        // Counts and tags that do not hold together are refused naming the
        // file and line, not read past or taken silently.
        RefusalCase{"negative_physical_tag_count",
                    replaced(msh41(quad4()), "\n3 0 0 0 1 1 1 1 1 0\n",
                             "\n3 0 0 0 1 1 1 -1 1 0\n"),
                    {},
                    "test.msh:13: negative number of physical tags -1"},
        RefusalCase{"negative_tag_count",
                    replaced(msh22(quad4()), "\n3 1 2 1 11 1 5\n", "\n3 1 -1 1 11 1 5\n"),
                    {},
                    "test.msh:24: negative number of tags -1"},
        RefusalCase{"unknown_entity",
                    replaced(msh41(quad4()), "\n1 3 1 1\n", "\n1 9 1 1\n"),
                    {},
                    "test.msh:42: the block names entity 9 of dimension 1, which $Entities "
                    "does not hold"},
        RefusalCase{"repeated_node",
                    replaced(msh22(quad4()), "\n2 1 0 0\n", "\n1 1 0 0\n"),
                    {},
                    "test.msh:14: node tag 1 is already given on line 13"},
        RefusalCase{"repeated_element",
                    msh22([] {
                      Msh m = quad4();
                      m.elements.push_back(m.elements[0]);
                      return m;
                    }()),
                    {},
                    "test.msh:28: element 7 has the nodes of element 1 (line 22): an element "
                    "given twice"},
        RefusalCase{
            "header_count",
            replaced(msh41(quad4()), "$Elements\n6 6 1 6\n", "$Elements\n6 7 1 7\n"),
            {},
            "test.msh:49: $Elements: the blocks hold 6 entries; the header on line 37 counts 7"},
        RefusalCase{"fewer_entries_than_the_count",
                    replaced(msh22(quad4()), "$Elements\n6\n", "$Elements\n7\n"),
                    {},
                    "test.msh:28: $Elements: $EndElements where an entry was expected"},
        // Elements the analysis would refuse: a corner moved inside the
        // element, a mid-edge node swapped with another.
        RefusalCase{"moved_corner",
                    msh22([] {
                      Msh m = quad4();
                      m.X[2] = {0.2, 0.2, 0.0};
                      return m;
                    }()),
                    {},
                    "test.msh:22: element 1 (a 4-node quadrilateral) is inverted at"},
        RefusalCase{"swapped_mid_edge_node",
                    msh22([] {
                      Msh m = quad9();
                      std::swap(m.elements[0].nodes[4], m.elements[0].nodes[6]);
                      return m;
                    }()),
                    {},
                    "element 1 (a 9-node quadrilateral) is inverted at"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// A deck node number above 99999 does not fit the I5 fields of a 9-node
// element's second card: the whole deck is written free (INDFOR = 1, every
// card a list of its values), and flowfe reads it, as a check-only run, to
// the end card.
TEST(GmshImport, ANodeNumberTooWideForItsFieldGivesAFreeDeck) {
  Msh m;
  const int nx = 250, ny = 100;  // 501 x 201 = 100701 nodes
  for (int j = 0; j <= 2 * ny; ++j)
    for (int i = 0; i <= 2 * nx; ++i) m.X.push_back({i * 0.01, j * 0.01, 0});
  auto id = [&](int i, int j) { return 1 + i + j * (2 * nx + 1); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = 2 * i, b = 2 * j;
      m.elements.push_back(
          {10,
           2,
           4,
           {id(a, b), id(a + 2, b), id(a + 2, b + 2), id(a, b + 2), id(a + 1, b),
            id(a + 2, b + 1), id(a + 1, b + 2), id(a, b + 1), id(a + 1, b + 1)}});
    }
  m.elements.push_back({1, 1, 1, {id(0, 0), id(1, 0)}});
  m.names = {{1, 1, "wall"}};
  const auto deck = import(msh22(m));
  const DeckCards cards = deck_cards(deck, Options{});
  ASSERT_TRUE(cards.free());
  std::vector<std::string> lines = cards.lines();
  EXPECT_EQ(lines[1], "    1");                       // INDFOR
  EXPECT_EQ(lines[3], "100701 1 1 1 1 1 1 0 0 0 1");  // the basic-data card as a list
  // The last element: its first card and the second with the wide numbers.
  const auto& last = deck.elements.back();
  auto list = [](std::initializer_list<int> v) {
    std::string s;
    for (int x : v) {
      if (!s.empty()) s += ' ';
      s += std::to_string(x);
    }
    return s;
  };
  const auto at =
      std::find(lines.begin(), lines.end(), "C  DENS INDAMI INDLDL / GX GY GZ AMI BETA TETA0");
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at - 2), list({25000, last[0], last[1], last[2], last[3], last[4]}));
  EXPECT_EQ(*(at - 1), list({last[4], last[5], last[6], last[7], last[8]}));
  EXPECT_GT(*std::max_element(last.begin() + 4, last.end()), 99999);
  for (const auto& l : lines) ASSERT_EQ(l.find('*'), std::string::npos) << l;

  // Read by flowfe to the end card: a check-only run (IREST = 0).
  ASSERT_EQ(lines[7], "1 0");
  lines[7] = "0 0";
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  const auto run = testing::run_binary(text, "wide.dat");
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.screen.find("THE DECK PASSED THE INPUT CHECK"), std::string::npos) << run.screen;
}

// ---- end to end ---------------------------------------------------------------

// A plane channel 0 < x < 3, 0 < y < 1 of 12 x 2 nine-node quadrilaterals,
// imported from a 4.1 file by flowfe-tools and run by flowfe as it stands:
// the outlet profile is Poiseuille's, u = 6 U y (1 - y) for the inlet speed U,
// from the fixed deck and from the same deck written free.
class GmshImportChannel : public ::testing::TestWithParam<bool> {};

TEST_P(GmshImportChannel, ChannelGivesThePoiseuilleProfileAtTheOutlet) {
  const bool free = GetParam();
  TempDir dir;
  const int nx = 12, ny = 2;
  const double L = 3.0;
  Msh m;
  for (int j = 0; j <= 2 * ny; ++j)
    for (int i = 0; i <= 2 * nx; ++i) m.X.push_back({L * i / (2 * nx), 1.0 * j / (2 * ny), 0});
  auto id = [&](int i, int j) { return 1 + i + j * (2 * nx + 1); };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = 2 * i, b = 2 * j;
      m.elements.push_back(
          {10,
           2,
           4,
           {id(a, b), id(a + 2, b), id(a + 2, b + 2), id(a, b + 2), id(a + 1, b),
            id(a + 2, b + 1), id(a + 1, b + 2), id(a, b + 1), id(a + 1, b + 1)}});
    }
  for (int i = 0; i < nx; ++i) {
    m.elements.push_back({8, 1, 1, {id(2 * i, 0), id(2 * i + 2, 0), id(2 * i + 1, 0)}});
    m.elements.push_back(
        {8, 1, 1, {id(2 * i, 2 * ny), id(2 * i + 2, 2 * ny), id(2 * i + 1, 2 * ny)}});
  }
  for (int j = 0; j < ny; ++j) {
    m.elements.push_back({8, 1, 2, {id(0, 2 * j), id(0, 2 * j + 2), id(0, 2 * j + 1)}});
    m.elements.push_back(
        {8, 1, 3, {id(2 * nx, 2 * j), id(2 * nx, 2 * j + 2), id(2 * nx, 2 * j + 1)}});
  }
  m.names = {{1, 1, "wall"}, {1, 2, "inlet"}, {1, 3, "outlet"}, {2, 4, "fluid"}};
  write_file("channel.msh", msh41(m));
  const auto t = testing::run_tools(
      "gmsh channel.msh --inlet-velocity 1 --density 1 "
      "--viscosity 0.1 -o deck" +
      std::string(free ? " --free-format" : ""));
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("wrote deck/channel.dat"), std::string::npos) << t.out;
  EXPECT_NE(testing::slurp("deck/channel.dat").find(free ? "\n    1\nC  NP" : "\n    2\nC  NP"),
            std::string::npos);
  const auto run = testing::run_binary(testing::slurp("deck/channel.dat"), "channel.dat",
                                       [](const std::filesystem::path& d) {
                                         EXPECT_TRUE(std::filesystem::exists(d / "ZUVE0001.vtk"));
                                       });
  ASSERT_EQ(run.status, 0) << run.screen;
  const auto u = testing::last_table(run.listing, testing::VX_TABLE);
  int checked = 0;
  for (int j = 0; j <= 2 * ny; ++j) {
    const double y = 1.0 * j / (2 * ny);
    const int n = id(2 * nx, j);  // deck numbers follow the tags: all nodes are used
    ASSERT_TRUE(u.count(n)) << n;
    EXPECT_NEAR(u.at(n), 6 * y * (1 - y), 0.02 * 1.5) << "y = " << y;
    ++checked;
  }
  EXPECT_EQ(checked, 2 * ny + 1);
}

INSTANTIATE_TEST_SUITE_P(Decks, GmshImportChannel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "free" : "fixed");
                         });

// A pipe of radius 0.5 and length 4 meshed by gmsh itself in 10-node
// tetrahedra (mesh size 0.3; the mid-edge nodes of the wall on the cylinder),
// imported and run as it stands: near the axis, halfway down the pipe, the
// velocity is Hagen-Poiseuille's 2 U (1 - r^2 / R^2).  (Measured 1.9972 U on
// average; 2.0054 U with the wall's mid-edge nodes moved to the middles of
// their edges.)
TEST(GmshImportRun, TetrahedralPipeGivesTheHagenPoiseuilleAxisVelocity) {
  TempDir dir;
  write_file("pipe.geo",
             "SetFactory(\"OpenCASCADE\");\n"
             "Cylinder(1) = {0, 0, 0, 4, 0, 0, 0.5};\n"
             "Mesh.MeshSizeMax = 0.3;\n"
             "Physical Volume(\"fluid\") = {1};\n"
             "Physical Surface(\"wall\") = {1};\n"
             "Physical Surface(\"inlet\") = {3};\n"
             "Physical Surface(\"outlet\") = {2};\n");
  ASSERT_EQ(std::system("gmsh -3 -order 2 pipe.geo -o pipe.msh -format msh41 > gmsh.txt 2>&1"), 0)
      << testing::slurp("gmsh.txt");
  const auto t =
      testing::run_tools("gmsh pipe.msh --inlet-velocity 1 --density 1 --viscosity 0.1 -o deck");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("10-node tetrahedra, mixed pressure"), std::string::npos) << t.out;
  const std::string text = testing::slurp("deck/pipe.dat");
  const auto run = testing::run_binary(text, "pipe.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  const auto u = testing::last_table(run.listing, testing::VX_TABLE);

  // The node cards: number, 11 codes, x, y, z.
  std::istringstream in(text.substr(text.find("C  NODES")));
  std::string line;
  std::getline(in, line);
  const double R = 0.5;
  double sum = 0.0;
  int count = 0;
  while (std::getline(in, line) && line.rfind("C  NETIP", 0) != 0) {
    std::istringstream w(line);
    int n = 0, code = 0;
    double x = 0, y = 0, z = 0;
    w >> n;
    for (int k = 0; k < 11; ++k) w >> code;
    w >> x >> y >> z;
    const double r = std::hypot(y, z);
    if (x < 1.5 || x > 3.5 || r > 0.1 * R) continue;
    ASSERT_TRUE(u.count(n)) << n;
    const double axis = u.at(n) / (1.0 - r * r / (R * R));
    EXPECT_NEAR(axis, 2.0, 0.03) << "node " << n << " x " << x << " r " << r;
    sum += axis;
    ++count;
  }
  ASSERT_GE(count, 3);
  EXPECT_NEAR(sum / count, 2.0, 0.01);
}

// An axisymmetric pipe (radius 0.5, length 4, the axis y) meshed by gmsh in
// 9-node quadrilaterals, its inlet y = 0 facing the axis direction, imported
// without --inlet-direction and run: the inlet velocity goes along the axis
// and the axis velocity downstream is Hagen-Poiseuille's 2 U.  (An inlet
// velocity along x would push radially and leave the axis velocity 0.)
// Then a pulsatile inflow from --inlet-function: the inlet velocity at the
// last step is U f(t_end).
TEST(GmshImportRun, AxisymmetricPipeTakesItsFlowAlongTheAxis) {
  TempDir dir;
  write_file("axi.geo",
             "Point(1) = {0, 0, 0}; Point(2) = {0.5, 0, 0}; Point(3) = {0.5, 4, 0};\n"
             "Point(4) = {0, 4, 0};\n"
             "Line(1) = {1, 2}; Line(2) = {2, 3}; Line(3) = {3, 4}; Line(4) = {4, 1};\n"
             "Curve Loop(1) = {1, 2, 3, 4}; Plane Surface(1) = {1};\n"
             "Transfinite Curve{1, 3} = 4; Transfinite Curve{2, 4} = 13;\n"
             "Transfinite Surface{1}; Recombine Surface{1};\n"
             "Physical Curve(\"inlet\") = {1}; Physical Curve(\"wall\") = {2};\n"
             "Physical Curve(\"outlet\") = {3}; Physical Surface(\"fluid\") = {1};\n");
  ASSERT_EQ(std::system("gmsh -2 -order 2 axi.geo -o axi.msh -format msh22 > gmsh.txt 2>&1"), 0)
      << testing::slurp("gmsh.txt");
  const auto t = testing::run_tools("gmsh axi.msh --axisymmetric --viscosity 0.1 -o steady");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("inlet velocity 1 along (0, 1), the inlet's inward normal"),
            std::string::npos)
      << t.out;
  const std::string text = testing::slurp("steady/axi.dat");
  const auto run = testing::run_binary(text, "axi.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  const auto v = testing::last_table(run.listing, testing::VY_TABLE);
  std::istringstream in(text.substr(text.find("C  NODES")));
  std::string line;
  std::getline(in, line);
  int count = 0;
  while (std::getline(in, line) && line.rfind("C  NETIP", 0) != 0) {
    std::istringstream w(line);
    int n = 0, code = 0;
    double x = 0, y = 0;
    w >> n;
    for (int k = 0; k < 11; ++k) w >> code;
    w >> x >> y;
    if (x != 0.0 || y < 2.0) continue;
    ASSERT_TRUE(v.count(n)) << n;
    EXPECT_NEAR(v.at(n), 2.0, 0.02) << "node " << n << " y " << y;
    ++count;
  }
  EXPECT_GE(count, 6);

  // f = 1 + 2 t: at the fourth step of 0.1, f = 1.8.
  write_file("pulse.txt", "0 1\n1 3\n");
  const auto p = testing::run_tools(
      "gmsh axi.msh --axisymmetric --viscosity 0.1 --density 1 --dt 0.1 --steps 4 "
      "--inlet-function pulse.txt -o pulse");
  ASSERT_EQ(p.status, 0) << p.err;
  const auto prun = testing::run_binary(testing::slurp("pulse/axi.dat"), "axi.dat");
  ASSERT_EQ(prun.status, 0) << prun.screen;
  const auto pv = testing::last_table(prun.listing, testing::VY_TABLE);
  ASSERT_TRUE(pv.count(1));  // the inlet's node on the axis
  EXPECT_NEAR(pv.at(1), 1.8, 1e-9);
}

// ---- gmsh's file kinds ----------------------------------------------------------

using testing::node_positions;

std::string data_file(const std::string& name) {
  return std::string(FLOWFE_SOURCE_DIR) + "/tests/tools/data/" + name;
}

// The plane channel of tests/tools/data/channel.geo in the file kinds gmsh
// writes that the importer once refused: partitioned (gmsh -part 2: the
// blocks name partition entities, and the curves and points where the
// partitions meet carry elements of their own), the domain in two groups
// (MSH 2.2 gives each element twice), parametric nodes, a group of points.
// Each imports to the same 125 nodes and 24 elements and runs to
// Poiseuille's profile at the outlet, u = 6 U y (1 - y), which 9-node
// elements hold exactly (the listing's five digits).
class GmshFileKind : public ::testing::TestWithParam<const char*> {};

TEST_P(GmshFileKind, ChannelImportsAndRunsToThePoiseuilleProfile) {
  TempDir dir;
  const std::string file = GetParam();
  const auto t = testing::run_tools("gmsh '" + data_file(file) + "' --viscosity 0.1 -o deck");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("125 nodes, 24 9-node quadrilaterals"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("wall 48 nodes, inlet 5 nodes, outlet 3 nodes"), std::string::npos)
      << t.out;
  const std::string name = file.substr(0, file.size() - 4) + ".dat";
  const std::string text = testing::slurp("deck/" + name);
  const auto run = testing::run_binary(text, name);
  ASSERT_EQ(run.status, 0) << run.screen;
  const auto u = testing::last_table(run.listing, testing::VX_TABLE);
  int checked = 0;
  for (const auto& [n, x] : node_positions(text)) {
    if (x[0] != 3.0) continue;
    ASSERT_TRUE(u.count(n)) << n;
    EXPECT_NEAR(u.at(n), 6 * x[1] * (1 - x[1]), 1e-3) << "y = " << x[1];
    ++checked;
  }
  EXPECT_EQ(checked, 5);
}

INSTANTIATE_TEST_SUITE_P(Files, GmshFileKind,
                         ::testing::Values("channel_split41.msh", "channel_twogroups22.msh",
                                           "channel_parametric22.msh", "channel_probe22.msh"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string s = i.param;
                           return s.substr(0, s.size() - 4);
                         });

// A format 2 file gives an element of an entity in two physical groups once
// per group, with the same entity and nodes, under a new tag (gmsh 4.8) or
// the same one: the copies are one element of both groups.  A copy in the
// same group is an element given twice (the refusal table's
// repeated_element).
class MergedCopy : public ::testing::TestWithParam<bool> {};

TEST_P(MergedCopy, IsOneElementOfBothGroups) {
  const bool same_tag = GetParam();
  // quad4's first element, "1 3 2 4 14 1 2 3 4", again in group 5.
  std::string text = replaced(msh22(quad4()), "\n1 3 2 4 14 1 2 3 4\n",
                              std::string("\n1 3 2 4 14 1 2 3 4\n") + (same_tag ? "1" : "99") +
                                  " 3 2 5 14 1 2 3 4\n");
  text = replaced(text, "$Elements\n6\n", "$Elements\n7\n");
  std::istringstream in(text);
  const gmsh::MshMesh mesh = gmsh::read_msh(in, "test.msh");
  ASSERT_EQ(mesh.elements.size(), 6u);
  EXPECT_EQ(mesh.elements[0].physicals, (std::vector<int>{4, 5}));
  Options opt;
  opt.open_untagged = true;  // quad4 names the sides of the square, not of its elements
  EXPECT_EQ(build_deck(mesh, opt).elements.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Tags, MergedCopy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "same_tag" : "new_tag");
                         });

// The tetrahedral pipe of tests/tools/data/pipe.geo partitioned in two: the
// same 162 nodes, 396 tetrahedra and groups as the file gmsh writes of it
// unpartitioned, the inlet facing x; each tetrahedron takes a centre node.
TEST(GmshImport, APartitionedTetrahedralPipeImportsWhole) {
  std::ifstream in(data_file("pipe_split41.msh"));
  ASSERT_TRUE(in);
  const auto deck = build_deck(gmsh::read_msh(in, "pipe_split41.msh"), Options{});
  EXPECT_EQ(deck.X.size(), 162u + 396u);
  EXPECT_EQ(deck.centre_nodes, 396);
  EXPECT_EQ(deck.elements.size(), 396u);
  EXPECT_EQ(deck.wall_nodes, 136);
  EXPECT_EQ(deck.inlet_nodes, 13);
  EXPECT_EQ(deck.outlet_nodes, 4);
  EXPECT_EQ(deck.inlet_normal, (std::array<double, 3>{1, 0, 0}));
}

// --axisymmetric is a switch: it takes no value, wherever it stands.
TEST(GmshImportRun, AxisymmetricIsASwitch) {
  TempDir dir;
  write_file("quad.msh", msh22(axi_quad4()));
  for (const char* line : {"gmsh quad.msh --axisymmetric --inlet-direction y",
                           "gmsh --axisymmetric quad.msh --replace"}) {
    const auto t = testing::run_tools(line);
    ASSERT_EQ(t.status, 0) << line << "\n" << t.err;
    EXPECT_NE(testing::slurp("quad.dat").find("\n    2         2    1    0    0\n"),
              std::string::npos)
        << line;
  }
}

TEST(GmshImportRun, ARefusedMeshWritesNothingAndExitsNonzero) {
  TempDir dir;
  write_file("bad.msh", msh22(renamed(quad9(), "exit")));
  const auto t = testing::run_tools("gmsh bad.msh");
  EXPECT_NE(t.status, 0);
  EXPECT_NE(t.err.find("is named \"exit\""), std::string::npos) << t.err;
  EXPECT_FALSE(std::filesystem::exists("bad.dat"));
}

}  // namespace
}  // namespace flowfe
