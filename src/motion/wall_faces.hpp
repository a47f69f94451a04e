// Wall-face input for the mesh solve and boundary-card tools.  They stand
// beside the analysis: no routine of the run calls them.
//
// IDMSH(4, nodes) is the equation and role table of the mesh solve (MOVMSH);
// these tools write only word 4, the role flag.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

// Reads the wall faces: "Faces1.txt" on unit 87 (face number and four nodes per
// record) and "Faces_koordinate.txt" on unit 88 (face number and x, y, z of the
// four nodes per record), in step, until either file ends.  FACES(5, .) gets
// the faces in file order, XYZ(3, .) the coordinates of their nodes, IDMSH(4, .)
// the flag 1 at their nodes; YMIN and YMAX the extremes of the nodes' y (1e10
// and -1e10 when no face is read).  A node or a face count beyond the arrays
// is refused.
void RDFACE(Units& units, RMat XYZ, IMat FACES, int& NF, IMat IDMSH, double& YMIN, double& YMAX);

// Reads "Pripadajuce_tacke_ID.txt" on unit 87 (node, dx, dy, dz per record):
// CCORD = CORD + displacement at each listed node, which becomes a driven node
// of the mesh solve (flag -1).
void RDPTID(Units& units, RMat CCORD, RMat CORD, IMat IDMSH);

// Renumbers the equations of field KCOR (1, 2 or 3) in the order of decreasing
// key XSORT(KCOR, .) (a stable exchange sort); the other fields keep theirs.
// Row KCOR of XSORT equals row KCOR of CORD on return; word 11 of ID (never an
// equation) serves as the permutation and is 0 again on return.
void SORTEQ(IMat ID, RMat CORD, int NP, int KCOR, RMat XSORT);

// Writes the title "BOUNDARY CONDITIONS Ox-LDL " and one prescribed-value
// card (3I5,E13.5) of field 6 with time function 6 per node on unit IUNIT,
// the value exp((y/40)^2 - (x/40 - 0.01)^2)/1000, then ends the run.
[[noreturn]] void WRBCOX(Units& units, RMat CORD, int NP, int IUNIT);

}  // namespace flowfe
