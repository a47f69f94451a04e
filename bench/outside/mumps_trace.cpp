// A preloaded library that times every call of MUMPS's C interface inside an
// unmodified run of the program, and keeps the matrix it factorised last:
//
//   LD_PRELOAD=libflowfe_mumps_trace.so FLOWFE_MUMPS_TRACE=trace.txt
//   FLOWFE_MUMPS_DUMP=matrix.bin build/flowfe   (one command line)
//
// trace.txt (trace.txt.RANK on each process of an MPI run) gets one line per
// call: the job, the monotonic clock before and
// after it (seconds), the order N, the entry count NNZ, and the process's
// resident memory before and after it and its peak so far (MB), then
// RINFOG(3) (the factorisation's operations), INFOG(13) (its delayed
// pivots), ICNTL(18) (3: the entries given distributed) and the minor page
// faults of the call (getrusage).  matrix.bin gets,
// as an instance is terminated, the matrix it factorised last, when it made
// more factorisations than any instance before it (the system of the
// iterations, not a one-off solve): SYM, PAR, N, NNZ, ICNTL(1..60),
// CNTL(1..15), then IRN, JCN and A (see bare_mumps.cpp, which reads it).
// Nothing is written between the calls, so the run's own time is untouched.
//
// The state below is the process's: a preloaded library has no other place
// for it.
#include <dlfcn.h>
#include <dmumps_c.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Entry = void (*)(DMUMPS_STRUC_C*);

struct Trace {
  Entry real = nullptr;
  std::FILE* out = nullptr;
  int factorisations = 0;  // of the instance since its initialisation
  int dumped = 0;          // the factorisations of the instance dumped
};
Trace trace;

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The resident memory now and the peak so far (/proc/self/status), MB.
// The process's minor page faults so far.
long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

void resident(double& now, double& peak) {
  now = peak = 0.0;
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long kb = 0;
    if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) now = static_cast<double>(kb) * 1024 / 1e6;
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) peak = static_cast<double>(kb) * 1024 / 1e6;
  }
  std::fclose(f);
}

template <class T>
void put(std::FILE* f, const T* p, std::int64_t n) {
  if (n > 0 && p != nullptr) std::fwrite(p, sizeof(T), static_cast<std::size_t>(n), f);
}

void dump(const DMUMPS_STRUC_C& id) {
  const char* path = std::getenv("FLOWFE_MUMPS_DUMP");
  const std::int64_t n = id.n, nnz = id.nnz > 0 ? id.nnz : id.nz;
  if (path == nullptr || trace.factorisations <= trace.dumped || id.irn == nullptr ||
      id.jcn == nullptr || id.a == nullptr)
    return;
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return;
  const std::int64_t head[4] = {id.sym, id.par, n, nnz};
  put(f, head, 4);
  put(f, id.icntl, 60);
  put(f, id.cntl, 15);
  put(f, id.irn, nnz);
  put(f, id.jcn, nnz);
  put(f, id.a, nnz);
  std::fclose(f);
  trace.dumped = trace.factorisations;
}

// The trace file: `path` itself, or under mpirun (OpenMPI's rank in the
// environment) `path`.RANK, one file per process.
std::FILE* open_trace(const char* path) {
  const char* rank = std::getenv("OMPI_COMM_WORLD_RANK");
  if (rank == nullptr) return std::fopen(path, "w");
  char name[4096];
  std::snprintf(name, sizeof name, "%s.%s", path, rank);
  return std::fopen(name, "w");
}

}  // namespace

extern "C" void dmumps_c(DMUMPS_STRUC_C* id) {
  if (trace.real == nullptr) {
    trace.real = reinterpret_cast<Entry>(dlsym(RTLD_NEXT, "dmumps_c"));
    if (trace.real == nullptr) std::abort();
    if (const char* path = std::getenv("FLOWFE_MUMPS_TRACE")) trace.out = open_trace(path);
  }
  const int job = id->job;
  if (job == -2) dump(*id);
  double rss0 = 0.0, rss1 = 0.0, peak = 0.0;
  if (trace.out != nullptr) resident(rss0, peak);
  const long faults = minor_faults();
  const double t0 = now();
  trace.real(id);
  const double t1 = now();
  const long faulted = minor_faults() - faults;
  if (trace.out != nullptr) resident(rss1, peak);
  if (job == -1) trace.factorisations = 0;
  if (job == 2 || job == 4 || job == 5 || job == 6) ++trace.factorisations;
  if (trace.out != nullptr) {
    std::fprintf(trace.out, "%d %.6f %.6f %lld %lld %.1f %.1f %.1f %.6e %d %d %ld\n", job, t0, t1,
                 static_cast<long long>(id->n), static_cast<long long>(id->nnz), rss0, rss1, peak,
                 id->rinfog[2], id->infog[12], id->icntl[17], faulted);
    std::fflush(trace.out);
  }
}
