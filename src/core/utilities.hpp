// Small shared routines: clearing, copying and dot products of vectors, the
// in-place inverse of a small matrix, a fractional-quotient test, labelled
// prints of vectors, and the binary record readers and writers.
//
// Vectors are plain 1-based arrays in the formulas; here they are pointers to
// the first element.  Nothing keeps state between calls.
#pragma once

#include <cstdint>
#include <string_view>

namespace flowfe {

class Units;

void CLEAR(double* a, std::int64_t n);
void WCLEAR(std::int32_t* a, std::int64_t n);
void ICLEAR(std::int32_t* ia, std::int64_t n);
void JEDNA1(double* a, const double* b, std::int64_t n);
double DOT(const double* a, const double* b, std::int64_t n);
// 1 when real(i)/real(j) has a fractional part, else 0.
int IFRAC(std::int64_t i, std::int64_t j);
// Gauss-Jordan inverse with complete pivoting of the n x n matrix `a` (by
// columns), in place; returns the determinant (0 for a singular matrix, with
// `a` left partly transformed).  `l` and `m` are work vectors of n integers.
double MINV(double* a, int n, int* l, int* m);

// Labelled prints: label (A5) then the values in (4(1P,D18.9)).
void WRR(Units& units, const double* a, std::int64_t n, std::string_view label, int iunit);
void IWRRU(Units& units, const std::int32_t* ia, std::int64_t n, std::string_view label,
           int iunit);
void WRRL(Units& units, const double* a, std::int64_t n, std::string_view label, int iunit);
void IWRR(Units& units, const std::int32_t* ia, std::int64_t n, std::string_view label,
          int iunit);

// Direct-access reads over consecutive records of `lrec` bytes, starting after
// record `irec`, which ends at the last record read.
void READDD(Units& units, double* a, std::int64_t n, int iunit, long& irec, int lrec);
void IREADD(Units& units, std::int32_t* ia, std::int64_t n, int iunit, long& irec, int lrec);
// Sequential unformatted records of at most 30000 reals.
void WRITED(Units& units, const double* a, std::int64_t n, int iunit);
void READD(Units& units, double* a, std::int64_t n, int iunit);

}  // namespace flowfe
