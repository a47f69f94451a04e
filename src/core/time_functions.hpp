// Piecewise-linear time functions: TIMFUN evaluates one at a time (for the
// prescribed values and the surface tractions of the element routines), and
// ZADVAL sets every prescribed value at the current time.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;

// TIMFUN: F = value of function IFUN (NPTS points) at time T.  T below 1e-20
// is raised to 1e-20 (the caller's variable changes).  A time equal to the last
// point gives the last value; a time outside the table prints two lines on
// IUNIT and gives the nearest end value of this function.
void TIMFUN(Units& units, const double* TABF, double& F, double& T, int NPTS, int IFUN,
            int NTABFT, int IUNIT);
// ZADVAL: GNODE(2, field, node) = F * ZADVR(i) for every prescribed value.
void ZADVAL(Units& units, double* GNODE, const double* ZADVR, const std::int32_t* NZAD,
            const double* TABF, double& T, const std::int32_t* ITFMA, int NTABFT, int IUNIT,
            int NUMZAD);

}  // namespace flowfe
