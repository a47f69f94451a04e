// Element group, element and material cards.
//
// One element group: its type NETIP (2 plane, 3 solid, 22 and 33 the force
// evaluation on the same elements), the number of elements, the axisymmetry
// switch and the motion mode with its cards, the nodes per element and the
// penalty factor; then the element cards, whose layout depends on the element,
// and the material cards with the transport-model constants.
#pragma once

#include "core/work.hpp"
#include "input/input_data.hpp"

namespace flowfe {

class Units;
struct Switches;

// RDGRUP: the two element-group cards and the motion cards; sets NETIP, NET,
// INDAX, NP2DMX, PENALT and the MOTION record, and checks NETIP/NDIM.  The
// segregated scheme (METOD 4) is refused with solid elements and with the
// moving mesh (IALE = 2), the moving mesh with tetrahedra.
void RDGRUP(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d);
// NDESCD: NDIM from NP2DMX and the element vector length NDES.
void NDESCD(int& ndim, int np2dmx, int& ndes, int netip);
// RDELEM: the element cards into NEL (d.LNEL) and their echo; the line of
// each element's card goes to d.element_lines.  An element number given twice
// and a node given twice within one element are refused.
void RDELEM(Units& units, Work& work, int iulaz, int iizlaz, InputData& d);
// Refuses the first element whose Jacobian determinant is not positive, or is
// degenerate for the element's size, at an integration point of its rule
// (needs NEL, the coordinates and d.element_lines).
void check_element_shapes(Units& units, Work& work, const InputData& d);
// RDMATR: the material cards (INDLDL and PARLDL go to the switches).  The
// transport models (INDLDL 1 and 2) are refused with element cards that carry
// no type word (9-node quadrilaterals, 21-node hexahedra).
void RDMATR(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d);

}  // namespace flowfe
