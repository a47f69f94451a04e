// Convergence test of the equilibrium iterations for one field.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;

// CONVRG(UREF, DU, ICONV, K, ID, ITER, NP, EPS, LANG, NDOF) for step KKORAK.
// Sums UREF(e)^2 and DU(e)^2 over e = ID(K, n) != 0, n = 1..NP (ID has NDOF
// words per node); a sum above 1e-10 is replaced by its square root.  A
// reference sum below 1e-10 converges silently (ICONV = 1).  Otherwise
// ICONV = 1 when the increment norm is at most EPS times the reference norm,
// and the report
//   (/,'      ITERATION = ',I5,5X,'NORM   = ',1P,D12.4,/,
//    '          NORM (',I3,') / NORM ( 0 )  = ',1P,D12.4,I5)
// with ITER, |DU|, ITER, |DU|/|UREF|, K is written on the screen (LANG 1; its
// Serbian twin for LANG 0; nothing for other values).
// A norm that is not finite never converges: the report (when the reference
// norm is not below the limit) is followed by a message on the screen and in
// the listing naming the field, the iteration and the step, and the run stops.
void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units);

}  // namespace flowfe
