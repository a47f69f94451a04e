// One step of iterative refinement of a direct solve: the rounding floor of
// the solution, measured on the system that was solved.
//
// A direct solve of A x = b returns x with an error that grows with the
// condition of A: a penalty system carries its penalty factor over the
// viscosity in it, a nearly singular system far more.  The true residual
// r = b - A x of the assembled matrix, solved once more with the same
// factors, gives the correction d that the solve left out; |d| / |x| is the
// relative accuracy of that solve, which no iteration on such systems can
// improve on.  The cost is one product with the matrix and one forward and
// back substitution, little next to a factorisation.
#pragma once

#include <cstdint>

namespace flowfe {

// Y = A X for the assembled (unfactored) unsymmetric profile of
// skyline_unsymmetric.hpp: column j holds AU(MAXA(j-1)+1 .. MAXA(j)) for the
// rows j-h .. j (the diagonal last), AL the rows of the lower triangle in the
// same places.  X and Y hold NEQ values.
void profile_product_unsym(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                           const double* X, double* Y);

// Y = A X for the assembled symmetric skyline of skyline_symmetric.hpp:
// A(MAXA(j)) the diagonal, A(MAXA(j)+k) the term (j-k, j).
void profile_product_sym(const double* A, const std::int32_t* MAXA, int NEQ, const double* X,
                         double* Y);

// Y = A X for a matrix stored by rows: row r (1-based) holds
// start[r] .. start[r+1]-1 of `column` and `value` (columns 1-based).  With
// `symmetric` one triangle is stored: an entry (r, c) off the diagonal also
// stands for (c, r).
void rows_product(const std::int64_t* start, const std::int32_t* column, const double* value,
                  int N, bool symmetric, const double* X, double* Y);

// R = B - Y in place of Y, over N values.
void residual_in_place(const double* B, double* Y, int N);

}  // namespace flowfe
