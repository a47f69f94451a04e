// Symmetric skyline solver: L*D*Lt in the SKYSYM layout.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;
struct Switches;

// SACTCL(ASYM, V, MAXA, NN, NWK, KKK).
// KKK < 2 factorises ASYM in place (V untouched): ASYM(MAXA(j)) becomes the
// pivot d(j) and ASYM(MAXA(j) + k) the multiplier l(j, j-k).  A previous pivot
// of magnitude at most 1e-15 is set to +1e-15 before it is divided by; a new
// pivot <= 0 is reported on the screen (English for sw.LANG = 1, Serbian for
// 0, nothing otherwise) and the factorisation goes on.
// KKK >= 2 reduces and back-substitutes V(NN) with the factors (ASYM untouched).
// NWK is not needed by the algorithm.
void SACTCL(double* ASYM, double* V, const std::int32_t* MAXA, int NN, std::int64_t NWK,
            int KKK, Units& units, const Switches& sw);

}  // namespace flowfe
