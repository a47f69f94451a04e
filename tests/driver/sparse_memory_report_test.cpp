// The memory a run says it needs, against what it takes: 3-D decks on the
// sparse and the skyline solver are run as child processes, and the figure of
// "WITH THE SPARSE (SKYLINE) SOLVER YOU NEED ... MB RAM MEMORY" is compared with the
// child's own peak resident memory (wait4's ru_maxrss): never under it, at
// most 1.3 times it, on a small deck (where the program's code and libraries
// are most of the peak) and on channels whose factorisation is most of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>

#include "core/deck_run_support.hpp"
#include "core/test_dir_support.hpp"
#include "driver/child_run_support.hpp"

namespace flowfe {
namespace {

namespace fs = std::filesystem;
using testing::hex_channel;

struct MeasuredRun {
  int status = -1;
  double peak_mb = 0.0;  // the child's peak resident memory, 1e6 bytes
  std::string screen;
};

// Runs flowfe in `dir` on the deck `name`, its answers from a file; the
// child's own resource use comes back from wait4.
MeasuredRun run_measured(const fs::path& dir, const std::string& name) {
  std::ofstream(dir / "answers.txt") << name << "\n\n\n\n\n\n";
  MeasuredRun r;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("answers.txt", O_RDONLY);
    const int out = open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the child's peak holds the sanitizer's own memory
    // besides the program's: its quarantine of freed blocks and the stacks of
    // every allocation are turned off, leaving its shadow and redzones.
    std::string asan =
        "quarantine_size_mb=0:thread_local_quarantine_size_kb=0:malloc_context_size=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan = std::string(given) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
#endif
    execl(FLOWFE_BINARY, FLOWFE_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peak_mb = static_cast<double>(ru.ru_maxrss) * 1024.0 / 1e6;  // ru_maxrss is in KiB
  r.screen = testing::slurp(dir / "screen.txt");
  return r;
}

// The figure said by a run, or -1 without the line.
double said_mb(const std::string& screen) {
  std::smatch m;
  if (!std::regex_search(screen, m,
                         std::regex(
                             R"(WITH THE (?:SPARSE|SKYLINE) SOLVER YOU NEED\s+([0-9.]+)\s+MB)")))
    return -1.0;
  return std::stod(m[1]);
}

struct Size {
  const char* name;
  std::string (*deck)();
};

void PrintTo(const Size& z, std::ostream* os) { *os << z.name; }

// The skyline channel as a transient of two steps: a long, narrow channel
// whose profile is small against what its steps carry besides (the rounding
// errors of the steps, in samples of every node's values).
std::string transient_skyline_channel() {
  std::string deck = testing::skyline_hex_channel(2, 2, 600);
  const std::string steady = "    1    1    1    1    0    1    1", steps = "    1 1.000E+00\n";
  const auto at = deck.find(steady), step = deck.find(steps);
  if (at == std::string::npos || step == std::string::npos) return {};
  deck.replace(at, steady.size(), "    1    1    0    1    0    1    1");
  deck.replace(step, steps.size(), "    2 5.000E-01\n");
  return deck;
}

class MemoryReport : public ::testing::TestWithParam<Size> {};

// At every size and on both paths the figure is at or above the run's peak
// resident memory and at most 1.3 times it: the program, the work array,
// the matrix (the profile), MUMPS's estimate and the BLAS buffers each
// counted once, MUMPS's enlarged working space (mapped, never touched) left
// out.  On a small deck the program's code and libraries are most of the
// peak.
TEST_P(MemoryReport, IsNeverUnderThePeakNorFarAboveIt) {
  const Size& z = GetParam();
  TempDir dir;
  const std::string deck = z.deck();
  ASSERT_FALSE(deck.empty());
  std::ofstream(fs::current_path() / "deck.dat") << deck;
  const MeasuredRun run = run_measured(fs::current_path(), "deck.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  const double said = said_mb(run.screen);
  ASSERT_GT(said, 0.0) << run.screen;
  ASSERT_GT(run.peak_mb, 0.0);
#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the peak holds the sanitizer's shadow and redzones,
  // which the program cannot see: on a small deck they outweigh the program
  // itself, so only the upper bound holds there.
  EXPECT_GE(said, run.peak_mb) << "said " << said << " MB, peak " << run.peak_mb << " MB";
#endif
  EXPECT_LE(said, 1.3 * run.peak_mb) << "said " << said << " MB, peak " << run.peak_mb << " MB";
  // The work array's own line stays: the work array alone.
  std::smatch w;
  ASSERT_TRUE(
      std::regex_search(run.screen, w,
                        std::regex(R"(YOU NEED FOR SOLVING THIS PROBLEM\s+([0-9.]+)\s+MB)")));
  EXPECT_LT(std::stod(w[1]), said);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MemoryReport,
    ::testing::Values(
        Size{"SparseExampleDuctOf21NodeBricks", testing::sparse_example_duct},
        Size{"SparseChannel6x6x12", [] { return hex_channel(6, 6, 12); }},
        Size{"SparseChannel10x10x20", [] { return hex_channel(10, 10, 20); }},
        // MUMPS's estimate above HUGE_HEAP_MIN_MB: the factorisation in huge
        // pages, whose rounding the figure counts.
        Size{"SparseChannel14x14x24SlowInHugePages", [] { return hex_channel(14, 14, 24); }},
        Size{"SkylineExampleDuctOf21NodeBricks",
             [] { return testing::slurp(fs::path(FLOWFE_SOURCE_DIR) / "examples/duct3d.dat"); }},
        // The mesh solve after each step reserves its own profile in WORK.
        Size{"SkylineChannel10x10x20", [] { return testing::skyline_hex_channel(10, 10, 20); }},
        Size{"SkylineTransientChannel2x2x600", transient_skyline_channel}),
    [](const auto& info) { return std::string(info.param.name); });

class SameListing : public ::testing::TestWithParam<Size> {};

// Each row would catch a listing whose memory line counts what the run
// holds resident, which moves by a page or two from run to run (the sparse
// duct said 17.00 MB in a quarter of its runs and 18.00 MB in the rest): a
// run whose environment holds 1.5 MB more (copied onto its stack, resident)
// writes the same listing as one without, byte for byte.
TEST_P(SameListing, FromRunToRun) {
  const Size& z = GetParam();
  testing::DeckFolder f(z.deck());
  testing::ChildOptions plain;
  plain.answers = "deck.dat\n\n\n\n\n\n";
  const testing::ChildRun one = f.run(plain);
  ASSERT_EQ(one.status, 0) << one.screen;
  testing::ChildOptions more = plain;
  for (int k = 0; k < 15; ++k)
    more.environment.emplace_back("FLOWFE_TEST_BALLAST_" + std::to_string(k),
                                  std::string(100000, 'x'));
  const testing::ChildRun two = f.run(more);
  ASSERT_EQ(two.status, 0) << two.screen;
  const std::string& listing = two.files.at("deck.lst");
  ASSERT_NE(listing.find("SOLVER YOU NEED"), std::string::npos);
  EXPECT_TRUE(listing == one.files.at("deck.lst"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SameListing,
    ::testing::Values(Size{"SparseExampleDuctOf21NodeBricks", testing::sparse_example_duct},
                      Size{"SkylineChannel6x6x12",
                           [] { return testing::skyline_hex_channel(6, 6, 12); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
