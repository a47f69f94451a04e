// Gmsh view files of tetrahedral meshes: "EffectiveVelocity.pos" (nodal speed)
// and "Pressure.pos" (nodal pressure), one scalar tetrahedron per element on the
// reference mesh, rewritten at every print step, each time under a temporary
// name that it takes when whole.  Written on unit IPOSV, which
// is open only while a file is written.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

inline constexpr int IPOSV = 14;

// Writes "EffectiveVelocity.pos", then calls WRPOSP.  NP and PENALT are not read.
void WRPOSV(Units& units, RArr3 GNODE, int NP, IMat NEL, int NET, int NDIM, RMat CORD,
            double PENALT);
// Writes "Pressure.pos".
void WRPOSP(Units& units, RArr3 GNODE, int NP, IMat NEL, int NET, int NDIM, RMat CORD);
// As WRPOSV without the call of WRPOSP.  Nothing calls it.
void WRPOSV2(Units& units, RArr3 GNODE, int NP, IMat NEL, int NET, int NDIM, RMat CORD,
             double PENALT);
// As WRPOSP, the four values of an element being the pressure of node NEL(5,e)
// (0 when that word names no node).  Nothing calls it.
void WRPOSP2(Units& units, RArr3 GNODE, int NP, IMat NEL, int NET, int NDIM, RMat CORD);

}  // namespace flowfe
