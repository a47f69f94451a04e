// Unsymmetric active-column solver: L*U in the SKYPRF layout.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;
struct Switches;

// UACTCL(AU, AL, V, MAXA, NEQ, KKK).
// KKK = 1 sets AL(MAXA(j)) = 1 and factorises in place: AU becomes U (pivots
// at AU(MAXA(j))), AL the unit lower factor by rows.  A division by a pivot is
// made only when its magnitude exceeds 1e-20; every pivot that is not divided
// by (magnitude at most 1e-20, or not a number) is reported on the screen and
// in the listing (unit IIZLAZ) with its equation number and value, and the
// factorisation goes on.
// KKK = 2 reduces and back-substitutes V(NEQ) with the factors; a component
// whose pivot is not divided by keeps its reduced value.
// Trace " UACTCL" on the screen when sw.IDEBUG > 0.
void UACTCL(double* AU, double* AL, double* V, const std::int32_t* MAXA, int NEQ, int KKK,
            Units& units, const Switches& sw);

}  // namespace flowfe
