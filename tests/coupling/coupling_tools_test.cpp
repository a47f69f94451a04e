// The coupling subcommands of flowfe-tools through the executables: the
// interface matching followed by a flow run that exchanges forces, the
// artery-wall statistics of a run's universal file, the Bezier reshaping into
// a new deck, and the refusals of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"
#include "core/test_dir_support.hpp"
#include "coupling/force_deck_support.hpp"
#include "tools/tools_run_support.hpp"

namespace flowfe {
namespace {

using P3 = std::array<double, 3>;
using testing::run_tools;

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The reals of a line, D exponents read as E.
std::vector<double> reals(std::string line) {
  for (char& c : line)
    if (c == 'D') c = 'E';
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Runs flowfe on `deck` in the current folder (deck name, then blank answers
// for the listing and graphics names, whose files from an earlier run are
// removed first so that no question about them comes up).
struct FlowRun {
  int status = -1;
  std::string screen;
};
FlowRun run_flowfe(const std::string& deck) {
  const std::filesystem::path stem = std::filesystem::path(deck).stem();
  for (const char* ext : {".lst", ".unv"}) std::filesystem::remove(stem.string() + ext);
  write_file("flowfe-answers.txt", deck + "\n\n\n");
  const std::string cmd =
      std::string("'") + FLOWFE_BINARY + "' < flowfe-answers.txt > flowfe-screen.txt 2>&1";
  const int st = std::system(cmd.c_str());
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, read_file("flowfe-screen.txt")};
}

// Couette flow u = U z / H in the box 1 x 1 x H of 2 x 2 x 2 force-evaluation
// hexahedra (type 33), every unknown prescribed: the fluid pulls the bottom
// wall by tau = mu U / H along x, the top wall back, and a trilinear element
// gives each face corner a quarter of the face's share.  Two steps, so that
// the second step starts its passes with the interface node update.
constexpr double U = 2.0, H = 0.5, MU = 0.3;
std::string couette_deck() {
  test::ForceDeck d;
  d.NKORP = 2;
  d.NETIP = 33;
  d.N = 8;
  d.hi = {1, 1, H};
  d.AMI = MU;
  d.vel = [](const P3& x) { return P3{U * x[2] / H, 0, 0}; };
  return test::write_force_deck(d);
}

// Interface items in the layout of the pair list: one record of eight-byte
// items, each two four-byte node numbers.
std::string pair_list(const std::vector<std::int32_t>& nodes) {
  const std::uint32_t len = static_cast<std::uint32_t>(4 * nodes.size());
  std::string raw(8 + len, '\0');
  std::memcpy(raw.data(), &len, 4);
  std::memcpy(raw.data() + 4, nodes.data(), len);
  std::memcpy(raw.data() + 4 + len, &len, 4);
  return raw;
}

TEST(CouplingTools, MatchThenAFlowRunWritesTheInterfaceForces) {
  TempDir dir;
  write_file("c.dat", couette_deck());
  // Nodes 1 (0,0,0), 5 (0.5,0.5,0) and 27 (1,1,H) of the fluid mesh; (0.25,
  // 0.25,0.25) lies on no fluid node.
  write_file("struct.txt", "0 0 0\n0.5 0.5 0\n\n0.25 0.25 0.25\n1 1 0.5  1 2 3 0 0 0\n");
  const auto m = run_tools("match c.dat --structure struct.txt");
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_TRUE(has(m.out, "wrote ZIZUVI (3 interface items)")) << m.out;
  EXPECT_TRUE(has(m.out, "wrote CHECK (4 lines)")) << m.out;
  EXPECT_TRUE(has(m.out, "wrote CHECKF (27 lines)")) << m.out;
  EXPECT_EQ(read_file("ZIZUVI"), pair_list({1, 1, 5, 5, 27, 27}));
  EXPECT_EQ(lines_of(read_file("CHECK"))[3],
            "    4     1    2    3    0    0    0     1.000     1.000     0.500");

  const auto r = run_flowfe("c.dat");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, "INTERFACE PAIR LIST ZIZUVI:     3 ITEMS")) << r.screen;
  EXPECT_TRUE(has(read_file("c.lst"), "INTERFACE PAIR LIST ZIZUVI:     3 ITEMS"));
  const auto z = lines_of(read_file("ZFLUID"));
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(z[0], "    3");
  const double corner = MU * U / H / 16.0;  // a quarter of a quarter of the unit face
  const struct {
    int node;
    double fx;
  } want[] = {{1, corner}, {5, 4 * corner}, {27, -corner}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(z[i + 1]);
    EXPECT_EQ(std::stoi(z[i + 1].substr(0, 5)), want[i].node);
    const auto f = reals(z[i + 1].substr(5));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_NEAR(f[0], want[i].fx, 1e-9);
    EXPECT_NEAR(f[1], 0.0, 1e-9);
    EXPECT_NEAR(f[2], 0.0, 1e-9);
  }
}

TEST(CouplingTools, MatchWithoutCoincidentNodesLeavesTheExchangeIdle) {
  TempDir dir;
  write_file("c.dat", couette_deck());
  write_file("struct.txt", "0.3 0.3 0.3\n");
  const auto m = run_tools("match c.dat --structure struct.txt -o run");
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_TRUE(has(m.out, "wrote run/ZIZUVI (0 interface items)")) << m.out;
  EXPECT_EQ(std::filesystem::file_size("run/ZIZUVI"), 0u);
  std::filesystem::copy_file("c.dat", "run/c.dat");
  std::filesystem::current_path("run");
  const auto r = run_flowfe("c.dat");
  std::filesystem::current_path("..");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, "INTERFACE PAIR LIST ZIZUVI:     0 ITEMS")) << r.screen;
  EXPECT_FALSE(std::filesystem::exists("run/ZFLUID"));
}

// A duct 1 x 1 x 10 of 2 x 2 x 100 type-33 hexahedra: z velocity 1 at the
// nodes inside the section, 0 on its sides.  The side nodes are the wall, so
// the wall of layers 1..V+1 has the area 4 (V+1)/10.
std::string duct_deck() {
  test::ForceDeck d;
  d.NETIP = 33;
  d.N = 8;
  d.nz = 100;
  d.hi = {1, 1, 10};
  d.vel = [](const P3& x) {
    const bool inside = x[0] > 0 && x[0] < 1 && x[1] > 0 && x[1] < 1;
    return P3{0, 0, inside ? 1.0 : 0.0};
  };
  return test::write_force_deck(d);
}

TEST(CouplingTools, WallStatsOfARunsUniversalFile) {
  TempDir dir;
  write_file("d.dat", duct_deck());
  ASSERT_EQ(run_flowfe("d.dat").status, 0);
  const auto w = run_tools("wall-stats d.dat --kind stations --results d.unv --tau0 2 -o out");
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_TRUE(has(w.out, "wrote out/ANG3D.TXT (99 lines)")) << w.out;
  const auto rec = lines_of(read_file("out/ANG3D.TXT"));
  ASSERT_EQ(rec.size(), 99u);
  for (int V : {1, 50, 99}) {
    SCOPED_TRACE(V);
    const auto v = reals(rec[V - 1]);
    ASSERT_EQ(v.size(), 7u);
    const double L = 0.1 * (V + 1);  // five digits written
    EXPECT_NEAR(v[0], L, 1e-4 * L);
    EXPECT_NEAR(v[3], L * 1.7592918860102843 * 2, 1e-4 * v[3]);
    EXPECT_NEAR(v[6], 4 * L, 1e-4 * 4 * L);  // the side walls only
  }
}

// A hexahedral deck of two layers of 22 nodes (node n at x = n) whose first
// element gives lines of two nodes (NEL(8,1) - NEL(5,1) = 2) and layers of
// 22 nodes (NEL(1,1) - NEL(5,1) = 22): the patches start at the layer's
// nodes 1, 11 and 19 and hold 3, 3 and 2 lines.
std::string bezier_deck() {
  test::FixedDeck d;
  d.title = "BEZIER LINES";
  for (int n = 1; n <= 44; ++n) d.xyz.push_back({double(n), 0, 0});
  d.element_cards = {testing::brick_card(1, {23, 24, 26, 25, 1, 2, 4, 3}, 1)};
  d.NET = 1;
  return test::write_fixed_deck(d);
}

// The same layout as a force-evaluation deck (type 33) that flowfe runs: the
// first element is the unit cube on the nodes 1 to 4 and 23 to 26, the other
// nodes lie apart from it, and node n moves with the prescribed speed n / 10
// along x.
std::string bezier_run_deck() {
  test::FixedDeck d;
  d.title = "BEZIER LINES, SPEEDS";
  d.NETIP = 33;
  for (int n = 1; n <= 44; ++n) {
    const int k = (n - 1) % 22;  // position in the layer
    const double z = n > 22 ? 1.0 : 0.0;
    if (k < 4)
      d.xyz.push_back({double(k % 2 == 0), double(k < 2), z});
    else
      d.xyz.push_back({double(k), 5.0, z});
    d.prescribed.push_back(std::to_string(n) + " 1 1 " + std::to_string(n / 10.0));
  }
  d.element_cards = {testing::brick_card(1, {23, 24, 26, 25, 1, 2, 4, 3}, 1)};
  d.NET = 1;
  return test::write_fixed_deck(d);
}

// The deck tools write a new deck; an output name that is the input deck,
// by default (tools chained: "coords MOVED.DAT"), given, or the fixed name of
// a tool's output (a deck saved as MERGE.DAT), is refused before
// anything is written, and the input stays byte for byte as it was.
struct OverInput {
  const char* name;
  const char* input;  // the deck file
  const char* args;   // the command line after the program name
};

void PrintTo(const OverInput& c, std::ostream* os) { *os << c.name; }

class ToolOutputOverInput : public ::testing::TestWithParam<OverInput> {};

TEST_P(ToolOutputOverInput, IsRefusedAndTheInputKept) {
  const OverInput& c = GetParam();
  TempDir dir;
  const std::string deck = bezier_deck();
  write_file(c.input, deck);
  const auto r = run_tools(c.args);
  EXPECT_NE(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out + r.err, "IS AN INPUT OF THIS TOOL")) << r.out << r.err;
  EXPECT_EQ(read_file(c.input), deck);
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
  EXPECT_FALSE(std::filesystem::exists("ANG3D.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolOutputOverInput,
    ::testing::Values(
        OverInput{"coords_default", "MOVED.DAT", "coords MOVED.DAT --kind scale4"},
        OverInput{"coords_explicit", "in.dat", "coords in.dat --kind scale4 --deck-out in.dat"},
        OverInput{"coords_other_path", "in.dat",
                  "coords ./in.dat --kind scale4 -o sub/.. "
                  "--deck-out in.dat"},
        OverInput{"tube_default", "TUBE.DAT", "tube TUBE.DAT --sections 0"},
        OverInput{"tube_explicit", "in.dat", "tube in.dat --sections 0 --deck-out in.dat"},
        OverInput{"bezier_default", "BEZIER.DAT", "bezier BEZIER.DAT"},
        OverInput{"bezier_explicit", "in.dat", "bezier in.dat --new-deck in.dat"},
        // A tool whose output has a fixed name, run on a deck of that name.
        OverInput{"merge_fixed_name", "MERGE.DAT", "merge MERGE.DAT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CouplingTools, BezierThresholdTakesTheSpeedsOfARun) {
  TempDir dir;
  write_file("s.dat", bezier_run_deck());
  ASSERT_EQ(run_flowfe("s.dat").status, 0);
  const auto r = run_tools("bezier s.dat --variant threshold --results s.unv");
  ASSERT_EQ(r.status, 0) << r.err;
  // Speeds 0.1 to 4.4: the threshold is 0.1 + 4.3 * 0.02, reached by every
  // node but node 1.
  const auto report = lines_of(read_file("ANG3D.TXT"));
  ASSERT_GE(report.size(), 5u);
  EXPECT_EQ(report[4], " V=   2.0000000000000001E-01           2  1.8600000000000003E-01");
  EXPECT_TRUE(has(r.out, "wrote BEZIER.DAT")) << r.out;
}

// The x coordinate of node n on the node cards of a deck written by the tools.
double node_x(const std::string& deck, int n) {
  for (const auto& l : lines_of(deck))
    if (l.size() == 6 + 33 + 51 && std::stoi(l.substr(0, 6)) == n) return reals(l.substr(39))[0];
  return -1.0;
}

TEST(CouplingTools, BezierWritesTheReportAndTheReshapedDeck) {
  TempDir dir;
  write_file("b.dat", bezier_deck());
  const auto r = run_tools("bezier b.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(has(r.out, "wrote ANG3D.TXT")) << r.out;
  EXPECT_TRUE(has(r.out, "wrote BEZIER.DAT")) << r.out;
  EXPECT_TRUE(has(r.out, "16 lines of 2 nodes in 2 layers")) << r.out;
  const std::string deck = read_file("BEZIER.DAT");
  // Inner layer: a two-point curve keeps its ends.  Outer layer: the curve
  // starts at t = (2 - 2 + 8)^2 * 0.004 = 0.256, so the first node of a line
  // moves 0.256 of the way to the second.  Nodes off the lines stay.
  EXPECT_DOUBLE_EQ(node_x(deck, 1), 1.0);
  EXPECT_DOUBLE_EQ(node_x(deck, 23), 23.256);
  EXPECT_DOUBLE_EQ(node_x(deck, 24), 24.0);
  EXPECT_DOUBLE_EQ(node_x(deck, 29), 29.0);
  EXPECT_DOUBLE_EQ(node_x(deck, 41), 41.256);
  const auto report = read_file("ANG3D.TXT");
  EXPECT_TRUE(has(report, " DU1= DU2=   2.5600000000000001E-01  1.0000000000000000E+00"));
  // The new deck is a deck the tools read again.
  EXPECT_EQ(run_tools("bezier BEZIER.DAT -o again").status, 0);
  EXPECT_DOUBLE_EQ(node_x(read_file("again/BEZIER.DAT"), 23), 23.256 + 0.256 * (24 - 23.256));
}

// Bad input: a nonzero exit, a message saying what and where, and no output file.
TEST(CouplingTools, BadInputIsRefusedWithAMessage) {
  TempDir dir;
  write_file("c.dat", couette_deck());
  write_file("b.dat", bezier_deck());
  write_file("d.dat", duct_deck());
  ASSERT_EQ(run_flowfe("d.dat").status, 0);
  ASSERT_EQ(run_flowfe("c.dat").status, 0);
  write_file("struct.txt", "0 0 0\n");
  write_file("two.txt", "0 0 0\n1 1\n");
  write_file("far.txt", "0 0 0\n12345678 0 0\n");
  write_file("eq.txt", "0 0 0 1 2 123456 0 0 0\n");
  write_file("vec.txt", "    1\n99999  0.10000D+01  0.00000D+00  0.00000D+00\n");
  const struct {
    const char* args;
    const char* message;
    const char* not_written;
  } cases[] = {
      // missing files
      {"match nodeck.dat --structure struct.txt", "deck nodeck.dat: no such file", "ZIZUVI"},
      {"match c.dat --structure none.txt", "structural node file none.txt: no such file",
       "ZIZUVI"},
      {"wall-stats d.dat --kind stations --results none.unv",
       "result file none.unv: no such file", "ANG3D.TXT"},
      {"bezier b.dat --variant threshold --results none.unv",
       "result file none.unv: no such file", "BEZIER.DAT"},
      {"wall-stats d.dat --kind stations --results d.dat --vectors none.txt",
       "nodal vector file none.txt: no such file", "ANG3D.TXT"},
      // records that do not read
      {"match c.dat --structure two.txt", "two.txt line 2: 2 values", "CHECK"},
      {"wall-stats d.dat --kind stations --results c.dat", "no nodal velocities", "ANG3D.TXT"},
      {"wall-stats c.dat --kind stations --results d.unv", "is not a node of the deck's mesh",
       "ANG3D.TXT"},
      {"wall-stats d.dat --kind sideways --results d.unv", "none of stations", "ANG3D.TXT"},
      {"wall-stats d.dat --kind stations --results d.unv --vectors vec.txt",
       "vec.txt line 2: node 99999 is not a node of the deck's mesh", "ANG3D.TXT"},
      // fields that would overflow
      {"match c.dat --structure far.txt",
       "CHECK: structural node 2, coordinate 1: 1.23457e+07 does not fit its field (F10.3)",
       "ZIZUVI"},
      {"match c.dat --structure eq.txt",
       "CHECK: structural node 1, equation number 3: 123456 does not fit its field (I5)",
       "CHECK"},
      // meshes smaller than a tool's fixed sizes
      {"wall-stats c.dat --kind stations --results c.unv",
       "AWSTAT: fewer than 100 element layers", "ANG3D.TXT"},
      {"wall-stats d.dat --kind resistance --results d.unv",
       "AWRESI: the mesh is smaller than the fixed section and layer counts", "RESISTANCE.TXT"},
      {"wall-stats d.dat --kind rows --results d.unv", "gives lines of -3 nodes", "ANG3D.TXT"},
      {"bezier c.dat", "nodes a line; the reshaping needs at least 1 and 2", "BEZIER.DAT"},
      {"bezier d.dat --variant threshold", "no answer to \"RESULT FILE", "BEZIER.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = run_tools(c.args);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(c.not_written));
  }
}

TEST(CouplingTools, AFlowRunRefusesAPairListOutsideItsMesh) {
  TempDir dir;
  write_file("c.dat", couette_deck());
  for (const std::vector<std::int32_t>& items :
       std::vector<std::vector<std::int32_t>>{{1, 1, 28, 28}, {0, 0}, {100000, 100000}}) {
    write_file("ZIZUVI", pair_list(items));
    const auto r = run_flowfe("c.dat");
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.screen, "IS NOT A NODE OF THE MESH (1 TO    27) THAT ZFLUID CAN HOLD"))
        << r.screen;
    EXPECT_FALSE(std::filesystem::exists("ZFLUID"));
  }
  write_file("ZIZUVI", std::string("\x04\0\0\0abcd\x04\0\0\0", 12));
  const auto r = run_flowfe("c.dat");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(has(r.screen, "ARE NOT A LIST OF AT MOST 99999 INTERFACE ITEMS")) << r.screen;
}

}  // namespace
}  // namespace flowfe
