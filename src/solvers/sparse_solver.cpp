// MUMPS front end: initialise, analyse, factorise, solve, terminate.
#include "solvers/sparse_solver.hpp"

#include <mutex>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "solvers/sparse_assembler.hpp"

extern "C" int MPI_Init(int* argc, char*** argv);

namespace flowfe {

namespace {

// MUMPS control and status arrays are 1-based in their documentation and
// 0-based in the C record.
int& ICNTL(DMUMPS_STRUC_C& id, int i) { return id.icntl[i - 1]; }
int INFO(const DMUMPS_STRUC_C& id, int i) { return id.info[i - 1]; }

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

void SPINIT(SparseSolver& s, int N, int NZ, int ISYM, Units& units) {
  units.write_list(SCREEN, {"Initializing solver..."});
  start_message_passing();
  DMUMPS_STRUC_C& id = s.MUMPSID;
  id.sym = ISYM;
  id.par = 1;
  id.comm_fortran = SPARSE_COMM;
  call(s, -1);
  s.instance = true;
  id.n = N;
  id.nz = NZ;
  id.nnz = NZ;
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
  DMUMPS_STRUC_C& id = s.MUMPSID;
  ICNTL(id, 1) = -1;
  ICNTL(id, 2) = -1;
  ICNTL(id, 3) = -1;
  ICNTL(id, 4) = 0;
  ICNTL(id, 14) = 150;
  units.write_list(SCREEN, {"Starting analysis..."});
  call(s, 1);
  if (INFO(id, 1) < 0) fail(s, units);
  units.write_list(SCREEN, {"Starting factorization..."});
  call(s, 2);
  if (INFO(id, 1) != 0) fail(s, units);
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
  SPINIT(s, NEQ, NZ, ISYM, units);
  sa.SA_EXTRACT(NZ, s.IRN.data(), s.JCN.data(), s.A.data());
  sa.SA_KILL();
  if (NZ < 1) {
    units.write_list(SCREEN, {"Error in solver calling!"});
    stop_run("no entries for the sparse solver");
  }
  SPFACT(s, units);
  SPSUBS(s, V, units);
  SPKILL(s, units);
}

}  // namespace flowfe
