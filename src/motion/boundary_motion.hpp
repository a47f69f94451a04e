// Prescribed motion of the mesh and of its boundary, run at the start of every
// equilibrium iteration before the element routine.
//
// MOVBND serves two-dimensional meshes (element type 2), PULS3D
// three-dimensional ones (type 3).  Both take the same twelve items; positions
// are always computed from the reference coordinates CORD and the time, so two
// iterations of one step give the same mesh.  The mesh velocity of a mode that
// moves the mesh is the step's: the new position less the position at the
// start of the step (CSTEP), over DT, so every iteration and pass of a step
// sees the same mesh velocity.  The pulsations of mode 1 and of the
// three-dimensional domain take the start of the run's first step from their
// law at the start time, not from the deck's coordinates (the reference that
// they scale).
#pragma once

#include <cstdint>

#include "core/switches.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

struct MotionArgs {
  RArr3 GNODE;  // (2,11,NPT): level-2 velocities are prescribed
  RMat CORD;    // (3,NPT) reference coordinates
  RMat CCORD;   // (3,NPT) current coordinates, moved
  // (3,NPT) current coordinates at the start of the step.  Empty: the
  // coordinates CCORD holds when the call starts (one call per step).
  RMat CSTEP;
  IMat ID;  // (11,NPT) equations of the pass; 0 = prescribed
  // (11,NPT) constraint codes, nonzero = prescribed.  When given, they decide
  // which velocities are prescribed instead of ID: the numbering of the second
  // pass leaves no velocity equation at any node, and the flow velocities
  // solved in the first pass must not be replaced there by wall velocities.
  IMat ICODE;
  double* VVREME = nullptr;  // the control-block time (mode 2 resets it in step 2)
  int NPT = 0;
  RMat WMESH;                     // (3,NPT) mesh velocity
  double DT = 0.0;                // step size of the period
  std::int32_t* NSTAC = nullptr;  // the control-block steady switch (mode 2 writes it)
  RVec ZADVR;                     // prescribed-value amplitudes (table of mode 1)
  double ANU = 0.0;               // kinematic viscosity AMI/GUSM
  int KKORAK = 1;                 // step number over all periods
  int IIZLAZ = 56;                // listing unit, for the messages of refused data
};

// Modes 1, 2, 3, 5 and 11 of two-dimensional meshes; 0 and 4 do nothing.
// The pulsations of modes 1 and 5 give the nodes with both velocities
// prescribed the velocity of the motion.
// Mode 5 reads its four coefficients from "CONST.TXT" (unit 47) at every call.
// The wall velocity of mode 11 is the wall's displacement over the step / DT
// (0 while the mesh rests at its reference).
// A contracting wall of mode 2 (REWALL < 0) that would reach the axis stops
// the run, naming the step, the time and the row.
void MOVBND(Units& units, const Motion& motion, MotionArgs& a);

// The pulsating three-dimensional domain: any nonzero mode scales the mesh by
// g = 1 + c*sin(omega*(t - TPER/4)) about (0, 0, -0.0215) and gives the nodes
// with all three velocities prescribed the velocity of that motion.
void PULS3D(Units& units, const Motion& motion, MotionArgs& a);

}  // namespace flowfe
