// Small routines that move values between the increment vector, the nodal
// values GNODE, the element arrays and the coordinate arrays.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

// GNODE(2,k,n) += DX(ID(k,n)) for every field k = 1..11 with an equation.
void GNUPD(RArr3 GNODE, const double* DX, IMat ID, int NP);
// As GNUPD for fields 1..9 only.
void GNUPD9(RArr3 GNODE, const double* DX, IMat ID, int NP);
// GNODE(2,k,n) = X(ID(k,n)) for fields 1..5 with an equation (a replacement).
void GNSCAT(RArr3 GNODE, const double* X, IMat ID, int NP);
// INDEL(n) = number of elements that contain node n (the NDIM node words of
// each NEL column; the element type word is not counted).
void ELNODC(IMat NEL, IVec INDEL, int NET, int NP, int NDIM);
// V(k,n) = (A(k,n) - B(k,n)) / DT for k = 1..NC.
void MESHVL(RMat V, RMat A, RMat B, int NP, int NC, double DT);
// B(k,n) = A(k,n) for k = 1..NC.
void SAVCRD(RMat A, RMat B, int NP, int NC);
// With PENALT > 1: the nodal pressures GNODE(2,4,n) become the mean of the
// first element pressure EPRES(1,e) of the elements that contain the node, and
// INDEL is counted again.  With no room for element pressures (IDPRIT = 0) the
// pressures are left as they are.  TT1, ID, CORD and IUNIT are not needed.
void PRSNOD(RArr3 GNODE, IVec INDEL, int NP, RVec TT1, IMat ID, int NDIM, double PENALT,
            RMat EPRES, int IDPRIT, IMat NEL, int NET, int NETIP, RMat CORD, int IUNIT);
// The wall shear stress of the nodes that are no corners: the element
// routines give it to the corners of the wall faces only, so a mid-side,
// mid-edge or centre node on a wall takes the mean of the corners it lies
// between (over its elements) where those corners are wall nodes too, and
// keeps 0 elsewhere; a wall node has every velocity prescribed by its codes
// ICODE(11,NP).  A node that is a corner of some element keeps its own value.
// Nothing for elements of corners only.
void WSSMID(RMat WSS, IMat NEL, IMat ICODE, int NP, int NDIM, int NET, int NETIP);
// The element-pressure table of the listing: nothing when a motion mode is set
// (IMOTN != 0) or PENALT <= 0; otherwise the heading line and, for NETIP 2 and
// 3, one line per element.  With IDPRIT = 0 only the heading is written.
void ELPRES(Units& units, int IMOTN, RMat EPRES, int NET, int NETIP, int IUNIT, int NGAUS,
            int IDPRIT, double PENALT);

}  // namespace flowfe
