// The order of the pressure equations of a mixed deck on the skyline path.
//
// In node order a node's pressure follows its own velocities, which is all
// the profile factorisation needs on a mesh numbered row by row, and keeps
// the profile of the node order.  Two orders need more.  A pressure numbered
// before every velocity of its elements meets a zero pivot: the input stage
// sees that from the node numbers and numbers every pressure after the
// velocities of its elements (as MBAND = 1 does).  A pressure numbered after
// some velocities whose coupling to it cancels over its elements meets one
// too, exactly zero or cancelled to round-off, which only the factorisation
// sees: the pass solvers then number the pressures so, put the assembled
// system kept for the rounding floor into the new profile and factorise
// again, and the later passes and steps number so from their start.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// After a factorisation of the pass's assembled matrix that met its first
// zero pivot, or its first pivot cancelled to round-off, at equation `zero`:
// when that is a pressure of a mixed deck in
// node order (MBAND 0, stable corner pressures, no penalty, the full
// implicit method) that something couples to, numbers the pass's pressures
// after the velocities of their elements, says so in the listing, sizes the
// skyline again and puts the kept matrix and the right-hand side (and the
// convergence reference TT1) in the new order, and returns true: the caller
// factorises again.  Returns false and changes nothing otherwise, or when
// the new profile does not fit the step's arrays (the zero-pivot report
// then names the remedies).
bool delay_pressures_after_zero_pivot(ElemCtx& c, int zero);

}  // namespace flowfe
