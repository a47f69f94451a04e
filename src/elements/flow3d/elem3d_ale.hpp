// The hexahedral flow and heat element on a moving mesh (IALE = 2).
//
// ELEM3DALE forms the Newton-Raphson tangent and residual of the hexahedral
// flow element (8 or 21 nodes) on the current coordinates CCORD, as ELEM3D
// does, with these differences: no time-integration factor, the viscosity
// AMI at every point (no Casson law), no body force, face records that scale
// the x, y and z components of the unit outward normal load by their words
// 6, 7 and 8, and the moving-mesh correction RALE that ALE3DGP accumulates
// at every volume point (mesh_motion_terms.hpp) subtracted from the
// residual.  Each element also subtracts its velocity rows applied to its
// unknowns from the nodal fluid forces NODV.
#pragma once

#include "core/element_context.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {

// The moving-mesh terms of one volume point of a hexahedron, added into RALE
// (0-based, the element's local order).  po the kernel outputs at the point,
// w its weight, UEL / UELP the element's current and previous-step values
// (0-based), WM and X2 the nodal mesh velocities and the second velocity
// array at the element nodes (x of nodes 1..N, then y, then z).
struct Ale3dgpIn {
  int N = 8;
  const HexPointOut* po = nullptr;
  double w = 0, GUSM = 0, AMI = 0, DT = 1;
  const double* UEL = nullptr;
  const double* UELP = nullptr;
  const double* WM = nullptr;
  const double* X2 = nullptr;
};
void ALE3DGP(double* RALE, const Ale3dgpIn& in);

void ELEM3DALE(ElemCtx& ctx);

}  // namespace flowfe
