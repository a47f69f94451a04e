// Symmetric skyline solver: L*D*Lt in the SKYSYM layout.
#pragma once

#include <cstdint>
#include <vector>

namespace flowfe {

class Units;
struct Switches;

// SACTCL(ASYM, V, MAXA, NN, NWK, KKK).
// KKK < 2 factorises ASYM in place (V untouched): ASYM(MAXA(j)) becomes the
// pivot d(j) and ASYM(MAXA(j) + k) the multiplier l(j, j-k).  A previous pivot
// of magnitude at most 1e-15 is set to +1e-15 before it is divided by; a new
// pivot <= 0 is reported on the screen (English for sw.LANG = 1, Serbian for
// 0, nothing otherwise) and the factorisation goes on.
// The factorisation returns the first equation whose pivot is zero (magnitude
// at most 1e-15, or not a number), 0 when there is none: the caller decides
// what an undetermined equation means for its problem.
// With `lost`, KKK < 2 also sets *lost to the first equation whose pivot is
// above the zero-pivot limit but at most LOST_PIVOT (skyline_unsymmetric.hpp)
// of the sum of the magnitudes it was formed from, or (an equation with a
// zero assembled diagonal) at most CANCELLED_PIVOT (skyline_unsymmetric.hpp)
// of its coupling scale; 0 when there is none.
// KKK >= 2 reduces and back-substitutes V(NN) with the factors (ASYM untouched)
// and returns 0.
// NWK is not needed by the algorithm.
int SACTCL(double* ASYM, double* V, const std::int32_t* MAXA, int NN, std::int64_t NWK, int KKK,
           Units& units, const Switches& sw, int* lost = nullptr);

// After a factorisation that met a zero pivot: the equations whose pivot is
// zero and whose row and column hold no entry off the diagonal (see
// uncoupled_zero_pivots of the unsymmetric solver).
std::vector<int> uncoupled_zero_pivots_sym(const double* ASYM, const std::int32_t* MAXA, int NN);

// After a factorisation that met a zero pivot: the first equation whose pivot
// is zero and whose row or column holds an entry off the diagonal, 0 when
// there is none.  The factorisation divided by 1e-15 in place of such a
// pivot: its factors carry errors of the size of the matrix times 1e15 times
// the rounding unit, which no product of the factors shows, and a solve
// with them is no solution.
int coupled_zero_pivot_sym(const double* ASYM, const std::int32_t* MAXA, int NN);

}  // namespace flowfe
