// Print-step results: the universal-file datasets 55 (nodal results) and 57
// (element pressures), written either into the per-step file of the step or
// appended to the graphics file, or a VTK file of the step.
#pragma once

#include <functional>
#include <string>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// The mesh as the per-step file repeats it.
struct StepMesh {
  RMat CORD;   // (3,NP) reference coordinates
  IMat ID;     // (11,NP) equation numbers of the step's second pass
  IMat NEL;    // (NDIM+1,NET)
  IMat NGPSI;  // (8,MAXSIL)
  int NP = 0, NET = 0, NDIM = 0, NETIP = 0, MAXSIL = 0;
  // Writes the universal-file mesh (TGRAFC, TGRBFC, TGRELE with the arrays
  // above) on the given unit; the caller wires it to the mesh-record routines.
  std::function<void(Units&, int IUNIT)> unv_mesh;
};

struct Stagp1Args {
  StepMesh mesh;
  RArr3 GNODE;          // (2,11,NP); level 2 is written
  std::string TITLE;    // the 80-character heading
  double VVREME = 0.0;  // time of the step
  int KKORAK = 0;       // step number
  int IANTYP = 1;       // analysis-type selector (the driver passes 1)
  int IDTYP = 1;        // data-type selector (the driver passes 1)
  RMat EPRES;           // (IDPRIT,NET)
  RMat CCORD;           // (3,NP) current coordinates
  RMat WSS;             // (3,NP) wall shear stress
  double PENALT = 0.0;
  int IDPRIT = 0;
};

// Four decimal characters of N ("0007", "1234"); from 10000 on the plain
// decimal number ("10000").
std::string STEPNO(int N);

// Writes the results of print step KKORAK.  IUNIT comes in as the graphics unit
// (59); with NPRINT not 0, and always with IVTK 1 (VTK point data has no
// place after the universal-file mesh of the graphics file), it is set to
// the per-step file's unit, and that file is closed complete before the
// return.  A transport run (INDLDL not 0) adds its fields to the VTK point
// data.  Switches read: NPRINT, IVTK, INDLDL, LANG, IDEBUG.
void STAGP1(Units& units, const Switches& sw, const Stagp1Args& a, int& IUNIT);

// The element-pressure dataset 57 alone (the second dataset of STAGP1).
void STAG57(Units& units, const Stagp1Args& a, int IUNIT);

// Opens the per-step file of KKORAK and writes its mesh (the first part of
// STAGP1); nothing when NPRINT is 0.  Nothing calls it.
void STAGPF(Units& units, const Switches& sw, int& IUNIT, int KKORAK, const StepMesh& mesh);

}  // namespace flowfe
