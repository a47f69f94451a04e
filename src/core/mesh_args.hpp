// The mesh items that the routines run after the element loop (the penalty
// pressure recovery, wall growth, the mesh solve) take first: the elements,
// the current coordinates, the counts and the message unit of the kernels.
// Their argument structs start with this block, and the iteration driver fills
// it from the element context in one place (fill_mesh_args in
// element_context.hpp).
#pragma once

#include "core/work.hpp"

namespace flowfe {

struct MeshArgs {
  IMat NEL;        // (NDIM+1,NET): node numbers, then the element type word
  RMat CCORD;      // (3,NP): current coordinates
  int NET = 0;     // elements
  int NDIM = 8;    // nodes per element
  int IUNIT = 56;  // message unit of the kernels
};

}  // namespace flowfe
