#include "control/routines.hpp"

namespace flowfe {

namespace {

// Each subsystem registers its routines here as it lands.
Routines make_program_routines() {
  Routines r;
  return r;
}

}  // namespace

const Routines& program_routines() {
  static const Routines table = make_program_routines();
  return table;
}

}  // namespace flowfe
