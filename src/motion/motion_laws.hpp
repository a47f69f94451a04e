// Earlier motion laws and test motions.  They stand beside the analysis: no
// routine of the run calls them.
//
// MVSTEP, MVEXPN, MVCIRC and MVJETS apply the laws of motion modes 11, 2, 5 and
// 3 of MOVBND whatever mode the element group names.  The others are test
// motions with built-in constants, a point distance and the writer of the
// direct-access nodal record file "BDIR".  A mesh velocity that a law sets is
// the change of the coordinate made by the call divided by DT.
#pragma once

#include "core/switches.hpp"
#include "core/work.hpp"
#include "motion/boundary_motion.hpp"

namespace flowfe {

class Units;

// The laws of the motion modes as routines of their own (MOVBND's arguments;
// MVCIRC reads "CONST.TXT" on unit 47 at every call).
void MVSTEP(Units& units, const Motion& motion, MotionArgs& a);
void MVEXPN(Units& units, const Motion& motion, MotionArgs& a);
void MVCIRC(Units& units, const Motion& motion, RArr3 GNODE, RMat CORD, RMat CCORD, IMat ID,
            double t, int NPT, RMat WMESH, double DT);
void MVJETS(Units& units, const Motion& motion, RArr3 GNODE, RMat CORD, double t, int NPT);

// Lagrangian update of the node positions X by the mean of the two velocity
// levels over DT.
void MVLAGR(RArr3 GNODE, int NPT, RMat X, double DT);

// Columns of six nodes regenerated at the x of XT of their sixth node, the
// heights spread evenly from 0 to the sixth node's height.
void MVCOL6(RMat CCORD, RMat WMESH, int NPT, double DT, RMat XT);

// Solitary wave of height 2 on depth 10: surface heights of every sixth node,
// the wave velocities of the free components (K nonzero) and the hydrostatic
// pressure under the surface.
void SOLWAV(RArr3 GNODE, IMat K, RMat CORD, RMat CCORD, double t, int NPT);

// Pulsation of period 1 about the first node of the last row of a structured
// mesh; nodes with both in-plane velocities prescribed get its velocity.
void PULS2D(Units& units, RMat CCORD, IMat NEL, int NDIM, int NPT, double t, IMat ID, RArr3 GNODE,
            RMat CORD);

// Pulsation of period 3 about the origin; the prescribed values DST of the
// list LST(3,NZ) (node, field, time function) get the velocities of the motion.
void PULZAD(RMat CCORD, RMat CORD, double t, int NPT, RVec SRC, RVec DST, int NZ, IMat LST);

// Shift of the nodes NEND+1 .. NPT-NEND along x by 0.75*S/50 per step, back
// again from step 51 on.
void MVSHFT(int NPT, RMat CCORD, double DT, int KKORAK, RMat WMESH, double S, int NEND);

double DIST2D(double x1, double y1, double x2, double y2);

// One record of 6 reals per node and step in "BDIR" (unit 51, direct access,
// 48-byte records): the two displacements, the two velocities, the pressure and
// field 11, at record n + (KKORAK-1)*NPT.  Step 1 creates the file; a first
// call in a later step opens the file that is there (or a new one).
void WRBDIR(Units& units, RArr3 GNODE, int NPT, RMat CCORD, RMat CORD, int KKORAK);

// The pulsating domain on two groups of nine half rings of one tube mesh
// (nodes 6547 .. 7734), each half ring about its own centre node (6420 or
// 6486), with four times the pulsation coefficient.  A mesh without those
// nodes is refused.
void PULRNG(Units& units, const Motion& motion, RArr3 GNODE, RMat CORD, RMat CCORD, IMat ID,
            double t);

}  // namespace flowfe
