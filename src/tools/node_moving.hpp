// Moving nodes of a structured two-dimensional mesh in memory.
//   GROWWL  lifts nodes by the product of oxidized LDL and macrophages, then
//           re-spaces each column above the first fluid node;
//   RESPCX  takes a displacement back off x and re-spaces each row evenly in x
//           up to the first wall node;
//   ROTPNT  rotates one point about a centre.
// NEL carries the type word in position NDIM+1 (1 fluid, 2 wall).
#pragma once

#include "core/work.hpp"

namespace flowfe {

// The element scan covers elements 1..min(1000, NET); with NET < 1 there is
// no column length and nothing is re-spaced.
void GROWWL(const RMat& X, const RArr3& GNODE, int NPT, double a, double b, const IMat& NEL,
            int NDIM, int NET);
// The wall-element scan covers elements 1..min(NPT, NET); without a wall
// element (or with a row length below 1) only the displacement is removed.
void RESPCX(const RMat& X, int NPT, double q, const RMat& U, const IMat& NEL, int NDIM, int NET);
void ROTPNT(double& x, double& y, double xc, double yc, double theta);

}  // namespace flowfe
