// Nodal tables of the listing: the current values of fields 1 to 7, four
// (node, value) pairs to a line, each table under its heading.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

// GNODE(2,11,NP), level 2 printed.  LANG 0 Serbian headings, 1 English, other
// values none.  IFORM 0 exponent layout, 1 fixed point.
void PRNODV(Units& units, RArr3 GNODE, int IUNIT, int LANG, int NP, int IFORM);

}  // namespace flowfe
