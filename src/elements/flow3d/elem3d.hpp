// The standard hexahedral flow and heat element routine.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// Forms and assembles the tangent and residual of every element of the group
// (8- or 21-node hexahedra).  Also refreshes the wall-face counts in INDEL and
// adds the wall shear stress of wall faces into WSS (pass 1 only).
void ELEM3D(ElemCtx& c);

}  // namespace flowfe
