// Self-contained writers for particular models, not called by the analysis:
//   TGRSHL  the wall faces of a hexahedral mesh as shell elements,
//   WRPILL  the unrolled side surface of a layered pillar mesh with its shear
//           stresses ("newcoord.unv"),
//   WRSTRE  the plane z = 0 of a three-dimensional model as card images of a
//           two-dimensional input deck ("STRE" + step + ".DAT"),
//   GENCHN  the node and element cards of a fixed channel mesh with a bump.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

// Two datasets 71 on IUNIT: every wall face (no velocity equation at any of
// its four nodes, ID(1..3) = 0) of every 8-node hexahedron, then those wall
// faces that also lie on the cylinder of radius 0.00025 about the z axis.
void TGRSHL(Units& units, IMat NEL, int NET, int IUNIT, IMat ID, RMat CORD);

// "newcoord.unv" on unit 139: the side nodes of every layer unrolled into the
// plane, the side shells between layers and the values VAL(3,NP) as shear
// stresses.  The layout comes from the first element and NP (see the source).
// A mesh that does not fit the layout (a layer or side step below 1, fewer
// than two layers, or side nodes past NP) gets a message on the screen and no
// file.
void WRPILL(Units& units, IMat NEL, RMat CORD, int NP, RMat VAL);

// "STRE" + STEPNO(N) + ".DAT" on unit 100 + N: node cards of the nodes with z
// exactly 0 (renumbered from 1, MAP(NP) gets the new numbers, 0 elsewhere),
// element cards of the elements with exactly four such nodes, and the velocity
// cards of those nodes.
void WRSTRE(Units& units, int NP, int NET, RArr3 GNODE, IMat NEL, int NDIM, RMat CORD, IVec MAP,
            int N);

// The channel mesh cards on IUNIT (2121 nodes, 2000 elements), then the run
// ends normally.
[[noreturn]] void GENCHN(Units& units, int IUNIT);

}  // namespace flowfe
