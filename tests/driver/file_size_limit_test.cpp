// Runs of the program under a file-size limit (a full disk as a run meets
// it): the first write, flush or close that fails stops the run with
// "CANNOT WRITE FILE name: reason" and a nonzero exit, and every per-step
// file left under its own name is whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>

#include "core/deck_run_support.hpp"

namespace flowfe {
namespace {

namespace fs = std::filesystem;

// A strip of eight 4-node quadrilaterals along x, penalty formulation, the
// inlet velocity prescribed, five steps; NPRINT as given (1: every step writes
// its own ZUVEnnnn.UNV file; 0: the results go to the graphics file).
std::string strip_deck(int nprint) {
  using testing::ifmt;
  const int nx = 8, np = 2 * (nx + 1);
  std::string d = "STRIP OF QUADRILATERALS\n    2\n";
  d += ifmt(10, np) + "    1    1    0    1" + ifmt(5, nprint) + "    1    1    0    0    0\n";
  d += "    0    0    0   15      0.00     0.001    1    0    0    0    0\n";
  d += "    1    0\n    5     0.100\n";
  for (int n = 1; n <= np; ++n) {
    const int ix = (n - 1) / 2, iy = (n - 1) % 2;
    const bool fixed = ix == 0;  // the inlet; the walls slide
    const char* uv = fixed ? " 1 1" : " 0 1";
    d += ifmt(3, n) + uv + " 1 0 1 1 1 1 1 1 1 " + std::to_string(ix) + ".000 " +
         std::to_string(iy) + ".000  0.000\n";
  }
  d += "    2" + ifmt(10, nx) + "    0    0    0\n    1    1    4 1.000D+06\n";
  for (int e = 1; e <= nx; ++e) {
    const int a = 2 * e - 1;
    d += ifmt(10, e) + ifmt(10, a) + ifmt(10, a + 2) + ifmt(10, a + 3) + ifmt(10, a + 1) +
         ifmt(10, 1) + "\n";
  }
  d += "      1.00    0    0\n      0.00      0.00      0.00      0.01      0.00      0.00\n";
  d += "    2    0\n1, 1, 1, 1.0\n2, 1, 1, 1.0\n";
  d += "      0.00      0.00      0.00      0.00      0.00\n";
  d += "    1    2\n    1    2\n     0.000     1.000\n 1.000E+06     1.000\nSTOP\n";
  return d;
}

struct LimitedRun {
  int status = -1;
  std::string screen, listing;
  std::map<std::string, std::string> files;  // every file the run left, by name
};

// Runs the program on `deck` in a fresh directory in a child process whose
// files may not grow past `limit` bytes (no limit when 0), with SIGXFSZ
// ignored so that a write past the limit fails with EFBIG; the screen goes
// through a pipe, which the limit does not reach.
LimitedRun run_limited(const std::string& deck, rlim_t limit) {
  std::string tmpl = (fs::temp_directory_path() / "flowfe-fsize-XXXXXX").string();
  const fs::path dir(mkdtemp(tmpl.data()));
  std::ofstream(dir / "deck.dat") << deck;
  std::ofstream(dir / "answers.txt") << "deck.dat\n\n\n";
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("answers.txt", O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    signal(SIGXFSZ, SIG_IGN);
    if (limit > 0) {
      const rlimit r{limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
    }
    execl(FLOWFE_BINARY, FLOWFE_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  LimitedRun r;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    r.screen.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  for (const auto& e : fs::directory_iterator(dir))
    r.files[e.path().filename().string()] = testing::slurp(e.path());
  if (auto it = r.files.find("deck.lst"); it != r.files.end()) r.listing = it->second;
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

struct Limit {
  const char* name;
  int nprint;
  // The limit from the file sizes of the run without one.
  rlim_t (*limit)(const LimitedRun& whole);
  const char* file;          // the file the message names
  bool listing_says_it_too;  // the listing is another, whole file
};

void PrintTo(const Limit& l, std::ostream* os) { *os << l.name; }

class FileSizeLimit : public ::testing::TestWithParam<Limit> {};

// Each row would catch a unit whose failed write, flush or close the run
// passed over (the run printed "END OF CALCULATION" over a cut file and
// exited 0).
TEST_P(FileSizeLimit, FirstFailedWriteStopsTheRunNamingTheFile) {
  const Limit& l = GetParam();
  const LimitedRun whole = run_limited(strip_deck(l.nprint), 0);
  ASSERT_EQ(whole.status, 0) << whole.screen;
  const LimitedRun r = run_limited(strip_deck(l.nprint), l.limit(whole));
  EXPECT_NE(r.status, 0);
  const std::string msg = std::string(" CANNOT WRITE FILE ") + l.file + ": File too large\n";
  EXPECT_NE(r.screen.find(msg), std::string::npos) << r.screen;
  EXPECT_EQ(r.listing.find(msg) != std::string::npos, l.listing_says_it_too) << r.listing;
  EXPECT_EQ(r.screen.find("END OF CALCULATION"), std::string::npos);
  // A per-step file under its own name is the whole file of its step; the
  // file that failed is not left under its name, cut.
  EXPECT_EQ(r.files.count(l.file), 0u) << l.file;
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
        // The listing is cut while the input stage echoes the deck.
        Limit{"ListingDuringInput", 1, [](const LimitedRun&) -> rlim_t { return 1024; },
              "deck.lst", false},
        // Only the last buffer of the listing fails, when the run ends: the
        // close is checked as well as every write.
        Limit{"ListingAtTheEnd", 1,
              [](const LimitedRun& w) -> rlim_t { return w.files.at("deck.lst").size() - 1; },
              "deck.lst", false},
        // The file of step 1 fails at its close, while the listing has room:
        // it is dropped, and no later step runs.
        Limit{"StepFileAtItsClose", 1,
              [](const LimitedRun& w) -> rlim_t { return w.files.at("ZUVE0001.UNV").size() - 1; },
              "ZUVE0001.UNV", true},
        // Without a print interval every step adds its results to the
        // graphics file, which fills in mid-run while the listing has room.
        Limit{"GraphicsFileMidRun", 0,
              [](const LimitedRun& w) -> rlim_t { return w.files.at("deck.lst").size() + 200; },
              "deck.unv", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit of the last row lies inside the graphics file's growth.
TEST(FileSizeLimit, GraphicsFileOutgrowsTheListingWithoutAPrintInterval) {
  const LimitedRun whole = run_limited(strip_deck(0), 0);
  ASSERT_EQ(whole.status, 0);
  EXPECT_GT(whole.files.at("deck.unv").size(), whole.files.at("deck.lst").size() + 1000);
}

}  // namespace
}  // namespace flowfe
