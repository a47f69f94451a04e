// Wall growth: the potential atherosclerosis growth (field 10) moves the nodes
// between the lumen (fluid elements, type word 1) and the artery wall (wall
// elements, type word 2) into the lumen.  Run after the pressure recovery of
// every step of a three-dimensional penalty analysis, before MOVMSH.
#pragma once

#include "core/mesh_args.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

// The mesh block: CCORD is moved.
struct WalgrwArgs : MeshArgs {
  RArr3 GNODE;  // (2,11,NP): level 2 of field 10 is read
  int LANG = 1;
  IVec INDEL;         // (NP) out: wall elements at each node
  double FACT = 0.0;  // -(DT*PARLDL(16))
  int NP = 0;
  RMat CORD;       // (3,NP): geometry of the integration
  int NGAUSS = 2;  // points per direction
};

// For every integration point of every fluid element, each node m with
// INDEL(n) > 0 moves by SHD3(.,m)*FACT*UEL(m)/INDEL(n), UEL(m) its field-10
// value; no weight or determinant enters.  Meshes of other than 8- or 21-node
// hexahedra are left alone (only the counts are formed).
void WALGRW(Units& units, WalgrwArgs& a);

// The same growth integrated over the wall elements (type word 2) instead of
// the fluid elements: every node of a wall element moves by the mean of its
// wall elements' sums.  Stands beside the analysis; nothing calls it.
void WALGRE(Units& units, WalgrwArgs& a);

}  // namespace flowfe
