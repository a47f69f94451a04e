// Integration rules of the tetrahedral element routines.
//
// Points are in the reference coordinates (r, s, t) of the tetrahedral
// kernels.  The weights of TETG4, TETG5, TRIG3 and TETFG3 sum to 1 and are
// scaled by the element volume (the DET of the kernels) or the face area
// (TRIAR3); those of TETG11 sum to 1/6, the volume of the reference
// tetrahedron.  Each routine returns one point per call, chosen by IP.
// Several abscissae and weights are single-precision values widened to
// double and are used as they stand.
#pragma once

#include <array>

#include "core/work.hpp"
#include "elements/geometry/shape_topology.hpp"

namespace flowfe {

// Four-point rule (4- and 10-node elements): W = 0.25; IP 1 (a,a,a),
// 2 (b,a,a), 3 (a,b,a), 4 (a,a,b); another IP sets only W.
inline constexpr double TETG4_A = 0.13819660246372223;
inline constexpr double TETG4_B = 0.5854102969169617;
void TETG4(double& R, double& S, double& T, double& W, int IP);

// Five-point rule (element with a bubble node): IP 1 the centroid with
// W = -0.8, IP 2..5 the points (1/2,1/6,1/6), (1/6,1/2,1/6), (1/6,1/6,1/2),
// (1/6,1/6,1/6) with W = 0.45; another IP sets nothing.
void TETG5(double& R, double& S, double& T, double& W, int IP);

// Eleven-point rule of degree 4 for the reference volume 1/6; another IP
// sets nothing.
void TETG11(double& R, double& S, double& T, double& W, int IP);

// The same eleven points in full double precision, with weights that sum to
// 1 like those of TETG4: exact for polynomials of degree 4, the products of
// two quadratic shape functions.  Another IP sets nothing.
void tet_degree4_point(double& R, double& S, double& T, double& W, int IP);
inline constexpr int TET_DEGREE4_POINTS = 11;

// The mass of the element with a bubble node, exact, per unit volume: the
// integral of N_i N_j over the element divided by its volume, for the shape
// functions N_k = L_k - B/4 (k = 1..4) and N_5 = B = 256 L1 L2 L3 L4, i and j
// counted from 1.  The products reach degree 8; the five-point rule (whose
// centroid weight is negative) would give the bubble a negative mass.
double tet_bubble_mass(int i, int j);

// Three-point triangle rule in the triangle coordinates (R, S):
// (1/6,1/6), (2/3,1/6), (1/6,2/3), W = 1/3 for any IP.
inline constexpr double TRIG3_SIXTH = 0.1666666666666667;
inline constexpr double TRIG3_TWOTHIRDS = 0.6666666666666667;
inline constexpr double TRIG3_W = 0.3333333333333333;
void TRIG3(double& R, double& S, double& W, int IP);

// Point IP of TRIG3 placed on the face of element NBREL whose corner nodes are
// the three nodes FACE3 (any order), the faces of TFACE searched in order:
// face 1 (0, rho, sigma), 2 (rho, 0, sigma), 3 (rho, sigma, 0), 4 (rho,
// sigma, (1 - rho) - sigma); W = 1/3.  Returns the face number, or 0 ("no
// face") when the nodes are not three distinct corners of one face of the
// element, in which case R, S, T and W are unchanged; the caller reports such
// a record as an input error.  NEL(N+1,NET).
int TETFG3(const std::array<int, 3>& FACE3, const IMat& NEL, int NBREL, double& R, double& S,
           double& T, double& W, int IP);

// Area of the triangle through the nodes FACE3 (COORD(3,*) by node number),
// by Heron's formula with the absolute value of the product under the root.
double TRIAR3(const std::array<int, 3>& FACE3, const RMat& COORD);

}  // namespace flowfe
