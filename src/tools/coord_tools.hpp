// One-off coordinate adjustments of particular meshes held in memory.  None
// writes a file or a message.
//   RAMPYZ  squeezes a mesh in y step by step and sets z velocities;
//   MOVGRP  moves five fixed node ranges along fixed directions;
//   GRADRW  regrades the three nodes next to each end of the first six rows
//           of every layer;
//   ZTHIRD  divides z of the first 4*NA nodes of every layer by 3;
//   SCALE4  scales all coordinates by 1e-4.
// GRADRW and ZTHIRD take layers of NA*NA nodes in rows of NA consecutive nodes.
#pragma once

#include "core/work.hpp"

namespace flowfe {

// K is the step counter; CCORD(2..3,.) and GNODE(1..2,3,.) are written.
void RAMPYZ(const RMat& CORD, int NP, const RMat& CCORD, int K, const RArr3& GNODE);
// Nodes beyond the length of X (X.dim2()) are not moved.
void MOVGRP(const RMat& X);
// Needs NA >= 8 (does nothing otherwise); rows reaching past NP are skipped.
void GRADRW(const RMat& X, int NP, int NA);
// Nodes past NP are not touched (a short last layer); NA < 1 does nothing.
void ZTHIRD(const RMat& X, int NP, int NA);
void SCALE4(const RMat& X, int N);

}  // namespace flowfe
