// The older hexahedral element routine (8-node hexahedra, 2x2x2 rule).
//
// Fluid elements (type word 1) carry the flow and heat equations of the
// standard hexahedron with PARLDL(5) as the conduction coefficient; their
// momentum residual holds only the pressure, penalty, body-force and face
// terms.  Wall elements (type word 2) carry fields 6 to 10 of the transport
// model with diffusion, reaction and the fluxes of their face records.  Over
// the whole mesh the routine gathers, per global equation, the derivatives of
// the transport residuals with respect to five model constants (XSENS) and
// the known part (YSENS), solves the least-squares normal equations for the
// five constants after the element loop and prints them on the listing.
//
// Nothing in the analysis calls this routine.
#pragma once

#include "control/element_context.hpp"

namespace flowfe {

// XSENS(6,NEQF): words 1..5 per equation (word 6 untouched); YSENS(NEQF): on
// return its first min(5, NEQF) entries hold the estimates.
// Elements other than 8-node hexahedra with NGAUS = 2 stop the run with a
// message.
void ELEM3DOLD(ElemCtx& c, RMat XSENS, RVec YSENS);

}  // namespace flowfe
