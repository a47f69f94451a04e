// Wall shear stress of hexahedra.
//
// The wall shear stress is the viscous traction of the fluid on the wall,
// tangential to it.  At the points of every wall face of an element the
// hexahedral kernel gives WSRATE, the normal derivative of the tangential
// velocity; WSS3D multiplies it by the viscosity and gives it to the corner
// node nearest the point (HEXFNP, shape_topology.hpp), divided by NWF(node),
// the number of wall faces at that node (NWFACE), so that a node shared by
// several faces gets a mean.
// WSS is only added to here; the iteration driver clears it.
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

class Units;

struct Wss3dArgs {
  IMat NEL;                       // NEL(N+1,NET)
  int N = 8;                      // nodes per element, 8 or 21
  IMat ID;                        // ID(11,NP), for the wall test
  const double* XYZEL = nullptr;  // XYZEL(21,3) of the element
  const double* UEL = nullptr;    // element unknowns in the hexahedral layout
  double AMI = 0.0;               // viscosity
  int LANG = 1;
  int IIZLAZ = 56;
  int IUPW = 0;
  RMat WSS;       // WSS(3,NP), accumulated
  IVec NWF;       // wall-face count per node
  int NBREL = 0;  // element number
};

// For each wall face of element NBREL, at the four points of the 2x2 face
// rule: WSS(c,n) -= AMI*WSRATE(c)/NWF(n), n the corner node nearest the point.
// The face points are always those of the 2x2 rule, whatever rule the element
// routine integrates its volume with.
void WSS3D(Units& units, const Wss3dArgs& a);

// The side-point step of the two-dimensional wall routine: for c = 1, 2 and
// n = N1, N2: WSS(c,n) -= 0.5*AMI*WSR2D(c)/NWF(n), WSR2D being the value the
// quadrilateral kernel left for the side point.
void WSSADD(RMat WSS, double AMI, int N1, int N2, const IVec& NWF,
            const std::array<double, 2>& WSR2D);

}  // namespace flowfe
