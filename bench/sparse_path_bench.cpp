// The sparse path against the solver's floor.
//
// For a two-dimensional case (lid-driven cavity of 9-node quadrilaterals) and
// a three-dimensional one (channel of 8-node hexahedra) the program runs a
// whole steady deck in this process, each case in a child process of its own
// so that its peak memory is its own, and prints:
//   - the phases of a Newton iteration on the sparse path: assembly (element
//     routines and scatter), the analysis (once per pattern), factorisation
//     and solution, per iteration;
//   - bare MUMPS on the matrix of the last iteration, in the same process
//     and with the program's heap preparation: its analysis, its first
//     factorisation and the median of its later refactorisations and
//     solutions;
//   - the ratio of the median iteration on the kept pattern to the median
//     bare refactorisation and solution;
//   - the peak resident memory against the MUMPS factor storage plus the
//     arrays of the mesh (the memory the program reports it needs);
//   - bare MUMPS with each fill-reducing ordering on the same matrix.
//
//   flowfe_sparse_path_bench [cavity N] [hex NX NY NZ] [deck FILE] [--orderings]
//                            [--repeat K]
// (--repeat K: each case K times, each in a fresh process, and the medians
// of their ratios)
// (deck FILE: a deck of one's own, with ISPARS = 1, given by its full path)
// Without cases: cavity 64 and hex 20 20 32 (about 35,000 equations each).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_state.hpp"
#include "driver/run.hpp"
#include "solvers/heap.hpp"
#include "solvers/sparse_solver.hpp"

#ifndef FLOWFE_BENCH_DIR
#define FLOWFE_BENCH_DIR "bench"
#endif

extern "C" int MPI_Init(int* argc, char*** argv);

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Megabytes are 10^6 bytes throughout, as MUMPS and the program count them
// (/proc counts KiB).

// A memory line of /proc/self/status ("VmHWM:" the peak, "VmRSS:" the
// present resident memory) of this process, MB.
double status_mb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) * 1.024e-3;
  return 0.0;
}

// The memory the program reports it needs (the arrays of the mesh), MB.
double reported_need_mb(const std::string& screen) {
  const std::string tag = "YOU NEED FOR SOLVING THIS PROBLEM";
  const auto at = screen.find(tag);
  return at == std::string::npos ? 0.0 : std::atof(screen.c_str() + at + tag.size());
}

// The median of `v` (the mean of the middle two of an even count), 0 when
// empty.
double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

struct Bare {
  double analysis_s = 0, flops = 0, factor_mb = 0;
  // The first factorisation after the analysis, and the medians of the
  // refactorisations and solutions after it.
  double first_factor_s = 0, factor_s = 0, solve_s = 0, factor_solve_s = 0;
  // The whole sequence of `counted` factorisations: the analysis and every
  // factorisation and solution, the first (in fresh memory) included.
  double sequence_s = 0;
  int ordering_used = -1;
};

// Bare MUMPS on (IRN, JCN, A) with the program's heap and controls: the same
// preparation before and after the analysis (solvers/heap.hpp), the
// detection of null pivots in the first factorisation only.  Analysis once, then
// `repeat` factorisations and solutions (at least two); the sequence time
// counts the first `counted` of them.
Bare bare_mumps(int n, std::vector<MUMPS_INT> irn, std::vector<MUMPS_INT> jcn,
                std::vector<double> a, int ordering, int repeat, int counted) {
  DMUMPS_STRUC_C id{};
  id.sym = 0;
  id.par = 1;
  id.comm_fortran = flowfe::SPARSE_COMM;
  id.job = -1;
  dmumps_c(&id);
  id.icntl[0] = id.icntl[1] = id.icntl[2] = -1;
  id.icntl[3] = 0;
  id.icntl[6] = ordering;
  id.icntl[13] = 150;
  // The program's detection of null pivots: in the first factorisation
  // after the analysis only.
  id.icntl[23] = 1;
  id.cntl[2] = flowfe::NULL_PIVOT_THRESHOLD;
  id.n = n;
  id.nnz = static_cast<MUMPS_INT8>(a.size());
  id.irn = irn.data();
  id.jcn = jcn.data();
  id.a = a.data();
  std::vector<double> rhs(n);
  id.rhs = rhs.data();
  Bare b;
  auto t = Clock::now();
  flowfe::prepare_heap_for_analysis(n, id.nnz);
  id.job = 1;
  dmumps_c(&id);
  flowfe::prepare_heap_for_factorisation(id.infog[16]);
  b.analysis_s = since(t);
  b.sequence_s = b.analysis_s;
  b.ordering_used = id.infog[6];
  std::vector<double> fs, ss, both;
  for (int k = 0; k < std::max(repeat, 2) && id.info[0] >= 0; ++k) {
    std::fill(rhs.begin(), rhs.end(), 1.0);
    t = Clock::now();
    id.job = 2;
    dmumps_c(&id);
    const double f = since(t);
    t = Clock::now();
    id.job = 3;
    dmumps_c(&id);
    const double s = since(t);
    id.icntl[23] = 0;
    if (k == 0) {
      b.first_factor_s = f;
    } else {
      fs.push_back(f);
      ss.push_back(s);
      both.push_back(f + s);
    }
    if (k < counted) b.sequence_s += f + s;
  }
  b.factor_s = median(fs);
  b.solve_s = median(ss);
  b.factor_solve_s = median(both);
  b.flops = id.rinfog[2];
  const auto words = [](int w) { return w < 0 ? -1e6 * w : static_cast<double>(w); };
  b.factor_mb = 8.0 * words(id.infog[8]) / 1e6;
  if (id.info[0] < 0) std::printf("  bare MUMPS failed: INFO(1) = %d\n", id.info[0]);
  id.job = -2;
  dmumps_c(&id);
  return b;
}

// The ratios of one run of a case, sent to the parent process.
struct Ratios {
  double kept = 0, mean = 0, whole = 0, first_run = 0, first_bare = 0, assembly = 0, factor = 0;
};

int run_case(const std::vector<std::string>& args, bool orderings, int report_fd) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("flowfe-sparse-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string cmd = "python3 '" FLOWFE_BENCH_DIR "/make_channel_deck.py'";
  std::string name;
  for (const std::string& a : args) cmd += " " + a, name += (name.empty() ? "" : " ") + a;
  cmd += " --sparse > '" + (dir / "deck.dat").string() + "'";
  if (args[0] == "deck") cmd = "cp '" + args[1] + "' '" + (dir / "deck.dat").string() + "'";
  if (std::system(cmd.c_str()) != 0) {
    std::printf("%s: no deck (python3 and %s needed)\n", name.c_str(), FLOWFE_BENCH_DIR);
    return 1;
  }
  std::filesystem::current_path(dir);

  const double before_mb = status_mb("VmRSS:");
  flowfe::Run run;
  std::istringstream in("deck.dat\n\n\n");
  std::ostringstream screen;
  run.units.set_console(&screen, &in);
  run.sparse = std::make_shared<flowfe::SparsePasses>(run.units);
  // The matrix of the last iteration of the first pass, as the program holds
  // it; a 3-D penalty run releases it before each step's mesh solve.
  struct Matrix {
    int n = 0;
    std::vector<MUMPS_INT> irn, jcn;
    std::vector<double> a;
  } m;
  const auto capture = [&m](flowfe::SparseSystem& s) {
    flowfe::SparseAssembler& sa = s.assembler();
    sa.fold();
    m.n = s.equations();
    m.jcn.assign(sa.columns().begin(), sa.columns().end());
    m.irn.resize(m.jcn.size());
    sa.entry_rows(m.irn.data());
    m.a.assign(sa.values(), sa.values() + m.irn.size());
  };
  run.sparse->before_release = [&](int ipass, flowfe::SparseSystem& s) {
    if (ipass == 1) capture(s);
  };
  const auto t = Clock::now();
  const int status = flowfe::MAINPR(run, flowfe::default_stages());
  const double wall = since(t);
  const double peak = status_mb("VmHWM:");
  const double mesh_mb = reported_need_mb(screen.str());
  flowfe::SparseSystem& s = run.sparse->pass(1);
  const flowfe::SparseStats st = s.stats();
  if (s.equations() >= 0) capture(s);
  const int n = m.n;
  const int it = std::max(st.factorizations, 1);

  std::printf("\n%s: %d equations, %lld entries, status %d, %d Newton iterations, run %.2f s\n",
              name.c_str(), n, static_cast<long long>(m.a.size()), status, st.factorizations,
              wall);
  std::printf("  BLAS: %s\n", flowfe::loaded_blas().c_str());
  const double mean_iter = (st.assembly_s + st.factor_s + st.solve_s) / it;
  std::printf(
      "  mean of the run's iterations: assembly %.3f s, factorisation %.3f s, solution "
      "%.3f s (sum %.3f s); analysis %.3f s once (%d analyses)\n",
      st.assembly_s / it, st.factor_s / it, st.solve_s / it, mean_iter, st.analysis_s,
      st.analyses);
  const double per_iter = st.kept_iterations_s.empty() ? mean_iter : median(st.kept_iterations_s);
  std::printf(
      "  a Newton iteration on the kept pattern (%zu of them): the last, assembly %.3f s, "
      "factorisation %.3f s, solution %.3f s; the median %.3f s, the quickest %.3f s\n",
      st.kept_iterations_s.size(), st.last_assembly_s, st.last_factor_s, st.last_solve_s,
      per_iter, st.best_iteration_s);
  std::printf("  delayed pivots (INFOG(13)): last %d, most %d\n", st.delayed_pivots,
              st.max_delayed_pivots);

  const std::vector<MUMPS_INT>& irn = m.irn;
  const std::vector<MUMPS_INT>& jcn = m.jcn;
  const std::vector<double>& a = m.a;
  const int ordering = flowfe::ordering_for(flowfe::SPARSE_ORDERING, n, a.size());
  const int repeat = std::max(5, st.factorizations);
  const Bare b = bare_mumps(n, irn, jcn, a, ordering, repeat, std::max(1, st.factorizations));
  std::printf(
      "  bare MUMPS (ordering %d, same heap preparation): analysis %.3f s, first "
      "factorisation %.3f s; median of %d refactorisations %.3f s + solution %.3f s = "
      "%.3f s\n",
      b.ordering_used, b.analysis_s, b.first_factor_s, repeat - 1, b.factor_s, b.solve_s,
      b.factor_solve_s);
  const double first = st.first_factor_s.empty() ? 0.0 : st.first_factor_s.front();
  std::printf("  first factorisation / median refactorisation: run %.2f, bare %.2f\n",
              first / std::max(median(st.kept_factor_s), 1e-9), b.first_factor_s / b.factor_s);
  std::printf(
      "  RATIO iteration / bare refactorisation and solution (medians): %.2f "
      "on the kept pattern, %.2f as the run's mean with its analysis\n",
      per_iter / b.factor_solve_s, (mean_iter + st.analysis_s / it) / b.factor_solve_s);
  const double run_s = st.assembly_s + st.analysis_s + st.factor_s + st.solve_s;
  std::printf(
      "  RATIO whole run / bare MUMPS doing the same (one analysis, %d factorisations and "
      "solutions, the first in fresh memory): %.3f s / %.3f s = %.2f\n",
      st.factorizations, run_s, b.sequence_s, run_s / b.sequence_s);
  Ratios r;
  r.kept = per_iter / b.factor_solve_s;
  r.mean = (mean_iter + st.analysis_s / it) / b.factor_solve_s;
  r.whole = run_s / b.sequence_s;
  r.first_run = first / std::max(median(st.kept_factor_s), 1e-9);
  r.first_bare = b.first_factor_s / b.factor_s;
  r.assembly = median(st.kept_assembly_s) / b.factor_solve_s;
  r.factor = median(st.kept_factor_s) / b.factor_s;
  if (write(report_fd, &r, sizeof r) != sizeof r) std::printf("  (ratios not sent)\n");
  std::printf(
      "  peak RSS %.1f MB; MUMPS factors %.1f MB + mesh arrays %.1f MB; "
      "RATIO peak / (factors + mesh) %.2f; MUMPS's own use (INFOG(21)) %.0f MB\n",
      peak, st.factor_mb, mesh_mb, peak / (st.factor_mb + mesh_mb), st.mumps_mb);
  // The least any program can hold at MUMPS's peak: the process before the
  // run, the mesh arrays, the matrix in MUMPS's input form (row, column and
  // value of every entry) and what MUMPS itself uses.
  const double input_mb = 16.0 * static_cast<double>(a.size()) / 1e6;
  const double floor_mb = before_mb + mesh_mb + input_mb + st.mumps_mb;
  std::printf(
      "  floor: process %.1f + mesh %.1f + input matrix %.1f + MUMPS %.0f = %.1f MB; "
      "RATIO peak / floor %.2f, floor / (factors + mesh) %.2f\n",
      before_mb, mesh_mb, input_mb, st.mumps_mb, floor_mb, peak / floor_mb,
      floor_mb / (st.factor_mb + mesh_mb));
  if (orderings) {
    std::printf("  orderings on this matrix (bare MUMPS, median of 2 refactorisations):\n");
    std::printf("    %-8s %10s %10s %10s %12s %10s\n", "ICNTL(7)", "analysis", "factor", "solve",
                "flops", "factor MB");
    for (int o : {0, 2, 3, 4, 6}) {
      const Bare x = bare_mumps(n, irn, jcn, a, o, 3, 1);
      std::printf("    %-8d %10.3f %10.3f %10.3f %12.3e %10.1f\n", x.ordering_used, x.analysis_s,
                  x.factor_s, x.solve_s, x.flops, x.factor_mb);
    }
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int zero = 0;
  char** none = nullptr;
  MPI_Init(&zero, &none);
  std::vector<std::vector<std::string>> cases;
  bool orderings = false;
  int repeat = 1;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--orderings") {
      orderings = true;
    } else if (a == "--repeat" && k + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[k + 1]));
      k += 1;
    } else if ((a == "cavity" || a == "deck") && k + 1 < argc) {
      cases.push_back({a, argv[k + 1]});
      k += 1;
    } else if (a == "hex" && k + 3 < argc) {
      cases.push_back({a, argv[k + 1], argv[k + 2], argv[k + 3]});
      k += 3;
    }
  }
  if (cases.empty()) cases = {{"cavity", "64"}, {"hex", "20", "20", "32"}};
  int worst = 0;
  for (const auto& c : cases) {
    std::vector<Ratios> all;
    for (int k = 0; k < repeat; ++k) {
      std::fflush(stdout);
      int fd[2];
      if (pipe(fd) != 0) return 1;
      const pid_t pid = fork();
      if (pid == 0) {
        close(fd[0]);
        const int st = run_case(c, orderings && k == 0, fd[1]);
        std::fflush(stdout);
        _exit(st);
      }
      close(fd[1]);
      Ratios r;
      if (read(fd[0], &r, sizeof r) == sizeof r) all.push_back(r);
      close(fd[0]);
      int st = 0;
      waitpid(pid, &st, 0);
      worst = std::max(worst, WIFEXITED(st) ? WEXITSTATUS(st) : 1);
    }
    if (repeat > 1 && !all.empty()) {
      const auto med = [&all](double Ratios::*m) {
        std::vector<double> v;
        for (const Ratios& r : all) v.push_back(r.*m);
        return median(v);
      };
      std::string name;
      for (const std::string& a : c) name += (name.empty() ? "" : " ") + a;
      std::printf(
          "\n%s, MEDIANS OF %zu RUNS: iteration / bare %.2f on the kept pattern, %.2f as "
          "the run's mean with its analysis; whole run / bare %.2f; first factorisation / "
          "refactorisation: run %.2f, bare %.2f; assembly / bare refactorisation and "
          "solution %.3f; refactorisation / bare %.2f\n",
          name.c_str(), all.size(), med(&Ratios::kept), med(&Ratios::mean), med(&Ratios::whole),
          med(&Ratios::first_run), med(&Ratios::first_bare), med(&Ratios::assembly),
          med(&Ratios::factor));
    }
  }
  return worst;
}
