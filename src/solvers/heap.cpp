// Heap preparation for the large arrays of the sparse path.
#include "solvers/heap.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace flowfe {

void keep_freed_memory() {
  mallopt(M_MMAP_THRESHOLD, INT_MAX);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void prepare_heap(std::size_t bytes) {
  // The heap is trimmed when its free top passes the trim threshold: a larger
  // top would be given back at once.
  constexpr std::size_t huge = std::size_t{2} << 20;
  if (bytes < 2 * huge || bytes >= INT_MAX / 2) return;
  void* p = std::malloc(bytes);
  if (p == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const auto first = (start + huge - 1) & ~(huge - 1);
  const auto last = (start + bytes) & ~(huge - 1);
  if (last > first) madvise(static_cast<char*>(p) + (first - start), last - first, MADV_HUGEPAGE);
  std::free(p);
}

void release_free_memory() { malloc_trim(0); }

double heap_free_top_mb() { return static_cast<double>(mallinfo2().keepcost) / 1e6; }

double resident_mb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0.0;
  long size = 0, resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  if (got != 2 || resident < 0) return 0.0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

namespace {
// Taken once, as the program's objects are initialised.
const double startup_resident = resident_mb();
}  // namespace

double startup_resident_mb() { return startup_resident; }

void prepare_heap_for_analysis(std::int64_t N, std::int64_t NZ) {
  prepare_heap(static_cast<std::size_t>(std::max<std::int64_t>(NZ, 0)) * 20 +
               static_cast<std::size_t>(std::max<std::int64_t>(N, 0)) * 128);
}

double huge_page_rounding_mb(double estimate_mb) {
  constexpr double huge_mb = 2.0 * 1048576.0 / 1e6;
  return estimate_mb >= HUGE_HEAP_MIN_MB ? 4.0 * huge_mb : 0.0;
}

void prepare_heap_for_factorisation(std::int64_t estimate_mb) {
  release_free_memory();
  if (static_cast<double>(estimate_mb) < HUGE_HEAP_MIN_MB) return;
  prepare_heap(static_cast<std::size_t>(estimate_mb) << 20);
}

}  // namespace flowfe
