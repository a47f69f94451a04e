// Pseudo-solid mesh motion of a quadrilateral mesh: the nodes on an interface
// with a structural code are driven to the structural displacements by a
// penalty of 1e35, the other nodes follow by a plane-strain linear-elastic
// solve, and the new node coordinates are written to "SOLID.OUT" (unit 32).
// The node constraint codes come from "SOLID.DAT" (unit 31).  These routines
// stand beside the analysis: no routine of the run calls them.
#pragma once

#include <cstdint>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

struct PsolidArgs {
  Work* work = nullptr;
  RMat XCUR;    // (3, nodes): current coordinates, geometry of the solve; moved at the end
  IMat LIST;    // (3, entries): node, direction, 1 of each prescribed displacement
  RVec VALUES;  // the prescribed displacements
  IMat NELS;    // (NDIM+1, NE): element nodes and a word that is not read
  IMat IDS;     // (3, nodes) out: equations of the three displacements, 0 where fixed
  // PSOLID only: the interface pairs (solid node, node whose present
  // displacement it has), the structural equation table IDSTR(MSTR, 6) (pair u
  // in row u+50) and the structural displacements by equation.
  IMat PAIRS;
  IMat IDSTR;
  RVec USTR;
  RMat XREF;     // (3, nodes): reference coordinates (PSOLID only)
  int NDIM = 4;  // nodes per element: 4, 8 or 9
  int NE = 0;
  std::int64_t LMAX = 1;  // top of WORK, advanced by the reservations
  std::int64_t NTOT = 0;
  int NN = 0;  // out: node count of "SOLID.DAT"
  int NCPAIR = 0, NPAIR = 0;
  int NLIST = 0;                // PSOLIL: entries given; PSOLID: entries built
  double E = 2.0e6, ANU = 0.3;  // PSOLIL's material (PSOLID uses 2,000,000 and 0.3)
};

// Builds the prescribed list from the interface pairs, then solves as PSOLIL
// with E = 2,000,000 and nu = 0.3.  Sets sw.INDFOR = 2 and sw.IDEBUG = 0.
void PSOLID(Units& units, Switches& sw, PsolidArgs& a);

// Reads "SOLID.DAT", numbers the equations, sizes the symmetric skyline,
// reserves its arrays in WORK (memory messages on unit 32), solves by PSSTIF
// and writes "SOLID.OUT".  The units are left open.
void PSOLIL(Units& units, Switches& sw, PsolidArgs& a);

struct PsstifArgs {
  RMat XCUR;  // element geometry: the first two coordinates
  IMat IDS;   // (3, nodes)
  IMat NELS;  // (NDIM+1, NE)
  const std::int32_t* MAXA = nullptr;
  double* DISP = nullptr;  // NEQ: the solved displacements are added
  double* A = nullptr;     // NWK, zero on entry: the SKYSYM matrix
  double* RHS = nullptr;   // NEQ, zero on entry
  IMat LIST;
  RVec VALUES;
  double* SP = nullptr;  // ND*(ND+1)/2: the packed element matrix
  int NE = 0, NDIM = 4, ND = 8, NEQ = 0, NLIST = 0;
  double E = 2.0e6, ANU = 0.3;
  std::int64_t NWK = 0;
};

// Element loop (Gauss rule 2x2 for 4 nodes, 3x3 otherwise), assembly into the
// symmetric skyline, the prescribed displacements by the penalty 1e35 on the
// diagonal, SACTCL, and DISP += the solution.  A negative Jacobian determinant
// is reported on the screen and the solve goes on; a point with a zero one adds
// nothing.
void PSSTIF(Units& units, const Switches& sw, PsstifArgs& a);

// Adds DISP to the coordinates of every node with equations and writes the
// "RESULTS " record and one record (I5,3(D13.5)) per node on IUNIT.
void WRPSOL(Units& units, RMat XCUR, const double* DISP, IMat IDS, int NN, int IUNIT);

}  // namespace flowfe
