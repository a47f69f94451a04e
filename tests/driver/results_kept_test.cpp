// The faults a run meets from its surroundings and what each leaves: a rerun
// refused for memory keeps every earlier file byte for byte, a signal the
// run inherited as ignored stays ignored, a folder shared by two users (two
// decks with VTK step files among them) and a read-only working folder
// take runs, SIGKILL never leaves the graphics file
// cut mid-step (kept as two copies, or written in place and cut back by the
// next run) nor a hand-over half done, and a signal stops a skyline
// factorisation between columns.
// Every run is the program binary as a child process, on a small deck.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "core/file_safety.hpp"
#include "core/row_name_support.hpp"
#include "core/run_guards.hpp"
#include "core/run_stop.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "driver/address_limit_support.hpp"
#include "driver/child_run_support.hpp"
#include "solvers/element_assembly.hpp"
#include "solvers/skyline_symmetric.hpp"

namespace flowfe {
namespace {

using testing::ChildOptions;
using testing::ChildRun;
using testing::DeckFolder;
using testing::strip_deck;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The hexahedral channel of 10 x 10 x 20 on the skyline path: a profile of
// tens of MB above the work array.
std::string skyline_channel() { return testing::skyline_hex_channel(10, 10, 20); }

// ---- a rerun refused for memory --------------------------------------------

struct Refusal {
  const char* name;
  std::string (*deck)();
  rlim_t megabytes;     // RLIMIT_AS of the rerun
  const char* message;  // the refusal on the screen
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class MemoryRefusal : public testing::AddressLimitTable<Refusal> {};

// Each row would catch a rerun whose memory check (at the first solve)
// comes after the earlier listing, graphics file and step files were
// replaced or removed.
TEST_P(MemoryRefusal, LeavesTheEarlierFilesByteForByte) {
  const Refusal& p = GetParam();
  const ChildRun first = folder().run();
  ASSERT_EQ(first.status, 0) << first.screen;
  const auto before = testing::files_of(folder().path());
  const ChildRun r = run_under(p.megabytes << 20);
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_TRUE(has(r.screen, p.message)) << r.screen;
  EXPECT_EQ(r.files, before) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MemoryRefusal,
    ::testing::Values(Refusal{"Sparse", testing::sparse_example_duct, 320, "ADDRESS SPACE"},
                      Refusal{"Skyline", skyline_channel, 258, "THE SKYLINE SOLVER NEEDS"}),
    row_name<Refusal>);

// ---- signals inherited as ignored ------------------------------------------

struct Ignored {
  const char* name;
  int sig;
};

void PrintTo(const Ignored& i, std::ostream* os) { *os << i.name; }

class IgnoredSignal : public ::testing::TestWithParam<Ignored> {};

// nohup (SIGHUP) and a background job of a script (SIGINT) start the run
// with the signal ignored: the signal, sent while the steps run, does not
// end it.
TEST_P(IgnoredSignal, StaysIgnored) {
  const Ignored& p = GetParam();
  DeckFolder f(strip_deck(1, 300));
  ChildOptions o;
  o.ignored_signals = {p.sig};
  o.while_running = [&](pid_t pid, const std::filesystem::path& dir) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(dir / "ZUVE0002.UNV") &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, p.sig);
  };
  const ChildRun r = f.run(o);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_FALSE(has(r.screen, "RUN INTERRUPTED")) << r.screen;
  EXPECT_EQ(r.files.count("ZUVE0300.UNV"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, IgnoredSignal,
                         ::testing::Values(Ignored{"NohupSighup", SIGHUP},
                                           Ignored{"BackgroundSigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a folder shared by two users ------------------------------------------

// The other user: nobody (from root), or this user facing a lock file it may
// not write (mode 0444).
ChildOptions as_other_user() {
  ChildOptions o;
  if (::geteuid() == 0) {
    o.user = 65534;
    o.group = 65534;
  }
  return o;
}

struct Shared {
  const char* name;
  mode_t lock_mode;  // a lock file left by an earlier run of another user; 0: none
};

void PrintTo(const Shared& s, std::ostream* os) { *os << s.name; }

class SharedFolder : public ::testing::TestWithParam<Shared> {};

// A lock file of another user (mode 0644 owned by root, or 0444) is opened
// read-only and locked; a lock file a run makes in a folder all may write is
// writable by all.
TEST_P(SharedFolder, AnotherUserRunsAfterTheFirst) {
  const Shared& p = GetParam();
  DeckFolder f(strip_deck(0, 2));
  std::filesystem::permissions(f.path(), std::filesystem::perms::all);
  std::filesystem::permissions(f.path() / "deck.dat", std::filesystem::perms::all);
  const auto lock = f.path() / "flowfe.lock";
  if (p.lock_mode != 0) {
    f.write("flowfe.lock", "");
    ::chmod(lock.c_str(), p.lock_mode);
  } else {
    ASSERT_EQ(f.run().status, 0);  // the first user's run makes the lock file
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0666, 0666u);
  }
  ChildOptions o = as_other_user();
  o.answers = p.lock_mode != 0 ? "deck.dat\n\n\n" : "deck.dat\n\n\n\n\n";
  const ChildRun r = f.run(o);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_FALSE(has(r.screen, "LOCK FILE")) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Rows, SharedFolder,
                         ::testing::Values(Shared{"LockLeftReadOnly", 0444},
                                           Shared{"LockLeftByOwner", 0644},
                                           Shared{"LockMadeByTheFirstRun", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two decks with VTK results and no print interval in one folder shared by
// all (mode 1777), the second run by another user: each deck's step files
// bear its own name, and neither run replaces or refuses the other's.
TEST(SharedFolder, TwoDecksWithVtkStepFilesKeepTheirResultsApart) {
  DeckFolder f(testing::vtk_strip_deck(2));
  f.write("other.dat", testing::vtk_strip_deck(2));
  std::filesystem::permissions(f.path(),
                               std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  const ChildRun first = f.run();
  ASSERT_EQ(first.status, 0) << first.screen;
  for (const char* name : {"deck_0001.vtk", "deck_0002.vtk"})
    EXPECT_EQ(first.files.count(name), 1u) << name;
  ChildOptions o = as_other_user();
  o.answers = "other.dat\n\n\n";
  const ChildRun r = f.run(o);
  EXPECT_EQ(r.status, 0) << r.screen;
  for (const auto& [name, text] : first.files) {
    if (name.starts_with("deck")) {
      EXPECT_EQ(r.files.at(name), text) << name;
    }
  }
  EXPECT_EQ(r.files.at("other_0002.vtk"), first.files.at("deck_0002.vtk"));
  EXPECT_EQ(r.files.count("ZUVE0001.vtk"), 0u);
}

// A working folder the run may not write (its listing and graphics file
// named into another folder, no per-step files) needs no lock.
TEST(SharedFolder, AReadOnlyWorkingFolderTakesARunThatWritesElsewhere) {
  DeckFolder f(strip_deck(0, 2));
  DeckFolder out("");
  std::filesystem::permissions(out.path(), std::filesystem::perms::all);
  ChildOptions o = as_other_user();
  if (o.user == 0) GTEST_SKIP() << "a folder is read-only for root only as another user";
  ::chmod(f.path().c_str(), 0555);
  o.answers = "deck.dat\n" + (out.path() / "deck.lst").string() + "\n" +
              (out.path() / "deck.unv").string() + "\n";
  const ChildRun r = f.run(o);
  ::chmod(f.path().c_str(), 0700);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(r.files.count("flowfe.lock"), 0u);
  EXPECT_TRUE(std::filesystem::exists(out.path() / "deck.unv"));
}

// ---- SIGKILL and the graphics file -----------------------------------------

struct Kill {
  const char* name;
  // The file system taken as one that cannot exchange two names: the
  // graphics file is written in place, and the next run in the folder
  // cuts a step the kill left cut back to the recorded whole length.
  bool in_place;
};

void PrintTo(const Kill& k, std::ostream* os) { *os << k.name; }

class Sigkill : public ::testing::TestWithParam<Kill> {};

// The graphics file of a run without a print interval, killed at a spread
// of moments while its steps run, holds whole steps only: its length is the
// mesh part and a whole number of steps (every step writes records of one
// length), and it is a prefix of the whole run's file.  Kept as two copies
// it is so at once; written in place, once the next run has taken the
// folder (here one that stops at its first question).
TEST_P(Sigkill, LeavesTheGraphicsFileWithWholeStepsOnly) {
  const Kill& p = GetParam();
  DeckFolder one(strip_deck(0, 1)), two(strip_deck(0, 2));
  ASSERT_EQ(one.run().status, 0);
  ASSERT_EQ(two.run().status, 0);
  const std::size_t first = testing::slurp(one.path() / "deck.unv").size();
  const std::size_t step = testing::slurp(two.path() / "deck.unv").size() - first;
  ASSERT_GT(step, 0u);
  const std::size_t mesh = first - step;
  for (int delay_ms : {60, 110, 170, 230, 290, 350, 420, 500, 610, 730}) {
    DeckFolder f(strip_deck(0, 100000));
    ChildOptions o;
    if (p.in_place) o.environment = {{"FLOWFE_TEST_NO_EXCHANGE", "1"}};
    o.while_running = [&](pid_t pid, const std::filesystem::path&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      ::kill(pid, SIGKILL);
    };
    ChildRun r = f.run(o);
    ASSERT_EQ(r.signal, SIGKILL);
    if (p.in_place) {
      ChildOptions next;
      next.answers = "";
      r = f.run(next);
      EXPECT_EQ(r.files.count(WHOLE_RECORD), 0u);
    }
    if (!r.files.count("deck.unv")) continue;  // killed before its first step was whole
    const std::string& unv = r.files.at("deck.unv");
    ASSERT_GE(unv.size(), mesh) << delay_ms;
    EXPECT_EQ((unv.size() - mesh) % step, 0u) << "killed after " << delay_ms << " ms";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Sigkill,
                         ::testing::Values(Kill{"TwoCopies", false}, Kill{"InPlace", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rerun killed between two renames of its hand-over (the kill injected
// into the fourth plain rename: the journal's, step 1's file's and the
// graphics file's are done, after the earlier files stepped aside under
// their held names; the listing's, the last of all, not): the new graphics
// file stands with the journal and the held earlier files, and the next run
// in the folder completes the hand-over before anything else, the held
// files (the earlier listing, graphics file and steps 1 and 2) removed.
// Needs strace to place the kill.
TEST(Sigkill, BetweenTheRenamesOfTheHandOverIsCompletedByTheNextRun) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  DeckFolder f(strip_deck(1, 2));
  ASSERT_EQ(f.run().status, 0);
  f.write(".answers", "deck.dat\n\n\n\n\n\n");
  const std::string cmd = "cd '" + f.path().string() +
                          "' && strace -f -o /dev/null -e trace=rename "
                          "-e inject=rename:signal=SIGKILL:when=4 '" FLOWFE_BINARY
                          "' < .answers > /dev/null 2>&1";
  EXPECT_NE(std::system(cmd.c_str()), 0);
  std::filesystem::remove(f.path() / ".answers");
  auto files = testing::files_of(f.path());
  ASSERT_EQ(files.count(HANDOVER_JOURNAL), 1u);
  ASSERT_EQ(files.count("deck.lst.part"), 1u);
  EXPECT_EQ(files.count("deck.unv.part"), 0u);
  ChildOptions next;
  next.answers = "";
  const ChildRun r = f.run(next);
  EXPECT_TRUE(has(r.screen, "COMPLETED NOW (1 FILES TOOK THEIR NAMES, 4 EARLIER FILES REMOVED)"))
      << r.screen;
  EXPECT_EQ(r.files.at("deck.lst"), files.at("deck.lst.part"));
  EXPECT_EQ(r.files.count("ZUVE0002.UNV"), 0u);
  EXPECT_EQ(r.files.count(HANDOVER_JOURNAL), 0u);
  for (const auto& [name, text] : r.files) {
    EXPECT_FALSE(name.ends_with(".part")) << name;
    EXPECT_FALSE(name.ends_with(".earlier")) << name;
  }
}

// ---- a signal during a long phase of a step ---------------------------------

// A signal that came before a long phase of the step stops it at its next
// safe point (between two columns of a factorisation, two elements of the
// assembly): the run stops (128 + the signal) instead of going on to the
// phase's end.  Each phase in a child process (the signal's flag stays set
// in it).
int factorise_after_a_signal() {
  watch_interrupts();
  std::raise(SIGTERM);
  // A 3 x 3 symmetric profile: diagonals 4, one term above the second and
  // the third (1-based addresses of the diagonals).
  const std::int32_t maxa[] = {1, 2, 4, 6};
  double a[] = {4.0, 4.0, 1.0, 4.0, 1.0};
  double v[] = {1.0, 1.0, 1.0};
  Units units;
  Switches sw;
  try {
    SACTCL(a, v, maxa, 3, 5, 1, units, sw);
  } catch (const RunStop& s) {
    return s.status;
  }
  return 0;
}

int assemble_after_a_signal() {
  watch_interrupts();
  std::raise(SIGTERM);
  // One element of one equation into a one-term profile.
  Units units;
  Switches sw;
  ElemCtx c;
  c.units = &units;
  c.sw = &sw;
  double a[] = {0.0}, rhs[] = {0.0}, ske[] = {2.0}, rhse[] = {1.0}, sp[] = {0.0};
  const std::int32_t maxa[] = {1, 2}, lm[] = {1};
  c.ASKYU = RVec(a, 1);
  c.ASKYL = RVec(a, 1);
  c.RHSVEC = RVec(rhs, 1);
  c.MAXA = IVec(const_cast<std::int32_t*>(maxa), 2);
  try {
    assemble_element_matrix(c, 1, lm, RMat(ske, 1, 1), rhse, sp, Symmetrize::RowByRow);
  } catch (const RunStop& s) {
    return s.status;
  }
  return 0;
}

struct Phase {
  const char* name;
  int (*after_a_signal)();
};

void PrintTo(const Phase& p, std::ostream* os) { *os << p.name; }

class LongPhase : public ::testing::TestWithParam<Phase> {};

TEST_P(LongPhase, StopsAtItsNextSafePointOnASignal) {
  EXPECT_EXIT(std::_Exit(GetParam().after_a_signal()), ::testing::ExitedWithCode(128 + SIGTERM),
              "");
}

INSTANTIATE_TEST_SUITE_P(Rows, LongPhase,
                         ::testing::Values(Phase{"SkylineFactorisation",
                                                 factorise_after_a_signal},
                                           Phase{"Assembly", assemble_after_a_signal}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
