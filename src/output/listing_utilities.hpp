// Small listing routines that the analysis does not call: a nodal force table,
// the interface forces of the older two-dimensional family, and integer or
// real vectors one value per line.  They write on a unit that is open.
#pragma once

#include <cstdint>

#include "control/work.hpp"

namespace flowfe {

class Units;

// Heading by LANG (1 English, 0 Serbian, other values none), then per node
// n = 1..NP the layout (I5,3(D13.5)) with n and F(1..ND,n), three to a line.
void PRFORC(Units& units, RMat F, int ND, int IUNIT, int NP, int LANG);

// The interface forces F2(2,NFORCE) of the older two-dimensional family on its
// listing unit IUNIT: two heading lines, then (I5,2(D13.5)) per entry.  The
// unit and the count are the words of that family's shared block.
void PRFRC2(Units& units, RMat F2, int IUNIT, int NFORCE);

// N lines (I10), one integer per line.
void IVECPR(Units& units, const std::int32_t* IV, int N, int IUNIT);
// N lines (D13.5), one single-precision value per line.
void RVECPR(Units& units, const float* RV, int N, int IUNIT);

}  // namespace flowfe
