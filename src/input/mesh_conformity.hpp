// The conformity of the mesh of an element group: every element side (plane
// elements) or face (3-D elements) belongs to at most two elements, which run
// along it in opposite directions and share its mid-side (mid-edge) nodes;
// every node is a corner, the mid-side (mid-edge) node of one side (edge) or
// the centre node of one element; and no element overlaps the element of a
// side that no other element shares, on its outer side.  A mistyped node
// number on an element card leaves an element that is positive but overlaps
// its neighbours (their areas or volumes then add up to more than the region
// the boundary encloses), or a mid-side node that the element's neighbour
// does not have, and the run would go on with a wrong flow.  The overlap is
// judged by the corners, in the element's own plane for plane decks (the r-z
// plane of an axisymmetric deck), and confirmed geometrically: a thin plate
// or gap, or a slit whose two faces lie on one line or plane, matching or
// not, touches and does not overlap.
#pragma once

namespace flowfe {

class Units;
class Work;
struct InputData;

// Refuses an overlap naming the two element cards (deck line, element, the
// side or face); the element shapes are checked before (positive Jacobian).
void check_mesh_conformity(Units& units, Work& work, const InputData& d);

}  // namespace flowfe
