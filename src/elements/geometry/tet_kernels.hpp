// Point kernels of tetrahedral elements.
//
// Reference tetrahedron r, s, t >= 0, r + s + t <= 1 with the volume
// coordinates L1 = 1 - r - s - t, L2 = r, L3 = s, L4 = t and the node order
//   corners   1 origin, 2 (1,0,0), 3 (0,1,0), 4 (0,0,1)
//   mid-edges 5 (1-2), 6 (2-3), 7 (1-3), 8 (2-4), 9 (3-4), 10 (1-4)
//   or, for the 5-node element, node 5 the cubic bubble.
// Shape functions:
//   SHPT4            N_i = L_i
//   SHPT4B, SHPT4BF  B = 256 L1 L2 L3 L4, N_i = L_i - B/4 (i = 1..4), N_5 = B
//   SHPT10, SHPT10F  the quadratic set: mid-edge 4 L_a L_b, corner
//                    L_i - half of its three mid-edge functions = L_i (2 L_i - 1)
// SHFP = (L1, L2, L3, L4) interpolates the pressure.
//
// Every kernel returns the shape functions, the volume coordinates, the global
// derivatives SHD3(3,N) and, in DET, the volume weight of the point: for the
// 4- and 5-node kernels the element volume det(A)/6, A the 4x4 matrix of the
// columns (1, x_i, y_i, z_i) of the corners; for the 10-node kernels
// |det J|/6 at the point, J built from all ten nodes, so that an element with
// curved edges is integrated over its own volume (on a straight-sided element
// the two agree).  The volume kernels
// also return the point velocity and its nine gradients; the face kernels the
// traction AMI (grad v) n - p n on the face through three given nodes.
#pragma once

#include <array>

#include "core/work.hpp"
#include "elements/geometry/degenerate.hpp"

namespace flowfe {

class Units;

inline constexpr int MAXNT = 10;  // nodes of the largest tetrahedron

// The factor 1/6 of the volume: a double in the 10-node kernels, the
// single-precision value widened in the 4- and 5-node kernels.
inline constexpr double SIXTH_10 = 0.16666666666666666;
inline constexpr double SIXTH_4 = 0.1666666716337204;


// What the tetrahedral kernels read.  The arrays are the caller's.
struct TetPointIn {
  double R = 0.0, S = 0.0, T = 0.0;
  const double* XYZEL = nullptr;  // XYZEL(21,3): x of nodes 1..21, then y, then z
  const double* UEL = nullptr;    // vx(N), vy(N), vz(N), corner pressures at 3N+1..3N+4
  int NBREL = 0;                  // element number, for the messages
  int N = 4;                      // 4 (SHPT4), 5 (SHPT4B, SHPT4BF) or 10 (SHPT10, SHPT10F)
  // Face kernels only:
  std::array<int, 3> FACE3{};  // the three node numbers of the face
  RMat COORD;                  // COORD(3,*): the caller's node coordinates by node number
  double AMI = 0.0;            // viscosity
  // The unit normal at the point of a curved face (null: the flat face's).
  const double* NORMAL = nullptr;
};

// What they return.
struct TetPointOut {
  double DET = 0.0;                      // element volume
  std::array<double, MAXNT + 1> SHF{};   // shape functions
  std::array<double, 4> SHFP{};          // volume coordinates L1..L4
  std::array<double, 3 * MAXNT> SHD3{};  // SHD3(3,N): dN/dx, dN/dy, dN/dz node after node
  double VX = 0.0, VY = 0.0, VZ = 0.0;   // volume kernels
  double DVXDX = 0.0, DVXDY = 0.0, DVXDZ = 0.0;
  double DVYDX = 0.0, DVYDY = 0.0, DVYDZ = 0.0;
  double DVZDX = 0.0, DVZDY = 0.0, DVZDZ = 0.0;
  double TX = 0.0, TY = 0.0, TZ = 0.0;  // face kernels: traction on the face

  double& shd3(int i, int k) { return SHD3[(i - 1) + 3 * (k - 1)]; }
  double shd3(int i, int k) const { return SHD3[(i - 1) + 3 * (k - 1)]; }
  double shf(int k) const { return SHF[k - 1]; }
};

// Shape functions and reference derivatives DSH(i,k) = dN_k/d(r,s,t)_i
// (DSH[(i-1) + 3*(k-1)]) of the N-node tetrahedron (N = 4, 5 or 10).
void tet_shape(double r, double s, double t, int N, double* SHF, double* DSH);

// Volume kernels.  |det J| at most DEGENERATE_RATIO of the product of the
// tangent lengths (degenerate.hpp) writes "determinante less then zero for element" and NBREL on the
// screen; SHPT4 and SHPT4B go on with the near-singular inverse, SHPT10
// returns with every output zero (the point contributes nothing).  A
// negative corner volume makes SHPT4 and SHPT4B print a warning with the
// element number and go on; SHPT10 prints "negative volume" with the element
// number and stops the run.
void SHPT4(Units& units, const TetPointIn& in, TetPointOut& out);
void SHPT4B(Units& units, const TetPointIn& in, TetPointOut& out);
void SHPT10(Units& units, const TetPointIn& in, TetPointOut& out);

// Face kernels (10-node, and 4-node with bubble).  The face normal is
// (P2 - P1) x (P3 - P1) normalised, P_k = COORD(:, FACE3(k)), so its sense
// follows the order of the three nodes, or NORMAL where the caller gives the
// normal of a curved face at the point; p = sum SHFP(j) UEL(3N+j).  The
// small-determinant message is that of the volume kernels; SHPT10F then
// returns with every output zero.  When the three face nodes are collinear the
// face has no normal: the kernel prints "COLLINEAR FACE NODES FOR ELEMENT"
// with the element and the nodes on the screen, leaves the traction zero and
// returns false, and the caller skips the face.  Otherwise returns true.
bool SHPT10F(Units& units, const TetPointIn& in, TetPointOut& out);
bool SHPT4BF(Units& units, const TetPointIn& in, TetPointOut& out);

}  // namespace flowfe
