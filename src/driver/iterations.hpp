// Passes and equilibrium iterations of one run of a time step (ITERAT).
#pragma once

#include "core/element_context.hpp"
#include "driver/routines.hpp"

namespace flowfe {

// What one iteration runs: the motion routine before the element loop and the
// element routine (or scheme driver), chosen by NETIP, METOD, IALE, INDLDL and
// NDIM.  `swname`/`swvalue` name the switch that selected the routine, for the
// message of a routine that is not in this build.
struct Selection {
  enum class Kind { None, Element, FractionalStep, Segregated };
  Kind kind = Kind::None;
  CtxRoutine Routines::*motion = nullptr;
  CtxRoutine Routines::*element = nullptr;
  const char* element_name = "";
  const char* swname = "";
  int swvalue = 0;
};
Selection select_routines(int NETIP, int NDIM, int METOD, int IALE, int INDLDL);

// NGAUS for the element type and node count (2-D: 4 nodes 2, 9 nodes 3; 3-D:
// 8 nodes 2, 21 nodes 3; the force types 22 and 33 as 2 and 3).  Other node
// counts leave `ngaus` as it is.
void set_ngaus(int NETIP, int NDIM, int& ngaus);

// Runs both passes of the step and the work after them.  `c` holds every array
// of the step (built by TSTEP); it returns normally or stops the run.
void ITERAT(const Routines& R, ElemCtx& c);


}  // namespace flowfe
