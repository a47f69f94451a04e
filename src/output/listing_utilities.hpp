// Small listing routines that the analysis does not call: a nodal force table,
// the interface forces of the older two-dimensional family, and integer or
// real vectors one value per line.  They write on a unit that is open.
#pragma once

#include <cstdint>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct El2dcm;

// Heading by LANG (1 English, 0 Serbian, other values none), then per node
// n = 1..NP the layout (I5,3(D13.5)) with n and F(1..ND,n), three to a line.
void PRFORC(Units& units, RMat F, int ND, int IUNIT, int NP, int LANG);

// The interface forces F2(2,·) of the oldest two-dimensional family on the
// unit of its shared block: two heading lines, then (I5,2(D13.5)) for the
// entries 1..NDESC (the count word of the block that follows NUMZAD).
void PRFRC2(Units& units, RMat F2, const El2dcm& blk);

// N lines (I10), one integer per line.
void IVECPR(Units& units, const std::int32_t* IV, int N, int IUNIT);
// N lines (D13.5), one single-precision value per line.
void RVECPR(Units& units, const float* RV, int N, int IUNIT);

}  // namespace flowfe
