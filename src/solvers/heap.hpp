// How the sparse path asks the C heap for its large arrays.
//
// Memory met for the first time costs a page fault for every 4 KB page, and
// on virtual machines a fault costs microseconds: the first factorisation of
// a 36,000-equation system spent two thirds of its time faulting in MUMPS's
// working space.  Two measures keep the faults few:
// - keep_freed_memory: large blocks come from the heap and freed ones stay
//   there, so the working space of a factorisation is the memory of the one
//   before it, already in place;
// - prepare_heap: before a phase that allocates much (the pattern, the
//   analysis, the factorisation), the top of the heap is extended by what it
//   will take and that memory is marked for transparent huge pages, so it is
//   faulted in 2 MB at a time.  Where the system offers no huge pages, or
//   offers them to every mapping anyway, the mark does nothing.
// Neither changes what is stored, nor the peak (memory that is not touched
// takes none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace flowfe {

// Large blocks from the heap; freed memory stays in the heap.
void keep_freed_memory();

// Leaves `bytes` of free heap, marked for huge pages, at the top of the
// heap, where the next large blocks are taken from.
void prepare_heap(std::size_t bytes);

// Gives the free memory inside the heap back to the system (its pages, not
// its addresses), and the free top of the heap with its addresses: it
// undoes prepare_heap.
void release_free_memory();

// The free memory at the top of the heap, MB (1e6 bytes): what prepare_heap
// left there and nothing has taken since; 0 where the allocator does not say.
double heap_free_top_mb();

// The process's resident memory now (/proc/self/statm), in MB (1e6 bytes);
// 0 where the system does not say.
double resident_mb();
// The process's resident memory as it started, before main: its code,
// libraries and runtime as loaded, in MB.
double startup_resident_mb();

// Before the sparse solver's analysis of N equations and NZ entries: room
// for its copies of the graph.
void prepare_heap_for_analysis(std::int64_t N, std::int64_t NZ);
// A factorisation whose estimate is at least this (MB) has its heap made
// ready in huge pages.  Its memory is then resident in whole 2 MB pages
// (the pages at the ends of what it touches come in whole): the peak of a
// run was 2.5 to 8.2 MB above the same run's without huge pages (8-node
// channels of 4,860 and 12,168 equations, 9-node cavities of 20,450 and
// 36,482).  Below this size that would be a large share of the
// factorisation's memory, and its page faults cost little.
inline constexpr double HUGE_HEAP_MIN_MB = 64.0;
// What the huge pages of a factorisation of estimate `estimate_mb` (MUMPS's
// INFOG(17), MB) add to its resident memory at most: four huge pages, or 0
// below HUGE_HEAP_MIN_MB.
double huge_page_rounding_mb(double estimate_mb);

// After the analysis, just before the first factorisation: the analysis's
// working memory goes back to the system (the factorisation's blocks are
// larger and would not reuse it), and the top of the heap is made ready for
// the factorisation's estimate of its memory, `estimate_mb` (MUMPS's
// INFOG(17), MB), from HUGE_HEAP_MIN_MB on.  Whatever measures the memory
// in use (the memory report) comes before: the prepared top is address
// space in use, and a release_free_memory after it gives it back.
void prepare_heap_for_factorisation(std::int64_t estimate_mb);

}  // namespace flowfe
