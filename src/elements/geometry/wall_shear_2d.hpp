// Wall shear stress of two-dimensional quadrilaterals.
//
// The wall shear stress is the viscous traction of the fluid on the wall,
// tangential to it.  At the points of every wall side of an element the
// quadrilateral kernel gives WSR2D, the normal derivative of the tangential
// velocity; WSS2D multiplies it by the viscosity and gives half of it to each
// of the side's two corner nodes, divided by NWF(node), the count per node
// that the caller passes (the number of elements at the node), so that a node
// shared by several walls receives a mean.  Midside nodes receive nothing.
// WSS is only added to here; the iteration driver clears it.
#pragma once

#include "core/work.hpp"
#include "elements/geometry/quad_kernel.hpp"

namespace flowfe {

class Units;

struct Wss2dArgs {
  IMat NEL;                     // NEL(N+1,NET)
  IMat ID;                      // ID(11,NP): a wall node has ID(1,n) = ID(2,n) = 0
  const double* UEL = nullptr;  // element unknowns in the layout of SHPQ9
  const double* X = nullptr;    // node coordinates of the element
  const double* Y = nullptr;
  int N = 4;            // nodes per element, 4 or 9
  double AMI = 0.0;     // viscosity
  double PENALT = 0.0;  // PENALT > 1: one point fewer per side
  int INDAX = 0;        // handed to the kernel
  double AKT = 0.0;     // handed to the kernel
  int IUPW = 0;         // handed to the kernel
  int NBREL = 0;        // element number: the column of NEL
  int IIZLAZ = 56;      // listing unit of the kernel's message
  int NG = 2;           // points per direction of the element's rule
  RMat WSS;             // WSS(3,NP), accumulated (components 1 and 2)
  IVec NWF;             // NWF(NP): divisor per node
};

// For each wall side of element NBREL (both corner nodes wall nodes), in the
// order (1,4) r = +1, (2,3) r = -1, (1,2) s = +1, (3,4) s = -1 for each side
// point i = 1..m, m = NG (NG - 1 when PENALT > 1), at the abscissa XGQ(m,i):
//   WSS(c,n) -= (2/m) * 0.5 * AMI * WSR2D(c) / NWF(n),  c = 1, 2,
// for both corner nodes n of the side.  The factor 2/m makes the sum over the
// side points a mean, so the result is the wall traction whatever m is.
// `kern` is the caller's kernel scratch: it holds the kernel's outputs of the
// last side point (and WSR2D) on return.
void WSS2D(Units& units, const Wss2dArgs& a, QuadPointOut& kern);

}  // namespace flowfe
