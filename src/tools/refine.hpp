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
  int NGEN;       // nodes generated per hexahedron
  int NWID;       // column length of NELW
  double TOLMRG;  // merge tolerance
};
RefineShape refine_shape(Refinement kind);

// Generates the nodes of hexahedron i (corners already in NELW(1..8,i), their
// coordinates and codes in CORDX/KODX): numbers NP0 + NGEN*(i-1) + k in
// NELW(8+k,i), coordinates and codes at those numbers.
void refine_hexahedron(Refinement kind, int i, int NP0, const IMat& NELW, const RMat& CORDX,
                       const IMat& KODX);

struct RefineArgs {
  RMat X;    // (3,NP) input coordinates, read only
  IMat NEL;  // (NDIM+1,NET) input connectivity, read only
  int NDIM = 8;
  int NP = 0;  // on entry NP0; on return N = NP0 + NGEN*NET
  int NET = 0;
  IMat ID;    // (11,NP) equation numbers, read only
  IVec INEW;  // work arrays, see above
  IMat NELW;
  RMat CORDX;
  IMat KODX;
  IVec NORD;
  // The pressure cards name the first NPRS input nodes (and, for CNVH21, the
  // last NPRS); the face cards the first NFACE hexahedra (and, for CNVH21, the
  // last NFACE).  The mesh needs at least 2*NPRS nodes and NFACE hexahedra.
  int NPRS = 116;
  int NFACE = 100;
};

// The converters write "MERGE.DAT" and end the run (end_run).  A mesh smaller
// than the card ranges (2*NPRS nodes, NFACE hexahedra) or with NDIM below 8 is
// refused before the file is opened; a card that overflows its layout removes
// the file.  Both stop the run with a failure status and a message.  The
// tetrahedral members split every hexahedron after its conforming turn
// (hex_split.hpp), so that neighbours meet face to face.  The pressure and face
// cards name input nodes by their numbers after the merge (their own unless
// input nodes coincide).
[[noreturn]] void CNV5T10(Units& units, RefineArgs& a);
[[noreturn]] void CNVH21(Units& units, RefineArgs& a);
[[noreturn]] void CNV6T10(Units& units, RefineArgs& a);
[[noreturn]] void CNV6T5(Units& units, RefineArgs& a);
[[noreturn]] void CNV5T5(Units& units, RefineArgs& a);

}  // namespace flowfe
