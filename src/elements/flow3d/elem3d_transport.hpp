// The hexahedral element routine of the atherosclerosis transport model.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// ELEM3DM1: for every element of the group (8- or 21-node hexahedra) the
// tangent and residual over all eleven nodal fields, added to the global
// system.  The type word chooses the region: fluid elements (1) carry the
// flow and heat equations of the standard hexahedron, loaded only by the
// surface records whose word 6 is 4 (a normal pressure under time function
// 4); wall elements (2) carry the transport equations of fields 6 to 11 and
// take the exchange terms of their lumen-side faces from the other records.
//
// INDEL on return: pass 1 the wall-face counts of the fluid elements (WALFAC),
// with which the wall shear stress of the fluid elements is shared out; pass 2
// the number of surface records at each node.  Writes "VOLUME= " and the
// fluid volume on the listing at every call.
void ELEM3DM1(ElemCtx& c);

}  // namespace flowfe
