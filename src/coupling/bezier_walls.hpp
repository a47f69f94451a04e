// Reshaping of a structured artery mesh by Bezier curves.
//
// Every line of nodes (a run of NBL consecutive node numbers) of every layer
// is replaced by the Bezier curve whose control points are the line's present
// positions X, and the nodes are spread along the curve into XNEW:
//   BEZDRV / BEZLIN  over the whole curve; in the outer half of the layers the
//                    parameter starts at (NLAYER - NLAYS + 8)^2 * 0.004;
//   BEZDRT / BEZTHR  over the stretch where the node speed reaches the
//                    threshold VTHR (2 percent of the speed range above the
//                    minimum), cut between the two threshold crossings.
// The sizes come from the first element: NPLAY = NEL(1,1) - NEL(5,1) nodes a
// layer, NLAYS = NP / NPLAY layers, NBL = NEL(8,1) - NEL(5,1) nodes a line;
// three patches a layer, starting at IPSTRT relative to the layer.  The
// progress report goes to "ANG3D.TXT" on unit 51 (list-directed records).
//
// The new positions of a line are all formed from the positions before the
// line is moved, so X and XNEW may be the same array.  A line that would run
// past node NP is left alone.  No routine of the analysis calls these.
#pragma once

#include <array>
#include <vector>

#include "core/work.hpp"

namespace flowfe {

class Units;

inline constexpr int IUBEZ = 51;

// The line layout the drivers visit.  NPLAY, NBL and NLAYS come from the
// first element; with NPLAY < 1 or NBL < 2 there are no lines.  Line k of
// patch P of layer NLAYER holds the NBL nodes from first_node(NLAYER, P, k);
// a line that would pass node NP is left alone by the drivers and counted in
// `clipped` (of `lines` in all).
struct BezierLayout {
  int NPLAY = 0, NBL = 0, NLAYS = 0, Y = 0;
  std::array<int, 3> IPSTRT{};
  int lines = 0, clipped = 0;
  int lines_in_patch(int P) const { return (Y - (P - 1) * (NBL - 1)) / NBL; }
  int first_node(int NLAYER, int P, int k) const {
    return (NLAYER - 1) * NPLAY + IPSTRT[P - 1] + k * NBL;
  }
  bool inside(int first, int NP) const { return first >= 1 && first + NBL - 1 <= NP; }
};
BezierLayout bezier_layout(const IMat& NEL, int NP);

// N! as a real (1 for N < 1); N! / (K! (N-K)!); C(N,I) T^I (1-T)^(N-I).
double FACTRL(int N);
double BINOM(int N, int K);
double BERNST(int I, int N, double T);

// The step of one line LIST(1..N) (node numbers), reporting on IUNIT.
// BEZLIN: first variant in layer NLAYER of NLAYS; sets ROUT to 0.
void BEZLIN(Units& units, const int* LIST, const IMat& NEL, const RArr3& GNODE, const RMat& X,
            const RMat& XNEW, int N, double& ROUT, int IUNIT, int NDIM, int NET, int NLAYER,
            int NLAYS);
// BEZTHR: second variant with the speed threshold VTHR.
void BEZTHR(Units& units, const int* LIST, const IMat& NEL, const RArr3& GNODE, const RMat& X,
            const RMat& XNEW, int N, double VTHR, int IUNIT, int NDIM, int NET);

// Drivers over layers, patches and lines.  BEZDRT returns at once when ISTEP
// is 1 or ITER is greater than 0.
void BEZDRV(Units& units, const RArr3& GNODE, const RMat& X, const RMat& XNEW, int NP,
            const IMat& NEL, int NDIM, int NET);
void BEZDRT(Units& units, const RArr3& GNODE, const RMat& X, const RMat& XNEW, int NP, int ISTEP,
            const IMat& NEL, int NDIM, int ITER, int NET);

}  // namespace flowfe
