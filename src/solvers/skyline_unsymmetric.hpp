// Unsymmetric active-column solver: L*U in the SKYPRF layout.
#pragma once

#include <cstdint>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// UACTCL(AU, AL, V, MAXA, NEQ, KKK).
// KKK = 1 sets AL(MAXA(j)) = 1 and factorises in place: AU becomes U (pivots
// at AU(MAXA(j))), AL the unit lower factor by rows.  A division by a pivot is
// made only when its magnitude exceeds 1e-20; a pivot that is not divided by
// (magnitude at most 1e-20, or not a number) is skipped and the factorisation
// goes on.  Returns the first equation whose pivot was not divided by, 0 when
// every pivot was (and always 0 for KKK = 2); the caller reports it
// (report_zero_pivot), so a Newton iteration does not print a line per
// equation per iteration.
// KKK = 2 reduces and back-substitutes V(NEQ) with the factors; a component
// whose pivot is not divided by keeps its reduced value.
// Trace " UACTCL" on the screen when sw.IDEBUG > 0.
int UACTCL(double* AU, double* AL, double* V, const std::int32_t* MAXA, int NEQ, int KKK,
           Units& units, const Switches& sw);

// The first zero pivot of a run, reported once (sw.IPIVRP set): equation EQ
// with the field and node that own it in the numbering ID(11,NP), on the
// screen and in the listing.  A pressure equation names the remedies: the
// delayed pressure numbering (MBAND = 1) or the sparse solver (ISPARS = 1).
void report_zero_pivot(Units& units, Switches& sw, const IMat& ID, int NP, int EQ);

}  // namespace flowfe
