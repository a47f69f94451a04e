// flowfe-mpi under mpirun on two processes against the sequential flowfe:
// the same results, and a failure that stops every process with a nonzero
// status and the message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_run_support.hpp"
#include "core/hex_channel_deck.hpp"

namespace flowfe {
namespace {

using testing::hex_channel;

struct MpiRun {
  int status = -1;
  std::string screen, listing, unv;
};

// Runs `program` (a command line) on the deck in a fresh directory, answering
// the console with the deck name and two blank answers.
MpiRun run_in_dir(const std::string& program, const std::string& deck) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "flowfe-mpi-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  std::ofstream(dir / "test.dat") << deck;
  std::ofstream(dir / "answers.txt") << "test.dat\n\n\n";
  const std::string cmd =
      "cd '" + dir.string() + "' && " + program + " < answers.txt > screen.txt 2>&1";
  const int st = std::system(cmd.c_str());
  MpiRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.screen = testing::slurp(dir / "screen.txt");
  r.listing = testing::slurp(dir / "test.lst");
  r.unv = testing::slurp(dir / "test.unv");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

MpiRun sequential(const std::string& deck) { return run_in_dir("'" FLOWFE_BINARY "'", deck); }

MpiRun on_processes(int np, const std::string& deck) {
  return run_in_dir(
      "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
      "OMPI_MCA_rmaps_base_oversubscribe=1 '" FLOWFE_MPIEXEC "' -np " +
          std::to_string(np) + " --oversubscribe '" FLOWFE_MPI_BINARY "'",
      deck);
}

MpiRun two_processes(const std::string& deck) { return on_processes(2, deck); }

// How often `what` occurs in `text`.
int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The graphics files of two runs, word by word: the same words, and the
// numbers the same to `tolerance` of the largest number of the first.
void expect_same_numbers(const std::string& first, const std::string& second, double tolerance) {
  std::istringstream a(first), b(second);
  std::vector<std::string> wa, wb;
  for (std::string w; a >> w;) wa.push_back(w);
  for (std::string w; b >> w;) wb.push_back(w);
  ASSERT_EQ(wa.size(), wb.size());
  ASSERT_GT(wa.size(), 1000u);
  double largest = 0.0;
  for (const std::string& w : wa) largest = std::max(largest, std::fabs(std::atof(w.c_str())));
  int numbers = 0;
  for (std::size_t k = 0; k < wa.size(); ++k) {
    char* end = nullptr;
    const double x = std::strtod(wa[k].c_str(), &end);
    if (*end != '\0') {
      EXPECT_EQ(wa[k], wb[k]) << k;
      continue;
    }
    const double y = std::strtod(wb[k].c_str(), nullptr);
    EXPECT_LE(std::fabs(x - y), tolerance * largest)
        << "word " << k << ": " << wa[k] << " against " << wb[k];
    ++numbers;
  }
  EXPECT_GT(numbers, 1000);
}

// The example duct on the sparse path (ISPARS = 1 on the control card).
std::string sparse_duct() {
  std::string deck =
      testing::slurp(std::filesystem::path(FLOWFE_SOURCE_DIR) / "examples" / "duct3d.dat");
  const std::string control =
      "    1    0    0   20  0.00E+00  1.00E-08    1    0    0    0    0\n";
  const auto at = deck.find(control);
  if (at == std::string::npos) return {};
  std::string sparse = control;
  sparse[sparse.size() - 2] = '1';
  return deck.substr(0, at) + sparse + deck.substr(at + control.size());
}

TEST(MpiRun, TwoProcessesGiveTheSequentialResults) {
  const std::string deck = sparse_duct();
  ASSERT_FALSE(deck.empty());
  const MpiRun seq = sequential(deck);
  const MpiRun par = two_processes(deck);
  ASSERT_EQ(seq.status, 0) << seq.screen;
  ASSERT_EQ(par.status, 0) << par.screen;
  EXPECT_NE(par.screen.find("END OF CALCULATION"), std::string::npos);
  EXPECT_NE(par.screen.find(" THE SPARSE SOLVER RUNS ON    2 PROCESSES"), std::string::npos)
      << par.screen;
  // The graphics file, word by word: the same words, and the numbers (the
  // velocities with twelve decimals) the same to 1e-10 of the largest.
  expect_same_numbers(seq.unv, par.unv, 1e-10);
}

// Three processes (an odd count: MUMPS's tree splits unevenly) solve both
// systems of a penalty channel, the unsymmetric iterations and the
// symmetric mesh solve of a second instance: the graphics file is the
// sequential one to 1e-8 of its largest value, as the penalty factor's
// condition allows.
TEST(MpiRun, ThreeProcessesGiveTheSequentialPenaltyChannel) {
  const std::string deck = hex_channel(5, 4, 9);
  const MpiRun seq = sequential(deck);
  const MpiRun par = on_processes(3, deck);
  ASSERT_EQ(seq.status, 0) << seq.screen;
  ASSERT_EQ(par.status, 0) << par.screen;
  EXPECT_NE(par.screen.find(" THE SPARSE SOLVER RUNS ON    3 PROCESSES"), std::string::npos)
      << par.screen;
  // Two solver instances: the iterations' and the mesh solve's.
  EXPECT_EQ(occurrences(par.screen, "Initializing solver..."), 2) << par.screen;
  expect_same_numbers(seq.unv, par.unv, 1e-8);
}

// The iteration limit reached after two parallel factorisations (a
// tolerance the channel cannot meet in one iteration): rank 0 stops with the
// message in the listing while the other processes wait for its next call,
// and every process ends with a nonzero status.
TEST(MpiRun, AStopAfterParallelSolvesStopsEveryProcess) {
  std::string deck = hex_channel(4, 4, 6);
  const std::string control =
      "    1    0    0    8      0.00      0.00    1    0    0    0    1\n";
  const auto at = deck.find(control);
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, control.size(),
               "    1    0    0    1      0.00  1.00E-14    1    0    0    0    1\n");
  const MpiRun par = on_processes(3, deck);
  EXPECT_NE(par.status, 0);
  const std::string message =
      "IT IS ACHIEVED MAXIMUM     1 ITERATIONS WITHOUT MAKING CONVERGENCE";
  EXPECT_NE(par.screen.find(message), std::string::npos) << par.screen;
  EXPECT_NE(par.listing.find(message), std::string::npos);
  EXPECT_EQ(par.screen.find("END OF CALCULATION"), std::string::npos);
  // Both factorisations ran on the three processes before the stop.
  EXPECT_NE(par.screen.find(" THE SPARSE SOLVER RUNS ON    3 PROCESSES"), std::string::npos);
  EXPECT_EQ(occurrences(par.screen, "Starting factorization..."), 2) << par.screen;
}

// A node that no element uses: rank 0 refuses the deck while the other
// processes wait for their first solver call, and every process stops with a
// nonzero status.
TEST(MpiRun, AStopOnTheFirstProcessStopsEveryProcess) {
  std::string deck = sparse_duct();
  ASSERT_FALSE(deck.empty());
  const std::string count = "       277    1";
  const std::string last = "277 1 1 1 0 1 1 1 1 1 1 1 1 1 1\n";
  ASSERT_NE(deck.find(count), std::string::npos);
  ASSERT_NE(deck.find(last), std::string::npos);
  const auto c = deck.find(count), n = deck.find(last) + last.size();
  deck = deck.substr(0, c) + "       278    1" +
         deck.substr(c + count.size(), n - c - count.size()) +
         "278 0 0 0 1 1 1 1 1 1 1 1 0.5 0.5 2\n" + deck.substr(n);
  const MpiRun par = two_processes(deck);
  EXPECT_NE(par.status, 0);
  EXPECT_NE(par.screen.find("NODE 278 FIELD 1 IS FREE, BUT NO ELEMENT USES THE NODE"),
            std::string::npos)
      << par.screen;
  EXPECT_NE(par.listing.find("NODE 278 FIELD 1 IS FREE, BUT NO ELEMENT USES THE NODE"),
            std::string::npos);
  EXPECT_EQ(par.screen.find("END OF CALCULATION"), std::string::npos);
}

}  // namespace
}  // namespace flowfe
