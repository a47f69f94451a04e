// The files of a run through the program's console: no output name may be
// one of the run's inputs or its own per-step files (refused with "FILE name
// IS IN USE BY THIS RUN" and asked again), an input that a per-step file
// would replace stops the run before anything is written, and a rerun
// removes the whole earlier series after one question asked before the
// listing is replaced; memory that runs out for the first cards is said
// with its figures.  The deck is the channel example (153 nodes, steady,
// one step) with a print interval of 1 and VTK step files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/console_files.hpp"
#include "core/run_guards.hpp"
#include "core/run_stop.hpp"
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

// The first cards of deck.dat read under an address-space limit that leaves
// 0.4 MB more than the process holds: the status of the stop, the screen
// on the standard error.
int plan_under_a_tight_limit() {
  Units units;
  std::ostringstream screen;
  std::istringstream keys;
  units.set_console(&screen, &keys);
  FileNames names;
  names.FILINP = "deck.dat";
  const auto limit = static_cast<rlim_t>((memory_room().address_used_mb + 0.4) * 1e6);
  const rlimit r{limit, limit};
  setrlimit(RLIMIT_AS, &r);
  int status = 0;
  try {
    plan_run_files(units, names);
  } catch (const RunStop& stop) {
    status = stop.status;
  }
  std::fputs(screen.str().c_str(), stderr);
  return status;
}

// The work array that reads the first cards of the deck cannot be had (the
// address-space limit leaves less than its 0.8 MB: under ulimit -v about
// 243,000 KB the main work array fits and this one does not): the run stops
// saying what it was making, how much, and the limit, not with a bare
// std::bad_alloc.
TEST(RunFiles, NoMemoryToReadTheFirstCardsSaysWhatAndHowMuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits and AddressSanitizer exclude each other";
#endif
  TempDir dir;
  write_file("deck.dat", channel(1));
  EXPECT_EXIT(std::_Exit(plan_under_a_tight_limit()), ::testing::ExitedWithCode(1),
              "NO MEMORY FOR THE WORK ARRAY OF 200000 WORDS \\(0\\.80 MB\\) THAT READS THE "
              "FIRST CARDS OF THE DECK: [0-9.]+ MB OF THE ADDRESS-SPACE LIMIT OF [0-9.]+ MB "
              "\\(ulimit -v [0-9]+\\) ARE IN USE: RUN STOPPED");
}

}  // namespace
}  // namespace flowfe
