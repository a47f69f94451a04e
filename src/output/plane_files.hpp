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

struct StagkpArgs {
  RArr3 GNODE;
  std::string TITLE;
  double TIME = 0.0;
  int KKORAK = 0;
  int IANTYP = 1;
  int IUNIT = 0;
  int IDTYP = 1;
  IMat NEL;
  RMat EPRES;  // (IDPRIT,NET): the first value of each element
  RMat CORD;
  int IFIRST = 1, ILAST = 0, JFIRST = 1, JLAST = 0;
  int NDIM = 0;
  int NCOMP = 0;  // leading fields per node in the last dataset, 0..6
  int IDPRIT = 0;
  double PENALT = 0.0;
  double ZC = 0.0;
};
// The three result datasets of the plane (velocities vx, vy; element
// pressures; NCOMP leading fields).  Trace " STAGP1" when IDEBUG > 0.
void STAGKP(Units& units, const Switches& sw, const StagkpArgs& a);

struct StagplArgs {
  RArr3 GNODE;
  IMat NEL;
  RMat CORD;
  double TIME = 0.0;
  int KKORAK = 0;
  RMat EPRES;
  std::string TITLE;
  int NDIM = 0, IDPRIT = 0, NCOMP = 0;
  double PENALT = 0.0;
  int NP = 0, NET = 0;
};
// The whole file of the plane z = 0, "PLANE" + step digits + ".UNV" on unit 31.
void STAGPL(Units& units, const Switches& sw, const StagplArgs& a);

// The file name of step KKORAK ("PLANE012.UNV" for 125).
std::string plane_file_name(int KKORAK);

}  // namespace flowfe
