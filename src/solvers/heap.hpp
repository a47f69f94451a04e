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
// its addresses).
void release_free_memory();

// The process's resident memory now (/proc/self/statm), in MB (1e6 bytes);
// 0 where the system does not say.
double resident_mb();
// The process's resident memory as it started, before main: its code,
// libraries and runtime as loaded, in MB.
double startup_resident_mb();

// Before the sparse solver's analysis of N equations and NZ entries: room
// for its copies of the graph.
void prepare_heap_for_analysis(std::int64_t N, std::int64_t NZ);
// After the analysis: its working memory goes back to the system (the
// factorisation's blocks are larger and would not reuse it), and the top of
// the heap is made ready for the factorisation's estimate of its memory,
// `estimate_mb` (MUMPS's INFOG(17), MB).
void prepare_heap_for_factorisation(std::int64_t estimate_mb);

}  // namespace flowfe
