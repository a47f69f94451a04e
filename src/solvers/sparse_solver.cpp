// MUMPS front end: initialise, analyse, factorise, solve, terminate.
#include "solvers/sparse_solver.hpp"

#include <link.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/run_guards.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "solvers/floor_products.hpp"
#include "solvers/heap.hpp"
#include "solvers/mumps_processes.hpp"
#include "solvers/sparse_assembler.hpp"

namespace flowfe {

namespace {

// MUMPS control and status arrays are 1-based in their documentation and
// 0-based in the C record.
int& ICNTL(DMUMPS_STRUC_C& id, int i) { return id.icntl[i - 1]; }
double& CNTL(DMUMPS_STRUC_C& id, int i) { return id.cntl[i - 1]; }
int INFOG(const DMUMPS_STRUC_C& id, int i) { return id.infog[i - 1]; }

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void call(SparseSolver& s, int job) {
  s.MUMPSID.job = job;
  call_mumps(s.MUMPSID);
}

// Writes the records of `layout` on the screen and, when it is open, in the
// listing.
void tell(Units& units, std::string_view layout, std::initializer_list<fio::Item> items) {
  units.write(SCREEN, layout, items);
  if (units.is_open(IIZLAZ)) units.write(IIZLAZ, layout, items);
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

// Says what the solver's status of `phase` means (the global status: on
// every process the same, the failing process's own code), terminates the
// instance, releases the arrays and stops the run.
[[noreturn]] void fail(SparseSolver& s, Units& units, const char* phase) {
  const int info1 = INFOG(s.MUMPSID, 1), info2 = INFOG(s.MUMPSID, 2);
  tell(units, "(' SPARSE SOLVER (MUMPS) STATUS IN THE ',A,': INFO(1) =',I6,',  INFO(2) =',I12)",
       {phase, info1, info2});
  tell(units, "(' ',A)", {mumps_status_reading(info1)});
  units.write_list(SCREEN, {"Killing solver..."});
  terminate(s);
  tell(units, "(' ERROR IN SOLVER EXECUTION - STOPPING CALCULATION')", {});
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
    call_mumps(MUMPSID);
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
  id.comm_fortran = mumps_communicator();
  call(s, -1);
  s.instance = true;
  id.n = N;
  id.nz = static_cast<MUMPS_INT>(std::min<std::int64_t>(NZ, INT_MAX));
  id.nnz = NZ;
}

// The controls, set after the initialisation call and before the analysis:
// no output, the enlarged working space and the ordering; with `null_pivots`
// the detection of null pivots; with a BLR tolerance above 0 the block
// low-rank factorisation.
void set_controls(SparseSolver& s, int ordering, bool null_pivots = false, double blr = 0.0) {
  DMUMPS_STRUC_C& id = s.MUMPSID;
  ordering = ordering_for(ordering, id.n, id.nnz);
  ICNTL(id, 1) = -1;
  ICNTL(id, 2) = -1;
  ICNTL(id, 3) = -1;
  ICNTL(id, 4) = 0;
  ICNTL(id, 7) = ordering;
  ICNTL(id, 14) = 150;
  if (null_pivots) {
    ICNTL(id, 24) = 1;
    CNTL(id, 3) = NULL_PIVOT_THRESHOLD;
  }
  if (blr > 0.0) {
    ICNTL(id, 35) = 2;
    CNTL(id, 7) = blr;
  }
}

// The analysis, with the heap made ready for it (see solvers/heap.hpp).
void analyse(SparseSolver& s, Units& units) {
  units.write_list(SCREEN, {"Starting analysis..."});
  DMUMPS_STRUC_C& id = s.MUMPSID;
  prepare_heap_for_analysis(id.n, id.nnz);
  call(s, 1);
  if (INFOG(id, 1) < 0) fail(s, units, "ANALYSIS");
}

// After an analysis, as the last thing before its first factorisation: the
// heap made ready for the factorisation's estimate.  Nothing may give the
// heap's free top back in between (a memory report measures before this),
// or the factorisation meets its memory in 4 KB pages again.
void prepare_first_factorisation(SparseSolver& s) {
  prepare_heap_for_factorisation(INFOG(s.MUMPSID, 17));
}

// The working space MUMPS found too small (INFO(1) = -8 or -9): its
// enlargement ICNTL(14) is doubled, as MUMPS's guide advises, once the
// memory check says the larger space fits (or the run stops there with the
// figures).  The analysis's estimate INFOG(17) holds the enlargement the
// analysis was made with; the larger space adds the same share again.
void grow_working_space(SparseSolver& s, Units& units) {
  DMUMPS_STRUC_C& id = s.MUMPSID;
  const int was = ICNTL(id, 14), now = 2 * std::max(was, 20);
  const double base = INFOG(id, 17) / (1.0 + was / 100.0);
  const double more = base * (now - was) / 100.0;
  tell(units,
       "(' THE SPARSE SOLVER (MUMPS) ASKS FOR A LARGER WORKING SPACE (INFO(1) =',I4,"
       "'): ICNTL(14) RAISED FROM',I6,' TO',I6,' PERCENT (',F10.2,' MB MORE)')",
       {INFOG(id, 1), was, now, more});
  check_memory_fits(units, "SPARSE", std::ceil(resident_mb() + more), more, memory_room());
  ICNTL(id, 14) = now;
}

// The factorisation.  With `detect_on_failure`, one made without the
// detection of null pivots (ICNTL(24) = 0) that fails is made again with it
// before anything else: a singular matrix stops as one, naming its
// equations, and not as a working space too small (MUMPS's status for a
// zero pivot it could not place).
void factorise(SparseSolver& s, Units& units, bool detect_on_failure = false) {
  units.write_list(SCREEN, {"Starting factorization..."});
  call(s, 2);
  if (detect_on_failure && INFOG(s.MUMPSID, 1) < 0 && ICNTL(s.MUMPSID, 24) == 0) {
    ICNTL(s.MUMPSID, 24) = 1;
    units.write_list(SCREEN, {"Starting factorization..."});
    call(s, 2);
  }
  for (int grown = 0;
       grown < MAX_WORKSPACE_GROWTHS && (INFOG(s.MUMPSID, 1) == -8 || INFOG(s.MUMPSID, 1) == -9);
       ++grown) {
    grow_working_space(s, units);
    units.write_list(SCREEN, {"Starting factorization..."});
    call(s, 2);
  }
  if (INFOG(s.MUMPSID, 1) != 0) fail(s, units, "FACTORIZATION");
}

}  // namespace

std::string mumps_status_reading(int info1) {
  switch (info1) {
    case 0:
      return "NO ERROR";
    case -1:
      return "AN ERROR ON ANOTHER PROCESS (INFO(2) NAMES IT)";
    case -5:
    case -7:
    case -13:
      return "NOT ENOUGH MEMORY (INFO(2): THE SIZE ASKED FOR; NEGATIVE IN MILLIONS)";
    case -8:
    case -9:
    case -11:
    case -12:
    case -14:
    case -15:
    case -17:
    case -19:
    case -20:
      return "NOT ENOUGH MEMORY: A WORKING SPACE OF THE SOLVER IS TOO SMALL";
    case -6:
      return "STRUCTURALLY SINGULAR MATRIX (INFO(2): ITS STRUCTURAL RANK)";
    case -10:
      return "NUMERICALLY SINGULAR MATRIX (INFO(2): THE PIVOTS ELIMINATED)";
    case -16:
      return "WRONG NUMBER OF EQUATIONS";
    case -2:
      return "WRONG NUMBER OF ENTRIES";
    case -40:
      return "MATRIX GIVEN AS SYMMETRIC POSITIVE DEFINITE IS NOT";
    default:
      break;
  }
  if (info1 > 0) return "A WARNING OF THE SOLVER (INFO(1) > 0): THE RESULTS ARE IN DOUBT";
  return "AN ERROR OF THE SOLVER (SEE ITS USERS' GUIDE FOR THIS INFO(1))";
}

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
  prepare_first_factorisation(s);
  factorise(s, units);
}

void SPSUBS(SparseSolver& s, double* V, Units& units, int NRHS) {
  DMUMPS_STRUC_C& id = s.MUMPSID;
  const auto values = static_cast<std::size_t>(id.n) * static_cast<std::size_t>(NRHS);
  if (s.RHS.size() < values) s.RHS.resize(values);
  std::copy(V, V + values, s.RHS.begin());
  id.rhs = s.RHS.data();
  id.nrhs = NRHS;
  id.lrhs = id.n;
  // The columns one at a time through the factors: the solution's
  // workspace stays that of one right-hand side, which the memory checks
  // count, however many columns a floor solves.
  ICNTL(id, 27) = 1;
  call(s, 3);
  id.nrhs = 1;
  if (INFOG(id, 1) < 0) fail(s, units, "SOLUTION");
  std::copy(s.RHS.begin(), s.RHS.begin() + static_cast<std::ptrdiff_t>(values), V);
  // The solver keeps the room of one right-hand side only.
  if (NRHS > 1) {
    s.RHS.resize(static_cast<std::size_t>(id.n));
    s.RHS.shrink_to_fit();
  }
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
    ldid_ = numbering.LDID;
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

static_assert(sizeof(MUMPS_INT) == sizeof(std::int32_t),
              "the pattern's columns go to MUMPS as they are");

void SparseSystem::solve(double* V, int NEQ, bool keep_factors) {
  sa_.fold();
  const bool fresh = !s_.instance || analysed_ != sa_.generation() || s_.MUMPSID.n != NEQ;
  if (fresh) start_instance(NEQ);
  s_.MUMPSID.a = sa_.values();
  check_entries();
  const double analysis = fresh ? analyse_pattern(NEQ) : 0.0;
  if (!empty_.empty()) zero_pivots(empty_.data(), static_cast<int>(empty_.size()));
  if (fresh) {
    prepare_first_factorisation(s_);
    stats_.prepared_heap_mb = heap_free_top_mb();
  }
  // The assembly: the element routines, the scatter and the checks of the
  // matrix, up to the factorisation (the analysis apart).
  stats_.last_assembly_s = seconds_since(started_) - analysis;
  stats_.assembly_s += stats_.last_assembly_s;
  // Kept factors (modified Newton) solve this system as they are; a new
  // pattern, whose analysis released them, is factorised.
  if (keep_factors && !fresh) {
    stats_.last_factor_s = 0.0;
    substitute(V);
    return;
  }
  factorise_values(fresh);
  substitute(V);
  record_iteration(fresh);
}

void SparseSystem::start_instance(int NEQ) {
  release_solver();
  DMUMPS_STRUC_C& id = s_.MUMPSID;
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

void SparseSystem::check_entries() {
  const std::int64_t nonzeros = find_empty_equations();
  sa_.print_count(nonzeros);
  if (nonzeros < 1) {
    units_->write_list(SCREEN, {"Error in solver calling!"});
    stop_run("no entries for the sparse solver");
  }
}

double SparseSystem::analyse_pattern(int NEQ) {
  set_controls(s_, ordering, true, blr);
  const auto t = Clock::now();
  analyse(s_, *units_);
  const double analysis = seconds_since(t);
  stats_.analysis_s += analysis;
  ++stats_.analyses;
  analysed_ = sa_.generation();
  record_estimates(NEQ);
  if (after_analysis) after_analysis(*this);
  return analysis;
}

void SparseSystem::factorise_values(bool fresh) {
  DMUMPS_STRUC_C& id = s_.MUMPSID;
  const auto t = Clock::now();
  // Null pivots are looked for where they can decide: in the first
  // factorisation of a pattern (a value its elements leave free is free in
  // every iteration on it), and in a later one that fails.
  ICNTL(id, 24) = fresh ? 1 : 0;
  CNTL(id, 3) = NULL_PIVOT_THRESHOLD / std::max(1.0, penalty_ratio);
  factorise(s_, *units_, !fresh);
  if (INFOG(id, 28) > 0) zero_pivots(id.pivnul_list, INFOG(id, 28));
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
}

void SparseSystem::substitute(double* V) {
  const auto t = Clock::now();
  SPSUBS(s_, V, *units_);
  stats_.last_solve_s = seconds_since(t);
  stats_.solve_s += stats_.last_solve_s;
}

void SparseSystem::record_iteration(bool fresh) {
  if (fresh) {
    stats_.first_factor_s.push_back(stats_.last_factor_s);
    return;
  }
  const double it = stats_.last_assembly_s + stats_.last_factor_s + stats_.last_solve_s;
  if (stats_.best_iteration_s == 0 || it < stats_.best_iteration_s) stats_.best_iteration_s = it;
  stats_.kept_iterations_s.push_back(it);
  stats_.kept_assembly_s.push_back(stats_.last_assembly_s);
  stats_.kept_factor_s.push_back(stats_.last_factor_s);
}

void SparseSystem::measure_floor(const double* U, int NEQ, const FloorSamples& f) {
  const auto n = static_cast<std::size_t>(NEQ);
  samples_.clear();
  carried_.clear();
  if (NEQ <= 0 || f.samples < 0) return;
  // The right-hand sides side by side: the roundings, then the samples'
  // carried loads.
  const int rounding = 1 + f.samples;
  const int columns = f.columns();
  std::vector<double> rhs(static_cast<std::size_t>(columns) * n);
  const int ld = std::max(ldid_, 1);
  const int np = static_cast<int>(id_.size()) / ld;
  std::vector<double> absolute(n), squares(n);
  rows_product(sa_.row_start().data(), sa_.columns().data(), sa_.values(), NEQ, isym_ != 0, U,
               absolute.data(), Terms::Absolute);
  rows_product(sa_.row_start().data(), sa_.columns().data(), sa_.values(), NEQ, isym_ != 0, U,
               squares.data(), Terms::Squares);
  rounding_loads(absolute.data(), squares.data(), NEQ, id_.data(), ld, np, f, rhs.data());
  const auto at = static_cast<std::ptrdiff_t>(rounding) * static_cast<std::ptrdiff_t>(n);
  if (f.carried != nullptr)
    std::copy(f.carried, f.carried + static_cast<std::size_t>(f.samples) * n, rhs.begin() + at);
  SPSUBS(s_, rhs.data(), *units_, columns);
  samples_.assign(rhs.begin(), rhs.begin() + at);
  carried_.assign(rhs.begin() + at, rhs.end());
}

void SparseSystem::record_estimates(int NEQ) {
  const DMUMPS_STRUC_C& id = s_.MUMPSID;
  // The matrix in its two forms: the assembler's rows and the coordinates
  // handed to the solver.
  const double entries = static_cast<double>(sa_.entries());
  stats_.matrix_mb = (entries * (4.0 + 4.0 + 8.0) + 8.0 * (NEQ + 2.0) + 8.0 * NEQ) / 1e6;
  // MUMPS's estimate INFOG(17) holds its working space enlarged by ICNTL(14)
  // percent, a margin the factorisation allocates and does not touch; the
  // working space holds the factors (INFOG(3) reals, INFOG(4) integers,
  // negative in millions) and the stack of contributions, so the estimate
  // without the margin on the factors is what the factorisation takes.
  const auto words = [](int w) { return w < 0 ? -1e6 * w : static_cast<double>(w); };
  const double factors = (8.0 * words(INFOG(id, 3)) + 4.0 * words(INFOG(id, 4))) / 1e6;
  const double margin = std::max(id.icntl[13], 0) / 100.0;
  const double total = INFOG(id, 17);
  stats_.mumps_total_mb = total;
  stats_.mumps_own_mb = id.info[14];  // INFO(15): this process's share
  stats_.mumps_estimate_mb = std::max(total - margin * factors, total / (1.0 + margin));
  // What the run takes beyond that estimate and the matrix (the structures
  // MUMPS's analysis keeps, the entries it copies into its own order, the
  // BLAS's work buffers, the solution's workspace) came to 1.0 to 1.5 times
  // the matrix on 2-D and 3-D runs of 18,000 to 200,000 equations: the
  // matrix counts two and a half times.
  stats_.estimate_mb = stats_.mumps_estimate_mb + 2.5 * stats_.matrix_mb;
  stats_.estimate_process_mb =
      total > 0.0 ? INFOG(id, 16) * (stats_.mumps_estimate_mb / total) : INFOG(id, 16);
}

std::int64_t SparseSystem::find_empty_equations() {
  // The largest magnitude of each row and column, and of the whole matrix.
  const std::int32_t n = sa_.rows();
  const std::int64_t* const start = sa_.row_start().data();
  const std::int32_t* const col = sa_.columns().data();
  const double* const v = sa_.values();
  empty_.clear();
  magnitude_.assign(2 * static_cast<std::size_t>(n) + 2, 0.0);
  double* row = magnitude_.data();
  double* column = row + n + 1;
  double largest = 0.0;
  std::int64_t zeros = 0;
  for (std::int32_t r = 1; r <= n; ++r) {
    // The row's largest in a register: row and column share one array.
    double most = 0.0;
    for (std::int64_t k = start[r]; k < start[r + 1]; ++k) {
      const double a = std::fabs(v[k]);
      zeros += a == 0.0 ? 1 : 0;
      most = std::max(most, a);
      column[col[k]] = std::max(column[col[k]], a);
    }
    row[r] = most;
    largest = std::max(largest, most);
  }
  const double small = EMPTY_EQUATION_THRESHOLD * largest;
  for (std::int32_t r = 1; r <= n; ++r)
    if (row[r] <= small || column[r] <= small) empty_.push_back(r);
  return sa_.entries() - zeros;
}

void SparseSystem::zero_pivots(const int* list, int count) {
  // The node and field of each equation, from the numbering held.
  const auto owner = [&](int eq) {
    const int ld = std::max(ldid_, 1);
    for (std::size_t k = 0; k < id_.size(); ++k)
      if (id_[k] == eq)
        return std::pair<int, int>(static_cast<int>(k) / ld + 1, static_cast<int>(k) % ld + 1);
    return std::pair<int, int>(0, 0);
  };
  constexpr int shown = NULL_SPACE_VECTORS;
  for (int k = 0; k < std::min(count, shown) && list != nullptr; ++k) {
    const int eq = list[k];
    const auto [node, field] = owner(eq);
    if (field == 4)
      tell(*units_,
           "(/,' ZERO PIVOT IN THE PRESSURE EQUATION',I8,' OF NODE',I8,' - SPARSE SOLVER.')",
           {eq, node});
    else
      tell(*units_,
           "(/,' ZERO PIVOT IN EQUATION',I8,' (FIELD',I3,' OF NODE',I8,') - SPARSE SOLVER.')",
           {eq, field, node});
  }
  if (count > shown) tell(*units_, "(' AND',I8,' FURTHER ZERO PIVOTS.')", {count - shown});
  // Null pivots of a factorisation: the values their null space moves most;
  // equations found empty before it: those equations.
  std::vector<int> free;
  if (s_.instance && list == s_.MUMPSID.pivnul_list) free = null_space_equations(count);
  if (free.empty() && list != nullptr) free.assign(list, list + count);
  const EquationPlace place = first_place({id_, ldid_}, free);
  if (s_.instance) units_->write_list(SCREEN, {"Killing solver..."});
  terminate(s_);
  analysed_ = -1;
  stop_singular_system(*units_, IIZLAZ, where, place);
}

std::vector<int> SparseSystem::null_space_equations(int count) {
  // One vector at a time (ICNTL(25) = v) through the solution array, and no
  // more than the detail lines name: a broken mesh with thousands of null
  // pivots costs ten solves and ten vectors.
  DMUMPS_STRUC_C& id = s_.MUMPSID;
  const std::size_t n = s_.RHS.size();
  if (n != static_cast<std::size_t>(id.n)) return {};
  std::vector<double> basis;
  id.rhs = s_.RHS.data();
  id.nrhs = 1;
  id.lrhs = id.n;
  for (int v = 1; v <= std::min(count, NULL_SPACE_VECTORS); ++v) {
    ICNTL(id, 25) = v;
    call(s_, 3);
    if (INFOG(id, 1) < 0) break;
    basis.insert(basis.end(), s_.RHS.begin(), s_.RHS.end());
  }
  ICNTL(id, 25) = 0;
  return mode_equations(basis, n);
}

SparsePasses::SparsePasses(Units& units) : units_(&units) {
  keep_freed_memory();
  blr_ = blr_tolerance(std::getenv("FLOWFE_BLR"), units);
}

SparseSystem& SparsePasses::pass(int ipass) {
  const auto k = static_cast<std::size_t>(std::max(ipass, 1));
  if (systems_.size() < k) systems_.resize(k);
  if (!systems_[k - 1]) {
    systems_[k - 1] = std::make_unique<SparseSystem>(*units_);
    systems_[k - 1]->blr = blr_;
    systems_[k - 1]->after_analysis = [this](SparseSystem& s) { report_memory(s); };
  }
  return *systems_[k - 1];
}

void SparsePasses::report_memory(SparseSystem& s) {
  if (reported_) return;
  reported_ = true;
  const SparseStats& st = s.stats();
  // The address space in use is what is in use: the heap's free top goes
  // back (the heap is made ready for the factorisation after this report),
  // and the BLAS maps its buffers now (or the run stops here: an optimised
  // BLAS that cannot map one later retries without end).
  release_free_memory();
  const double blas_to_come = map_blas_buffers(*units_, memory_room());
  const MemoryRoom room = memory_room();
  // What the run holds resident now (the program and its libraries, the
  // words of WORK touched, the matrix and the analysis, the BLAS buffers),
  // and what the factorisation adds: MUMPS's estimate without the enlarged
  // working space it maps and never touches, and its own copy of the
  // matrix, and the whole huge pages its memory comes in.  Each counted
  // once; whole MB, so that the figure is the same from run to run.
  const double arrays =
      st.mumps_estimate_mb + st.matrix_mb + huge_page_rounding_mb(st.mumps_total_mb);
  const double need = std::ceil(resident_mb() + arrays);
  // The listing says what the solver's arrays take, the same from run to
  // run; the screen the whole need, which counts what the run holds
  // resident (a page or two more or less from run to run).
  units_->write(SCREEN, "(' WITH THE SPARSE SOLVER YOU NEED   ',F10.2,'  MB RAM MEMORY')",
                {need});
  if (units_->is_open(IIZLAZ))
    units_->write(IIZLAZ,
                  "(' WITH THE SPARSE SOLVER YOU NEED   ',F10.2,'  MB RAM MEMORY FOR ITS "
                  "ARRAYS, BESIDES THE PROGRAM ITSELF')",
                  {std::ceil(arrays)});
  // Before the factorisation maps its memory: a need that the machine or
  // the address-space limit cannot meet stops here.  The address space
  // still to come is MUMPS's estimate, the enlarged working space included
  // (ICNTL(14)), and the BLAS buffers the product did not map: everything
  // else is mapped already.  Each process checks its own share (INFO(15))
  // against its own limit; alone, its share is the whole (INFOG(17)).
  const int np = mumps_processes();
  const std::vector<ProcessShare> shares =
      s.shares({room.address_used_mb, room.address_limit_mb, st.mumps_total_mb, blas_to_come});
  const double own = np > 1 ? st.mumps_own_mb : st.mumps_total_mb;
  check_memory_fits(*units_, "SPARSE", need, own + blas_to_come, room);
  for (std::size_t r = 1; r < shares.size(); ++r)
    check_process_fits(*units_, "SPARSE", static_cast<int>(r),
                       shares[r].mumps_mb + shares[r].blas_mb, shares[r].used_mb,
                       shares[r].limit_mb);
  if (np > 1)
    tell(*units_,
         "(' THE SPARSE SOLVER RUNS ON',I5,' PROCESSES, EACH NEEDING AT MOST',F10.2,"
         "'  MB RAM MEMORY')",
         {np, st.estimate_process_mb});
}

double blr_tolerance(const char* text, Units& units) {
  if (text == nullptr || *text == '\0') return 0.0;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= 0.0 && v < 1.0)) {
    tell(units, "(' FLOWFE_BLR = ',A,': NOT A TOLERANCE (0 <= TOLERANCE < 1)')", {text});
    stop_run("FLOWFE_BLR");
  }
  return v;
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
