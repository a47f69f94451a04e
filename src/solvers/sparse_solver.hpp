// Sparse direct solver front end: one complete life of a MUMPS instance per
// solve of the system held in the Sparse Assembler.
//
// The MUMPS instance is the sequential build with its single-process
// message-passing stub.  The stub is initialised once per process, on the
// first solve, instead of around every solve: it holds no state, and repeated
// initialise/finalise pairs would only cost time.
#pragma once

#include <cstdint>
#include <vector>

#include <dmumps_c.h>

namespace flowfe {

class Units;
class SparseAssembler;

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

// The communicator value handed to the solver.
inline constexpr int SPARSE_COMM = 9;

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
void SPFACT(SparseSolver& s, Units& units);
// Solves with the factors: V(N) in and out.
void SPSUBS(SparseSolver& s, double* V, Units& units);
// Prints "Killing solver...", terminates the instance and releases the arrays.
void SPKILL(SparseSolver& s, Units& units);

}  // namespace flowfe
