// Flow-direction switching at the end of the preliminary run of a step
// (IBOUND = 1): the wall elements (type word 2) of each row of a structured
// two-dimensional mesh are opened or closed by the direction of the flow
// through the fluid elements (type word 1) that precede them in the row.
#pragma once

#include <cstdint>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

struct FlwdirArgs {
  RArr3 GNODE;  // (2,11,NPT): fields 1 and 2 zeroed at both levels where no equation is left
  IMat ID;      // (11,NPT): fields 1 and 2 in as flags (0 fixed, else free), out renumbered
  IMat NEL;     // (NDIM+1,NET): nodes and type word (1 fluid, 2 wall)
  int NET = 0, NPT = 0, NDIM = 0;
  int NEQ = 0;           // out: equations of the new numbering
  std::int64_t NWK = 0;  // out: stored entries of the profile layout
  IVec MHT;              // out: column heights, NEQ entries
  IVec MAXA;             // out: diagonal addresses, NEQ+1 entries
  IVec IDV2;             // scratch of 2*NPT integers: fields 1 and 2 for the sizing
};

// The switching, the renumbering of fields 1 and 2 node by node and the
// profile sizing (MAXATE) of that numbering.  The sizing sees fields 1 and 2
// only (copied to IDV2): the other fields of ID hold the equations of the
// second pass, which are not equations of the new numbering.  MHT and MAXA
// must hold NEQ and NEQ+1 entries of the new numbering (at most 2*NPT).
void FLWDIR(Units& units, const Switches& sw, FlwdirArgs& a);

// The renumbering and sizing that end FLWDIR: nonzero flags of fields 1 and 2
// become equations node by node, the velocities without one are zeroed at
// both levels, and MAXATE sizes the new numbering of fields 1 and 2.
void FLWNUM(Units& units, const Switches& sw, FlwdirArgs& a);

// The switch for a circular body of radius 10 centred at (30 + t,
// 15 sin(0.0628 t)) moving through a 2-D mesh: nodes 102 .. NPT-100 off the
// axis (x >= 1e-5) are freed, those inside the body fixed at zero velocity
// ("MOVING BODY = " on unit IUNIT; "STARI POLOZAJ= " for a node that was
// fixed before), then FLWNUM.  Stands beside the analysis; nothing calls it.
void MVBODY(Units& units, const Switches& sw, FlwdirArgs& a, RMat X, double t, int IUNIT);

}  // namespace flowfe
