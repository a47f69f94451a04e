// The two-dimensional flow and heat element on a moving mesh (IALE = 2).
//
// ELEM2DALE integrates the flow and heat blocks of the quadrilateral element
// (elem2d.hpp) on the current coordinates CCORD, with these differences from
// ELEM2D: the convection is linearised by substitution (no Newton blocks in
// SKE), there is no time-integration factor, the body force is the buoyancy
// part GUSM*BETA*(TETAO - T)*(FB2, FB3), side records load the x and y rows
// by their words 4 and 5 times the unit outward normal, and the residual
// carries the moving-mesh correction FALE that ALEINR accumulates at every
// volume point (mesh_motion_terms.hpp).  Each element also adds its
// temperature rows applied to its unknowns into WSS(1, node) and minus its
// velocity rows applied to its unknowns into the nodal fluid forces NODV.
//
// ELEM2DALX, the variant nobody calls, forms the convection with the velocity
// relative to the mesh and subtracts a second residual: the operator of the
// configuration at the start of the pass (CORDO) applied to the previous-step
// values, with the velocities saved at the start of the pass (VOLD) in its
// inertia terms.
#pragma once

#include "core/element_context.hpp"
#include "elements/flow2d/elem2d.hpp"

namespace flowfe {

// The moving-mesh terms of one volume point of a quadrilateral, added into
// FALE (0-based, the element's local order).  P the kernel outputs at the
// point, W its weight, UEL / UELO / VOLDE the element's current, previous
// and saved values (0-based: UEL[0] is vx_1), WM and X2 the nodal mesh
// velocities and the second velocity array at the element nodes (x of nodes
// 1..N, then y).
struct AleinrIn {
  int N = 4;
  const flow2d::QuadPoint* P = nullptr;
  double W = 0, GUSM = 0, AMI = 0, DT = 1;
  const double* UEL = nullptr;
  const double* UELO = nullptr;
  const double* VOLDE = nullptr;
  const double* WM = nullptr;
  const double* X2 = nullptr;
};
void ALEINR(double* FALE, const AleinrIn& in);

void ELEM2DALE(ElemCtx& ctx);
void ELEM2DALX(ElemCtx& ctx);

}  // namespace flowfe
