// The processes the sparse direct solver runs on.
//
// The sequential build (flowfe) is one process with MUMPS's message-passing
// stub.  The parallel build (flowfe-mpi, compiled with FLOWFE_MPI) runs the
// same program under mpirun: rank 0 holds the console dialogue, the deck, the
// assembly and every file, and the other ranks wait in a service loop for the
// solver calls of rank 0.  Every MUMPS call of the program goes through
// call_mumps, which hands it to all ranks: the host sends the instance, the
// job and the controls, then every rank calls MUMPS on its copy of the
// instance (the matrix and the right-hand side are given on the host only).
// A rank that waits, between the calls or inside the solver, gives its core
// away (see run_on_every_process).
#pragma once

#include <functional>
#include <vector>

#include <dmumps_c.h>

namespace flowfe {

// Starts the message passing of the solver once per process (the stub in the
// sequential build; nothing in the parallel one, whose main has started it).
void start_message_passing();
// The communicator handed to MUMPS (COMM): the stub's 9, or MPI_COMM_WORLD.
int mumps_communicator();
// The number of processes taking part in the solves (1 in the sequential
// build).
int mumps_processes();
// Calls MUMPS with the job set in id.job, on every process.  An instance is
// known to the other ranks by the address of its record on the host, from
// its initialisation (JOB = -1) to its termination (JOB = -2).
void call_mumps(DMUMPS_STRUC_C& id);

// The address space of one process after an analysis, MB: what it holds
// now, its own limit (ulimit -v; 0: none), MUMPS's estimate of its own
// share of the factorisation (INFO(15), the enlarged working space
// included) and the BLAS buffers it has still to map.
struct ProcessShare {
  double used_mb = 0, limit_mb = 0, mumps_mb = 0, blas_mb = 0;
};
// Each process's share after the analysis of `id`, by rank: `host` (rank
// 0's, measured by the caller) first, then every other rank's, each
// measured by that process (the parallel build asks them).
std::vector<ProcessShare> process_shares(DMUMPS_STRUC_C& id, const ProcessShare& host);

// The parallel build's whole process: on rank 0 runs `program` and returns
// its status (a nonzero status aborts every rank), on the other ranks serves
// the solver calls until rank 0 ends.  The sequential build runs `program`.
int run_on_every_process(int& argc, char**& argv, const std::function<int()>& program);

}  // namespace flowfe
