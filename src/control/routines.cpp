#include "control/routines.hpp"

#include "elements/flow2d/elem2d.hpp"

namespace flowfe {

namespace {

// Each subsystem registers its routines here as it lands.
Routines make_program_routines() {
  Routines r;
  r.ELEM2D = ELEM2D;
  return r;
}

}  // namespace

const Routines& program_routines() {
  static const Routines table = make_program_routines();
  return table;
}

}  // namespace flowfe
