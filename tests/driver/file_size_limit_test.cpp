// Runs of the program under a file-size limit (a full disk as a run meets
// it): the first write, flush or close that fails stops the run with
// "CANNOT WRITE FILE name: reason" and a nonzero exit.  Every per-step file
// left under its own name is whole; the failed file goes when it is staged or
// held no whole step, and a listing or graphics file that held whole steps is
// cut back to the end of the last one and kept, the screen saying which.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

#include "core/test_dir_support.hpp"
#include "driver/child_run_support.hpp"

namespace flowfe {
namespace {

using testing::ChildOptions;
using testing::ChildRun;
using testing::DeckFolder;
using testing::strip_deck;

ChildRun run_limited(const std::string& deck, rlim_t limit) {
  DeckFolder f(deck);
  ChildOptions o;
  o.file_size = limit;
  return f.run(o);
}

struct Limit {
  const char* name;
  int nprint;
  // The limit from the file sizes of the run without one.
  rlim_t (*limit)(const ChildRun& whole);
  const char* file;          // the file the message names
  bool listing_says_it_too;  // the listing is another, whole file
  bool kept;                 // the file held whole steps: cut back and kept
};

void PrintTo(const Limit& l, std::ostream* os) { *os << l.name; }

class FileSizeLimit : public ::testing::TestWithParam<Limit> {};

// The step the screen names as the last whole one (-1: none named).
int last_whole_step(const std::string& screen, const std::string& file) {
  std::smatch m;
  const std::regex re("FILE " + std::regex_replace(file, std::regex("\\."), "\\.") +
                      " CUT BACK TO THE END OF STEP ([0-9]+), THE LAST WHOLE STEP");
  return std::regex_search(screen, m, re) ? std::stoi(m[1]) : -1;
}

// Each row would catch a unit whose failed write, flush or close the run
// passed over (the run printed "END OF CALCULATION" over a cut file and
// exited 0), and a file of whole steps that the failure removed or left cut
// in the middle of a step.
TEST_P(FileSizeLimit, FirstFailedWriteStopsTheRunKeepingWhatWasWhole) {
  const Limit& l = GetParam();
  const ChildRun whole = run_limited(strip_deck(l.nprint), 0);
  ASSERT_EQ(whole.status, 0) << whole.screen;
  const ChildRun r = run_limited(strip_deck(l.nprint), l.limit(whole));
  EXPECT_NE(r.status, 0);
  const std::string msg = std::string(" CANNOT WRITE FILE ") + l.file + ": File too large\n";
  EXPECT_NE(r.screen.find(msg), std::string::npos) << r.screen;
  const std::string listing = r.files.count("deck.lst") ? r.files.at("deck.lst") : "";
  EXPECT_EQ(listing.find(msg) != std::string::npos, l.listing_says_it_too || l.kept) << listing;
  EXPECT_EQ(r.screen.find("END OF CALCULATION"), std::string::npos);
  EXPECT_EQ(r.files.count(l.file), l.kept ? 1u : 0u) << l.file;
  if (l.kept) {
    // Whole steps, then (in the listing, where it fits) the message.
    const int step = last_whole_step(r.screen, l.file);
    EXPECT_GE(step, 1) << r.screen;
    std::string text = r.files.at(l.file);
    if (const auto at = text.find(msg); at != std::string::npos) text.erase(at);
    // The measured memory figure of the listing moves between runs.
    EXPECT_EQ(without_times(text), without_times(whole.files.at(l.file).substr(0, text.size())))
        << l.file;
    // The graphics file of a run of just those steps is the same file.
    if (std::string(l.file) == "deck.unv") {
      const ChildRun shorter = run_limited(strip_deck(l.nprint, step), 0);
      EXPECT_EQ(text, shorter.files.at("deck.unv"));
    }
  }
  // A per-step file under its own name is the whole file of its step; the
  // file that failed is not left under its name, cut.
  for (const auto& [name, text] : r.files) {
    EXPECT_FALSE(name.ends_with(".part")) << name;
    if (name.starts_with("ZUVE")) {
      EXPECT_NE(name, l.file);
      EXPECT_EQ(text, whole.files.at(name)) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FileSizeLimit,
    ::testing::Values(
        // The listing is cut while the input stage echoes the deck: it is
        // still staged, and goes, with the staged graphics file.
        Limit{"ListingDuringInput", 1, [](const ChildRun&) -> rlim_t { return 1024; }, "deck.lst",
              false, false},
        // Only the last buffer of the listing fails, when the run ends: the
        // close is checked as well as every write; the listing goes back to
        // its last whole step.
        Limit{"ListingAtTheEnd", 1,
              [](const ChildRun& w) -> rlim_t { return w.files.at("deck.lst").size() - 1; },
              "deck.lst", false, true},
        // The listing fills in mid-run: every whole step's tables stay.
        Limit{"ListingMidRun", 1,
              [](const ChildRun& w) -> rlim_t { return w.files.at("deck.lst").size() * 4 / 5; },
              "deck.lst", false, true},
        // The file of step 1 fails at its close, while the listing has room:
        // it is dropped, and no later step runs.
        Limit{"StepFileAtItsClose", 1,
              [](const ChildRun& w) -> rlim_t { return w.files.at("ZUVE0001.UNV").size() - 1; },
              "ZUVE0001.UNV", true, false},
        // Without a print interval every step adds its results to the
        // graphics file, which fills in mid-run while the listing has room:
        // it keeps every whole step.
        Limit{"GraphicsFileMidRun", 0,
              [](const ChildRun& w) -> rlim_t { return w.files.at("deck.lst").size() + 200; },
              "deck.unv", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit of the last row lies inside the graphics file's growth.
TEST(FileSizeLimit, GraphicsFileOutgrowsTheListingWithoutAPrintInterval) {
  const ChildRun whole = run_limited(strip_deck(0), 0);
  ASSERT_EQ(whole.status, 0);
  EXPECT_GT(whole.files.at("deck.unv").size(), whole.files.at("deck.lst").size() + 1000);
}

}  // namespace
}  // namespace flowfe
