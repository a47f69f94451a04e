// The node layouts of the plane motion laws.  The laws address nodes by their
// numbers: mode 2 takes the mesh as rows of NMOVE + 1 consecutive nodes, each
// from a node on the axis to a wall node, last; mode 11 as blocks of e nodes,
// e the first node with both velocities prescribed, whose last node is the
// wall; mode 1's table and mode 3's jets write the velocities of the first
// and last nodes of the numbering.  A deck numbered otherwise runs with a
// scrambled mesh, a wall that stands while the mesh moves (the flow passes
// through it), or a law that overwrites a solved velocity at every iteration;
// these checks refuse it at input, naming the node, its card and line, and
// the rule.
#pragma once

namespace flowfe {

class Units;
class Work;
struct InputData;
struct Switches;

// The layout that the motion mode of a plane deck (NETIP 2) needs:
// - mode 2: NMOVE at least 1, NP a multiple of NMOVE + 1, each row numbered
//   from its node on the axis (x = 0 to the rounding of the radii) outward,
//   its last node's radial velocity (field 1) prescribed;
// - mode 11: a node with both velocities prescribed (the block length e),
//   the radial velocity prescribed at every block end (the law writes it),
//   NP a multiple of e;
// - modes 2 and 11: every node of a boundary side that the radial motion
//   sweeps across the flow (a side not along x, off the axis) whose radial
//   velocity is prescribed is the last of its row or block, the node the law
//   gives the wall velocity;
// - mode 1 with tabulated velocities (a transient deck): nodes 1..NMOVE and
//   NP-NMOVE..NP-1 with their y velocity (field 2) prescribed;
// - mode 3: the jets' inner nodes with both velocities prescribed.
void check_motion_layout(Units& units, Work& work, const Switches& sw, const InputData& d);

}  // namespace flowfe
