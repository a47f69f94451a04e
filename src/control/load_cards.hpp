// Prescribed values, time functions and surface tractions.
//
// A prescribed value sets one field of one node to a value scaled by a
// piecewise-linear time function.  TIMFUN evaluates a function at a time (also
// for the tractions of the element routines); ZADVAL sets every prescribed value
// at the current time.
#pragma once

#include <cstdint>
#include <vector>

#include "control/input_data.hpp"
#include "control/work.hpp"

namespace flowfe {

class Units;

// RDNZST: the count card NUMZAD, NUMST.
void RDNZST(Units& units, int iulaz, int iizlaz, InputData& d);
// RDZAD: the prescribed-value cards into NZAD (d.LNZAD) and ZADVR (d.LZADVR).
// The line of each card is returned in `lines` so that the time-function
// numbers can be checked once NTABFT is known.
void RDZAD(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d,
           std::vector<long>& lines);
// Checks the time-function numbers of the prescribed values against NTABFT.
void check_zad_functions(Units& units, Work& work, const InputData& d,
                         const std::vector<long>& lines);
// RDTABF: the time-function cards into TABF (d.LTABF) and ITFMA (d.LITFMA).
void RDTABF(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d);
// RDSURF: the traction cards into NGPSI (d.LNGPSI).
void RDSURF(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d);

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
