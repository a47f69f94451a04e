// The solver's processes: one with the stub, or every rank of MPI_COMM_WORLD.
#include "solvers/mumps_processes.hpp"

#include "solvers/heap.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

#else

namespace {

// One call as the host sends it: the instance, the job and what the other
// ranks need of the record (SYM and PAR at the initialisation, the controls
// at every call).  Job QUIT ends the service loop.
struct Call {
  std::uint64_t instance = 0;
  std::int64_t nnz = 0;  // the entries of the whole matrix (distributed input)
  int job = 0;
  int sym = 0;
  int par = 1;
  int icntl[60] = {};
  double cntl[15] = {};
};
constexpr int QUIT = 1000;

// An instance on a rank other than 0: the record and, with distributed
// input, the rank's share of the entries, kept from the analysis on.
struct Instance {
  DMUMPS_STRUC_C id{};
  std::vector<MUMPS_INT> irn, jcn;
  std::vector<double> a;
};

// ICNTL(18): 3 when each process gives its share of the entries.
constexpr int DISTRIBUTED = 3;
bool distributed(const int* icntl) { return icntl[17] == DISTRIBUTED; }
// The jobs that read the structure (an analysis) and the values (a
// factorisation) of the entries.
bool reads_structure(int job) { return job == 1 || job == 4 || job == 6; }
bool reads_values(int job) { return job == 1 || job == 2 || job == 4 || job == 5 || job == 6; }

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

// The shares of `nnz` entries among the processes: contiguous blocks in the
// order of the host's arrays, as equal as they come.  counts and displs of
// MPI_Scatterv.
struct Shares {
  std::vector<int> counts, displs;
};
Shares shares_of(std::int64_t nnz, int processes) {
  Shares s;
  s.counts.resize(static_cast<std::size_t>(processes));
  s.displs.resize(static_cast<std::size_t>(processes));
  std::int64_t at = 0;
  for (int r = 0; r < processes; ++r) {
    const std::int64_t next = nnz * (r + 1) / processes;
    s.counts[static_cast<std::size_t>(r)] = static_cast<int>(next - at);
    s.displs[static_cast<std::size_t>(r)] = static_cast<int>(at);
    at = next;
  }
  return s;
}

// The scatter of the host's entries (rows and columns for an analysis,
// values for every job that reads them): rank 0 sends from `all`, every rank
// receives its share into `mine` (rank 0's share stays in place).
template <class T>
void scatter(const T* all, T* mine, const Shares& s, MPI_Datatype type) {
  const bool host = rank() == 0;
  const int count = s.counts[static_cast<std::size_t>(rank())];
  MPI_Scatterv(host ? all : nullptr, s.counts.data(), s.displs.data(), type,
               host ? MPI_IN_PLACE : mine, count, type, 0, MPI_COMM_WORLD);
}

// A rank other than 0 takes its share of the entries that the call `c` reads.
void receive_entries(const Call& c, Instance& in) {
  if (!distributed(c.icntl) || !reads_values(c.job)) return;
  const Shares s = shares_of(c.nnz, mumps_processes());
  const auto mine = static_cast<std::size_t>(s.counts[static_cast<std::size_t>(rank())]);
  if (reads_structure(c.job)) {
    in.irn.resize(mine);
    in.jcn.resize(mine);
    scatter<MUMPS_INT>(nullptr, in.irn.data(), s, MPI_INT);
    scatter<MUMPS_INT>(nullptr, in.jcn.data(), s, MPI_INT);
  }
  in.a.resize(mine);
  scatter<double>(nullptr, in.a.data(), s, MPI_DOUBLE);
  in.id.nnz_loc = static_cast<MUMPS_INT8>(mine);
  in.id.nz_loc = static_cast<MUMPS_INT>(mine);
  in.id.irn_loc = in.irn.data();
  in.id.jcn_loc = in.jcn.data();
  in.id.a_loc = in.a.data();
}

// The host's side of receive_entries: its own share is the first block of
// its arrays, the others go out.
void send_entries(const Call& c, DMUMPS_STRUC_C& id) {
  if (!distributed(c.icntl) || !reads_values(c.job)) return;
  const Shares s = shares_of(c.nnz, mumps_processes());
  if (reads_structure(c.job)) {
    scatter<MUMPS_INT>(id.irn, nullptr, s, MPI_INT);
    scatter<MUMPS_INT>(id.jcn, nullptr, s, MPI_INT);
  }
  scatter<double>(id.a, nullptr, s, MPI_DOUBLE);
  id.nnz_loc = s.counts[0];
  id.nz_loc = s.counts[0];
  id.irn_loc = id.irn;
  id.jcn_loc = id.jcn;
  id.a_loc = id.a;
}

// The loop of a rank other than 0: the instances by their host address.
// The heap is handled as on the host (solvers/heap.hpp): freed blocks stay
// in it, so each refactorisation works in the memory of the one before
// instead of faulting in fresh pages, and after an analysis the top of the
// heap is made ready for this process's estimate of the factorisation.
void serve() {
  keep_freed_memory();
  std::map<std::uint64_t, std::unique_ptr<Instance> > instances;
  for (;;) {
    Call c;
    receive(c);
    if (c.job == QUIT) return;
    auto& slot = instances[c.instance];
    if (!slot) slot = std::make_unique<Instance>();
    DMUMPS_STRUC_C& id = slot->id;
    if (c.job == -1) {
      id.sym = c.sym;
      id.par = c.par;
      id.comm_fortran = mumps_communicator();
    } else {
      std::copy(std::begin(c.icntl), std::end(c.icntl), id.icntl);
      std::copy(std::begin(c.cntl), std::end(c.cntl), id.cntl);
      receive_entries(c, *slot);
    }
    id.job = c.job;
    dmumps_c(&id);
    if (reads_structure(c.job) && id.info[0] >= 0) prepare_heap_for_factorisation(id.info[16]);
    if (c.job == -2) instances.erase(c.instance);
  }
}

// Whether the host hands MUMPS the entries distributed among the processes
// (ICNTL(18) = 3) for an analysis of `id`: when it holds them in
// coordinates and their count fits MPI's counts.  MUMPS then gathers only
// the structure for the ordering and moves each process's entries to where
// the factorisation needs them in parallel, where the centralised input has
// the host send every entry to its process at every factorisation.
bool distribute_entries(const DMUMPS_STRUC_C& id) {
  const std::int64_t nnz = id.nnz > 0 ? id.nnz : id.nz;
  return id.irn != nullptr && id.jcn != nullptr && id.a != nullptr && nnz > 0 &&
         nnz <= std::numeric_limits<int>::max();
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
    if (reads_structure(id.job)) id.icntl[17] = distribute_entries(id) ? DISTRIBUTED : 0;
    Call c;
    c.instance = reinterpret_cast<std::uintptr_t>(&id);
    c.nnz = id.nnz > 0 ? id.nnz : id.nz;
    c.job = id.job;
    c.sym = id.sym;
    c.par = id.par;
    std::copy(std::begin(id.icntl), std::end(id.icntl), c.icntl);
    std::copy(std::begin(id.cntl), std::end(id.cntl), c.cntl);
    broadcast(c);
    if (c.job != -1) send_entries(c, id);
  }
  dmumps_c(&id);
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
