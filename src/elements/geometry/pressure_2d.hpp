// Penalty pressure recovery of two-dimensional meshes.
//
// In the penalty formulation the pressure is not an unknown: it follows from
// the velocity field as p = -PENALT div v (plus vx/r in axisymmetric
// problems).  PRES2D evaluates the quadrilateral kernel's side pressure at the
// points of the reduced rule of every element and stores it in EPRES: one
// value (the centre) for 4-node elements, four values for 9-node elements in
// the order (+a,+a), (+a,-a), (-a,+a), (-a,-a), a = XGQ(2,1).  With
// PENALT <= 1 the kernel gives the pressure interpolated from the corner
// values instead.
#pragma once

#include "core/mesh_args.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

// The mesh block: rows 1 and 2 of CCORD are read; NDIM is 4 or 9.
struct Pres2dArgs : MeshArgs {
  RArr3 GNODE;     // GNODE(2,11,NP): level 2 of vx, vy, p and T is read
  RMat EPRES;      // EPRES(IDPRIT,NET), written
  int INDAX = 0;   // 1 axisymmetric (x is the radius)
  int IDPRIT = 0;  // values per element that EPRES has room for
  double PENALT = 0.0;
  int IUPW = 0;      // the kernel's upwind switch
  double AKT = 0.0;  // the kernel's conduction coefficient
};

void PRES2D(Units& units, const Pres2dArgs& a);

}  // namespace flowfe
