// A corner-angle check of hexahedral meshes and small geometry and
// interpolation helpers of the element layer.  Points are (x, y, z) triples
// (two-dimensional (x, y) for SAMSID).
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

class Units;

// Prints on IUNIT the four corner angles (radians) of the two end faces
// (nodes 1-4 and 5-8) of every hexahedron, flags angles above 3.13, and ends
// the run.  Runs only for NETIP = 3 and IFLAG != 0; otherwise returns at once.
// A zero-length edge prints the element and its face nodes on the screen and
// stops the run with " THE EDGE OF 3D ELEMENT IS EQUAL ZERO ??!!".
void HEXANG(Units& units, const RMat& COORD, const IMat& NEL, int NETIP, int NET, int N,
            int IFLAG, int IUNIT);

// OUT(1) = sum A_i C_i, OUT(2) = sum B_i C_i (both 0 when N < 1).
void DOT2V(const double* A, const double* B, const double* C, double OUT[2], int N);
// U = (P - Q)/|P - Q|; returns U_z.  P = Q is not guarded.
double UNITV3(const double P[3], const double Q[3], double U[3]);
// |P - Q|.
double DIST3(const double P[3], const double Q[3]);
// P(j) = sum_{i<=NDESC} SHF(i) XYZEL(i,j), XYZEL(21,3); all 0 when NDESC < 1.
void XYZGP(const double* XYZEL, const double* SHF, double P[3], int NDESC);
// The critical approximation of coth A - 1/A: 1 - 1/A for A > 1, -1 - 1/A for
// A < -1, 0 in between.
double UPWXI(double A);
// C = A x B; returns C_z.
double CROSS3(const double A[3], const double B[3], double C[3]);
// 1 when P3 and P4 lie strictly on the same side of the line P1P2, else 0.
int SAMSID(const double P1[2], const double P2[2], const double P3[2], const double P4[2]);
// Pressure load of a triangular face at area point (R, S): ALC = (1-R-S, R,
// S), p = sum ALC(k) GNODE(2,4,FACE3(k)); (TX, TY, TZ) = (0, 0, -p).
void TRIPRS(double R, double S, const std::array<int, 3>& FACE3, double ALC[3],
            const RArr3& GNODE, double& TX, double& TY, double& TZ);

}  // namespace flowfe
