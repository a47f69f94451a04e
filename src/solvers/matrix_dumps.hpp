// Tools that move an assembled system between the solvers' storage and files,
// for checking the solvers against each other and against outside programs.
// The analysis does not call them.
//
// Binary files here are plain byte streams without record markers; a
// coordinate triplet is a 4-byte integer row, a 4-byte integer column and an
// 8-byte real value (16 bytes, native little-endian order).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace flowfe {

class Units;
struct SparseSolver;

// Writes the SKYPRF matrix (AU, AL, MAXA) of NEQ equations with its
// right-hand side RHS as a Harwell-Boeing file "HB.TXT" (unit 81), by way of
// the text files "COL.TXT" (78), "POINT.TXT" (79) and "VALUES.TXT" (80):
// entries of magnitude above 1e-12 are kept, column by column (the column's
// upper part from the top of its profile to the diagonal, then its lower
// part in ascending rows).  All four files are closed on return.
void HBDUMP(Units& units, const double* AL, const double* AU, const double* RHS,
            const std::int32_t* MAXA, int NEQ);

// Writes NEQ, NZ, the NZ triplets row by row (row 1 begins with (1, 1)
// whatever its value; other entries of magnitude at most 1e-20 are left out)
// and the NEQ right-hand-side values to `path`.  A `path` that is a symbolic
// link is refused (message on the screen, the run stops).
inline constexpr const char* MPSDMP_FILE = "/tmp/RERE_VODIV.OUT";
void MPSDMP(Units& units, const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
            const double* RHS, const std::string& path = MPSDMP_FILE);

// Reads NZ triplets from "Sparse.bin" into IRN, JCN and A of the solver's
// control record (they are enlarged to NZ entries when smaller).  A missing
// or short file: a message on the screen and the run stops.
void SPDUMP(Units& units, SparseSolver& s, int NZ);

// Reads "FULLMATR.BIN" (N, NZ, NZ triplets), turns RES into the residual
// A*XSOL - RES and writes it to "comparison.txt" as (I5,1P,D20.12) lines.
// N returns the order read.  An order larger than RES or XSOL, an index
// outside 1..N, or a missing or short file: a message on the screen and the
// run stops.
void FULCMP(Units& units, std::span<const double> XSOL, int& N, std::span<double> RES);

}  // namespace flowfe
