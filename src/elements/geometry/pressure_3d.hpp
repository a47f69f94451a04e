// Penalty pressure recovery of three-dimensional meshes.
//
// In the penalty formulation the pressure is not an unknown: it follows from
// the velocity field as p = -PENALT div v.  PRES3D evaluates it once per
// element and adds it into EPRES(1,e), which the iterations have
// cleared at the head of the last iteration:
//   8-node hexahedra          the element centre (0,0,0), hexahedral kernel
//   21-node hexahedra         the mean over the 2 x 2 x 2 points of the
//                             reduced rule that the penalty term uses
//   4- and 10-node tetrahedra the point (1/4,1/4,1/4), tetrahedral kernels
// Other node counts (the 5-node tetrahedron among them, which has no room in
// EPRES) get no value; nothing is stored when IDPRIT = 0.
#pragma once

#include "core/mesh_args.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

struct Pres3dArgs : MeshArgs {
  RArr3 GNODE;  // GNODE(2,11,NP): level 2 of the velocities is read
  RMat EPRES;   // EPRES(IDPRIT,NET), added into
  int IDPRIT = 0;
  double PENALT = 0.0;
  int LANG = 1;
};

void PRES3D(Units& units, const Pres3dArgs& a);

}  // namespace flowfe
