// ELEM3DOLD: an older form of the hexahedral element routine, with the wall
// region of the transport model and a least-squares estimate of five model
// constants.  Nothing in the analysis calls it.
//
// Local order of unknowns (N nodes, 8 for the 2 x 2 x 2 rule it serves):
//   vx, vy, vz (N each), p of the 8 corners, then fields 5 .. 10 (N each),
// 9N + 8 positions (hex_pos of hex_element.hpp).
//
// Fluid elements (type word 1) carry the flow and heat equations of ELEM3D
// with the conduction coefficient PARLDL(5) in place of AKT; their tangent
// is ELEM3D's, and so are their pressure and temperature residual rows, but
// their velocity rows hold the loads less the pressure and penalty terms
// alone (no convection, viscous or time term of the current values); the
// temperature rows of an element named by surface records also take the
// solute flux q_s.
// Surface records whose word 6 is 4 load the momentum rows of fluid elements
// with the unit outward normal times time function 4 at VVREME.
//
// Wall elements (type word 2) carry fields 6 .. 10, with L = w gradN.gradN,
// Q = w N N, SN(i) = sum w N_i, and the nodal reaction amount
// R(i) = N PARLDL(1) SN(i) c6,i c7,i:
//   r6  = -R - PARLDL(6) L c6 + q_s       r7 = -R - PARLDL(7) L c7 + q_m
//   r8  = +R - PARLDL(4) c8,i - PARLDL(8) L c8
//   r9  = +R - PARLDL(5) L c9 + q_v       r10 = +R - PARLDL(5) L c10
// (the flux amounts q_s, q_m, q_v only in elements named by surface records
// whose word 6 is not 4, from the nodal values of fields 4 .. 9).  Their
// tangent is ALFA times the diffusion blocks, the decay PARLDL(4) GUSM Q of
// field 8 and, transient, the capacity; the reactions and fluxes are lagged,
// so it is not the Jacobian of these rows.  With NSTAC = 0 every element
// adds CC Q / DT to the diagonal blocks of fields 5 .. 10 (and the fluid
// temperature keeps its own capacity CC M / DT).
//
// Estimation: per global equation XSENS(1..5, e) collects the derivatives of
// the wall residuals with respect to the constants PARLDL(6), (7), (8), (1)
// and (2), YSENS(e) the part taken as known; after the loop the 5 x 5 normal
// equations are solved and the estimates written to YSENS(1..5) and to the
// listing ("RESENJA SU: ", five records, then PARLDL 6, 7, 8, 4, 2, 1).  A
// singular system stops the inversion early; the estimates are still formed
// with the matrix as it is left, after a warning line on the listing.
//
// W3B(1..3, node) receives at every point of the 2 x 2 x 2 rule the gradient
// of field 10 (potential growth) with each node's value divided by its
// wall-face count (nodes on no wall face are skipped), at the corner nearest
// the point: (7, 3, 6, 2, 8, 4, 5, 1) in loop order (r outermost).  Other
// rules add nothing to W3B.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// XSENS(6, NEQF), YSENS(NEQF): cleared (words 1..5 of XSENS) at every call.
// With fewer than 5 entries in YSENS the estimates are only printed.
// INDEL: the wall-face counts of the fluid elements (WALFAC) in pass 1; the
// wall shear stress of the fluid elements is formed in pass 1 only.
void ELEM3DOLD(ElemCtx& c, RMat XSENS, RVec YSENS);

}  // namespace flowfe
