// The explicit-implicit fractional-step scheme (METOD 2).
//
// One call advances velocity and pressure through the sub-steps
//   2 predictor    u2 := u1 + (dt/rho) M^-1 (f - K u2 + C p2)
//   3 convection   u2 := u1 - dt M^-1 A(u2 - w) u1
//   4 pressure     L p = g - (rho/dt) C^T u2, p2 := p   (the only global solve)
//   5 correction   u2 := u2 + (dt/rho) M^-1 (f - K u2 + C p2)
// with M the lumped nodal mass (element area/4 or volume/8, no density), K the
// viscous matrix, C the velocity-pressure coupling, A the convection operator,
// L the pressure Laplacian and f, g the body-force terms.  The explicit
// sub-steps scatter their element vectors into the nodal accumulator W3B of
// the free velocity components (IDV nonzero) and divide by the lumped mass.
//
// FRSTEP2D works on 4-node quadrilaterals (NETIP 2), FRSTEP3D on 8-node
// hexahedra (NETIP 3).  Both take the element context of the iteration
// driver (ELFRS2D / ELFRS3D): the pressure equations are ID(4,n) of the pass,
// the pressure system is sized by ctx.MAXA, ctx.NEQ and ctx.NWK, and the
// results go to level 2 of GNODE fields 1 to 4.  XMLUMP is cleared at the
// start of every call, so a call depends only on its arguments.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// GNODE(2,k,n) = GNODE(LEV,k,n) + W3B(k,n)/XMLUMP(n), k = 1..3, n = 1..NP.
// A node with no lumped mass (it belongs to no element) takes the value of
// level LEV.
void EXPUPD(RArr3 GNODE, const RMat& W3B, const RVec& XMLUMP, int NP, int LEV);

// Scatters the velocity blocks of the element vector RHSE (vx(N), vy(N),
// vz(N)) into W3B at the free components (IDV(k,n) nonzero) of the nodes of
// element IEL.
void SCATV3(RMat W3B, const double* RHSE, const IMat& NEL, int IEL, int NDIM, const IMat& IDV);

// Lumped nodal mass: 0.125*VOLEL to each node of an 8-node hexahedron
// (NSD 3), 0.25*VOLEL to each node of a 4-node quadrilateral (NSD 2); any
// other pair adds nothing.
void LUMPMS(RVec XMLUMP, double VOLEL, const IMat& NEL, int NDIM, int IEL, int NSD);

void FRSTEP2D(ElemCtx& c);
void FRSTEP3D(ElemCtx& c);

}  // namespace flowfe
