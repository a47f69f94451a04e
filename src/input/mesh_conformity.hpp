// The conformity of the mesh of an element group: every element side (plane
// elements) or face (3-D elements) belongs to at most two elements, which run
// along it in opposite directions, and no element lies across the outer side
// of a side that no other element shares.  A mistyped node number on an
// element card leaves an element that is convex and positive but overlaps its
// neighbours: their areas (volumes) then add up to more than the region the
// boundary encloses, and the run would go on with a wrong flow.  The sides
// and faces are taken by their corner nodes, so mid-side and centre nodes do
// not enter; plane decks are checked in their own plane (the r-z plane of an
// axisymmetric deck).
#pragma once

namespace flowfe {

class Units;
class Work;
struct InputData;

// Refuses an overlap naming the two element cards (deck line, element, the
// side or face); the element shapes are checked before (positive Jacobian).
void check_mesh_conformity(Units& units, Work& work, const InputData& d);

}  // namespace flowfe
