// The memory the sparse path says a run needs, against what the run takes:
// a 3-D duct on the sparse solver is run as a child process, and the figure of
// "WITH THE SPARSE SOLVER YOU NEED ... MB RAM MEMORY" is compared with the
// child's own peak resident memory (wait4's ru_maxrss).  The figure must cover
// at least half of the peak: the program's code, libraries and runtime are
// part of what a run needs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "core/deck_run_support.hpp"
#include "core/test_dir_support.hpp"

namespace flowfe {
namespace {

namespace fs = std::filesystem;

// The example duct of 21-node hexahedra with ISPARS = 1 on its control card.
std::string sparse_duct() {
  std::string deck = testing::slurp(fs::path(FLOWFE_SOURCE_DIR) / "examples/duct3d.dat");
  const std::string control =
      "    1    0    0   20  0.00E+00  1.00E-08    1    0    0    0    0\n";
  const auto at = deck.find(control);
  if (at == std::string::npos) return {};
  deck[at + control.size() - 2] = '1';
  return deck;
}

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

TEST(SparseMemoryReport, CoversAtLeastHalfThePeakOfA3DRun) {
  TempDir dir;
  const std::string deck = sparse_duct();
  ASSERT_FALSE(deck.empty()) << "the duct's control card has changed";
  std::ofstream(fs::current_path() / "duct.dat") << deck;
  const MeasuredRun run = run_measured(fs::current_path(), "duct.dat");
  ASSERT_EQ(run.status, 0) << run.screen;
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(run.screen, m,
                        std::regex(R"(WITH THE SPARSE SOLVER YOU NEED\s+([0-9.]+)\s+MB)")))
      << run.screen;
  const double said = std::stod(m[1]);
  ASSERT_GT(run.peak_mb, 0.0);
  EXPECT_GE(said, 0.5 * run.peak_mb) << "said " << said << " MB, peak " << run.peak_mb << " MB";
  // The work array's own line stays: the work array alone.
  std::smatch w;
  ASSERT_TRUE(
      std::regex_search(run.screen, w,
                        std::regex(R"(YOU NEED FOR SOLVING THIS PROBLEM\s+([0-9.]+)\s+MB)")));
  EXPECT_LT(std::stod(w[1]), said);
}

}  // namespace
}  // namespace flowfe
