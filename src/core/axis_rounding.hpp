// The rounding of the radii of an axisymmetric mesh, shared by the deck reader
// and the tools that write decks: a node on the axis written by a mesh
// generator may come out a few millionths of the mesh's radial extent off it.
// The extent, not the size of the coordinates: the axial coordinate of a long
// pipe says nothing of how well its radii are written.  A node within this
// distance of x = 0 is on the axis; one further on the negative side is at a
// negative radius.
#pragma once

namespace flowfe {

inline constexpr double AXIS_ROUNDING = 1e-6;  // a part of the radial extent

// The distance from the axis within which a node is on it, for radii from
// `lo` to `hi`.
inline double axis_rounding(double lo, double hi) { return AXIS_ROUNDING * (hi - lo); }

}  // namespace flowfe
