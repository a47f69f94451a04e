// The tetrahedral flow and heat element routine.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// Forms and assembles the tangent and residual of every element of the group
// (4-, 5- or 10-node tetrahedra).  On the sparse path it also writes the
// element files (structure on IUELST, matrices and right-hand side on IUELVL).
void ELEM3DTET(ElemCtx& c);

}  // namespace flowfe
