// The work of a time step after its two passes: the end of a preliminary run,
// nodal forces, penalty pressure recovery with wall growth and mesh motion,
// the listing tables, and at print steps the result files.
#pragma once

#include "core/element_context.hpp"
#include "driver/routines.hpp"

namespace flowfe {

void after_passes(const Routines& R, ElemCtx& c);

// True when step KKORAK writes result files: every step when NPRINT is 0,
// otherwise every NPRINT-th step.
bool is_print_step(int NPRINT, int KKORAK);

}  // namespace flowfe
