// The gmsh importer on meshes gmsh makes from small .geo files (and on small
// .msh files kept beside them): a mesh is one conforming region with a named
// boundary or it is refused (a crack, regions never joined, a group apart
// from the domain, a side in no group, an empty inlet, a mistyped node, one
// file of a split mesh), linear tetrahedra become
// 5-node ones; and the deck it writes: an existing one kept, every value
// readable and exact, the axis rounding the run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/deck_run_support.hpp"
#include "tools/tools_run_support.hpp"

namespace flowfe {
namespace {

std::string data_file(const std::string& name) {
  return std::string(FLOWFE_SOURCE_DIR) + "/tests/tools/data/" + name;
}

// gmsh on a .geo file of tests/tools/data with `args`, writing `out`.
void make_mesh(const std::string& geo, const std::string& args, const std::string& out) {
  const std::string cmd =
      "gmsh -v 0 " + args + " '" + data_file(geo) + "' -o " + out + " > gmsh.txt 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << testing::slurp("gmsh.txt");
}

struct MeshCase {
  const char* name;
  const char* geo;      // a .geo file, or a .msh file imported as it is
  const char* gmsh;     // gmsh's options ("": `geo` is the mesh)
  const char* file;     // the file imported (gmsh -part_split names its own)
  const char* options;  // the importer's
  bool imports;
  const char* says;  // on the screen (imported) or in the refusal
};
void PrintTo(const MeshCase& c, std::ostream* os) { *os << c.name; }

class WholeMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(WholeMesh, ImportsOrIsRefusedSayingWhere) {
  const MeshCase& c = GetParam();
  TempDir dir;
  if (*c.gmsh == '\0')
    std::filesystem::copy_file(data_file(c.geo), c.file);
  else
    make_mesh(c.geo, c.gmsh, "mesh.msh");
  const auto t = testing::run_tools(std::string("gmsh ") + c.file + " " + c.options);
  const std::string deck = std::string(c.file).substr(0, std::string(c.file).size() - 4) + ".dat";
  if (c.imports) {
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find(c.says), std::string::npos) << t.out;
    EXPECT_TRUE(std::filesystem::exists(deck));
  } else {
    EXPECT_NE(t.status, 0) << t.out;
    EXPECT_NE(t.err.find(c.says), std::string::npos) << t.err;
    EXPECT_FALSE(std::filesystem::exists(deck));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, WholeMesh,
    ::testing::Values(
        MeshCase{"conforming", "twosq.geo", "-2 -format msh22", "mesh.msh", "", true,
                 "45 nodes, 32 4-node quadrilaterals"},
        // Each square has its own curve at x = 1: five nodes twice.
        MeshCase{"crack", "twosq.geo", "-2 -format msh22 -setnumber Crack 1", "mesh.msh", "",
                 false,
                 "the mesh is cut: 5 pairs of nodes at one place (nodes 2 and 7 at (1, 0)), from "
                 "(1, 0) to (1, 1)"},
        MeshCase{"crack_3d", "twobox.geo", "-3 -format msh41 -setnumber Crack 1", "mesh.msh", "",
                 false, "two volumes that do not share their common surface"},
        MeshCase{"untagged_side", "twosq.geo", "-2 -format msh22 -setnumber Untagged 1",
                 "mesh.msh", "", false,
                 "4 boundary sides, from (1, 1) to (2, 1), are in no physical group"},
        MeshCase{"untagged_side_open", "twosq.geo", "-2 -format msh22 -setnumber Untagged 1",
                 "mesh.msh", "--open-untagged", true,
                 "4 boundary sides in no physical group left open"},
        MeshCase{"split_file_41", "channel.geo", "-2 -order 2 -format msh41 -part 3 -part_split",
                 "mesh_2.msh", "", false, "the file holds partition 2 of the 3"},
        // A 2.2 file does not say how many partitions there were: its cut
        // sides are in no group.
        MeshCase{"split_file_22", "channel.geo", "-2 -order 2 -format msh22 -part 3 -part_split",
                 "mesh_2.msh", "", false, "in no physical group"},
        MeshCase{"linear_tetrahedra", "twobox.geo", "-3 -format msh41", "mesh.msh", "", true,
                 "5-node tetrahedra (from 4-node, a centre node added), mixed pressure"},
        // A wall inside the domain whose nodes the elements on both faces
        // share: the flow would cross it.
        MeshCase{"wall_curve_in_surface", "baffle.geo", "-2 -order 2", "mesh.msh", "", false,
                 "of physical group \"wall\" on curve 6, from (1.5, 0.3) to (1.5, 0.7), lie "
                 "inside the domain, each between two of its elements"},
        MeshCase{
            "wall_between_volumes", "twobox.geo", "-3 -setnumber InnerWall 1", "mesh.msh", "",
            false,
            "faces of physical group \"wall\" on surface 2, from (1, 0, 0) to (1, 1, 1), lie "
            "inside the domain"},
        // The wall split into two faces, each with its own nodes (gmsh's Crack
        // plugin), meshed on either face its own way, or given a thickness
        // of 1e-4 in elements of 0.2.
        MeshCase{"wall_split", "baffle.geo", "-0 -setnumber Kind 1", "mesh.msh", "", true,
                 "3 pairs of wall nodes at one place: a wall split in two faces"},
        MeshCase{"wall_faces_not_matching", "baffle.geo",
                 "-2 -order 2 -setnumber Kind 2 -setnumber Mesh.SubdivisionAlgorithm 1",
                 "mesh.msh", "", true, "9-node quadrilaterals, mixed pressure"},
        MeshCase{"thin_plate", "baffle.geo", "-2 -order 2 -setnumber Kind 3", "mesh.msh", "",
                 true, "9-node quadrilaterals, mixed pressure"},
        // Squares (boxes) never joined, the face where they meet in "wall" on
        // both, as Boundary{...} gives it: every pair is of wall nodes, but
        // they cut the mesh in two, and the run would close the flow there
        // (the 9-node row: mid-side nodes in the regions too).
        MeshCase{"unjoined_quadrilaterals", "twosq.geo",
                 "-2 -format msh22 -setnumber Crack 1 -setnumber Between 1", "mesh.msh", "",
                 false,
                 "the mesh is 2 regions that share no node, which meet only at 5 pairs of wall "
                 "nodes at one place (nodes 2 and 7 at (1, 0)), from (1, 0) to (1, 1): surface "
                 "1 and surface 2 were meshed each on its own"},
        MeshCase{"unjoined_quadrilaterals_9", "twosq.geo",
                 "-2 -order 2 -format msh41 -setnumber Crack 1 -setnumber Between 1", "mesh.msh",
                 "", false, "which meet only at 9 pairs of wall nodes"},
        MeshCase{"unjoined_hexahedra", "twobox.geo",
                 "-3 -format msh41 -setnumber Crack 1 -setnumber InnerWall 1 -setnumber Hex 1",
                 "mesh.msh", "", false,
                 "BooleanFragments{ Volume{1}; Delete; }{ Volume{2}; Delete; }"},
        // A wall curve never embedded in the surface: meshed on its own, its
        // nodes none of the domain's, it would be left out without a word.
        MeshCase{"wall_not_embedded", "baffle.geo", "-2 -order 2 -setnumber Kind 4", "mesh.msh",
                 "", false,
                 "2 elements of curve 6, from (1.5, 0.3) to (1.5, 0.7), lie apart from the "
                 "domain's mesh (a curve never embedded in the surface, meshed on its own, or a "
                 "node tag mistyped in an element of the domain), and the deck would leave them "
                 "out without a word: the flow would pass where the wall was meant; embed it in "
                 "gmsh before meshing: Curve{6} In Surface{1};"},
        // A baffle touching the lower wall, split with "wall" holding only
        // it: imports; split with the lower wall in the group too, the
        // plugin leaves the wall's elements by the baffle on copies of its
        // nodes, and the sides they copy in no group.
        MeshCase{"baffle_on_a_wall", "baffle.geo", "-0 -setnumber Kind 5", "mesh.msh", "", true,
                 "5 pairs of wall nodes at one place"},
        MeshCase{"baffle_on_a_wall_crack_all", "baffle.geo",
                 "-0 -setnumber Kind 5 -setnumber CrackAll 1", "mesh.msh", "", false,
                 "lie on copies of the domain's nodes, and the sides they copy are in no group"},
        // An inlet group that caught no curve: no inflow, the option ignored.
        MeshCase{"empty_inlet", "channel.geo", "-2 -order 2 -setnumber Tight 1", "mesh.msh",
                 "--inlet-velocity 2", false,
                 "physical group \"inlet\" holds no element: it caught no side of the domain (a "
                 "selection that found nothing, such as a bounding box a hair too tight), so the "
                 "deck would have no inflow and the run no flow, --inlet-velocity setting "
                 "nothing"},
        // A node tag mistyped in an element leaves sides unmatched, in no
        // group: the element is named, not the sides.  Node 6 for 5 makes an
        // element overlap its neighbour (the run's check names it); node 5
        // for 6 lists a node twice.
        MeshCase{"mistyped_node_overlap", "mistyped_overlap.msh", "", "mesh.msh", "", false,
                 "the run's input check refuses it (above; the deck's element n is the n-th "
                 "element of the mesh's domain in file order): it is removed; a mistyped node "
                 "tag in a gmsh element leaves it overlapping its neighbours"},
        MeshCase{"mistyped_node_twice", "mistyped_repeat.msh", "", "mesh.msh", "", false,
                 "mesh.msh:32: element 7 lists node 5 twice (its nodes 3 and 4 of 4): a mistyped "
                 "node tag"},
        // Two rectangles meshed apart that overlap, every side in a group:
        // the importer takes it, the run's input check does not.
        MeshCase{"overlapping_surfaces", "overlap.geo", "-2", "mesh.msh", "", false,
                 "mesh.dat was written from the mesh, but the run's input check refuses it"}),
    [](const ::testing::TestParamInfo<MeshCase>& i) { return std::string(i.param.name); });

// A baffle 0.3 < y < 0.7 across a channel 4 x 1 (baffle.geo, elements of
// 0.2) as a split wall, a wall meshed its own way on either face, and a
// plate 1e-4 thick, and a split baffle 0 < y < 0.6 on the lower wall
// (looked at for 0.1 < y < 0.4): each imports, runs, and holds the flow.  By its middle
// the axial velocity stays under 0.5 (measured 0.18 to 0.28; the wall with
// shared nodes, which the importer refuses, leaks 1.18), and the gaps above
// it carry more than 1.7 (1.93 to 2.48; 1.40 with the leak).
struct BaffleCase {
  const char* name;
  const char* gmsh;
  double lo = 0.42, hi = 0.58;  // the heights beside the baffle that are looked at
};
void PrintTo(const BaffleCase& c, std::ostream* os) { *os << c.name; }

class BaffleRun : public ::testing::TestWithParam<BaffleCase> {};

TEST_P(BaffleRun, ImportsRunsAndHoldsTheFlow) {
  TempDir dir;
  make_mesh("baffle.geo", GetParam().gmsh, "mesh.msh");
  const auto t = testing::run_tools("gmsh mesh.msh");
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string text = testing::slurp("mesh.dat");
  const auto run = testing::run_binary(text, "mesh.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  const auto u = testing::last_table(run.listing, testing::VX_TABLE);
  double by_baffle = 0.0, in_gap = 0.0;
  for (const auto& [n, x] : testing::node_positions(text)) {
    if (x[0] < 1.4 || x[0] > 1.6) continue;
    ASSERT_TRUE(u.count(n)) << n;
    if (x[1] > GetParam().lo && x[1] < GetParam().hi) by_baffle = std::max(by_baffle, u.at(n));
    if (x[1] > 0.8 && x[1] < 0.95) in_gap = std::max(in_gap, u.at(n));
  }
  EXPECT_LT(by_baffle, 0.5);
  EXPECT_GT(in_gap, 1.7);
}

INSTANTIATE_TEST_SUITE_P(
    Baffles, BaffleRun,
    ::testing::Values(BaffleCase{"split", "-0 -setnumber Kind 1"},
                      BaffleCase{"faces_not_matching",
                                 "-2 -order 2 -setnumber Kind 2 -setnumber "
                                 "Mesh.SubdivisionAlgorithm 1"},
                      BaffleCase{"thin_plate", "-2 -order 2 -setnumber Kind 3"},
                      // 0 < y < 0.6 on the lower wall: the flow goes above it.
                      BaffleCase{"on_a_wall", "-0 -setnumber Kind 5", 0.1, 0.4}),
    [](const ::testing::TestParamInfo<BaffleCase>& i) { return std::string(i.param.name); });

// ---- the deck ------------------------------------------------------------------

// Two 4-node quadrilaterals, 0 < x < 2, 0 < y < 1 in format 2.2: wall y = 0
// and y = 1, inlet x = 0, outlet x = 2; `x0` the x of the nodes at x = 0
// (the axis of an axisymmetric mesh: the inlet is then y = 0, the outlet
// y = 1, the wall x = 2, and the axis in no group).
std::string two_quads(double x0, bool axisymmetric, double y_of_node_2 = 0.0) {
  std::ostringstream s;
  s.precision(17);
  s << "$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$PhysicalNames\n4\n1 1 \"wall\"\n"
    << "1 2 \"inlet\"\n1 3 \"outlet\"\n2 4 \"fluid\"\n$EndPhysicalNames\n$Nodes\n6\n"
    << "1 " << x0 << " 0 0\n2 1 " << y_of_node_2 << " 0\n3 2 0 0\n4 2 1 0\n5 1 1 0\n6 " << x0
    << " 1 0\n$EndNodes\n$Elements\n";
  if (axisymmetric)
    s << "7\n1 1 2 2 1 1 2\n2 1 2 2 1 2 3\n3 1 2 1 1 3 4\n4 1 2 3 1 4 5\n5 1 2 3 1 5 6\n";
  else
    s << "8\n1 1 2 1 1 1 2\n2 1 2 1 1 2 3\n3 1 2 1 1 4 5\n4 1 2 1 1 5 6\n5 1 2 2 1 6 1\n"
         "6 1 2 3 1 3 4\n";
  s << "7 3 2 4 1 1 2 5 6\n8 3 2 4 1 2 3 4 5\n$EndElements\n";
  return s.str();
}

TEST(GmshDeck, AnExistingDeckIsKeptUnlessReplaceIsGiven) {
  TempDir dir;
  write_file("pipe.msh", two_quads(0.0, false));
  write_file("pipe.dat", "a deck edited by hand\n");
  auto t = testing::run_tools("gmsh pipe.msh");
  EXPECT_NE(t.status, 0);
  EXPECT_NE(t.err.find("pipe.dat exists and is kept"), std::string::npos) << t.err;
  EXPECT_NE(t.err.find("--replace"), std::string::npos) << t.err;
  EXPECT_EQ(testing::slurp("pipe.dat"), "a deck edited by hand\n");
  t = testing::run_tools("gmsh pipe.msh --replace");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_EQ(testing::slurp("pipe.dat").rfind("GMSH MESH pipe.msh", 0), 0u);
}

// A coordinate and a time-function value whose exponents take three digits,
// and options that four digits would round: no asterisks, every value as
// given.
TEST(GmshDeck, EveryValueIsWrittenReadableAndWhole) {
  TempDir dir;
  write_file("q.msh", two_quads(0.0, false, -2.5e-101));
  write_file("f.txt", "0 1\n0.5 -1e300\n1 1\n");
  const auto t = testing::run_tools(
      "gmsh q.msh --inlet-function f.txt --dt 0.0123456789 --steps 3 --density 1.23456789 "
      "--viscosity 0.0123456789012");
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string deck = testing::slurp("q.dat");
  EXPECT_EQ(deck.find('*'), std::string::npos) << deck;
  // Ten digits where they give the value back (--dt, --density), seventeen
  // where not (--viscosity) or where the exponent takes three.
  for (const char* value :
       {"-2.5000000000000000E-101", "-1.0000000000000001E+300", "\n3  1.234567890E-02\n",
        "\n 1.234567890E+00 0 0\n", " 1.2345678901200001E-002 "})
    EXPECT_NE(deck.find(value), std::string::npos) << value << "\n" << deck;
}

// A step that four digits round up (1.667E-02 for 0.0166665) would take the
// sixth step past the table's end at 0.1, which the importer had checked.
TEST(GmshDeck, ARunOfTheInletFunctionEndsWithinItsTable) {
  TempDir dir;
  write_file("q.msh", two_quads(0.0, false));
  write_file("f.txt", "0 0\n0.1 1\n");
  const auto t = testing::run_tools("gmsh q.msh --inlet-function f.txt --dt 0.0166665 --steps 6");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("the value of --dt needs more than a fixed card's four digits"),
            std::string::npos)
      << t.out;
  const auto run = testing::run_binary(testing::slurp("q.dat"), "q.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.screen.find("PAST THE LAST POINT"), std::string::npos) << run.screen;
  EXPECT_EQ(run.listing.find("WRONG DATA INPUT FOR TIME FUNCTION"), std::string::npos);
}

// The axis x = 0 of an axisymmetric mesh within the run's rounding of the
// radii (a millionth of the radial extent): nodes at 1e-7 are axis nodes
// (radial velocity 0) and the deck runs; nodes at -1e-8 are not refused.
TEST(GmshDeck, AxisNodesWithinTheRunsRoundingImportAndRun) {
  for (const double x0 : {1e-7, -1e-8}) {
    TempDir dir;
    write_file("axi.msh", two_quads(x0, true));
    const auto t = testing::run_tools("gmsh axi.msh --axisymmetric --inlet-direction y");
    ASSERT_EQ(t.status, 0) << x0 << "\n" << t.err;
    const auto run = testing::run_binary(testing::slurp("axi.dat"), "axi.dat");
    EXPECT_EQ(run.status, 0) << x0 << "\n" << run.screen;
  }
  // Beyond the rounding: a negative radius, or an axis off x = 0, named as
  // they are (not as sides in no group to be left open).
  TempDir dir;
  write_file("axi.msh", two_quads(-1e-5, true));
  auto t = testing::run_tools("gmsh axi.msh --axisymmetric --inlet-direction y");
  EXPECT_NE(t.status, 0);
  EXPECT_NE(t.err.find("node 1 has x = -1e-05"), std::string::npos) << t.err;
  write_file("axi.msh", two_quads(1e-5, true));
  t = testing::run_tools("gmsh axi.msh --axisymmetric --inlet-direction y --open-untagged");
  EXPECT_NE(t.status, 0);
  EXPECT_NE(t.err.find("boundary sides from (1e-05, 0) to (1e-05, 1) lie along the axis x = 0 "
                       "but off it (x up to 1e-05"),
            std::string::npos)
      << t.err;
}

// A pipe of radius 0.5 and length 4 in gmsh's 4-node tetrahedra (size 0.15),
// imported as 5-node ones and run: near the axis the velocity is
// Hagen-Poiseuille's 2 U within 8 % (measured 2.06 to 2.11; as 4-node penalty
// elements it locked).
TEST(GmshImportRun, LinearTetrahedralPipeGivesTheAxisVelocity) {
  TempDir dir;
  write_file("pipe.geo",
             "SetFactory(\"OpenCASCADE\");\n"
             "Cylinder(1) = {0, 0, 0, 4, 0, 0, 0.5};\n"
             "Mesh.MeshSizeMax = 0.15;\n"
             "Physical Volume(\"fluid\") = {1};\n"
             "Physical Surface(\"wall\") = {1};\n"
             "Physical Surface(\"inlet\") = {3};\n"
             "Physical Surface(\"outlet\") = {2};\n");
  ASSERT_EQ(std::system("gmsh -3 pipe.geo -o pipe.msh -format msh41 > gmsh.txt 2>&1"), 0);
  const auto t = testing::run_tools("gmsh pipe.msh --viscosity 0.1");
  ASSERT_EQ(t.status, 0) << t.err;
  const std::string text = testing::slurp("pipe.dat");
  const auto run = testing::run_binary(text, "pipe.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  const auto u = testing::last_table(run.listing, testing::VX_TABLE);
  int count = 0;
  for (const auto& [n, x] : testing::node_positions(text)) {
    const double r = std::hypot(x[1], x[2]);
    if (x[0] < 1.5 || x[0] > 3.5 || r > 0.05) continue;
    ASSERT_TRUE(u.count(n)) << n;
    EXPECT_NEAR(u.at(n) / (1.0 - r * r / 0.25), 2.0, 0.16) << "node " << n << " x " << x[0];
    ++count;
  }
  EXPECT_GE(count, 3);
}

}  // namespace
}  // namespace flowfe
