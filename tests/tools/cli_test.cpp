// flowfe-tools as a user runs it: the command table, every subcommand end to
// end on a small deck, the meshes the converters and splits make (conforming,
// mid-edge nodes where the analysis element puts them), the round trip tube ->
// converter -> flowfe run against the Hagen-Poiseuille answer, and the bad
// inputs that must end with a nonzero status and a message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/record_io.hpp"

#include "tools/tools_deck_support.hpp"
#include "tools/tools_run_support.hpp"

namespace flowfe {
namespace {

using testing::DeckMesh;
using testing::deck_text;
using testing::group;
using testing::hex_box;
using testing::run_tools;

const std::vector<std::string> MESH_COMMANDS = {"surface", "merge",  "split",       "convert",
                                                "half",    "shell",  "input-cards", "coords",
                                                "tube",    "profile"};

TEST(ToolsCli, ListsEverySubcommandOnALine) {
  TempDir dir;
  const auto r = run_tools("--help");
  EXPECT_EQ(r.status, 0);
  for (const std::string& name : MESH_COMMANDS)
    EXPECT_NE(r.out.find("\n  " + name + " "), std::string::npos) << name;
  for (const char* name : {"match", "wall-stats", "bezier"})
    EXPECT_NE(r.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
}

TEST(ToolsCli, EverySubcommandSaysWhatItReadsAndWrites) {
  TempDir dir;
  for (const std::string& name : MESH_COMMANDS) {
    const auto r = run_tools(name + " --help");
    EXPECT_EQ(r.status, 0) << name;
    for (const char* part : {"reads:", "writes:", "options:"})
      EXPECT_NE(r.out.find(part), std::string::npos) << name << " " << part;
  }
}

TEST(ToolsCli, UnknownSubcommandAndOptionAreRefused) {
  TempDir dir;
  auto r = run_tools("frobnicate");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("unknown subcommand 'frobnicate'"), std::string::npos) << r.err;
  write_file("box.dat", deck_text(hex_box(1, 1, 1)));
  r = run_tools("merge box.dat --colour blue");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("unknown option --colour"), std::string::npos) << r.err;
}

// ---- fragment files --------------------------------------------------------

struct FragNode {
  std::array<int, 5> code{};
  std::array<double, 3> x{};
};

// Node cards of the converter layout (6I5,3(1P,E10.3)) by node number.
std::map<int, FragNode> converter_nodes(const std::string& text, const std::string& head) {
  std::map<int, FragNode> out;
  std::istringstream in(text);
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line[0] == ' ' && (line[1] == 'C' || line[1] == 'c')) {
      on = line.substr(1) == head;
      continue;
    }
    if (!on) continue;
    FragNode n;
    for (int k = 0; k < 5; ++k) n.code[k] = std::stoi(line.substr(5 + 5 * k, 5));
    for (int k = 0; k < 3; ++k) n.x[k] = std::stod(line.substr(30 + 10 * k, 10));
    out[std::stoi(line.substr(0, 5))] = n;
  }
  return out;
}

std::vector<std::vector<int>> int_cards(const std::string& text, const std::string& head) {
  std::vector<std::vector<int>> out;
  for (const auto& words : group(text, head)) {
    std::vector<int> v;
    for (const auto& w : words) v.push_back(std::stoi(w));
    out.push_back(v);
  }
  return out;
}

using P3 = std::array<double, 3>;
double triple(const P3& a, const P3& b, const P3& c, const P3& d) {
  const P3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]},
      w{d[0] - a[0], d[1] - a[1], d[2] - a[2]};
  return (u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
         (u[0] * v[1] - u[1] * v[0]) * w[2];
}

// How many of the tetrahedra (by their four corners) have each triangle as a
// face, the triangle's nodes sorted.
std::map<std::array<int, 3>, int> face_counts(const std::vector<std::array<int, 4>>& tets) {
  std::map<std::array<int, 3>, int> faces;
  for (const auto& t : tets)
    for (int skip = 0; skip < 4; ++skip) {
      std::array<int, 3> f{};
      int k = 0;
      for (int j = 0; j < 4; ++j)
        if (j != skip) f[k++] = t[j];
      std::sort(f.begin(), f.end());
      ++faces[f];
    }
  return faces;
}

// The faces of tetrahedra given by their four corners: every face shared by
// two tetrahedra is interior, every other face must lie on the box surface.
// Returns a description of the first fault, "" when the mesh is conforming.
std::string conformity_fault(const std::vector<std::array<int, 4>>& tets,
                             const std::map<int, P3>& x, const P3& lo, const P3& hi) {
  for (const auto& [f, count] : face_counts(tets)) {
    if (count == 2) continue;
    if (count > 2) return "face shared by " + std::to_string(count) + " tetrahedra";
    bool on_surface = false;
    for (int c = 0; c < 3; ++c)
      for (double plane : {lo[c], hi[c]}) {
        bool all = true;
        for (int n : f) all = all && std::abs(x.at(n)[c] - plane) < 1e-9;
        on_surface = on_surface || all;
      }
    if (!on_surface)
      return "interior face " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " +
             std::to_string(f[2]) + " belongs to one tetrahedron only";
  }
  return "";
}

std::map<int, P3> deck_coordinates(const DeckMesh& m) {
  std::map<int, P3> x;
  for (std::size_t i = 0; i < m.nodes.size(); ++i)
    x[static_cast<int>(i) + 1] = {m.nodes[i].x, m.nodes[i].y, m.nodes[i].z};
  return x;
}

// Two-by-two-by-two hexahedra share faces in all three directions; each split
// must give tetrahedra that meet face to face and fill the box.
TEST(ToolsSplit, SplitMeshesAreConforming) {
  TempDir dir;
  const DeckMesh box = hex_box(2, 2, 2);
  write_file("box.dat", deck_text(box));
  const auto x = deck_coordinates(box);
  for (const std::string kind : {"5t4", "6t4", "5c8", "5t5", "6t5"}) {
    const auto r = run_tools("split box.dat --kind " + kind + " -o out");
    ASSERT_EQ(r.status, 0) << kind << r.out << r.err;
    EXPECT_NE(r.out.find("wrote out/MERGE.DAT"), std::string::npos) << r.out;
    const std::string text = read_file("out/MERGE.DAT");
    const bool five_node = kind == "5t5" || kind == "6t5";
    const auto cards = int_cards(text, five_node ? "c tethra41 elements" : "c tethra4 elements");
    const std::size_t ntet = kind[0] == '5' ? 5 : 6;
    ASSERT_EQ(cards.size(), ntet * 8) << kind;
    std::vector<std::array<int, 4>> tets;
    double volume = 0.0;
    for (const auto& c : cards) {
      // Collapsed cards: e a b c c d d d d.
      const std::array<int, 4> t = kind == "5c8" ? std::array<int, 4>{c[1], c[2], c[3], c[5]}
                                                 : std::array<int, 4>{c[1], c[2], c[3], c[4]};
      tets.push_back(t);
      volume += std::abs(triple(x.at(t[0]), x.at(t[1]), x.at(t[2]), x.at(t[3]))) / 6.0;
    }
    EXPECT_NEAR(volume, 8.0, 1e-12) << kind;
    EXPECT_EQ(conformity_fault(tets, x, {0, 0, 0}, {2, 2, 2}), "") << kind;
    if (five_node) {
      // The extra node of each tetrahedron lies at its centroid.
      const auto extra = converter_nodes(text, "c nodes");
      for (std::size_t i = 0; i < cards.size(); ++i) {
        const FragNode& n = extra.at(cards[i][5]);
        for (int k = 0; k < 3; ++k) {
          double c = 0;
          for (int j = 0; j < 4; ++j) c += 0.25 * x.at(tets[i][j])[k];
          EXPECT_NEAR(n.x[k], c, 1e-4) << kind << " tetrahedron " << i + 1;
        }
      }
    }
  }
}

// Every split and every converter writes a mesh the analysis takes: its
// output made into a deck passes the analysis's check-only run (IREST = 0),
// every element in shape (an inverted tetrahedron is refused there).  The
// collapsed cards of 5c8 are not an analysis mesh: the analysis refuses them
// for their repeated nodes (its --help says so), and their four distinct
// corners read as 4-node tetrahedra pass.
struct MeshKind {
  std::string command, kind;
};

void PrintTo(const MeshKind& k, std::ostream* os) { *os << k.command << ' ' << k.kind; }

class AnalysisReads : public ::testing::TestWithParam<MeshKind> {};

std::string check_only(std::string deck) {
  const auto at = deck.find("\n    1    0\n");  // the restart card
  deck.replace(at, 12, "\n    0    0\n");
  return deck;
}

TEST_P(AnalysisReads, TheOutputOfEverySplitAndConverter) {
  const MeshKind& k = GetParam();
  TempDir dir;
  const DeckMesh box = hex_box(2, 2, 2);
  write_file("box.dat", deck_text(box));
  const bool split = k.command == "split";
  const auto r = run_tools(k.command + " box.dat --kind " + k.kind +
                           (split ? "" : " --pressure-nodes 0 --face-hexes 0"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string text = read_file("MERGE.DAT");
  DeckMesh m;
  if (split) {
    m.nodes = box.nodes;
    for (const auto& [n, f] : converter_nodes(text, "c nodes")) {
      m.nodes.resize(std::max<std::size_t>(m.nodes.size(), static_cast<std::size_t>(n)));
      m.nodes[static_cast<std::size_t>(n - 1)] = {f.x[0],
                                                  f.x[1],
                                                  f.x[2],
                                                  {f.code[0], f.code[1], f.code[2], f.code[3]}};
    }
  } else {
    const auto nodes = converter_nodes(text, "C NODES");
    m.nodes.resize(nodes.size());
    for (const auto& [n, f] : nodes)
      m.nodes[static_cast<std::size_t>(n - 1)] = {f.x[0],
                                                  f.x[1],
                                                  f.x[2],
                                                  {f.code[0], f.code[1], f.code[2], f.code[3]}};
  }
  const std::string head = k.kind == "h21"                      ? "c 21-node elements"
                           : !split                             ? "c tethra elements"
                           : k.kind == "5t5" || k.kind == "6t5" ? "c tethra41 elements"
                                                                : "c tethra4 elements";
  const auto cards = int_cards(text, head);
  ASSERT_FALSE(cards.empty()) << head;
  if (k.kind == "h21") {
    m.ndim = 21;
    for (std::size_t i = 0; i + 1 < cards.size(); i += 2) {
      std::vector<int> e(cards[i].begin() + 1, cards[i].end());
      e.insert(e.end(), cards[i + 1].begin(), cards[i + 1].end());
      m.elements.push_back(e);
    }
  } else {
    // A 4-node card ends with its type word.
    const bool type_word = head == "c tethra4 elements" && k.kind != "5c8";
    for (const auto& c : cards)
      m.elements.push_back(std::vector<int>(c.begin() + 1, type_word ? c.begin() + 5 : c.end()));
    m.ndim = static_cast<int>(m.elements.front().size());
  }
  // A 4-node tetrahedron holds its one pressure at its first node: the deck
  // fixes the pressure of every other node.
  auto pressure_at_first_nodes = [](DeckMesh& d) {
    if (d.ndim != 4) return;
    std::vector<char> first(d.nodes.size() + 1, 0);
    for (const auto& e : d.elements) first[static_cast<std::size_t>(e[0])] = 1;
    for (std::size_t n = 1; n <= d.nodes.size(); ++n)
      if (!first[n]) d.nodes[n - 1].fix[3] = 1;
  };
  pressure_at_first_nodes(m);
  // The element cards as the tool wrote them: the analysis reads them in its
  // own layout.  (The collapsed cards of 5c8 are no analysis card: they are
  // written anew below to show what the analysis says of their nodes.)
  if (k.kind != "5c8") m.element_cards = testing::group_text(text, head);
  auto run = testing::run_binary(check_only(deck_text(m)));
  if (k.kind == "5c8") {
    EXPECT_NE(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find("IS GIVEN TWICE"), std::string::npos) << run.screen;
    for (auto& e : m.elements) e = {e[0], e[1], e[2], e[4]};
    m.ndim = 4;
    pressure_at_first_nodes(m);
    run = testing::run_binary(check_only(deck_text(m)));
  }
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_NE(run.listing.find("The control for input data is finished"), std::string::npos)
      << run.screen;
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnalysisReads,
                         ::testing::Values(MeshKind{"split", "5t4"}, MeshKind{"split", "6t4"},
                                           MeshKind{"split", "5c8"}, MeshKind{"split", "5t5"},
                                           MeshKind{"split", "6t5"}, MeshKind{"convert", "5t10"},
                                           MeshKind{"convert", "6t10"},
                                           MeshKind{"convert", "h21"}, MeshKind{"convert", "5t5"},
                                           MeshKind{"convert", "6t5"}),
                         [](const auto& info) {
                           return info.param.command + "_" + info.param.kind;
                         });

// ---- converters ----------------------------------------------------------

// A sheared box (parallelogram faces, so face means and the body centre are
// midpoints of the diagonals) refined into 10-node tetrahedra: every mid-edge
// node must be the midpoint of the corners the analysis element joins to it,
// node 5 (1-2), 6 (2-3), 7 (1-3), 8 (2-4), 9 (3-4), 10 (1-4), and every
// tetrahedron must have a positive volume in the element's sense.
TEST(ToolsConvert, MidEdgeNodesLieWhereTheAnalysisElementReadsThem) {
  TempDir dir;
  DeckMesh box = hex_box(2, 2, 1);
  for (auto& n : box.nodes) {
    n.x += 0.5 * n.y;
    n.z += 0.25 * n.x;
  }
  write_file("box.dat", deck_text(box));
  constexpr int EDGE[6][2] = {{1, 2}, {2, 3}, {1, 3}, {2, 4}, {3, 4}, {1, 4}};
  for (const std::string kind : {"5t10", "6t10"}) {
    const auto r =
        run_tools("convert box.dat --kind " + kind + " --pressure-nodes 2 --face-hexes 1");
    ASSERT_EQ(r.status, 0) << kind << r.out << r.err;
    const std::string text = read_file("MERGE.DAT");
    const auto nodes = converter_nodes(text, "C NODES");
    const auto cards = int_cards(text, "c tethra elements");
    ASSERT_EQ(cards.size(), (kind == "5t10" ? 5u : 6u) * 4) << kind;
    std::vector<std::array<int, 4>> tets;
    std::map<int, P3> x;
    for (const auto& [n, node] : nodes) x[n] = node.x;
    for (const auto& c : cards) {
      ASSERT_EQ(c.size(), 11u);
      for (int m = 0; m < 6; ++m) {
        const P3& a = x.at(c[1 + EDGE[m][0] - 1]);
        const P3& b = x.at(c[1 + EDGE[m][1] - 1]);
        const P3& mid = x.at(c[5 + m]);
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(mid[k], 0.5 * (a[k] + b[k]), 2e-3)
              << kind << " element " << c[0] << " node " << 5 + m;
      }
      EXPECT_GT(triple(x.at(c[1]), x.at(c[2]), x.at(c[3]), x.at(c[4])), 0.0)
          << kind << " element " << c[0];
      tets.push_back({c[1], c[2], c[3], c[4]});
    }
    int shared = 0;
    for (const auto& [f, count] : face_counts(tets)) {
      EXPECT_LE(count, 2) << kind;
      shared += count == 2 ? 1 : 0;
    }
    // Interior faces: each hexahedron's own, and the tetrahedra of the four
    // shared hexahedron faces (two triangles each) meet across them.
    const int per_hex_interior = kind == "5t10" ? 4 : 6;
    EXPECT_EQ(shared, 4 * per_hex_interior + 4 * 2) << kind;
  }
}

// Every converter and every split runs on a small box through the program.
struct ConvertCase {
  std::string kind;
  std::string element_head;
  int cards_per_hex;
  int words;  // words of an element card
};

TEST(ToolsConvert, EveryRefinementWritesItsGroups) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(2, 1, 1)));
  for (const ConvertCase& c : {ConvertCase{"5t10", "c tethra elements", 5, 11},
                               ConvertCase{"6t10", "c tethra elements", 6, 11},
                               ConvertCase{"5t5", "c tethra elements", 5, 6},
                               ConvertCase{"6t5", "c tethra elements", 6, 6},
                               ConvertCase{"h21", "c 21-node elements", 2, 0}}) {
    const auto r =
        run_tools("convert box.dat --kind " + c.kind + " --pressure-nodes 3 --face-hexes 2");
    ASSERT_EQ(r.status, 0) << c.kind << r.out << r.err;
    const std::string text = read_file("MERGE.DAT");
    const auto cards = group(text, c.element_head);
    EXPECT_EQ(cards.size(), static_cast<std::size_t>(2 * c.cards_per_hex)) << c.kind;
    if (c.words > 0) {
      EXPECT_EQ(cards[0].size(), static_cast<std::size_t>(c.words)) << c.kind;
    }
    EXPECT_EQ(group(text, "C numzad pressure").size(), c.kind == "h21" ? 6u : 3u) << c.kind;
    EXPECT_EQ(group(text, "C boundary conditions pressure").size(), 4u) << c.kind;
  }
}

// ---- the other families on a small mesh --------------------------------------

// The count of a free-format count record "text n".
int count_after(const std::string& text, const std::string& head) {
  const auto at = text.find(" " + head);
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + 1 + head.size());
}

// Under a file-size limit (ulimit -f) the tool's write that passes it fails
// as on a full disk: the tool is not killed by SIGXFSZ, says which file it
// could not write, leaves neither the file nor its staged name, keeps its
// input byte for byte, and exits nonzero.
TEST(ToolsOutput, AFileSizeLimitFailsTheWriteAndLeavesNoStagedFile) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(4, 4, 4)));
  const std::string input = read_file("box.dat");
  const std::string cmd = std::string("ulimit -f 4 && '") + FLOWFE_TOOLS_BINARY +
                          "' merge box.dat > tools-stdout.txt 2> tools-stderr.txt";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st)) << "killed by a signal";
  EXPECT_NE(WEXITSTATUS(st), 0);
  const std::string out = read_file("tools-stdout.txt") + read_file("tools-stderr.txt");
  EXPECT_NE(out.find("CANNOT WRITE FILE MERGE.DAT: File too large"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists("MERGE.DAT"));
  EXPECT_FALSE(std::filesystem::exists("MERGE.DAT.part"));
  EXPECT_EQ(read_file("box.dat"), input);
}

TEST(ToolsFamilies, MergeSurfaceHalfShellAndInputCards) {
  TempDir dir;
  // Two cubes from z = -1 to 1, stacked; the wall x = 0 has no velocity
  // equation; node 1 has a prescribed value.
  DeckMesh m = hex_box(1, 1, 2);
  for (auto& n : m.nodes) {
    n.z -= 1.0;
    if (n.x == 0.0) n.fix = {1, 1, 1, 0};
  }
  m.zad.push_back({1, 1, 0.5});
  write_file("m.dat", deck_text(m));

  auto r = run_tools("merge m.dat");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string text = read_file("MERGE.DAT");
  EXPECT_EQ(group(text, "C NODES").size(), 12u);
  EXPECT_EQ(group(text, "C ELEMENTS").size(), 2u);
  EXPECT_EQ(group(text, "C VELOCITIES"),
            (std::vector<std::vector<std::string>>{{"1", "1", "1", "0.5000000"}}));

  r = run_tools("surface m.dat --kind prs");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("wrote OGRANIC.DAT (12 lines)"), std::string::npos) << r.out;
  r = run_tools("surface m.dat --kind faces");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("wrote 3D.DAT (8 lines)"), std::string::npos) << r.out;

  r = run_tools("half m.dat -o half");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  text = read_file("half/OGRANIC.DAT");
  EXPECT_EQ(count_after(text, "C NODES"), 8) << text;
  EXPECT_EQ(count_after(text, "C ELEMENTS"), 1) << text;

  r = run_tools("shell m.dat");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  text = read_file("SHELL.DAT");
  // The wall x = 0 less node 1, which has a prescribed value: five nodes and
  // the face of the upper cube (the lower one holds node 1).
  EXPECT_EQ(count_after(text, "C TOTAL NODES"), 5) << text;
  EXPECT_EQ(count_after(text, "C TOTAL ELEMENTS"), 1) << text;

  r = run_tools("input-cards m.dat --kind nodes");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  text = read_file("INPUT.DAT");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
}

TEST(ToolsFamilies, KindIsAskedAtTheConsoleWhenNotGiven) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(1, 1, 1)));
  const auto r = run_tools("split box.dat", "6t4\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("SPLIT (5t4, 6t4, 5c8, 5t5, 6t5)"), std::string::npos) << r.out;
  EXPECT_EQ(group(read_file("MERGE.DAT"), "c tethra4 elements").size(), 6u);
  // The deck name too.
  const auto r2 = run_tools("merge", "box.dat\n");
  ASSERT_EQ(r2.status, 0) << r2.out << r2.err;
  EXPECT_NE(r2.out.find("INPUT DECK NAME"), std::string::npos) << r2.out;
}

TEST(ToolsFamilies, CoordinateToolsWriteTheDeckWithMovedNodes) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(1, 1, 1)));
  auto r = run_tools("coords box.dat --kind rotate --angle 90 --xc 1 --yc 0 --deck-out R.dat");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("wrote R.dat"), std::string::npos) << r.out;
  // Node 1 (0,0,0) rotated by 90 degrees about (1,0) goes to (1,-1); the deck
  // reads again and runs its input stage.
  r = run_tools("coords R.dat --kind scale4 --deck-out S.dat");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string text = read_file("S.dat");
  EXPECT_NE(text.find("\n     1  0  0  0  0  1  1  1  1  1  1  1  1.000000000E-04 "
                      "-1.000000000E-04  0.000000000E+00\n"),
            std::string::npos)
      << text;
}

TEST(ToolsFamilies, ProfilePrintsTheHagenPoiseuilleVelocity) {
  TempDir dir;
  const auto r = run_tools("profile --radius 2 --force 4 --viscosity 0.5 --points 2");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // u(r) = f (R^2 - r^2) / (4 mu): 8 at the centre, 6 at r = 1, 0 at the wall.
  EXPECT_NE(r.out.find("CENTRE VELOCITY  8.0000000E+00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1.0000E+00  6.0000E+00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  2.0000E+00  0.0000E+00"), std::string::npos) << r.out;
}

// Every writer of the surface and input-card families, and the coordinate
// tools that need no fixed mesh, run on one small deck.
TEST(ToolsFamilies, EveryKindOfTheSmallerFamiliesRuns) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(2, 2, 2)));
  struct Run {
    std::string args, file;
    int lines;
  };
  for (const Run& c : {Run{"surface box.dat --kind prs", "OGRANIC.DAT", 27},
                       Run{"surface box.dat --kind fac", "OGRANIC.DAT", 27},
                       Run{"surface box.dat --kind y10", "OGRANIC.DAT", 27},
                       Run{"surface box.dat --kind x3", "OGRANIC.DAT", 27},
                       Run{"surface box.dat --kind faces", "3D.DAT", 16},
                       Run{"coords box.dat --kind zthird --na 3", "MOVED.DAT", 0},
                       Run{"coords box.dat --kind rampyz --step 20", "MOVED.DAT", 0},
                       Run{"coords box.dat --kind growwl", "MOVED.DAT", 0},
                       Run{"coords box.dat --kind respcx", "MOVED.DAT", 0}}) {
    const auto r = run_tools(c.args);
    ASSERT_EQ(r.status, 0) << c.args << r.out << r.err;
    EXPECT_NE(r.out.find("wrote " + c.file), std::string::npos) << c.args << r.out;
    if (c.lines > 0) {
      const std::string text = read_file(c.file);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << c.args;
    }
  }
  // The centre node 14 of the 2 x 2 x 2 block lies in 8 elements: the only
  // interior node, free in every writer that counts.
  const auto r = run_tools("surface box.dat --kind prs");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(read_file("OGRANIC.DAT").substr(13 * 66, 30), "   14    0    0    0    1    1");
  // zthird with layers of 3 x 3 nodes: z of the first 12 nodes of every layer
  // divided by 3 (node 27 of layer 2 has z = 2 / 3).
  run_tools("coords box.dat --kind zthird --na 3");
  EXPECT_NE(read_file("MOVED.DAT")
                .find("\n    25  0  0  0  0  1  1  1  1  1  1  1  0.000000000E+00  "
                      "2.000000000E+00  6.666666667E-01\n"),
            std::string::npos)
      << read_file("MOVED.DAT");
}

// ---- the tube round trip -------------------------------------------------------

constexpr double PI = 3.141592653589793;

// A quarter tube of radius R along y, one layer of 5 x 5 hexahedra between
// two sections of 36 nodes.  The deck places only the boundary: the wall nodes
// (column 1 and row 5 of a section, the arc from (R,0) to (0,R)), the axis
// node and the wall corner of the straight sides; the straight sides and the
// interior are left at zero for the tube tool to fill.
DeckMesh quarter_tube(double R, double L) {
  DeckMesh m;
  for (int s = 0; s <= 1; ++s) {
    const double y = L * s;
    for (int r = 0; r <= 5; ++r)
      for (int p = 1; p <= 6; ++p) {
        testing::DeckNode n;
        n.y = y;
        const bool wall = p == 1 || r == 5;
        if (wall) {
          const double th = p == 1 ? r * PI / 20 : PI / 4 + (p - 1) * PI / 20;
          n.x = R * std::cos(th);
          n.z = R * std::sin(th);
          if (p == 6) n.x = 0.0;
        }
        // Wall: no slip.  x = 0 (position 6): vx = 0.  z = 0 (row 0): vz = 0.
        // Ends: vx = vz = 0, the axial velocity free.
        n.fix = {wall || p == 6 || s == 0 || s == 1 ? 1 : 0, wall ? 1 : 0,
                 wall || r == 0 || s == 0 || s == 1 ? 1 : 0, 0};
        m.nodes.push_back(n);
      }
  }
  auto node = [](int s, int r, int p) { return 36 * s + 6 * r + p; };
  for (int r = 0; r < 5; ++r)
    for (int p = 1; p <= 5; ++p)
      m.elements.push_back({node(1, r, p), node(1, r, p + 1), node(1, r + 1, p + 1),
                            node(1, r + 1, p), node(0, r, p), node(0, r, p + 1),
                            node(0, r + 1, p + 1), node(0, r + 1, p)});
  m.FY = 1.0;  // the y rows' body force
  return m;
}

// The flow deck of the converter's 10-node fragment: its nodes with their
// velocity and pressure codes, its tetrahedra, the tube's body force; the
// pressures of `fixed_p` held at zero.
std::string deck_of_fragment(const std::string& text, const std::set<int>& fixed_p = {}) {
  DeckMesh m;
  m.ndim = 10;
  m.FY = 1.0;
  // The fragment's nodes rise in z, so pressure equations may come before the
  // velocities they couple to: the sparse solver pivots.
  m.ISPARS = 1;
  const auto nodes = converter_nodes(text, "C NODES");
  m.nodes.resize(nodes.size());
  for (const auto& [n, f] : nodes)
    m.nodes[static_cast<std::size_t>(n - 1)] = {f.x[0],
                                                f.x[1],
                                                f.x[2],
                                                {f.code[0], f.code[1], f.code[2],
                                                 fixed_p.count(n) ? 1 : f.code[3]}};
  for (const auto& c : int_cards(text, "c tethra elements"))
    m.elements.push_back(std::vector<int>(c.begin() + 1, c.end()));
  return deck_text(m, "QUARTER TUBE, 10-NODE TETRAHEDRA");
}

// A mesh that is not a quarter tube (shifted off the axis, or with its axis
// node moved) is refused before any node is moved or written.
TEST(ToolsTube, AMeshThatIsNoQuarterTubeIsRefused) {
  TempDir dir;
  DeckMesh shifted = quarter_tube(1.0, 0.5);
  for (auto& n : shifted.nodes) n.x += 2.0;
  write_file("shifted.dat", deck_text(shifted, "SHIFTED"));
  DeckMesh moved = quarter_tube(1.0, 0.5);
  moved.nodes[36 + 5].x = 0.5;  // node 42, the axis node of the second section
  write_file("moved.dat", deck_text(moved, "MOVED AXIS NODE"));
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"tube shifted.dat", "the block of nodes 1 to 36 is not a quarter section of a tube"},
      {"tube moved.dat --layout block --offset 36",
       "the block of nodes 37 to 72 is not a quarter section of a tube"},
  };
  for (const auto& c : cases) {
    const auto r = run_tools(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists("TUBE.DAT")) << c.args;
  }
}

TEST(ToolsRoundTrip, TubeThenConverterThenRunGivesHagenPoiseuille) {
  TempDir dir;
  const double R = 1.0;
  write_file("tube.dat", deck_text(quarter_tube(R, 0.5), "QUARTER TUBE BOUNDARY"));
  auto r = run_tools("tube tube.dat");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("wrote TUBE.DAT"), std::string::npos) << r.out;
  {
    // Row 0 runs in x at fifths of the radius to the axis; the interior is the
    // Coons surface of the sides: node 15 (row 2, position 3) of section 0.
    const auto nodes = [&] {
      std::map<int, P3> x;
      std::istringstream in(read_file("TUBE.DAT"));
      std::string line;
      bool on = false;
      while (std::getline(in, line)) {
        if (line.rfind("C  NODES", 0) == 0) {
          on = true;
          continue;
        }
        if (!on || line.size() < 80) continue;
        const int n = std::stoi(line.substr(0, 6));
        x[n] = {std::stod(line.substr(39, 17)), std::stod(line.substr(56, 17)),
                std::stod(line.substr(73, 17))};
        if (n == 72) break;
      }
      return x;
    }();
    ASSERT_EQ(nodes.size(), 72u);
    EXPECT_NEAR(nodes.at(2)[0], 0.8 * R, 1e-9);
    EXPECT_NEAR(nodes.at(5)[0], 0.2 * R, 1e-9);
    EXPECT_NEAR(nodes.at(18)[2], 0.4 * R, 1e-9);
    // Coons value at u = 2/5, v = 2/5 from the four sides and corners.
    const double u = 0.4, v = 0.4;
    auto side_L = [&](int k) { return nodes.at(1 + 6 * 2)[k]; };  // row 2, position 1
    auto side_R = [&](int k) { return nodes.at(6 + 6 * 2)[k]; };  // row 2, position 6
    auto side_B = [&](int k) { return nodes.at(3)[k]; };          // row 0, position 3
    auto side_T = [&](int k) { return nodes.at(31 + 2)[k]; };     // row 5, position 3
    for (int k : {0, 2}) {
      const double P00 = nodes.at(1)[k], P10 = nodes.at(6)[k], P01 = nodes.at(31)[k],
                   P11 = nodes.at(36)[k];
      const double coons = (1 - u) * (side_B(k) - (1 - v) * P00 - v * P10) +
                           u * (side_T(k) - (1 - v) * P01 - v * P11) + (1 - v) * side_L(k) +
                           v * side_R(k);
      EXPECT_NEAR(nodes.at(15)[k], coons, 1e-8) << k;
    }
  }
  // One block at a time gives the same second section.
  r = run_tools("tube tube.dat --layout block --offset 36 --deck-out B.DAT");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  {
    const std::string sections = read_file("TUBE.DAT"), block = read_file("B.DAT");
    const auto node51 = [](const std::string& t) { return t.substr(t.find("\n    51 "), 92); };
    EXPECT_EQ(node51(block), node51(sections));
  }
  for (const std::string kind : {"5t10", "6t10"}) {
    r = run_tools("convert TUBE.DAT --kind " + kind + " --pressure-nodes 0 --face-hexes 0");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string fragment = read_file("MERGE.DAT");
    // A pressure node on the wall at 45 degrees touches only tetrahedra whose
    // velocities are all held: its continuity equation is rounding noise.
    // The sparse path names it and stops; with that pressure held the run
    // goes through.
    const auto singular = testing::run_binary(deck_of_fragment(fragment));
    EXPECT_NE(singular.status, 0) << kind;
    const std::string named = " ZERO PIVOT IN THE PRESSURE EQUATION";
    const auto at = singular.listing.find(named);
    ASSERT_NE(at, std::string::npos) << kind << singular.screen;
    const int corner =
        std::stoi(singular.listing.substr(singular.listing.find("OF NODE", at) + 7));
    EXPECT_NE(singular.screen.find(named), std::string::npos) << kind;
    const std::string stop = " SINGULAR SYSTEM: THE SOLUTION AT FIELD  4 OF NODE";
    EXPECT_NE(singular.screen.find(stop), std::string::npos) << kind;
    EXPECT_NE(singular.listing.find(stop), std::string::npos) << kind;
    const auto run = testing::run_binary(deck_of_fragment(fragment, {corner}));
    ASSERT_EQ(run.status, 0) << kind << run.screen;
    const auto v = testing::last_table(run.listing, testing::VY_TABLE);
    const auto nodes = converter_nodes(fragment, "C NODES");
    ASSERT_FALSE(v.empty()) << kind;
    // u(r) = (R^2 - r^2) / 4 with force and viscosity 1.  Near the wall the
    // polygonal section and the face means of the flat cells at the 45-degree
    // corners (not the midpoints of their tetrahedra's chords) depart from the
    // circle; inside r < 0.9 R every node must agree within 2 % of the centre
    // velocity, the axis within 1 %.
    double worst = 0.0, axis = 0.0;
    int checked = 0;
    for (const auto& [n, node] : nodes) {
      const double rr = std::hypot(node.x[0], node.x[2]);
      if (rr >= 0.9 * R || !v.count(n)) continue;
      const double err = std::abs(v.at(n) - (R * R - rr * rr) / 4.0);
      worst = std::max(worst, err);
      if (rr < 1e-9) axis = std::max(axis, err);
      ++checked;
    }
    EXPECT_GT(checked, 100) << kind;
    EXPECT_LT(worst, 0.006) << kind;
    EXPECT_LT(axis, 0.0025) << kind;
  }
}

// ---- write errors ---------------------------------------------------------------

// Under a file-size limit (as on a full disk) a tool's write fails: the tool
// says "CANNOT WRITE FILE name: reason", exits nonzero and leaves neither a
// cut file under the name nor its temporary.
TEST(ToolsOutput, AFailedWriteLeavesNoFileAndFails) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(4, 4, 4)));
  struct Limited {
    std::string args, file;
  };
  for (const Limited& c :
       {Limited{"convert box.dat --kind 5t10 --pressure-nodes 0 --face-hexes 0", "MERGE.DAT"},
        Limited{"split box.dat --kind 6t4", "MERGE.DAT"},
        Limited{"coords box.dat --kind scale4", "MOVED.DAT"},
        Limited{"surface box.dat --kind prs", "OGRANIC.DAT"}}) {
    const std::string cmd = "bash -c \"ulimit -f 2; trap '' XFSZ; exec '" +
                            std::string(FLOWFE_TOOLS_BINARY) + "' " + c.args +
                            "\" > out.txt 2>&1 < /dev/null";
    const int st = std::system(cmd.c_str());
    const int status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    const std::string out = read_file("out.txt");
    EXPECT_NE(status, 0) << c.args << "\n" << out;
    EXPECT_NE(out.find("CANNOT WRITE FILE " + c.file + ": File too large"), std::string::npos)
        << c.args << "\n"
        << out;
    EXPECT_EQ(out.find(" wrote "), std::string::npos) << c.args << "\n" << out;
    EXPECT_FALSE(std::filesystem::exists(c.file)) << c.args;
    EXPECT_FALSE(std::filesystem::exists(c.file + ".part")) << c.args;
  }
}

// ---- bad input, family by family ------------------------------------------------

struct BadCase {
  std::string args;     // the command line after the program name
  std::string message;  // a part of the message (standard output or error)
};

TEST(ToolsBadInput, EveryFamilyRefusesWithAMessage) {
  TempDir dir;
  write_file("box.dat", deck_text(hex_box(2, 1, 1)));
  DeckMesh far = hex_box(1, 1, 1);
  far.nodes.back().x = 150.0;  // a coordinate the F10.7 layouts cannot hold
  far.nodes.back().fix = {1, 1, 1, 0};
  write_file("far.dat", deck_text(far));
  DeckMesh big = hex_box(1, 1, 1);
  big.nodes.back().x = 1.5e12;
  write_file("big.dat", deck_text(big));
  // Element 2 with its corners 1 and 2 exchanged: its edge 2-3 joins two
  // opposite corners of a face, which closes a cycle of three edges.
  DeckMesh odd = hex_box(2, 1, 1);
  std::swap(odd.elements[1][0], odd.elements[1][1]);
  write_file("odd.dat", deck_text(odd));
  // Node numbers above 99999 do not fit the five columns of a node card.
  DeckMesh huge = hex_box(1, 1, 1);
  while (huge.nodes.size() < 100000) huge.nodes.push_back({0.5, 0.5, 0.5, {}});
  write_file("huge.dat", deck_text(huge));
  // More elements than the side search covers (24 x 24 x 23 = 13248 bricks;
  // the deck reader refuses an element that repeats another's nodes).
  DeckMesh bigmesh = hex_box(24, 24, 23);
  write_file("bigmesh.dat", deck_text(bigmesh));
  // A node card with a letter where its first code belongs.
  std::string badcard = deck_text(hex_box(1, 1, 1));
  badcard.replace(badcard.find("\n1 0 0 0 0") + 1, 9, "1 X 0 0 0");
  write_file("badcard.dat", badcard);
  // Three layers of 0.6 from z = -0.9: the plane z = 0 cuts the middle one
  // through its middle.
  DeckMesh cut = hex_box(1, 1, 3, 0.6);
  for (auto& n : cut.nodes) n.z -= 0.9;
  write_file("cut.dat", deck_text(cut));
  // The same mesh in units ten thousand times larger (0.6 mm layers in
  // metres): the same layer cut.
  DeckMesh cut_small = cut;
  for (auto& n : cut_small.nodes) {
    n.x *= 1e-4;
    n.y *= 1e-4;
    n.z *= 1e-4;
  }
  write_file("cut_small.dat", deck_text(cut_small));
  DeckMesh quads = hex_box(1, 1, 1);
  quads.ndim = 4;
  quads.elements = {{1, 2, 4, 3}};
  write_file("quads.dat", deck_text(quads));

  const std::vector<BadCase> cases = {
      // missing files
      {"merge nothere.dat", "nothere.dat: no such file"},
      {"split nothere.dat --kind 5t4", "nothere.dat: no such file"},
      {"convert nothere.dat", "nothere.dat: no such file"},
      {"surface nothere.dat --kind prs", "nothere.dat: no such file"},
      {"half nothere.dat", "nothere.dat: no such file"},
      {"shell nothere.dat", "nothere.dat: no such file"},
      {"input-cards nothere.dat --kind nodes", "nothere.dat: no such file"},
      {"coords nothere.dat --kind scale4", "nothere.dat: no such file"},
      {"tube nothere.dat", "nothere.dat: no such file"},
      {"profile nothere.dat", "nothere.dat: no such file"},
      // clipped sizes
      {"convert box.dat --kind 5t10", "need at least 232 nodes; the mesh has 12"},
      {"convert box.dat --kind h21 --pressure-nodes 1", "the mesh has 2"},
      {"surface box.dat --kind faces --elements 1", "the faces of the first 1 would be written"},
      {"coords box.dat --kind movgrp", "nodes 13323 to 15807"},
      {"coords box.dat --kind gradrw --na 3", "it needs 8 or more"},
      {"tube box.dat", "a section needs 36"},
      {"tube box.dat --layout mesh", "nodes 1 to 1523"},
      {"input-cards bigmesh.dat --kind sides", "the elements 1 to 13200 are searched"},
      {"input-cards box.dat --kind sides",
       "INPSUR: no element side has two corners on the circles"},
      {"merge badcard.dat", "INPUT ERROR: NODE CARD AT LINE 8"},
      // meshes a tool cannot serve
      {"split odd.dat --kind 5t4", "closes a cycle of an odd number of edges"},
      {"split quads.dat", "it needs 8-node hexahedra"},
      {"half quads.dat", "it needs 8-node hexahedra"},
      {"half cut.dat", "the plane z = 0 cuts element 2, the layer from z = -0.3 to z = 0.3,"},
      {"half cut_small.dat",
       "the plane z = 0 cuts element 2, the layer from z = -3e-05 to z = 3e-05,"},
      {"convert box.dat --kind 9t9", "option --kind: '9t9' is none of"},
      {"profile --radius -1", "the radius must be positive"},
  };
  for (const BadCase& c : cases) {
    std::filesystem::remove("MERGE.DAT");
    std::filesystem::remove("OGRANIC.DAT");
    std::filesystem::remove("INPUT.DAT");
    const auto r = run_tools(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.args << "\n"
                                                                  << r.out << r.err;
    EXPECT_FALSE(std::filesystem::exists("MERGE.DAT")) << c.args;
    EXPECT_FALSE(std::filesystem::exists("OGRANIC.DAT")) << c.args;
    EXPECT_FALSE(std::filesystem::exists("INPUT.DAT")) << c.args;
  }
}

// ---- values wider than their fixed fields -----------------------------------------

// The integers, then the reals, of a free card.
std::vector<double> free_values(const std::string& card, int ints, int reals) {
  std::vector<int> iv(static_cast<std::size_t>(ints));
  std::vector<double> rv(static_cast<std::size_t>(reals));
  std::vector<fio::Target> t;
  for (int& v : iv) t.emplace_back(v);
  for (double& v : rv) t.emplace_back(v);
  fio::read_list_line(card, t);
  std::vector<double> out(iv.begin(), iv.end());
  out.insert(out.end(), rv.begin(), rv.end());
  return out;
}

// The line of `file` that begins with `start`.
std::string line_starting(const std::string& file, const std::string& start) {
  std::ifstream in(file);
  std::string l;
  while (std::getline(in, l))
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

// A value too wide for its fixed field makes no card of asterisks: a node or
// prescribed-value card is written free by itself (decks read those as free
// lists anyway); a card that decks read by columns makes the whole file free,
// which a deck takes with INDFOR = 1.  The tool says so and succeeds.
TEST(ToolsFreeCards, WideValuesAreWrittenAsFreeLists) {
  TempDir dir;
  DeckMesh far = hex_box(1, 1, 1);
  far.nodes.back().x = 150.0;  // a coordinate the F10.7 layouts cannot hold
  far.nodes.back().fix = {1, 1, 1, 0};
  write_file("far.dat", deck_text(far));
  // Node 100000, beyond the five columns of the fragments' node fields; the
  // padding nodes are in no element.
  DeckMesh huge = hex_box(1, 1, 1);
  while (huge.nodes.size() < 100000) huge.nodes.push_back({0.5, 0.5, 0.5, {}});
  write_file("huge.dat", deck_text(huge));

  struct Case {
    std::string args, file, message;
    std::string card_start;  // the free card looked at
    int ints, reals;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {"merge far.dat",
       "MERGE.DAT",
       "MERGE.DAT: the node card of node 8 (",
       "8 ",
       6,
       3,
       {8, 1, 1, 1, 1, 1, 150.0, 1.0, 1.0}},
      {"surface far.dat --kind prs",
       "OGRANIC.DAT",
       "OGRANIC.DAT: the node card of node 8 (",
       "8 ",
       6,
       3,
       {8, 1, 1, 1, 1, 1, 150.0, 1.0, 1.0}},
      {"shell far.dat",
       "SHELL.DAT",
       "SHELL.DAT: the node card of node 8 (",
       "8 ",
       7,
       3,
       {8, 0, 0, 0, 0, 0, 0, 150.0, 1.0, 1.0}},
      {"input-cards huge.dat --kind nodes",
       "INPUT.DAT",
       "INPUT.DAT: the node card of node 100000",
       "100000 ",
       6,
       3,
       {100000, 0, 0, 1, 1, 1, 0.5, 0.5, 0.5}},
      // Centroid nodes 100001 on: every card of the fragment is free.
      {"split huge.dat --kind 5t5",
       "MERGE.DAT",
       "every card is written as a free list (a deck of these cards needs INDFOR = 1)",
       "1 ",
       6,
       0,
       {1, 8, 5, 2, 6, 100001}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(c.file);
    const auto r = run_tools(c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.out << r.err;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
    const std::string card = line_starting(c.file, c.card_start);
    ASSERT_FALSE(card.empty()) << c.args;
    const std::vector<double> v = free_values(card, c.ints, c.reals);
    for (std::size_t i = 0; i < c.values.size(); ++i)
      EXPECT_DOUBLE_EQ(v[i], c.values[i]) << c.args << ": value " << i + 1 << " of " << card;
  }
}

}  // namespace
}  // namespace flowfe
