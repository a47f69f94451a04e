// The quadrilateral element routines of the two atherosclerosis transport
// models.  Both run in both passes of a step and build the flow and field-5
// equations of the quadrilateral element together with the transport fields;
// the equation numbers of the pass decide which rows reach the system.
#pragma once

#include "core/element_context.hpp"

namespace flowfe {

// ELEM2DM1, model 1: flow in fluid elements (type word 1), field 5 convected
// and diffused with PARLDL(5) there; in wall elements (type word 2) the six
// transport fields 6..11 with diffusion, the oxidized-LDL / macrophage
// reaction, cytokine production and decay and the wall-LDL terms; on the
// sides named by surface records with word 4 not 4 the lumen-wall exchange
// (macrophage recruitment, filtration, transfer between fields 5 and 11,
// oxidized-LDL source).  In pass 1 the wall shear stress of the step is
// formed first (WSS2D over all elements); W3B receives the nodal gradient of
// field 10 at every volume point.
void ELEM2DM1(ElemCtx& ctx);

// ELEM2DM2, model 2: flow in every element (the penalty in fluid elements),
// field 5 convected and diffused in fluid elements, field 6 diffused in wall
// elements and consumed everywhere, field 7 a Darcy pressure in wall
// elements; sides with word 4 not 4 carry the transmural volume flux
// PARLDL(3)(p - f7) into field 7 and the Kedem-Katchalsky solute flux into
// fields 5 and 6.  AKT is set to PARLDL(5) and PARLDL(11) to PARLDL(2).
void ELEM2DM2(ElemCtx& ctx);

}  // namespace flowfe
