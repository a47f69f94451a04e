// The solver's processes: one with the stub, or every rank of MPI_COMM_WORLD.
#include "solvers/mumps_processes.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/run_guards.hpp"
#include "solvers/heap.hpp"

#ifdef FLOWFE_MPI
#include <mpi.h>
#else
extern "C" int MPI_Init(int* argc, char*** argv);
#endif

namespace flowfe {

#ifndef FLOWFE_MPI

void start_message_passing() {
  static std::once_flag once;
  std::call_once(once, [] {
    int argc = 0;
    char** argv = nullptr;
    MPI_Init(&argc, &argv);
  });
}

int mumps_communicator() { return 9; }
int mumps_processes() { return 1; }
void call_mumps(DMUMPS_STRUC_C& id) { dmumps_c(&id); }

int run_on_every_process(int&, char**&, const std::function<int()>& program) { return program(); }

std::vector<ProcessShare> process_shares(DMUMPS_STRUC_C&, const ProcessShare& host) {
  return {host};
}

#else

namespace {

// One call as the host sends it: the instance, the job and what the other
// ranks need of the record (SYM and PAR at the initialisation, the controls
// at every call).  Job QUIT ends the service loop.
struct Call {
  std::uint64_t instance = 0;
  int job = 0;
  int sym = 0;
  int par = 1;
  int icntl[60] = {};
  double cntl[15] = {};
};
constexpr int QUIT = 1000;
// Not a MUMPS job: every rank sends rank 0 its share of an instance.
constexpr int SHARE = 1001;
constexpr int SHARE_WORDS = 4;

// A rank's own share after an analysis: its BLAS buffers are mapped first
// (as on the host), so that what is in use counts them.
ProcessShare own_share(const DMUMPS_STRUC_C& id) {
  ProcessShare s;
  s.blas_mb = try_map_blas_buffers();
  if (s.blas_mb < 0) s.blas_mb = blas_buffer_mb();
  const MemoryRoom room = memory_room();
  s.used_mb = room.address_used_mb;
  s.limit_mb = room.address_limit_mb;
  s.mumps_mb = id.info[14];  // INFO(15)
  return s;
}

// The shares of every rank gathered on rank 0 (on the others: unused).
std::vector<ProcessShare> gather_shares(const ProcessShare& s) {
  const double mine[SHARE_WORDS] = {s.used_mb, s.limit_mb, s.mumps_mb, s.blas_mb};
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  std::vector<double> all(static_cast<std::size_t>(size) * SHARE_WORDS);
  MPI_Gather(mine, SHARE_WORDS, MPI_DOUBLE, all.data(), SHARE_WORDS, MPI_DOUBLE, 0,
             MPI_COMM_WORLD);
  std::vector<ProcessShare> out;
  for (std::size_t r = 0; r < static_cast<std::size_t>(size); ++r)
    out.push_back({all[SHARE_WORDS * r], all[SHARE_WORDS * r + 1], all[SHARE_WORDS * r + 2],
                   all[SHARE_WORDS * r + 3]});
  return out;
}

int rank() {
  int r = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &r);
  return r;
}

// Rank 0 sends a call (a nonblocking broadcast: it matches only its kind).
void broadcast(Call& c) {
  MPI_Request request;
  MPI_Ibcast(&c, sizeof(Call), MPI_BYTE, 0, MPI_COMM_WORLD, &request);
  MPI_Wait(&request, MPI_STATUS_IGNORE);
}

// The other ranks' side of broadcast(): while rank 0 reads, assembles and
// writes, they look for the next call every 200 microseconds instead of
// spinning, which would take a core from rank 0 on a loaded machine.
void receive(Call& c) {
  MPI_Request request;
  MPI_Ibcast(&c, sizeof(Call), MPI_BYTE, 0, MPI_COMM_WORLD, &request);
  for (int done = 0;;) {
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    if (done) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The loop of a rank other than 0: the instances by their host address.
// The heap is handled as on the host (solvers/heap.hpp): freed blocks stay
// in it, so each refactorisation works in the memory of the one before
// instead of faulting in fresh pages, and before the first factorisation
// after an analysis the top of the heap is made ready for this process's
// estimate of it (after the share of the memory report, which counts the
// address space in use).
void serve() {
  keep_freed_memory();
  std::map<std::uint64_t, std::unique_ptr<DMUMPS_STRUC_C> > instances;
  std::set<std::uint64_t> analysed;  // analysed, not factorised since
  for (;;) {
    Call c;
    receive(c);
    if (c.job == QUIT) return;
    auto& slot = instances[c.instance];
    if (!slot) slot = std::make_unique<DMUMPS_STRUC_C>();
    DMUMPS_STRUC_C& id = *slot;
    if (c.job == SHARE) {
      gather_shares(own_share(id));
      continue;
    }
    if (c.job == -1) {
      id.sym = c.sym;
      id.par = c.par;
      id.comm_fortran = mumps_communicator();
    } else {
      std::copy(std::begin(c.icntl), std::end(c.icntl), id.icntl);
      std::copy(std::begin(c.cntl), std::end(c.cntl), id.cntl);
    }
    id.job = c.job;
    // INFO(17): this process's estimate of the factorisation's memory, MB.
    if (c.job == 2 && analysed.erase(c.instance) > 0) prepare_heap_for_factorisation(id.info[16]);
    dmumps_c(&id);
    if (c.job == 1 && id.info[0] >= 0) analysed.insert(c.instance);
    if (c.job == -2) {
      analysed.erase(c.instance);
      instances.erase(c.instance);
    }
  }
}

}  // namespace

void start_message_passing() {}

int mumps_communicator() { return static_cast<int>(MPI_Comm_c2f(MPI_COMM_WORLD)); }

int mumps_processes() {
  int n = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &n);
  return n;
}

void call_mumps(DMUMPS_STRUC_C& id) {
  if (mumps_processes() > 1) {
    Call c;
    c.instance = reinterpret_cast<std::uintptr_t>(&id);
    c.job = id.job;
    c.sym = id.sym;
    c.par = id.par;
    std::copy(std::begin(id.icntl), std::end(id.icntl), c.icntl);
    std::copy(std::begin(id.cntl), std::end(id.cntl), c.cntl);
    broadcast(c);
  }
  dmumps_c(&id);
}

std::vector<ProcessShare> process_shares(DMUMPS_STRUC_C& id, const ProcessShare& host) {
  if (mumps_processes() == 1) return {host};
  Call c;
  c.instance = reinterpret_cast<std::uintptr_t>(&id);
  c.job = SHARE;
  broadcast(c);
  return gather_shares(host);
}

int run_on_every_process(int& argc, char**& argv, const std::function<int()>& program) {
  // OpenMPI's ranks spin in every wait of the factorisation and the
  // solution (a rank whose share of the work is done waits for the others'
  // contributions); on a machine busy with other work a spinning rank takes
  // the core that another rank needs.  Unless the run sets it otherwise
  // (mpirun --mca mpi_yield_when_idle 0, or the variable), a waiting rank
  // yields its core.  OpenMPI reads the variable in MPI_Init.
  setenv("OMPI_MCA_mpi_yield_when_idle", "1", 0);
  MPI_Init(&argc, &argv);
  int status = 0;
  if (rank() == 0) {
    status = program();
    if (status != 0) {
      // The message is out and the files are closed: every rank stops.
      std::fflush(nullptr);
      MPI_Abort(MPI_COMM_WORLD, status);
    }
    Call quit;
    quit.job = QUIT;
    if (mumps_processes() > 1) broadcast(quit);
  } else {
    try {
      serve();
    } catch (const std::exception& e) {
      std::fprintf(stderr, " RUN STOPPED ON PROCESS %d: %s\n", rank(), e.what());
      std::fflush(nullptr);
      MPI_Abort(MPI_COMM_WORLD, 2);
    }
  }
  MPI_Finalize();
  return status;
}

#endif

}  // namespace flowfe
