// The files of a run through the program's console: no output name may be
// one of the run's inputs or its own per-step files (refused with "FILE name
// IS IN USE BY THIS RUN" and asked again), an input that a per-step file
// would replace stops the run before anything is written, and a rerun
// removes the whole earlier series after one question asked before the
// listing is replaced.  The deck is the channel example (153 nodes, steady,
// one step) with a print interval of 1 and VTK step files.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "input/input_deck_support.hpp"

namespace flowfe {
namespace {

// Line 4: basic data, 7: restart, 8: the period.
std::string channel(int steps, int iniunv = 0) {
  std::string deck = read_file(std::string(FLOWFE_SOURCE_DIR) + "/examples/channel2d.dat");
  deck = with_line(deck, 4, "       153    1    1    1    1    1    1    0    0    0    1");
  deck = with_line(deck, 7, "    1" + std::string(iniunv == 1 ? "    1" : "    0"));
  return with_line(deck, 8, "    " + std::to_string(steps) + " 1.000E+00");
}

std::string initial_state() {
  std::string t = "  0.0\n";
  for (int n = 1; n <= 153; ++n)
    t += std::string(10 - std::to_string(n).size(), ' ') + std::to_string(n) + "\n 0.0\n";
  return t;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Clash {
  const char* name;
  const char* deck_file;  // the deck saved under this name
  int iniunv;
  const char* answers;
  const char* message;
  const char* kept;  // an input that must stay byte for byte
  bool runs;         // the run goes on once the name is asked again
};

void PrintTo(const Clash& c, std::ostream* os) { *os << c.name; }

class RunFileNames : public ::testing::TestWithParam<Clash> {};

TEST_P(RunFileNames, NoOutputOverAnInput) {
  const Clash& c = GetParam();
  TempDir dir;
  const std::string deck = channel(1, c.iniunv);
  write_file(c.deck_file, deck);
  if (c.iniunv == 1) write_file("INITIAL.UNV", initial_state());
  const std::string kept = read_file(c.kept);
  flowfe::Run run(4'000'000);
  // run_deck writes deck.dat; the answers name the deck file of the row.
  const DeckRun r = run_deck(run, deck, c.answers, true);
  EXPECT_TRUE(has(r.screen, c.message)) << r.screen;
  EXPECT_EQ(read_file(c.kept), kept);
  if (c.runs) {
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(std::filesystem::exists("ZUVE0001.vtk"));
  } else {
    EXPECT_NE(r.status, 0) << r.screen;
    EXPECT_FALSE(std::filesystem::exists("ZUVE0001.lst"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clashes, RunFileNames,
    ::testing::Values(
        Clash{"deck_saved_as_a_step_file", "ZUVE0001.vtk", 0, "ZUVE0001.vtk\n\n\n",
              "FILE ZUVE0001.vtk IS IN USE BY THIS RUN", "ZUVE0001.vtk", false},
        Clash{"initial_state_as_graphics_name", "deck.dat", 1, "deck.dat\n\nINITIAL.UNV\n\n",
              "FILE INITIAL.UNV IS IN USE BY THIS RUN; ENTER ANOTHER NAME", "INITIAL.UNV", true},
        Clash{"listing_named_as_a_step_file", "deck.dat", 0, "deck.dat\nZUVE0001.vtk\n\n\n",
              "FILE ZUVE0001.vtk IS IN USE BY THIS RUN; ENTER ANOTHER NAME", "deck.dat", true},
        Clash{"deck_as_graphics_name", "deck.dat", 0, "deck.dat\n\ndeck.dat\n\n",
              "FILE deck.dat IS IN USE BY THIS RUN; ENTER ANOTHER NAME", "deck.dat", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A rerun with fewer steps: one question on the earlier series, asked before
// the listing question; "N" keeps every file, the earlier listing included;
// ENTER removes the whole series, so only the new run's step files are left.
TEST(RunFiles, ShorterRerunLeavesOnlyItsOwnStepFiles) {
  TempDir dir;
  {
    flowfe::Run run(4'000'000);
    ASSERT_EQ(run_deck(run, channel(3), "deck.dat\n\n\n", true).status, 0);
  }
  for (const char* f : {"ZUVE0001.vtk", "ZUVE0002.vtk", "ZUVE0003.vtk"})
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
  const std::string listing = read_file("deck.lst");
  const std::string question =
      "3 FILES OF THE EARLIER SERIES (.UNV, .vtk, .pos), FROM ZUVE0001.vtk";
  {
    flowfe::Run run(4'000'000);
    const DeckRun r = run_deck(run, channel(1), "deck.dat\nN\n", true);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(has(r.screen, question)) << r.screen;
    EXPECT_FALSE(has(r.screen, "ENTER NAME OF OUTPUT FILE")) << r.screen;
    EXPECT_EQ(read_file("deck.lst"), listing);
    EXPECT_TRUE(std::filesystem::exists("ZUVE0003.vtk"));
  }
  flowfe::Run run(4'000'000);
  const DeckRun r = run_deck(run, channel(1), "deck.dat\n\n\n\n\n\n", true);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_LT(r.screen.find(question), r.screen.find("ENTER NAME OF OUTPUT FILE")) << r.screen;
  std::vector<std::string> steps;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().rfind("ZUVE", 0) == 0)
      steps.push_back(e.path().filename().string());
  EXPECT_EQ(steps, std::vector<std::string>{"ZUVE0001.vtk"});
}

}  // namespace
}  // namespace flowfe
