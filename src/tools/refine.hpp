// Refining converters: every 8-node hexahedron of a mesh becomes ten-node
// tetrahedra (CNV5T10, CNV6T10), five-node tetrahedra with a centroid node
// (CNV6T5, CNV5T5) or one 21-node hexahedron (CNVH21).  Each hexahedron
// generates its own nodes (edge midpoints, face means, centre or centroids);
// the coincident ones are merged afterwards, the nodes are written ordered by
// height, and the fragment gets prescribed-pressure cards on the first input
// nodes and loaded-face cards on the first input hexahedra.
//
// Work arrays sized by the caller for N = NP0 + NGEN*NET nodes:
//   INEW(N), NELW(NWID,NET), CORDX(3,N), KODX(4,N), NORD(N).
// KODX holds the velocity x, y, z and pressure codes (1 fixed) of every node.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

enum class Refinement { Tet10Five, Hex21, Tet10Six, Tet5Six, Tet5Five };

struct RefineShape {
  int NGEN;      // nodes generated per hexahedron
  int NWID;      // column length of NELW
  double TOLMRG; // merge tolerance
};
RefineShape refine_shape(Refinement kind);

// Generates the nodes of hexahedron i (corners already in NELW(1..8,i), their
// coordinates and codes in CORDX/KODX): numbers NP0 + NGEN*(i-1) + k in
// NELW(8+k,i), coordinates and codes at those numbers.
void refine_hexahedron(Refinement kind, int i, int NP0, const IMat& NELW, const RMat& CORDX,
                       const IMat& KODX);

struct RefineArgs {
  RMat X;     // (3,NP) input coordinates, read only
  IMat NEL;   // (NDIM+1,NET) input connectivity, read only
  int NDIM = 8;
  int NP = 0;  // on entry NP0; on return N = NP0 + NGEN*NET
  int NET = 0;
  IMat ID;    // (11,NP) equation numbers, read only
  IVec INEW;  // work arrays, see above
  IMat NELW;
  RMat CORDX;
  IMat KODX;
  IVec NORD;
};

// The converters write "MERGE.DAT" and end the run (end_run).  Meshes smaller
// than the fixed card ranges (116 nodes, 100 hexahedra) get the cards of the
// nodes and hexahedra they have; a mesh with NDIM below 8 has no corners to
// refine and is written as its nodes only.
[[noreturn]] void CNV5T10(Units& units, RefineArgs& a);
[[noreturn]] void CNVH21(Units& units, RefineArgs& a);
[[noreturn]] void CNV6T10(Units& units, RefineArgs& a);
[[noreturn]] void CNV6T5(Units& units, RefineArgs& a);
[[noreturn]] void CNV5T5(Units& units, RefineArgs& a);

}  // namespace flowfe
