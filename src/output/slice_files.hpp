// Universal files of parts of a layered three-dimensional mesh (a tube or a
// bifurcation built of cross-section layers with a fixed number of nodes and
// elements per layer, numbered layer after layer): a window of nodes and one
// of elements, the node coordinates in a frame attached to the window and, for
// the slice files, the velocity in that frame and the element pressures.
//
// Frame of a window, from the first three nodes P1, P2, P3 of a reference
// element:  SLDIR = (P2 - P1)/|P2 - P1|,
//           SLNORM = ((P3 - P1) x (P2 - P1)) / |(P3 - P1) x (P2 - P1)|.
// A node (x, y, z) is written at (SLNORM(2) x + SLNORM(1) y, z, 0) and its
// velocity v as (SLDIR.v, vz, SLNORM.v).
//
// Windows are clipped to the mesh (the views' sizes): nodes or elements past
// the end of the arrays are not written, and a window whose reference element
// is not in the mesh gets a zero frame.
//
// Nothing in the analysis calls these routines.
#pragma once

#include <array>
#include <string>

#include "core/work.hpp"
#include "output/window_results.hpp"

namespace flowfe {

class Units;
struct Switches;

using Vec3 = std::array<double, 3>;

// Rewinds IUNIT; dataset 15 of nodes IFIRST..ILAST in frame coordinates.
// Trace " TGRAFC" when IDEBUG > 0.
void TGRAFR(Units& units, const Switches& sw, RMat CORD, int IFIRST, int ILAST, int IUNIT,
            const Vec3& SLNORM);
// Dataset 71 of elements JFIRST..JLAST written as the two-dimensional element
// records with NNOD nodes (rows of NEL have NDIM + 1 words).
void TGRELW(Units& units, IMat NEL, int NNOD, int JFIRST, int JLAST, int IUNIT, int NDIM);
void TGRELWC(Units& units, IMat NEL, int NNOD, int JFIRST, int JLAST, int IUNIT, int NDIM);
// The frame of element IEL.
void SLFRAM(IMat NEL, int IEL, RMat CORD, Vec3& SLDIR, Vec3& SLNORM);
// OUT = (SLNORM(2) x + SLNORM(1) y, -SLNORM(1) x + SLNORM(2) y) of node N.
void SLROT(int N, RMat CORD, const Vec3& SLNORM, double OUT[2]);
// OUT = (B.v, vz, A.v) of node N, v = GNODE(2,1..3,N).
void SLVELO(int N, const Vec3& A, const Vec3& B, double OUT[3], RArr3 GNODE);

struct StagkaArgs : WindowArgs {
  Vec3 SLNORM{}, SLDIR{};
};
// The three result datasets of a window: velocities in the frame (55), the
// element pressures (57) and the normal component (55).  Trace " STAGP1".
// Element records need an element pressure (IDPRIT >= 1); without one the
// pressure dataset holds its header lines only.
void STAGKA(Units& units, const Switches& sw, const StagkaArgs& a);

// The three bifurcation windows A, B, C into "BIFURCA.A", "BIFURCA.B",
// "BIFURCA.C" on units 31, 32, 33 (left open): nodes 660k+1..660k+66,
// elements 500k+1..500k+50, frame of the window's first element.
void TGRBIF(Units& units, const Switches& sw, IMat NEL, RMat CORD, int NDIM);

struct StagslArgs : WindowFileArgs {
  int NSLICE = 0;
  int NSEL = 0;  // elements per slice
  int IBIF = 0;  // 1: the bifurcation layout (slice 11 has 71 nodes, later ones 72)
};
// One file per slice k = 1..NSLICE, "S" + step digits + "C" + slice digits +
// ".UNV" on unit 65 + k: the slice's nodes and elements in the frame of its
// last element and its results.  NSNOD gets the last slice's node count
// (unchanged when NSLICE < 1).
void STAGSL(Units& units, const Switches& sw, const StagslArgs& a, int& NSNOD);

// The file name of slice k at step KKORAK.
std::string slice_file_name(int KKORAK, int k);
// The node window of slice k.
void slice_nodes(int k, int IBIF, int& first, int& last);

}  // namespace flowfe
