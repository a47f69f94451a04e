// MUMPS front end: initialise, analyse, factorise, solve, terminate.
#include "solvers/sparse_solver.hpp"

#include <link.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "solvers/heap.hpp"
#include "solvers/sparse_assembler.hpp"

extern "C" int MPI_Init(int* argc, char*** argv);

namespace flowfe {

namespace {

// MUMPS control and status arrays are 1-based in their documentation and
// 0-based in the C record.
int& ICNTL(DMUMPS_STRUC_C& id, int i) { return id.icntl[i - 1]; }
int INFO(const DMUMPS_STRUC_C& id, int i) { return id.info[i - 1]; }
int INFOG(const DMUMPS_STRUC_C& id, int i) { return id.infog[i - 1]; }

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void start_message_passing() {
  static std::once_flag once;
  std::call_once(once, [] {
    int argc = 0;
    char** argv = nullptr;
    MPI_Init(&argc, &argv);
  });
}

void call(SparseSolver& s, int job) {
  s.MUMPSID.job = job;
  dmumps_c(&s.MUMPSID);
}

void release_arrays(SparseSolver& s) {
  s.IRN = {};
  s.JCN = {};
  s.A = {};
  s.RHS = {};
  s.MUMPSID.irn = nullptr;
  s.MUMPSID.jcn = nullptr;
  s.MUMPSID.a = nullptr;
  s.MUMPSID.rhs = nullptr;
}

void terminate(SparseSolver& s) {
  if (s.instance) {
    call(s, -2);
    s.instance = false;
  }
  release_arrays(s);
}

// Terminates the instance, releases the arrays and stops the run.
[[noreturn]] void fail(SparseSolver& s, Units& units) {
  units.write_list(SCREEN, {"Killing solver..."});
  terminate(s);
  units.write_list(SCREEN, {"ERROR IN SOLVER EXECUTION - STOPPING CALCULATION"});
  stop_run("sparse solver failed");
}

}  // namespace

SparseSolver::~SparseSolver() {
  if (instance) {
    // Left by a stop before the factorisation: terminate quietly.
    ICNTL(MUMPSID, 1) = -1;
    ICNTL(MUMPSID, 2) = -1;
    ICNTL(MUMPSID, 3) = -1;
    ICNTL(MUMPSID, 4) = 0;
    MUMPSID.job = -2;
    dmumps_c(&MUMPSID);
  }
}

namespace {

// Prints the initialisation line and creates the instance for N equations
// and NZ entries.
void create_instance(SparseSolver& s, int N, std::int64_t NZ, int ISYM, Units& units) {
  units.write_list(SCREEN, {"Initializing solver..."});
  start_message_passing();
  DMUMPS_STRUC_C& id = s.MUMPSID;
  id.sym = ISYM;
  id.par = 1;
  id.comm_fortran = SPARSE_COMM;
  call(s, -1);
  s.instance = true;
  id.n = N;
  id.nz = static_cast<MUMPS_INT>(std::min<std::int64_t>(NZ, INT_MAX));
  id.nnz = NZ;
}

// The controls, set after the initialisation call and before the analysis:
// no output, the enlarged working space and the ordering.
void set_controls(SparseSolver& s, int ordering) {
  DMUMPS_STRUC_C& id = s.MUMPSID;
  ordering = ordering_for(ordering, id.n, id.nnz);
  ICNTL(id, 1) = -1;
  ICNTL(id, 2) = -1;
  ICNTL(id, 3) = -1;
  ICNTL(id, 4) = 0;
  ICNTL(id, 7) = ordering;
  ICNTL(id, 14) = 150;
}

// The analysis, with the heap made ready for it and, after it, for the
// factorisation (see solvers/heap.hpp).
void analyse(SparseSolver& s, Units& units) {
  units.write_list(SCREEN, {"Starting analysis..."});
  DMUMPS_STRUC_C& id = s.MUMPSID;
  // The analysis's copies of the graph.
  prepare_heap(static_cast<std::size_t>(std::max<std::int64_t>(id.nnz, 0)) * 20 +
               static_cast<std::size_t>(std::max(id.n, 0)) * 128);
  call(s, 1);
  if (INFO(id, 1) < 0) fail(s, units);
  // The analysis's working memory goes back to the system (the
  // factorisation's blocks are larger and would not reuse it), and the top
  // of the heap is made ready for the factorisation's estimate of its memory
  // (INFOG(17), MB).
  release_free_memory();
  prepare_heap(static_cast<std::size_t>(std::max(INFOG(id, 17), 0)) << 20);
}

void factorise(SparseSolver& s, Units& units) {
  units.write_list(SCREEN, {"Starting factorization..."});
  call(s, 2);
  if (INFO(s.MUMPSID, 1) != 0) fail(s, units);
}

}  // namespace

int ordering_for(int requested, std::int64_t N, std::int64_t NZ) {
  const bool small_or_dense = N < 1000 || NZ > N * N / 10;
  return requested == 4 && small_or_dense ? 0 : requested;
}

void SPINIT(SparseSolver& s, int N, int NZ, int ISYM, Units& units) {
  create_instance(s, N, NZ, ISYM, units);
  DMUMPS_STRUC_C& id = s.MUMPSID;
  s.IRN.assign(NZ > 0 ? NZ : 0, 0);
  s.JCN.assign(NZ > 0 ? NZ : 0, 0);
  s.A.assign(NZ > 0 ? NZ : 0, 0.0);
  s.RHS.assign(N > 0 ? N : 0, 0.0);
  id.irn = s.IRN.data();
  id.jcn = s.JCN.data();
  id.a = s.A.data();
  id.rhs = s.RHS.data();
}

void SPFACT(SparseSolver& s, Units& units) {
  set_controls(s, SPARSE_ORDERING);
  analyse(s, units);
  factorise(s, units);
}

void SPSUBS(SparseSolver& s, double* V, Units& units) {
  const int N = s.MUMPSID.n;
  for (int i = 0; i < N; ++i) s.RHS[i] = V[i];
  call(s, 3);
  if (INFO(s.MUMPSID, 1) < 0) fail(s, units);
  for (int i = 0; i < N; ++i) V[i] = s.RHS[i];
}

void SPKILL(SparseSolver& s, Units& units) {
  units.write_list(SCREEN, {"Killing solver..."});
  terminate(s);
}

void SPSOLV(double* V, int NEQ, int ISYM, SparseAssembler& sa, Units& units) {
  if (NEQ < 1) return;
  std::int32_t NZ = 0;
  sa.SA_COUNT(NZ);
  SparseSolver s;
  // The entries in coordinates.
  prepare_heap(static_cast<std::size_t>(NZ) * 16);
  SPINIT(s, NEQ, NZ, ISYM, units);
  const std::int64_t nonzeros = sa.nonzeros();
  sa.SA_EXTRACT(NZ, s.IRN.data(), s.JCN.data(), s.A.data());
  sa.SA_KILL();
  if (nonzeros < 1) {
    units.write_list(SCREEN, {"Error in solver calling!"});
    stop_run("no entries for the sparse solver");
  }
  SPFACT(s, units);
  SPSUBS(s, V, units);
  SPKILL(s, units);
}

void SparseSystem::begin(int ISYM, int NEQ, const Connectivity& numbering) {
  const std::span<const std::int32_t> ID = numbering.ID, NEL = numbering.NEL;
  started_ = Clock::now();
  const bool same = ISYM == isym_ && NEQ == neq_ && std::ranges::equal(ID, id_) &&
                    std::ranges::equal(NEL, nel_);
  if (same && sa_.live()) {
    sa_.SA_REUSE();
  } else {
    // A new numbering: a new pattern, and a new instance at the next solve.
    release_solver();
    sa_.SA_INIT(ISYM);
    sa_.couple(NEQ, numbering);
    isym_ = ISYM;
    neq_ = NEQ;
    id_.assign(ID.begin(), ID.end());
    nel_.assign(NEL.begin(), NEL.end());
  }
}

void SparseSystem::release_solver() {
  if (!s_.instance) return;
  units_->write_list(SCREEN, {"Killing solver..."});
  terminate(s_);
  analysed_ = -1;
}

static_assert(sizeof(MUMPS_INT) == sizeof(std::int32_t), "the pattern's columns go to MUMPS as they are");

void SparseSystem::solve(double* V, int NEQ) {
  stats_.last_assembly_s = seconds_since(started_);
  stats_.assembly_s += stats_.last_assembly_s;
  sa_.fold();
  DMUMPS_STRUC_C& id = s_.MUMPSID;
  const bool fresh = !s_.instance || analysed_ != sa_.generation() || id.n != NEQ;
  if (fresh) {
    release_solver();
    // The rows of the entries.
    prepare_heap(static_cast<std::size_t>(sa_.entries()) * 4);
    create_instance(s_, NEQ, sa_.entries(), isym_, *units_);
    // The structure in coordinates: the rows written out, the columns and
    // the values the assembler's own (MUMPS reads them only).
    s_.IRN.resize(static_cast<std::size_t>(sa_.entries()));
    sa_.entry_rows(s_.IRN.data());
    s_.RHS.assign(NEQ > 0 ? NEQ : 0, 0.0);
    id.irn = s_.IRN.data();
    id.jcn = const_cast<MUMPS_INT*>(sa_.columns().data());
    id.rhs = s_.RHS.data();
  }
  id.a = sa_.values();
  sa_.print_count();
  if (sa_.nonzeros() < 1) {
    units_->write_list(SCREEN, {"Error in solver calling!"});
    stop_run("no entries for the sparse solver");
  }
  if (fresh) {
    set_controls(s_, ordering);
    const auto t = Clock::now();
    analyse(s_, *units_);
    stats_.analysis_s += seconds_since(t);
    ++stats_.analyses;
    analysed_ = sa_.generation();
  }
  auto t = Clock::now();
  factorise(s_, *units_);
  stats_.last_factor_s = seconds_since(t);
  stats_.factor_s += stats_.last_factor_s;
  ++stats_.factorizations;
  stats_.delayed_pivots = INFOG(id, 13);
  stats_.max_delayed_pivots = std::max(stats_.max_delayed_pivots, INFOG(id, 13));
  // INFOG(9) and (10): real and integer words of the factors, negative in
  // millions.
  const auto words = [](int w) { return w < 0 ? -1e6 * w : static_cast<double>(w); };
  stats_.factor_mb = (8.0 * words(INFOG(id, 9)) + 4.0 * words(INFOG(id, 10))) / 1e6;
  stats_.mumps_mb = INFOG(id, 21);
  stats_.factor_flops = id.rinfog[2];
  t = Clock::now();
  SPSUBS(s_, V, *units_);
  stats_.last_solve_s = seconds_since(t);
  stats_.solve_s += stats_.last_solve_s;
  if (!fresh) {
    const double it = stats_.last_assembly_s + stats_.last_factor_s + stats_.last_solve_s;
    if (stats_.best_iteration_s == 0 || it < stats_.best_iteration_s) stats_.best_iteration_s = it;
  }
}

SparsePasses::SparsePasses(Units& units) : units_(&units) { keep_freed_memory(); }

SparseSystem& SparsePasses::pass(int ipass) {
  const auto k = static_cast<std::size_t>(std::max(ipass, 1));
  if (systems_.size() < k) systems_.resize(k);
  if (!systems_[k - 1]) systems_[k - 1] = std::make_unique<SparseSystem>(*units_);
  return *systems_[k - 1];
}

void SparseSystem::release() {
  release_solver();
  sa_.release_pattern();
  isym_ = neq_ = -1;
  id_ = {};
  nel_ = {};
}

void SparsePasses::release_solvers() {
  for (std::size_t k = 0; k < systems_.size(); ++k) {
    if (!systems_[k]) continue;
    if (before_release && systems_[k]->equations() >= 0)
      before_release(static_cast<int>(k) + 1, *systems_[k]);
    systems_[k]->release();
  }
  release_free_memory();
}

std::string loaded_blas() {
  // The loaded objects whose file name holds "blas", "blis" or "mkl", by their
  // resolved names (the reference name may lead to an optimised library).
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const std::string base = name.substr(name.find_last_of('/') + 1);
        if (base.find("blas") == std::string::npos && base.find("blis") == std::string::npos &&
            base.find("mkl") == std::string::npos)
          return 0;
        char* real = realpath(name.c_str(), nullptr);
        static_cast<std::vector<std::string>*>(data)->push_back(real ? real : name);
        std::free(real);
        return 0;
      },
      &names);
  // An optimised library first, else the reference one.
  for (const char* tag : {"openblas", "blis", "mkl"})
    for (const std::string& n : names)
      if (n.find(tag) != std::string::npos) return n;
  return names.empty() ? "none" : names.front();
}

}  // namespace flowfe
