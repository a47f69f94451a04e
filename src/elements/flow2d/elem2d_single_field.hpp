// ELEM2D1F: a single-field element loop of the segregated projection family.
//
// For one velocity component, the field IFIELD (1 vx, 2 vy), it builds per
// 4- or 9-node quadrilateral the scalar operator
//   S = M/DT + C + D,  M = rho N_K N_L,  C = rho N_K (v . grad N_L),
//                      D = mu grad N_K . grad N_L
// at NGAUS x NGAUS points (v relative to the mesh with IALE = 1, no radius
// factor), and reduces it with the current nodal values of the component to
// one number per element, F = -sum_j S(j,j) u_j, collected at the element's
// pressure position IPLIST(e) of a work vector W.  After the element loop it
// forms, per element, a right-hand side of the element-pressure equation:
//   RHSVEC(e) -= BELEM(j, IFIELD, e) / XMLUMP(IFIELD, eq) * W(eq),
//   eq = ID(IFIELD, NEL(j, e)) != 0,
// the lumped mass and W being read at the equation number of the node's
// component.  It assembles no matrix and solves nothing; nothing in the
// analysis calls it.
//
// The context supplies: ASKYL as W (at least max(NET, the largest equation
// number of the component) reals; entries beyond NET come from the caller),
// RHSVEC (one real per element, not cleared here), IPLIST, XMLUMP (2 reals
// per equation, component fastest), BELEM(4,2,NET), IPASS (the reduction runs
// only when it is 0), NGAUS, DT, GUSM, AMI, and WMESH with IALE = 1.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// NBREL is 1 on entry and NET + 1 after the loop (1 when NET < 1, and then
// nothing else happens).  BELEM holds four corner entries per element and
// component, so the final loop runs over the corner nodes of the element;
// an equation whose lumped mass is 0 contributes nothing.
void ELEM2D1F(ElemCtx& ctx, int IFIELD);

}  // namespace flowfe
