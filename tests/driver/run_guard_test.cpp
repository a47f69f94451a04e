// What a run leaves in its folder when it does not run to its end: a rerun
// that is refused, answered "N", stopped before its first step with results
// (the rounding floor, a file-size limit, SIGTERM), refused for a disk too
// small for its rest, run by another user in a shared folder or whose
// hand-over fails leaves every earlier file byte for byte, a
// second run in a folder in use stops at once, SIGTERM ends a run with 143
// and a line in the listing, a run out of address space stops with a
// message instead of hanging, and a screen that cannot be written fails the
// run.  Every run is the program binary as a child process.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <regex>
#include <thread>

#include "core/row_name_support.hpp"
#include "driver/address_limit_support.hpp"
#include "driver/child_run_support.hpp"

namespace flowfe {
namespace {

using testing::ChildOptions;
using testing::ChildRun;
using testing::DeckFolder;
using testing::strip_deck;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The deck refused at its last card: the end card misspelt.
std::string refused(std::string deck) {
  deck.replace(deck.rfind("STOP"), 4, "STPO");
  return deck;
}

// The first run's deck: the strip with a print interval (ZUVE0001 ... 0005).
std::string strip() { return strip_deck(1); }
// The same refused at its last card, and the same at a penalty whose
// rounding floor stops the first step.
std::string refused_strip() { return refused(strip_deck(1)); }
std::string strip_at_penalty_1e16() {
  std::string deck = strip_deck(1);
  deck.replace(deck.find("1.000D+06"), 9, "1.000D+16");
  return deck;
}
// A steady channel on the skyline path whose one step takes its time.
std::string channel() { return testing::skyline_hex_channel(10, 10, 20); }

// The strip with a print interval past its first steps: a rerun stopped
// in them stops before its first results.
std::string strip_printing_late() { return strip_deck(5000, 10000); }
// Strips whose graphics file holds every step's results: 5.3 MB after 400
// steps, and a rerun of 800 steps that an 8 MB disk cannot hold.
std::string strip_of_400() { return strip_deck(0, 400); }
std::string strip_of_800() { return strip_deck(0, 800); }
// The strip whose VTK step files are named after its graphics file.
std::string vtk_strip() { return testing::vtk_strip_deck(3); }

struct Rerun {
  const char* name;
  std::string (*first)();  // the deck of the first run
  std::string (*rerun)();  // the deck of the rerun
  // deck, the earlier series (ENTER), the listing name and ENTER to replace
  // it, the graphics name and ENTER to replace it.
  const char* answers;
  const char* says;  // on the rerun's screen
  // A file-size limit of the rerun (ulimit -f), from the first run's files.
  rlim_t (*file_size)(const testing::ChildRun& first) = nullptr;
  const char* sigterm_on = nullptr;  // SIGTERM once the screen shows this
  bool small_disk = false;           // the folder on a disk of 8 MB
  bool other_user = false;  // the rerun by another user, the folder shared by all (mode 1777)
  // A fault strace injects into the rerun's system calls (its -e inject).
  const char* injected = nullptr;
};

void PrintTo(const Rerun& r, std::ostream* os) { *os << r.name; }

class Reruns : public ::testing::TestWithParam<Rerun> {};

// The folder of a row's runs: in the system's temporary folder, or on the
// small disk.
std::unique_ptr<DeckFolder> rerun_folder(const Rerun& p, const testing::SmallDisk* disk) {
  if (disk != nullptr) return std::make_unique<DeckFolder>(p.first(), disk->path());
  return std::make_unique<DeckFolder>(p.first());
}

// Each row would catch a rerun that removed the earlier series, or replaced
// the listing or the graphics file (or left an empty one), before it had
// every answer and the whole deck had passed, before its first step was
// whole, or before it had results of its own: a refusal, a stop for the
// rounding floor, a file-size limit and a SIGTERM inside the first step (a
// steady run's only one) or before the first print step, a rest of the run
// that the disk cannot hold, another user's rerun that could not remove the
// series, and a rename of the hand-over that fails.  The next run,
// answered "N", then finds nothing left to carry out: the folder stays as
// it was.
TEST_P(Reruns, LeaveEveryEarlierFileByteForByte) {
  const Rerun& p = GetParam();
  std::unique_ptr<testing::SmallDisk> disk;
  if (p.small_disk) {
    disk = std::make_unique<testing::SmallDisk>(8);
    if (!disk->mounted()) GTEST_SKIP() << "no small disk: a tmpfs cannot be mounted here";
  }
  if (p.other_user && ::geteuid() != 0) GTEST_SKIP() << "another user only from root";
  if (p.injected && !testing::have_strace()) GTEST_SKIP() << "no strace";
  const std::unique_ptr<DeckFolder> folder = rerun_folder(p, disk.get());
  const DeckFolder& f = *folder;
  if (p.other_user) {
    std::filesystem::permissions(f.path(), std::filesystem::perms::all |
                                               std::filesystem::perms::sticky_bit);
  }
  const ChildRun first = f.run();
  ASSERT_EQ(first.status, 0) << first.screen;
  f.write("deck.dat", p.rerun());
  const auto before = testing::files_of(f.path());
  ChildOptions o;
  o.answers = p.answers;
  if (p.file_size) o.file_size = p.file_size(first);
  if (p.other_user) o.user = o.group = 65534;
  if (p.injected)
    o.wrapper = {"strace", "-f", "-o", "/dev/null", "-e", "trace=rename", "-e", p.injected};
  std::filesystem::path screen;
  if (p.sigterm_on) screen = testing::signal_on_screen_text(o, f.path(), p.sigterm_on, SIGTERM);
  ChildRun r = f.run(o);
  if (p.sigterm_on) {
    r.screen = testing::slurp(screen);
    std::filesystem::remove(screen);
  }
  const std::string tail =
      r.screen.substr(r.screen.size() - std::min<std::size_t>(r.screen.size(), 2000));
  EXPECT_NE(r.status, 0) << tail;
  EXPECT_TRUE(has(r.screen, p.says)) << tail;
  EXPECT_TRUE(r.files == before) << testing::changed_files(before, r.files) << "\n" << tail;
  ChildOptions no;
  no.answers = "deck.dat\nN\n";
  const ChildRun next = f.run(no);
  EXPECT_FALSE(has(next.screen, "A RUN KILLED")) << next.screen;
  EXPECT_TRUE(next.files == before) << testing::changed_files(before, next.files);
}

constexpr const char* EVERY_ANSWER = "deck.dat\n\n\n\n\n\n";
constexpr const char* KEPT_WITH_THE_SERIES =
    "THE EARLIER FILES STAY AS THEY WERE (deck.lst, deck.unv, AND 5 FILES OF THE EARLIER "
    "SERIES): NO STEP OF THIS RUN IS WHOLE";
constexpr const char* KEPT_BEFORE_ITS_RESULTS =
    "THE EARLIER FILES STAY AS THEY WERE (deck.lst, deck.unv, AND 5 FILES OF THE EARLIER "
    "SERIES): NO STEP OF THIS RUN HAS WRITTEN RESULTS YET";

INSTANTIATE_TEST_SUITE_P(
    Rows, Reruns,
    ::testing::Values(
        Rerun{"RefusedDeck", strip, refused_strip, EVERY_ANSWER,
              "ZUVEnnnn FILES OF AN EARLIER RUN EXIST"},
        Rerun{"MissingAnswer", strip, strip, "deck.dat\n\n\n\n\n",
              "ZUVEnnnn FILES OF AN EARLIER RUN EXIST"},
        Rerun{"N", strip, strip, "deck.dat\nN\n", "ZUVEnnnn FILES OF AN EARLIER RUN EXIST"},
        Rerun{"BlankN", strip, strip, "deck.dat\n N\n", "ZUVEnnnn FILES OF AN EARLIER RUN EXIST"},
        Rerun{"RoundingFloorInTheFirstStep", strip, strip_at_penalty_1e16, EVERY_ANSWER,
              KEPT_WITH_THE_SERIES},
        // The file of step 1 cannot be closed whole.
        Rerun{"FileSizeLimitInTheFirstStep", strip, strip, EVERY_ANSWER, KEPT_WITH_THE_SERIES,
              [](const ChildRun& first) -> rlim_t {
                return first.files.at("ZUVE0001.UNV").size() - 1;
              }},
        Rerun{"SigtermInTheOneStepOfASteadyRun", channel, channel, "deck.dat\n\n\n\n\n",
              "RUN INTERRUPTED BY SIGTERM DURING STEP 1: NO STEP IS WHOLE\n THE EARLIER FILES "
              "STAY AS THEY WERE (deck.lst, deck.unv): NO STEP OF THIS RUN IS WHOLE",
              nullptr, "ITERATION ="},
        // Whole steps, none of them a print step yet: the hand-over at the
        // first whole step removed the series and left none in its place.
        Rerun{"SigtermBeforeTheFirstPrintStep", strip, strip_printing_late, EVERY_ANSWER,
              KEPT_BEFORE_ITS_RESULTS, nullptr, "STEP      1 OF"},
        // The listing fills the limit in the first steps: the first run's
        // listing of five steps less a byte.
        Rerun{"FileSizeLimitBeforeTheFirstPrintStep", strip, strip_printing_late, EVERY_ANSWER,
              KEPT_BEFORE_ITS_RESULTS,
              [](const ChildRun& first) -> rlim_t {
                return first.files.at("deck.lst").size() - 1;
              }},
        // The earlier 400 steps take 6.9 MB of the 8 MB disk, the rerun's
        // 800 about 14 MB: refused at its first step, not cut near step 470.
        Rerun{"RestOfTheRunLargerThanTheDisk", strip_of_400, strip_of_800, EVERY_ANSWER,
              "THE EARLIER FILES THIS RUN REPLACES, LESS THAN THE", nullptr, nullptr, true},
        // Another user cannot remove root's step files from a folder of
        // mode 1777: named before the first step, no hand-over begun.
        Rerun{"AnotherUserInASharedFolder", strip, strip, EVERY_ANSWER,
              "FILE ZUVE0001.UNV OF THE EARLIER SERIES CANNOT BE REMOVED BY THIS RUN: Operation "
              "not permitted",
              nullptr, nullptr, false, true},
        // Another user cannot replace root's listing there: the name is
        // asked again until the answers run out.
        Rerun{"AnotherUserOverAListingInASharedFolder", vtk_strip, vtk_strip, EVERY_ANSWER,
              "FILE deck.lst CANNOT BE REPLACED BY THIS RUN: Operation not permitted", nullptr,
              nullptr, false, true},
        // The rename of step 1's file (the second plain rename: the journal's
        // is the first) fails after the earlier files stepped aside: every
        // rename is put back and the journal removed.
        Rerun{"ARenameOfTheHandOverFails", strip, strip, EVERY_ANSWER,
              "CANNOT RENAME ZUVE0001.UNV.part TO ZUVE0001.UNV: Operation not permitted", nullptr,
              nullptr, false, false, "inject=rename:error=EPERM:when=2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole rerun replaces the series, staged leftovers of a killed run
// included (counted with it), and a refused deck in a fresh folder leaves its
// listing and no graphics file.
TEST(Reruns, AWholeRerunRemovesTheStagedLeftoversWithTheSeries) {
  DeckFolder f(strip_deck(1, 2));
  ASSERT_EQ(f.run().status, 0);
  f.write("ZUVE0150.vtk.part", "CUT\n");
  ChildOptions o;
  o.answers = "deck.dat\n\n\n\n\n\n";
  const ChildRun r = f.run(o);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, "3 FILES OF THE EARLIER SERIES")) << r.screen;
  EXPECT_EQ(r.files.count("ZUVE0150.vtk.part"), 0u);
  EXPECT_EQ(r.files.count("ZUVE0002.UNV"), 1u);
}

TEST(Reruns, ARefusedDeckInAFreshFolderLeavesItsListingAndNoGraphicsFile) {
  DeckFolder f(refused(strip_deck(1)));
  const ChildRun r = f.run();
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.files.count("deck.unv"), 0u);
  ASSERT_EQ(r.files.count("deck.lst"), 1u);
  EXPECT_TRUE(has(r.files.at("deck.lst"), "STPO")) << r.files.at("deck.lst");
  for (const auto& [name, text] : r.files) EXPECT_FALSE(name.ends_with(".part")) << name;
}

// A run finds the folder's lock held (here by the test itself): it stops at
// once naming the holder, and the folder is as it was.  Once the lock is
// let go, the same run goes through.
TEST(FolderLock, ASecondRunStopsAtOnceNamingTheFirst) {
  DeckFolder f(strip_deck(1, 1));
  const int fd = ::open((f.path() / "flowfe.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto before = testing::files_of(f.path());
  const ChildRun r = f.run();
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(has(r.screen, "IN USE BY ANOTHER RUN (PID " + std::to_string(::getpid()) + ","))
      << r.screen;
  EXPECT_FALSE(has(r.screen, "ENTER NAME OF INPUT FILE")) << r.screen;
  EXPECT_EQ(r.files, before);
  ::close(fd);
  EXPECT_EQ(f.run().status, 0);
}

// SIGTERM while the steps run: exit 128 + 15, no staged file left, the
// listing and the screen say at which step, and every step file is whole
// (all of one length: the steps write the same records).
TEST(Interruption, SigtermEndsTheRunWith143AndALineInTheListing) {
  DeckFolder f(strip_deck(1, 9999));
  ChildOptions o;
  o.while_running = [](pid_t pid, const std::filesystem::path& dir) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(dir / "ZUVE0003.UNV") &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGTERM);
  };
  const ChildRun r = f.run(o);
  EXPECT_EQ(r.status, 143) << r.screen;
  EXPECT_TRUE(has(r.screen, "RUN INTERRUPTED BY SIGTERM ")) << r.screen;
  EXPECT_TRUE(has(r.screen, " THE LAST WHOLE STEP")) << r.screen;
  ASSERT_EQ(r.files.count("deck.lst"), 1u);
  EXPECT_TRUE(has(r.files.at("deck.lst"), "RUN INTERRUPTED BY SIGTERM "));
  const std::string& one = r.files.at("ZUVE0001.UNV");
  for (const auto& [name, text] : r.files) {
    EXPECT_FALSE(name.ends_with(".part")) << name;
    if (name.starts_with("ZUVE")) {
      EXPECT_EQ(text.size(), one.size()) << name;
    }
  }
}

// SIGINT while the run waits at the listing question of a rerun: 130, the
// line on the screen, and the folder as it was.
TEST(Interruption, SigintAtAQuestionLeavesTheFolderAsItWas) {
  DeckFolder f(strip_deck(1, 2));
  ASSERT_EQ(f.run().status, 0);
  const auto before = testing::files_of(f.path());
  ChildOptions o;
  o.answers = "deck.dat\n\n";  // the deck, ENTER for the earlier series
  o.console_stays_open = true;
  const std::filesystem::path screen =
      testing::signal_on_screen_text(o, f.path(), "ENTER NAME OF OUTPUT FILE", SIGINT);
  const ChildRun r = f.run(o);
  const std::string text = testing::slurp(screen);
  std::filesystem::remove(screen);
  EXPECT_EQ(r.status, 130) << text;
  EXPECT_TRUE(has(text, "RUN INTERRUPTED BY SIGINT BEFORE THE FIRST STEP")) << text;
  EXPECT_EQ(r.files, before);
}

struct Room {
  const char* name;
  std::string (*deck)();
  rlim_t megabytes;     // RLIMIT_AS
  const char* message;  // what the screen says
};

void PrintTo(const Room& r, std::ostream* os) { *os << r.name; }

class AddressSpace : public testing::AddressLimitTable<Room> {};

// Each row would catch a run that ended in an uncaught exception or hung
// (the optimised BLAS retries a buffer it cannot map without end) under an
// address-space limit.
TEST_P(AddressSpace, ARunThatCannotFitStopsWithAMessage) {
  const Room& p = GetParam();
  const ChildRun r = run_under(p.megabytes << 20);
  EXPECT_EQ(r.signal, 0) << "hung, killed\n" << r.screen;
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_TRUE(has(r.screen, p.message)) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressSpace,
    ::testing::Values(Room{"WorkArray", [] { return strip_deck(1, 1); }, 120,
                           "NO MEMORY FOR THE WORK ARRAY OF 48000000 WORDS (192.00 MB)"},
                      Room{"SparseDuct", testing::sparse_example_duct, 320, "ADDRESS SPACE"}),
    row_name<Room>);

// The address space a refused run said it needed in all (in use and more),
// or -1.
double said_address_mb(const std::string& screen) {
  std::smatch m;
  if (std::regex_search(screen, m,
                        std::regex(
                            R"(NEEDS ([0-9]+) MB MORE ADDRESS SPACE \(([0-9]+) MB IN USE\))")) ||
      std::regex_search(
          screen, m,
          std::regex(
              R"(NEEDS ([0-9]+) MB OF ADDRESS SPACE FOR ITS BUFFERS \(([0-9]+) MB IN USE\))")))
    return std::stod(m[1]) + std::stod(m[2]);
  return -1.0;
}

struct NearNeed {
  const char* name;
  std::string (*deck)();
  const char* deciding;  // the check whose refusal marks the need
};

void PrintTo(const NearNeed& n, std::ostream* os) { *os << n.name; }

class AddressLimit : public testing::AddressLimitTable<NearNeed> {
 protected:
  // A run under a limit of `limit_mb` million bytes.
  ChildRun run_under_limit(double limit_mb) const {
    return run_under(static_cast<rlim_t>(limit_mb * 1e6));
  }
};

// Limits near the need: the need a refused run says (raised from refusal to
// refusal until a run goes through) is enough: a run given it and a few MB
// more ends 0 (the check counts nothing twice, and what it passes never
// hangs), and a limit a few MB below it is refused with the figures, never
// hung.  The BLAS maps its buffers before the solver's check; on a small
// deck its refusal marks the need, on a larger one the solver's.
TEST_P(AddressLimit, NearTheNeedEitherRunsOrStopsNeverHangs) {
  const NearNeed& p = GetParam();
  double need = -1.0;
  std::string last_refusal;
  for (double limit = 300; limit < 4000; limit = need + 2) {
    const ChildRun r = run_under_limit(limit);
    ASSERT_EQ(r.signal, 0) << "hung at " << limit << " MB\n" << r.screen;
    if (r.status == 0) break;
    ASSERT_EQ(r.status, 1) << r.screen;
    const double said = said_address_mb(r.screen);
    ASSERT_GT(said, need) << r.screen;
    need = said;
    last_refusal = r.screen;
  }
  EXPECT_TRUE(has(last_refusal, p.deciding)) << last_refusal;
  const ChildRun fits = run_under_limit(need + 8);
  EXPECT_EQ(fits.signal, 0) << "hung\n" << fits.screen;
  EXPECT_EQ(fits.status, 0) << "need " << need << " MB\n" << fits.screen;
  const ChildRun short_of_it = run_under_limit(need - 8);
  EXPECT_EQ(short_of_it.signal, 0) << "hung\n" << short_of_it.screen;
  EXPECT_EQ(short_of_it.status, 1) << short_of_it.screen;
  EXPECT_TRUE(has(short_of_it.screen, "ADDRESS SPACE")) << short_of_it.screen;
}

INSTANTIATE_TEST_SUITE_P(Rows, AddressLimit,
                         ::testing::Values(NearNeed{"SmallDuct", testing::sparse_example_duct,
                                                    "THE BLAS LIBRARY NEEDS"},
                                           NearNeed{"HexahedralChannel",
                                                    [] { return testing::hex_channel(8, 8, 16); },
                                                    "THE SPARSE SOLVER NEEDS"}),
                         row_name<NearNeed>);

// The skyline report counts the profile (two triangles of NWK terms, eight
// bytes each) on top of the words of the work array in use: a report of the
// work array alone understated a mesher-numbered 3-D deck 700-fold.
TEST(SkylineReport, CountsTheProfileBesidesTheWorkArray) {
  DeckFolder f(testing::slurp(std::filesystem::path(FLOWFE_SOURCE_DIR) / "examples/duct3d.dat"));
  const ChildRun r = f.run();
  ASSERT_EQ(r.status, 0) << r.screen;
  std::smatch nwk, work, need;
  const std::string& listing = r.files.at("deck.lst");
  ASSERT_TRUE(std::regex_search(listing, nwk, std::regex(R"(NWK=\s+([0-9]+))")));
  ASSERT_TRUE(std::regex_search(r.screen, work,
                                std::regex(R"(YOU NEED FOR SOLVING THIS PROBLEM\s+([0-9.]+))")));
  ASSERT_TRUE(std::regex_search(r.screen, need,
                                std::regex(R"(WITH THE SKYLINE SOLVER YOU NEED\s+([0-9.]+))")));
  const double profile_mb = std::stod(nwk[1]) * 16.0 / 1e6;
  EXPECT_GT(profile_mb, std::stod(work[1]));  // more than the work array itself
  EXPECT_GE(std::stod(need[1]) + 0.01, std::stod(work[1]) + profile_mb) << r.screen;
  EXPECT_TRUE(has(listing, "WITH THE SKYLINE SOLVER YOU NEED"));
}

// The screen on a full device: the run fails.
TEST(Screen, AScreenThatCannotBeWrittenFailsTheRun) {
  DeckFolder f(strip_deck(1, 1));
  ChildOptions o;
  o.screen_file = "/dev/full";
  EXPECT_NE(f.run(o).status, 0);
}

}  // namespace
}  // namespace flowfe
