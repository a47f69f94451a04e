// A lumped balloon model at the outlet of the flow domain.
//
// The flow through an outlet cross-section fills or empties a compliant
// balloon; its pressure follows the volume through a fixed compliance, an
// outer box pressure oscillates with a period of 5 time units, and their
// difference is the pressure returned for the tube outlet.  The two-balloon
// variant takes the flows from the volume changes instead and tracks six
// material points of the mesh.  The node numbers the models read (1359; 586,
// 588, 1125, 1137; 5, 6, 11, 305, 306, 311) belong to one particular mesh; a
// smaller mesh ends the run without a message.  Both models advance once per
// step, at iteration 0; ISTEP 1 with ITER 0 starts them afresh.  No routine
// of the analysis calls them.
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

class Units;

// The balloon state, kept by the caller for the whole run (all 0 at start).
// The two models share VOLT, PBALL, VSR and PBOX.
struct BalloonState {
  double VOLT = 0, PBALL = 0, VSR = 0, PBOX = 0, PTUBE = 0;
  double VOLT2 = 0, PBALL2 = 0, VSR2 = 0, PTUBE2 = 0;
  std::array<double, 6> PTX{}, PTY{}, PTZ{};
  std::array<int, 6> NEAR{};     // nearest node of each tracked point (0: none yet)
  std::array<double, 6> DMIN{};  // its distance
};

// Mean outlet velocity over the nodes N1..N2: the sum of the two-level means
// of velocity component 2 divided by the number of nodes whose current value
// exceeds 1e-10 in magnitude (the plain sum when none does).  Sets and
// returns VSR.
double VMEANR(BalloonState& st, const RArr3& GNODE, int N1, int N2);
// (GNODE(1,2,N) + GNODE(2,2,N)) * 0.25: the mean of a parabolic profile from
// its centre value.  Sets and returns VSR.
double VMEAN1(BalloonState& st, const RArr3& GNODE, int N);
// Distance of nodes I and J of X(3,*).
double DISTND(int I, int J, const RMat& X);

// One-balloon model: returns the tube outlet pressure PTUBE.  X holds three
// coordinates per node (node 1359 gives the outlet radius); records go to IUNIT.
double PBALON(Units& units, BalloonState& st, const RMat& X, double DT, double TIME, int ISTEP,
              int ITER, int IUNIT);
// Two-balloon model: moves XM(3,NP) by the current velocities, advances both
// balloons and the six tracked points (searched in X(3,NP)); records go to IUNIT.
void PBALN2(Units& units, BalloonState& st, const RArr3& GNODE, const RMat& XM, double DT,
            double TIME, int ISTEP, int ITER, int NP, int IUNIT, const RMat& X);

}  // namespace flowfe
