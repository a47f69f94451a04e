// Tube-mesh generation: the interior nodes of quadrilateral blocks of a tube
// cross-section are placed by transfinite (Coons) interpolation of the block's
// boundary nodes, after two straight edges of each block are laid out at
// fifths of the distance from a corner (blocks of 6 x 6 nodes).
//
// A block with origin O has rows r = 0..NI of NJ+1 nodes, node (r,p) being
// O + r*(NJ+1) + p.  Every routine works in place on X(3,.) and leaves a block
// alone when one of its nodes lies outside X (X.dim2()) or when NI or NJ is too
// small to interpolate.
#pragma once

#include "core/work.hpp"

namespace flowfe {

// NSEC+1 sections s = 0..NSEC with origins s*(NI+1)*(NJ+1).
void TUBSEC(const RMat& X, int NI, int NJ, int NSEC);
// One block with origin NOFF: straight edges, then the fill.
void TUBBLK(const RMat& X, int NI, int NJ, int NOFF);
// Fill of the closing block: row 0 is NOFF+1..NOFF+NJ closing on node NOFF-30,
// row r >= 1 the NJ+1 nodes from NOFF + r*(NJ+1).
void TUBWRP(const RMat& X, int NI, int NJ, int NOFF);
// Fill of the 51 blocks of 6 x 6 nodes 1..1836.
void TUBFIL(const RMat& X);
// The whole generator (nodes 1..1523 with NI = NJ = 5).
void TUBMSH(const RMat& X, int NI, int NJ);

}  // namespace flowfe
