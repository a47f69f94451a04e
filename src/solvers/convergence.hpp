// Convergence test of the equilibrium iterations for one field.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;

// CONVRG(UREF, DU, ICONV, K, ID, ITER, NP, EPS, LANG, NDOF) for step KKORAK.
// Takes the Euclidean norms |UREF| and |DU| over e = ID(K, n) != 0,
// n = 1..NP (ID has NDOF words per node).  ICONV = 1 when |DU| is at most
// EPS times the scale of the field, or at most EPSA when EPSA > 0.  The scale
// is |UREF| of the field, or the largest |UREF| of all NDOF fields when the
// field's is below 1e-5 of that (a field zero in the flow, its values
// round-off); an increment below 1e-12 of that largest |UREF| is round-off
// and converges too.  No absolute limit enters the decision: the same flow in
// other units converges alike.
//
// The report takes the sums of squares, a sum above 1e-10 replaced by its
// square root; a field whose reference sum is below 1e-10 (or zero) reports
// only when it has not converged (and a nonzero reference).  The report
//   (/,'      ITERATION = ',I5,5X,'NORM   = ',1P,D12.4,/,
//    '          NORM (',I3,') / NORM ( 0 )  = ',1P,D12.4,I5)
// with ITER, |DU|, ITER, |DU|/|UREF|, K is written on the screen (LANG 1; its
// Serbian twin for LANG 0; nothing for other values).
// A norm that is not finite never converges: the report (when the reference
// norm is not below the limit) is followed by a message on the screen and in
// the listing naming the field, the iteration and the step, and the run stops.
void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units,
            double EPSA = 0.0);

}  // namespace flowfe
