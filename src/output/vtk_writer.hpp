// VTK legacy ASCII files (unstructured grid) of the reference mesh with the
// nodal results of a print step as point data.
//
// Cells: 4-node quadrilaterals as quadrilaterals, 9-node ones as biquadratic
// quadrilaterals of all nine nodes; 4- and 5-node tetrahedra as linear
// tetrahedra of their corners; 10-node tetrahedra as quadratic tetrahedra;
// 8-node hexahedra as hexahedra and 20- and 21-node hexahedra as quadratic
// (20-node) hexahedra: VTK has no cell of the 21-node set (its triquadratic
// cell wants the six face centres too), so the centre node stays a point of
// no cell, with its own values.
//
// Pressures: a mixed element has its pressure at the corners only; its other
// nodes (mid-sides, centres, mid-edges) hold no pressure of their own, so the
// file gives them the pressure interpolated from the element's corners (the
// listing and the universal files keep the nodal values as they are).  Node lists are put in
// VTK's order and turned so that every cell has a positive volume (positive
// area in the plane).  The force-evaluation types 22 and 33 are written as the
// two- and three-dimensional meshes they are.
#pragma once

#include <vector>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// VTK cell type codes used here.
inline constexpr int VTK_TETRA = 10;
inline constexpr int VTK_HEXAHEDRON = 12;
inline constexpr int VTK_QUAD = 9;
inline constexpr int VTK_QUADRATIC_TETRA = 24;
inline constexpr int VTK_QUADRATIC_HEXAHEDRON = 25;
inline constexpr int VTK_BIQUADRATIC_QUAD = 28;

// Header and points; rewinds IUNIT first.  Trace " TGRAFC_VTK" when IDEBUG > 0.
void TGRAFC_VTK(Units& units, const Switches& sw, RMat CORD, int NP, int IUNIT);
// Cells and cell types of elements 1 to NET.  CORD (the points written by
// TGRAFC_VTK) decides the turn of each cell.
void TGRELE_VTK(Units& units, IMat NEL, int NDIM, int NET, int IUNIT, int NETIP, RMat CORD);
// The three-dimensional branch of TGRELE_VTK, whatever NETIP is.  Nothing calls it.
void TGREL3_VTK(Units& units, IMat NEL, int NDIM, int NET, int IUNIT, RMat CORD);
// The point-data block: velocities, shear stress, pressures, displacements.
// NEL, NDIM, NET and PENALT give the pressures of the mid and centre nodes.
void VTKPNT(Units& units, RArr3 GNODE, RMat WSS, RMat CCORD, RMat CORD, int NP, int NETIP,
            int IUNIT, IMat NEL, int NDIM, int NET, double PENALT);
// The nodal pressures of the VTK file (P(n-1) for node n): GNODE's, with the
// nodes of mixed elements that are no element's corner interpolated from the
// corners of the elements they belong to (the mean over those elements), and
// the centre node of a 5-node tetrahedron its element's pressure there.
void vtk_pressures(RArr3 GNODE, IMat NEL, int NDIM, int NET, int NETIP, int NP, double PENALT,
                   std::vector<double>& P);

// VTK cell of element `iel`: its type, and in `nodes` the element's node
// numbers (1-based, as in NEL) in VTK order.  Returns the node count (0 when
// the element kind has no cell).
int vtk_cell(IMat NEL, int NDIM, int NETIP, int iel, RMat CORD, int& type, int nodes[20]);

}  // namespace flowfe
