// The check of a mesh that a motion has just moved: every element of the
// group must keep a positive Jacobian at the points of its rule and at its
// nodes.  An element that the motion turned inside out (or flattened) makes
// the element routines integrate with a negative volume and the solve go on
// to a meaningless answer, so the run stops at the first one, in the step
// that moved it, before the step's results are written.
#pragma once

#include <string>

#include "core/work.hpp"

namespace flowfe {

class Units;

struct MovedMesh {
  IMat NEL;  // (NDIM+1,NET) element nodes
  int NET = 0;
  int NDIM = 0;
  int NETIP = 2;  // 2 plane or axisymmetric quadrilaterals, 3 solids
  RMat CCORD;     // (3,NP) the moved coordinates
  int step = 0;
  std::string motion;  // what moved the mesh: "MOTION MODE 2", "WALL GROWTH", ...
};

// Stops the run at the first folded element: "ELEMENT e INVERTED BY motion
// IN STEP k (...)" on the screen and the listing, nonzero exit; the files of
// whole steps are cut back to the last whole step by the ending of a failed
// run.  The check is the input stage's (first_folded_element of
// elements/geometry/element_shape.hpp) with the points of the face rules
// added.  Does nothing for element kinds the analysis does not know.
void stop_on_folded_element(Units& units, int iizlaz, const MovedMesh& m);

}  // namespace flowfe
