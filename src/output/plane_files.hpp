// Universal files of one cross-section plane z = ZC of a three-dimensional
// mesh at a step: the nodes in the plane, the element faces in it, the nodal
// velocities there, the element pressures of the elements touching it and the
// leading nodal fields.
//
// A node lies in the plane when |z - ZC| <= 1e-8; an element node counts for
// the element's face when |z - ZC| < 1e-5 (a wider band).  The in-plane list of
// an element holds those of its nodes in element order; with exactly four the
// third and fourth change places (so that the outline runs round the face).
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

// Rewinds IUNIT; dataset 15 of the in-plane nodes among IFIRST..ILAST.
void TGRAFP(Units& units, RMat CORD, int IFIRST, int ILAST, int IUNIT, double ZC);
// Dataset 71 of the elements JFIRST..JLAST with at least four in-plane nodes.
void TGRELP(Units& units, IMat NEL, int NNOD, int JFIRST, int JLAST, int IUNIT, int NDIM,
            double ZC, RMat CORD);
// The in-plane list of element IEL (LIST holds up to 21 entries) and its length.
void PLNODS(IMat NEL, int NDIM, RMat CORD, double ZC, std::array<int, 21>& LIST, int& COUNT,
            int IEL);

struct StagkpArgs : WindowArgs {
  IMat NEL;
  RMat CORD;
  int NDIM = 0;
  int NCOMP = 0;  // leading fields per node in the last dataset, 0..6
  double ZC = 0.0;
};
// The three result datasets of the plane (velocities vx, vy; pressures of the
// elements with a face in the plane; NCOMP leading fields).  Trace " STAGP1"
// when IDEBUG > 0.
void STAGKP(Units& units, const Switches& sw, const StagkpArgs& a);

struct StagplArgs : WindowFileArgs {
  int NCOMP = 0;
  int NP = 0, NET = 0;
};
// The whole file of the plane z = 0, "PLANE" + step digits + ".UNV" on unit 31.
void STAGPL(Units& units, const Switches& sw, const StagplArgs& a);

// The file name of step KKORAK ("PLANE012.UNV" for 125).
std::string plane_file_name(int KKORAK);

}  // namespace flowfe
