// What a run never does to results: write into a folder another run writes
// into (a deck named by its full path puts the listing and the graphics file
// beside the deck), run without its lock, leave a cut graphics file or a
// staged file when the terminal or the screen's pipe goes away, leave an
// earlier series of any length beside its own, replace an earlier run's Gmsh
// views without asking, or fail on a name too long for its staged suffix.
// Every run is the program binary as a child process; the files it leaves
// are compared byte for byte.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <thread>

#include "core/file_safety.hpp"
#include "core/test_dir_support.hpp"
#include "driver/child_run_support.hpp"

namespace flowfe {
namespace {

namespace fs = std::filesystem;
using testing::ChildOptions;
using testing::ChildRun;
using testing::DeckFolder;
using testing::strip_deck;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The files of a run with the measured memory figure of the listing masked.
std::map<std::string, std::string> masked(std::map<std::string, std::string> files) {
  for (auto& [name, text] : files) text = without_times(text);
  return files;
}

// Holds an exclusive flock on `path` as a live run does, for the object's life.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    ok_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

// The deck's folder holds an earlier run's files and is in use by a live run
// (its lock held here); the same deck run from another folder by its full
// path stops at once, naming the file and the lock, before any question on
// the files, and the deck's folder stays byte for byte.  Once the lock goes,
// the same run goes through.
TEST(OutputFolders, ADeckRunFromTwoFoldersNeverSharesTheDeckFolder) {
  DeckFolder deck(strip_deck(0, 2));
  ASSERT_EQ(deck.run().status, 0);
  const auto before = testing::files_of(deck.path());
  DeckFolder other(strip_deck(0, 2));
  ChildOptions o;
  o.answers = (deck.path() / "deck.dat").string() + "\n\n\n\n\n";
  {
    HeldLock live(deck.path() / "flowfe.lock");
    ASSERT_TRUE(live.ok());
    const ChildRun r = other.run(o);
    EXPECT_EQ(r.status, 1) << r.screen;
    EXPECT_TRUE(has(r.screen, "FILE " + (deck.path() / "deck.lst").string() +
                                  " WOULD GO INTO A FOLDER IN USE BY ANOTHER RUN (PID " +
                                  std::to_string(::getpid()) + ", LOCK FILE " +
                                  (deck.path() / "flowfe.lock").string() + "): RUN STOPPED"))
        << r.screen;
    EXPECT_FALSE(has(r.screen, "ALREADY EXISTS")) << r.screen;
    EXPECT_EQ(testing::files_of(deck.path()), before);
  }
  const ChildRun again = other.run(o);
  EXPECT_EQ(again.status, 0) << again.screen;
}

// A listing and a graphics name that are symbolic links into another
// folder (a bigger disk): the files are written there, staged beside the
// links' targets, the links stay, and that folder is locked as the run's
// own; a rerun replaces the targets the same way.
TEST(OutputFolders, ALinkedNameIsWrittenWhereTheLinkLeads) {
  DeckFolder f(strip_deck(0, 2));
  DeckFolder big("");
  fs::create_symlink(big.path() / "deck.lst", f.path() / "deck.lst");
  fs::create_symlink(fs::relative(big.path() / "deck.unv", f.path()), f.path() / "deck.unv");
  DeckFolder plain(strip_deck(0, 2));
  const ChildRun whole = plain.run();
  ASSERT_EQ(whole.status, 0) << whole.screen;
  for (const char* answers : {"deck.dat\n\n\n", "deck.dat\n\n\n\n\n"}) {
    ChildOptions o;
    o.answers = answers;
    const ChildRun r = f.run(o);
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(fs::is_symlink(f.path() / "deck.lst"));
    EXPECT_TRUE(fs::is_symlink(f.path() / "deck.unv"));
    const auto there = testing::files_of(big.path());
    EXPECT_EQ(there.count("flowfe.lock"), 1u);
    ASSERT_EQ(there.count("deck.unv"), 1u);
    EXPECT_EQ(there.at("deck.unv"), whole.files.at("deck.unv"));
    EXPECT_EQ(without_times(there.at("deck.lst")), without_times(whole.files.at("deck.lst")));
    for (const auto& [name, text] : there) EXPECT_FALSE(name.ends_with(".part")) << name;
  }
}

struct BrokenLock {
  const char* name;
  bool in_deck_folder;  // the lock of the deck's folder, the deck named by its full path
};

void PrintTo(const BrokenLock& b, std::ostream* os) { *os << b.name; }

class LockFile : public ::testing::TestWithParam<BrokenLock> {};

// A lock file that cannot be opened (a folder of that name) stops the run at
// once naming it and the reason; nothing in either folder changes.
TEST_P(LockFile, ThatCannotBeOpenedStopsTheRun) {
  const BrokenLock& p = GetParam();
  DeckFolder deck(strip_deck(0, 1));
  DeckFolder work(strip_deck(0, 1));
  const DeckFolder& broken = p.in_deck_folder ? deck : work;
  fs::create_directory(broken.path() / "flowfe.lock");
  const auto deck_before = testing::files_of(deck.path());
  ChildOptions o;
  o.answers = (deck.path() / "deck.dat").string() + "\n\n\n\n\n";
  const ChildRun r = work.run(o);
  EXPECT_EQ(r.status, 1) << r.screen;
  const std::string lock =
      p.in_deck_folder ? (deck.path() / "flowfe.lock").string() : std::string("flowfe.lock");
  EXPECT_TRUE(
      has(r.screen, "LOCK FILE " + lock + " CANNOT BE OPENED: Is a directory: RUN STOPPED"))
      << r.screen;
  EXPECT_EQ(testing::files_of(deck.path()), deck_before);
  for (const auto& [name, text] : r.files) EXPECT_FALSE(name.ends_with(".part")) << name;
}

INSTANTIATE_TEST_SUITE_P(Rows, LockFile,
                         ::testing::Values(BrokenLock{"InTheWorkingFolder", false},
                                           BrokenLock{"InTheDeckFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The last whole step an interruption line names (-1: no line).
int last_whole_step(const std::string& text) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"(AFTER STEP ([0-9]+), THE LAST WHOLE STEP)")))
    return std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex(R"(STEP ([0-9]+) IS THE LAST WHOLE STEP)")))
    return std::stoi(m[1]);
  return -1;
}

// The graphics file of an uninterrupted run of `steps` steps.
std::string graphics_of(int steps) {
  DeckFolder f(strip_deck(0, steps));
  return f.run().files["deck.unv"];
}

struct Hangup {
  const char* name;
  int sig;
  const char* signal;  // its name in the interruption line
  // The file system taken as one that cannot exchange two names: the
  // graphics file is written in place.
  bool in_place = false;
};

void PrintTo(const Hangup& h, std::ostream* os) { *os << h.name; }

class Signals : public ::testing::TestWithParam<Hangup> {};

// Without a print interval every step adds its results to the graphics
// file.  A signal while the steps run: exit 128 + the signal, the line in
// the listing naming the last whole step, no staged file, and a graphics
// file equal byte for byte to that of a run of just those steps, whether
// it is kept as two copies or written in place.
TEST_P(Signals, EndTheRunAtTheLastWholeStep) {
  const Hangup& p = GetParam();
  DeckFolder f(strip_deck(0, 9999));
  ChildOptions o;
  if (p.in_place) o.environment = {{"FLOWFE_TEST_NO_EXCHANGE", "1"}};
  o.while_running = [&](pid_t pid, const fs::path& dir) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const auto grown = [&] {
      std::error_code ec;
      const auto size = fs::file_size(dir / "deck.unv", ec);
      return !ec && size > 20000;
    };
    while (!grown() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, p.sig);
  };
  const ChildRun r = f.run(o);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 128 + p.sig) << r.screen;
  EXPECT_EQ(has(r.screen, "CANNOT EXCHANGE TWO NAMES"), p.in_place) << r.screen;
  ASSERT_EQ(r.files.count("deck.lst"), 1u);
  const std::string& listing = r.files.at("deck.lst");
  EXPECT_TRUE(has(listing, std::string("RUN INTERRUPTED BY ") + p.signal));
  const int step = last_whole_step(listing);
  ASSERT_GE(step, 1) << r.screen;
  for (const auto& [name, text] : r.files) {
    EXPECT_FALSE(name.ends_with(".part")) << name;
    EXPECT_NE(name, WHOLE_RECORD);
  }
  EXPECT_EQ(r.files.at("deck.unv"), graphics_of(step));
}

INSTANTIATE_TEST_SUITE_P(Rows, Signals,
                         ::testing::Values(Hangup{"SIGHUP", SIGHUP, "SIGHUP"},
                                           Hangup{"SIGQUIT", SIGQUIT, "SIGQUIT"},
                                           Hangup{"SIGTERM", SIGTERM, "SIGTERM"},
                                           Hangup{"SIGTERMInPlace", SIGTERM, "SIGTERM", true},
                                           Hangup{"SIGINTInPlace", SIGINT, "SIGINT", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen piped into a program that ends after a few lines (head): the
// run ends with 128 + SIGPIPE, the listing says why and which step is the
// last whole one, and the graphics file holds exactly those steps.
TEST(Signals, AScreenPipeThatClosesEndsTheRunAtTheLastWholeStep) {
  DeckFolder f(strip_deck(0, 9999));
  f.write(".answers", "deck.dat\n\n\n");
  const std::string cmd = "cd '" + f.path().string() +
                          "' && { '" FLOWFE_BINARY
                          "' < .answers 2>&1; echo $? > .status; } | head -c 200000 > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto files = testing::files_of(f.path());
  EXPECT_EQ(files.at(".status"), std::to_string(128 + SIGPIPE) + "\n");
  const std::string& listing = files.at("deck.lst");
  EXPECT_TRUE(has(listing, "CANNOT WRITE TO THE SCREEN (STANDARD OUTPUT): RUN STOPPED"));
  EXPECT_TRUE(has(listing, "RUN INTERRUPTED BY SIGPIPE"));
  const int step = last_whole_step(listing);
  ASSERT_GE(step, 1) << listing.substr(listing.size() - 300);
  for (const auto& [name, text] : files) EXPECT_FALSE(name.ends_with(".part")) << name;
  EXPECT_EQ(files.at("deck.unv"), graphics_of(step));
}

struct Earlier {
  const char* name;
  int nprint;
  // Files an earlier run (or a killed one) left, each with its text.
  std::vector<std::pair<const char*, const char*>> left;
  int count;  // the files the question counts
};

void PrintTo(const Earlier& e, std::ostream* os) { *os << e.name; }

class EarlierSeries : public ::testing::TestWithParam<Earlier> {};

// A rerun in a folder an earlier run left files in: ENTER at the question
// leaves the folder byte for byte as a run in a fresh folder leaves it; "N"
// stops the run with every file as it was.
TEST_P(EarlierSeries, IsAskedForAndRemovedWhole) {
  const Earlier& p = GetParam();
  DeckFolder fresh(strip_deck(p.nprint, 2));
  const ChildRun clean = fresh.run();
  ASSERT_EQ(clean.status, 0) << clean.screen;
  DeckFolder f(strip_deck(p.nprint, 2));
  for (const auto& [name, text] : p.left) f.write(name, text);
  const auto before = testing::files_of(f.path());
  ChildOptions no;
  no.answers = "deck.dat\nN\n";
  const ChildRun kept = f.run(no);
  EXPECT_EQ(kept.status, 1) << kept.screen;
  EXPECT_TRUE(has(kept.screen, std::to_string(p.count) + " FILES OF THE EARLIER SERIES"))
      << kept.screen;
  fs::remove(f.path() / "flowfe.lock");
  EXPECT_EQ(testing::files_of(f.path()), before);
  ChildOptions yes;
  yes.answers = "deck.dat\n\n\n\n";
  const ChildRun r = f.run(yes);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(masked(r.files), masked(clean.files));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EarlierSeries,
    ::testing::Values(
        // A series past step 9,999 (five and six digits) and its staged file.
        Earlier{"StepsPast9999",
                1,
                {{"ZUVE10000.UNV", "A\n"},
                 {"ZUVE10002.vtk", "B\n"},
                 {"ZUVE123456.UNV", "C\n"},
                 {"ZUVE10001.UNV.part", "D\n"}},
                4},
        // The Gmsh views of an earlier run and its VTK files, before a run
        // without a print interval.
        Earlier{
            "GmshViewsWithoutAPrintInterval",
            0,
            {{"EffectiveVelocity.pos", "V\n"}, {"Pressure.pos", "P\n"}, {"ZUVE0001.vtk", "S\n"}},
            3},
        // The staged files a killed run of another deck left.
        Earlier{"StagedFilesOfAnotherDeck",
                1,
                {{"other.lst.part", "L\n"}, {"other.unv.part", "G\n"}, {"ZUVE0009.UNV", "S\n"}},
                3}),
    [](const auto& info) { return std::string(info.param.name); });

// A deck named ZUVE10000.UNV whose run would write step 10,000's file under
// that name is refused before anything is written.
TEST(EarlierSeries, AnInputAStepPast9999WouldReplaceIsRefused) {
  DeckFolder f(strip_deck(1, 10002));
  fs::rename(f.path() / "deck.dat", f.path() / "ZUVE10000.UNV");
  const auto before = testing::files_of(f.path());
  ChildOptions o;
  o.answers = "ZUVE10000.UNV\n\n\n\n";
  const ChildRun r = f.run(o);
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_TRUE(has(r.screen,
                  "FILE ZUVE10000.UNV IS IN USE BY THIS RUN: IT IS AN INPUT, AND STEP "
                  "10000 WOULD WRITE ITS RESULTS UNDER THAT NAME"))
      << r.screen;
  auto after = r.files;
  after.erase("flowfe.lock");
  EXPECT_EQ(after, before);
}

// A deck name of 247 characters and more: the listing (251 characters) is
// staged under a shorter name and kept whole; a default listing name longer
// than the folder takes is asked again.
TEST(LongNames, AreStagedUnderANameThatFitsOrAskedAgain) {
  DeckFolder f(strip_deck(0, 1));
  const std::string name(247, 'd');
  fs::rename(f.path() / "deck.dat", f.path() / name);
  ChildOptions o;
  o.answers = name + "\n\n\n";
  const ChildRun r = f.run(o);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.files.count(name + ".lst"), 1u);
  EXPECT_EQ(r.files.count(name + ".unv"), 1u);
  for (const auto& [file, text] : r.files) EXPECT_FALSE(file.ends_with(".part")) << file;

  const std::string longer(252, 'e');
  fs::rename(f.path() / name, f.path() / longer);
  o.answers = longer + "\n\nshort.lst\n\nshort.unv\n";
  const ChildRun asked = f.run(o);
  ASSERT_EQ(asked.status, 0) << asked.screen;
  EXPECT_TRUE(has(asked.screen, "THE NAME IS LONGER THAN 255 CHARACTERS")) << asked.screen;
  EXPECT_EQ(asked.files.count("short.lst"), 1u);
  EXPECT_EQ(asked.files.count("short.unv"), 1u);
}

}  // namespace
}  // namespace flowfe
