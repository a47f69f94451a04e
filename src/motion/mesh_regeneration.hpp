// Structured-mesh regeneration and the reshaping of one tube mesh.  These
// routines stand beside the analysis: no routine of the run calls them.
//
// Node positions are X(3, nodes).  A structured block is a set of rows of equal
// length numbered row after row; node 1 and the last node of a row lie on the
// two side boundaries, the first and last rows are the other two.
#pragma once

#include "core/switches.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

// Regenerates the interior of the structured 2-D mesh of rows of NMOVE+1 nodes
// from its boundary after the boundary moved: first the nodes of the first
// side (node 1 of rows 2 .. c-1) stretch in y with the first node of the last
// row, then transfinite interpolation fills x and y of the interior nodes.
// With a zero reference height of that corner the side is not stretched.
void TFIMSH(const Motion& motion, RMat CCORD, RMat CORD, int NPT);

// Transfinite interpolation of the block of NI+1 rows of NJ+1 nodes whose row
// r, node p is node NOFF + r*(NJ+1) + p, coordinates 1 .. NC.
void TFIBLK(RMat X, int NI, int NJ, int NOFF, int NC);

// A bulge of ten rings of 132 nodes (6415 .. 7734) of one tube mesh.
void BLGRNG(Units& units, RMat X);
// Twelve rings of 66 nodes (6974 .. 7765) spread along x, the last ring flat.
void EXTRNG(Units& units, RMat X);
// X -= 1e-9*S*U at nodes 1..NPT, then the nodes at the thirds of 70 runs of
// four nodes (1 .. 550) put back at the thirds in x and z.
void CRDFIX(Units& units, RMat X, int NPT, double S, RMat U);

}  // namespace flowfe
