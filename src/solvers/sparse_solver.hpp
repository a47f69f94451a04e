// Sparse direct solver front end over MUMPS: the sequential build with its
// single-process message-passing stub, or the MPI build on every rank (see
// solvers/mumps_processes.hpp).
//
// Two ways to solve the system held in a Sparse Assembler:
// - SPSOLV, a one-off solve: one complete life of a MUMPS instance
//   (initialise, analyse, factorise, solve, terminate), used by the mesh solve
//   of wall growth;
// - SparseSystem, the equilibrium iterations of a pass: the assembler's
//   pattern and one MUMPS instance live across iterations and steps while the
//   pass numbers its equations the same way.  The analysis (JOB = 1) runs once
//   per pattern; every iteration factorises (JOB = 2) and solves (JOB = 3).
//
// The stub is initialised once per process, on the first solve, instead of
// around every solve: it holds no state, and repeated initialise/finalise
// pairs would only cost time.
//
// The first factorisation of a pass's pattern looks for null pivots
// (ICNTL(24)), and so does a later one that fails; a pivot below
// NULL_PIVOT_THRESHOLD times the matrix norm (divided by the penalty ratio of
// a penalty system) names its equation, node and field and stops the run as
// a singular system (solvers/singular_system.hpp).  A value the pass's
// elements and numbering leave free shows in the pattern's first
// factorisation; the later ones do without the detection (3 % of the
// instructions of a refactorisation and solution of a 9-node cavity of
// 36,482 equations).
// The rounding floor of the solution is measured on demand
// (SparseSystem::measure_floor).  Any failure of the solver prints its
// status INFO(1), INFO(2) with a plain reading, on the screen and in the
// listing, and stops the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <dmumps_c.h>

#include "solvers/floor_products.hpp"
#include "solvers/mumps_processes.hpp"
#include "solvers/singular_system.hpp"
#include "solvers/sparse_assembler.hpp"

namespace flowfe {

class Units;

// The control record MUMPSID with the four arrays it points to.  It holds a
// solver instance only between SPINIT and SPKILL (or the stop of SPFACT /
// SPSUBS); the destructor terminates an instance still held, so a run that
// stops in between leaks nothing.
struct SparseSolver {
  SparseSolver() = default;
  ~SparseSolver();
  SparseSolver(const SparseSolver&) = delete;
  SparseSolver& operator=(const SparseSolver&) = delete;

  DMUMPS_STRUC_C MUMPSID{};
  std::vector<MUMPS_INT> IRN, JCN;
  std::vector<double> A, RHS;
  bool instance = false;  // between the initialisation and the termination call
};

// The communicator value of the sequential build's stub.
inline constexpr int SPARSE_COMM = 9;

// The threshold of null pivots, relative to the norm of the matrix
// (CNTL(3) with ICNTL(24) = 1): a pivot of at most this times the norm
// means the system is singular at its equation.
inline constexpr double NULL_PIVOT_THRESHOLD = 1e-13;

// An equation whose row or column holds no magnitude above this times the
// largest of the matrix is empty: no element builds it (a node no element
// uses, a field no element has) or its terms cancel to rounding noise.  It
// is reported as a zero pivot before the factorisation.
inline constexpr double EMPTY_EQUATION_THRESHOLD = 1e-14;

// The vectors of the null space basis whose largest values name the free
// value of a singular system (as many as its null pivots are listed).
inline constexpr int NULL_SPACE_VECTORS = 10;

// A plain reading of the solver's status INFO(1).
std::string mumps_status_reading(int info1);

// The fill-reducing ordering, ICNTL(7) = 4: PORD.  Measured on a 2-D mixed
// cavity and a 3-D hexahedral channel (about 35,000 equations each), its
// factorisation takes 1.2 to 1.3 times the flops of SCOTCH's; in 3-D a third
// to two thirds of those of AMD, AMF and QAMD (in 2-D about the same); and its
// analysis is quicker than SCOTCH's.
// SCOTCH's orderings vary from run to run, and with them the last digits of
// the listings; PORD's do not.  METIS is not in the build.
inline constexpr int SPARSE_ORDERING = 4;

// The ordering used for REQUESTED on a system of N equations and NZ entries.
// PORD stops the whole process on a structurally dense graph (a complete
// graph of any size, nearly complete ones of a few unknowns), so a small
// system (N < 1000) or a dense one (more than N/10 entries a row) is ordered
// by AMD (0) instead; its ordering hardly matters there.
int ordering_for(int requested, std::int64_t N, std::int64_t NZ);

// SPSOLV(V, NEQ, ISYM): solves the assembled system with right-hand side
// V(NEQ), leaving the solution in V, and empties the assembler.  ISYM 0:
// unsymmetric (the whole matrix stored), 1: symmetric positive definite (one
// triangle stored).  NEQ < 1 returns at once, creating no solver instance.
// No stored entry: "Error in solver calling!" and the run stops; a failed
// analysis, factorisation or solution: "ERROR IN SOLVER EXECUTION - STOPPING
// CALCULATION" and the run stops.
void SPSOLV(double* V, int NEQ, int ISYM, SparseAssembler& sa, Units& units);

// The steps of SPSOLV.
// Prints "Initializing solver...", initialises the instance (SYM = ISYM, PAR 1,
// COMM 9) and allocates IRN, JCN, A (NZ) and RHS (N).
void SPINIT(SparseSolver& s, int N, int NZ, int ISYM, Units& units);
// ICNTL(1..4) = -1,-1,-1,0, ICNTL(14) = 150; analysis and factorisation.
// A factorisation whose working space proves too small (INFO(1) = -8 or -9)
// is made again with ICNTL(14) doubled, up to MAX_WORKSPACE_GROWTHS times
// (150 % to 9,600 %), each time after the memory check passes for the
// larger space.
void SPFACT(SparseSolver& s, Units& units);
// Solves with the factors: V(N, NRHS) in and out, the right-hand sides
// column after column.
void SPSUBS(SparseSolver& s, double* V, Units& units, int NRHS = 1);
// Prints "Killing solver...", terminates the instance and releases the arrays.
void SPKILL(SparseSolver& s, Units& units);

// What a SparseSystem has done: counts, the wall time of each phase, and the
// factorisation's figures.
inline constexpr int MAX_WORKSPACE_GROWTHS = 6;

struct SparseStats {
  int analyses = 0;        // JOB = 1 calls
  int factorizations = 0;  // JOB = 2 calls
  // From the start of an assembly to its factorisation, the analysis apart
  // (the element routines, the scatter and the checks of the matrix).
  double assembly_s = 0;
  double analysis_s = 0, factor_s = 0, solve_s = 0;
  // The same of the last iteration alone (no analysis in it unless the
  // pattern was new).
  double last_assembly_s = 0, last_factor_s = 0, last_solve_s = 0;
  // The quickest iteration without an analysis (assembly, factorisation and
  // solution), 0 before there is one.
  double best_iteration_s = 0;
  // Every iteration without an analysis (assembly, factorisation and
  // solution), its assembly and its factorisation alone, and the
  // factorisation that follows each analysis.
  std::vector<double> kept_iterations_s, kept_assembly_s, kept_factor_s, first_factor_s;
  int delayed_pivots = 0;  // INFOG(13) of the last factorisation
  int max_delayed_pivots = 0;
  double factor_mb = 0;     // MUMPS factor storage of the last factorisation, MB
  double mumps_mb = 0;      // memory MUMPS used in it (INFOG(21)), MB
  double factor_flops = 0;  // RINFOG(3) of the last factorisation
  // After the last analysis, MB: the matrix (the assembler's rows, the
  // solver's coordinates); MUMPS's estimate of its factorisation on all
  // processes (INFOG(17)) less the enlargement of the factors' working space
  // (ICNTL(14)), which is allocated but never touched; that and the matrix
  // two and a half times (what the run takes besides, see record_estimates);
  // the same share of MUMPS's estimate on the process needing most
  // (INFOG(16)).
  double matrix_mb = 0, mumps_estimate_mb = 0, estimate_mb = 0, estimate_process_mb = 0;
  // MUMPS's estimate INFOG(17) whole, its enlarged working space included:
  // the address space the factorisation maps.
  double mumps_total_mb = 0;
  double mumps_own_mb = 0;  // INFO(15): the host's own share of it, MB
  // The free top of the heap as the last first factorisation started, MB:
  // what the preparation left ready for it (see solvers/heap.hpp).
  double prepared_heap_mb = 0;
};

// The system of one pass on the sparse path, kept across iterations and steps.
class SparseSystem {
 public:
  explicit SparseSystem(Units& units) : units_(&units), sa_(units) {}
  SparseSystem(const SparseSystem&) = delete;
  SparseSystem& operator=(const SparseSystem&) = delete;

  // Starts an assembly ("Initializing Sparse Assembler...").  The numbering is
  // the equation count NEQ and the arrays the element equation numbers come
  // from (the pass's equation numbers and the element connectivity); when it
  // or ISYM differs from the one held, the pattern and the MUMPS instance are
  // released, the pattern is laid out from the connectivity, and the
  // assembly keeps the pairs it adds to.
  void begin(int ISYM, int NEQ, const Connectivity& numbering);
  SparseAssembler& assembler() { return sa_; }
  // Solves the assembled system with right-hand side V(NEQ), leaving the
  // solution in V.  The instance is (re)created and analysed when the
  // pattern is new or has grown; then factorisation and solution.  With
  // `keep_factors` (modified Newton, IFACT1 = 1, after the pass's first
  // iteration) the factors held solve the system: only the solution phase
  // runs, unless the pattern is new.  The messages and stops are those of
  // SPSOLV.
  void solve(double* V, int NEQ, bool keep_factors = false);
  // The rounding floor of the solution U (NEQ values by equation) of the
  // system last solved (solvers/floor_products.hpp): A^-1 of the roundings of
  // `f` side by side in samples() (1 + f.samples columns), one solve of
  // several right-hand sides with the factors in hand, only when a decision
  // of the pass needs it; for a transient step the same solve gives A^-1 of
  // the samples' carried loads in carried() (empty when not asked).
  void measure_floor(const double* U, int NEQ, const FloorSamples& f);
  const std::vector<double>& samples() const { return samples_; }
  const std::vector<double>& carried() const { return carried_; }
  // The penalty factor over the viscosity of the system (0: none).  The
  // pivots of a penalty system's viscous modes are this ratio below its
  // norm: the null-pivot threshold is divided by it.
  double penalty_ratio = 0.0;
  // Where the driver solves the system (the pass, its iteration and the
  // step): a singular system stops naming it (stop_singular_system).
  SolveSite where;
  // Terminates the MUMPS instance ("Killing solver..."), releasing its
  // factors; the pattern stays, and the next solve analyses again.
  void release_solver();
  // release_solver(), and the pattern too: the next assembly lays it out
  // again.
  void release();
  const SparseStats& stats() const { return stats_; }
  // The equation count of the numbering held.
  int equations() const { return neq_; }
  // ICNTL(7) of the next analysis.
  int ordering = SPARSE_ORDERING;
  // Block low-rank factorisation from the next analysis on, with this
  // compression tolerance (CNTL(7)); 0: the full-rank factorisation.
  double blr = 0.0;
  // Called after each analysis.
  std::function<void(SparseSystem&)> after_analysis;
  // Each process's share of the memory after the analysis, rank 0's being
  // `host` (see process_shares).
  std::vector<ProcessShare> shares(const ProcessShare& host) {
    return process_shares(s_.MUMPSID, host);
  }

 private:
  // The phases of solve().  A fresh instance for NEQ equations (the one held
  // released) with the structure in coordinates.
  void start_instance(int NEQ);
  // The checks of the assembled matrix: its nonzero count on the screen
  // (no entry stops the run) and its empty equations in empty_, reported
  // after the analysis.
  void check_entries();
  // The analysis of a fresh instance (its controls set, its estimates
  // recorded, after_analysis called); returns its wall time.
  double analyse_pattern(int NEQ);
  // The factorisation of the values assembled (null pivots looked for in a
  // pattern's first one, `fresh`, and in a later one that fails) and its
  // figures in stats_; null pivots stop the run as a singular system.
  void factorise_values(bool fresh);
  // The solution with the factors, V in and out, timed.
  void substitute(double* V);
  // The iteration's times: after a fresh analysis its first factorisation,
  // else the whole iteration's.
  void record_iteration(bool fresh);
  // The memory estimates of stats_ after an analysis of NEQ equations.
  void record_estimates(int NEQ);
  // Collects the empty equations of the assembled matrix in empty_ and
  // returns the number of stored values that are not 0.0 (one pass over the
  // values for both).
  std::int64_t find_empty_equations();
  // The zero pivots of the equations list(1..count): each named by its
  // equation, node and field (the first ten); then the run stops as a
  // singular system, naming the first value (by node, then field) that the
  // null space moves most, or of the empty equations.
  [[noreturn]] void zero_pivots(const int* list, int count);
  // After a factorisation with `count` null pivots: the equations that its
  // null space moves most (mode_equations of the first NULL_SPACE_VECTORS
  // vectors of its basis); empty when the solve for them fails.
  std::vector<int> null_space_equations(int count);

  Units* units_;
  SparseAssembler sa_;
  SparseSolver s_;
  int isym_ = -1, neq_ = -1, ldid_ = 1;
  std::vector<std::int32_t> id_, nel_;
  std::vector<int> empty_;
  std::vector<double> magnitude_;  // scratch of find_empty_equations
  std::vector<double> samples_;    // the rounding floor of the solution, by sample
  std::vector<double> carried_;    // A^-1 of the samples' carried loads
  std::int64_t analysed_ = -1;     // the pattern generation of the analysis
  std::chrono::steady_clock::time_point started_{};
  SparseStats stats_;
};

// The sparse systems of a run, one per pass, and the one being assembled.
class SparsePasses {
 public:
  // Also tells the C allocator to keep large freed blocks in the heap (see
  // keep_freed_memory in solvers/heap.hpp).
  explicit SparsePasses(Units& units);
  SparseSystem& pass(int ipass);
  // release() of every pass, and the freed memory back to the system:
  // before another solve that needs the memory (the mesh solve after the
  // passes).  The next assembly of a pass lays out its pattern, and its
  // solve analyses, anew.
  void release_solvers();
  SparseSystem* current = nullptr;
  // Called with each pass's system (and its number) just before
  // release_solvers() releases it, when it holds a pattern.
  std::function<void(int ipass, SparseSystem&)> before_release;
  // The words of the work array in use at the first step, MB (the memory
  // report counts the resident work array through the resident size).
  double work_mb = 0.0;

 private:
  Units* units_;
  double blr_ = 0.0;
  bool reported_ = false;
  // After the first analysis of the run (of any pass): the memory the run
  // needs with the sparse solver, on the screen and in the listing: the
  // program's code, libraries and runtime (its resident memory as it
  // started, in whole MB), the work array, the matrix 2.5 times and MUMPS's
  // estimate of the factorisation without the margin it never touches
  // (SparseStats::estimate_mb); with more than one process also the most
  // that one process needs.
  void report_memory(SparseSystem& s);
  std::vector<std::unique_ptr<SparseSystem>> systems_;
};


// The BLR tolerance given in `text` (the environment's FLOWFE_BLR): none or
// empty 0 (off); a number in [0, 1) that tolerance; anything else stops the
// run with a message.
double blr_tolerance(const char* text, Units& units);

// The BLAS library the process has loaded (its resolved file name, an
// optimised library before the reference one), or "none".
std::string loaded_blas();

}  // namespace flowfe
