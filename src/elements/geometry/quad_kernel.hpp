// The quadrilateral point kernel of the two-dimensional element routines.
//
// Reference square -1 <= r, s <= 1 with the node order
//   corners  1 (+1,+1)  2 (-1,+1)  3 (-1,-1)  4 (+1,-1)   (counter-clockwise)
//   mid-sides 5 (0,+1)  6 (-1,0)   7 (0,-1)   8 (+1,0)
//   centre    9 (0,0)
// A 4-node element uses the bilinear functions, a 9-node element the nine
// biquadratic Lagrange functions.  SHFP, the four bilinear corner functions,
// interpolate the pressure, which lives at the corners only.
//
// SHPQ9 evaluates one point: shape functions, global derivatives, the
// Jacobian determinant, velocity, temperature and two further nodal fields
// with their gradients; at a side point (KIND 1 or 2) also the side length
// factor, the unit outward normal (or the normal heat flux) and the pressure,
// and at KIND 1 the normal derivative of the tangential velocity (WSR2D),
// from which the wall shear stress is formed.
//
// Element unknown vector UEL as the kernel reads it (N nodes, 5N+4 reals):
//   UEL[0 .. N-1]        x velocity of the nodes
//   UEL[N .. 2N-1]       y velocity
//   UEL[2N .. 2N+3]      pressure of corners 1..4 (only min(N,4) are read)
//   UEL[2N+4 .. 3N+3]    temperature
//   UEL[3N+4 .. 4N+3]    fourth nodal block
//   UEL[4N+4 .. 5N+3]    fifth nodal block (SHPQ9 only; SHPQ9V reads 4N+4)
#pragma once

#include <array>

namespace flowfe {

class Units;

inline constexpr int MAXNQ = 9;  // nodes of the largest quadrilateral

// Gauss abscissae XGQ(n,i) and weights WGQ(n,i) of the n-point rules, n = 1..3,
// i = 1..n.  The two-point rule lists +1/sqrt(3) first, the three-point rule
// runs from -sqrt(0.6) to +sqrt(0.6).  The non-trivial values are the
// single-precision values widened to double and are used as they stand.
inline constexpr std::array<std::array<double, 3>, 3> XGQ_TABLE{{
    {0.0, 0.0, 0.0},
    {0.5773502588272095, -0.5773502588272095, 0.0},
    {-0.7745966911315918, 0.0, 0.7745966911315918},
}};
inline constexpr std::array<std::array<double, 3>, 3> WGQ_TABLE{{
    {2.0, 0.0, 0.0},
    {1.0, 1.0, 0.0},
    {0.5555555820465088, 0.8888888955116272, 0.5555555820465088},
}};
inline constexpr double XGQ(int n, int i) { return XGQ_TABLE[n - 1][i - 1]; }
inline constexpr double WGQ(int n, int i) { return WGQ_TABLE[n - 1][i - 1]; }

// A side point lies on a side r = +-1 when |r -+ 1| is below this (the
// single-precision value of 1e-5), otherwise on a side s = +-1.
inline constexpr double SIDE_TOL = 9.999999747378752e-6;

// What the quadrilateral kernels read.  The arrays are the caller's.
struct QuadPointIn {
  double R = 0.0, S = 0.0;
  int KIND = 0;                 // 0 volume point; 1 side point with normal and WSR2D;
                                // 2 side point with heat flux
  const double* UEL = nullptr;  // element unknowns, layout above
  const double* X = nullptr;    // node x coordinates (radius when axisymmetric), N
  const double* Y = nullptr;    // node y coordinates, N
  int N = 4;                    // nodes per element, 4 or 9
  double AMI = 0.0;             // viscosity (SHPQ9V's side traction only)
  double PENALT = 0.0;          // penalty factor: chooses the side pressure
  int INDAX = 0;                // 1 axisymmetric
  double AKT = 0.0;             // heat flux factor of KIND 2, factor of the upwind option
  int IUPW = 0;                 // 1 applies the streamline upwind weighting to SHF
  int NBREL = 0;                // element number, for the message
  int IIZLAZ = 56;              // listing unit, for the message
};

// What they return.  The caller keeps one of these per element routine (fixed
// storage); at volume points DL, ANX, ANY, QFLUX and PGP keep what they held.
struct QuadPointOut {
  std::array<double, MAXNQ> SHF{};   // shape functions (changed by the upwind option)
  std::array<double, 4> SHFP{};      // bilinear corner functions
  std::array<double, MAXNQ> SHDX{};  // dN/dx
  std::array<double, MAXNQ> SHDY{};  // dN/dy
  double VX = 0.0, VY = 0.0;         // velocity at the point
  double DTDX = 0.0, DTDY = 0.0;     // temperature gradient
  double DET = 0.0;                  // Jacobian determinant, signed
  double DVXDX = 0.0, DVYDY = 0.0, DVXDY = 0.0, DVYDX = 0.0;
  // Side points only:
  double DL = 0.0;     // side length factor
  double ANX = 0.0;    // KIND 1: normal x (SHPQ9V: traction x); KIND 2: heat flux (SHPQ9)
  double ANY = 0.0;    // KIND 1: normal y (SHPQ9V: traction y); otherwise 0
  double QFLUX = 0.0;  // 0 (SHPQ9V at KIND 2: -AKT dT/dn)
  double PGP = 0.0;    // pressure at the point
  // The shared blocks the kernel fills for other routines:
  // WSR2D: n . grad of the x and y component of the tangentially projected
  // velocity, written at side points of KIND 1 and kept until the next one.
  std::array<double, 2> WSR2D{};
  // FLDGP: value, x and y derivative of the fifth nodal block and value of the
  // fourth, written by SHPQ9 at every call (not by SHPQ9V).
  std::array<double, 4> FLDGP{};
  // SHPQ9V only: gradient of the fourth nodal block.
  double DF4DX = 0.0, DF4DY = 0.0;
};

// Shape functions and reference derivatives at (r, s): bilinear (4 entries)
// for N < 5, the eight serendipity functions (centre entry 0) for N = 8 and
// the nine biquadratic functions otherwise.  Returns the number of entries
// written (4 or 9).
int quad_shape(double r, double s, int N, double* SHF, double* DSR, double* DSS);

// The point kernel.  A Jacobian determinant below or equal to zero is
// reported on the screen and the listing ("DETERMINANTE = ", "DETERMINANTE
// LESS THEN ZERO FOR ELEMENT NUMBER  " and the node table); the kernel goes
// on, except that with DET = 0 the global derivatives are set to zero so that
// nothing infinite flows on.
void SHPQ9(Units& units, const QuadPointIn& in, QuadPointOut& out);

// The variant of the older element routines: no fifth block and no FLDGP;
// DF4DX, DF4DY get the gradient of the fourth block; at KIND 1 ANX, ANY hold
// the side traction AMI*dv/dn - PGP*n, at KIND 2 QFLUX = -AKT*dT/dn and
// ANX = ANY = 0.  Same message as SHPQ9.
void SHPQ9V(Units& units, const QuadPointIn& in, QuadPointOut& out);

// Tangential projection: V holds N x velocities followed by N y velocities;
// VT(c,i) = VT[2*(i-1) + c-1] = T_c * (TX*vx_i + TY*vy_i).
void TANV2(const double* V, double* VT, int N, double TX, double TY);

// Streamline upwind weighting: with v the velocity interpolated from VXN, VYN
// at the middle of side 3-4, (r, s) = (0, -1), SHF(i) += 2*AUPW*(v . grad N_i)/|v|;
// SHF unchanged when |v| < 1e-10.
void UPWQ9(const double* VXN, const double* VYN, double* SHF, const double* SHDX,
           const double* SHDY, int N, double AUPW);

// The plate-operator kernel of the streamline post-processor: 4, 8 or 9
// nodes; three unknowns per node (unknown 3k-2, 3k-1, 3k of node k).
struct QuadPlateOut {
  double DET = 0.0;
  std::array<double, MAXNQ> SHF{};
  std::array<double, MAXNQ> SHDX{};
  std::array<double, MAXNQ> SHDY{};
  std::array<double, 3 * 3 * MAXNQ> BMAT{};   // BMAT(3,3N), by columns
  std::array<double, 3 * MAXNQ * 3> BMATT{};  // BMATT(27,3): the transpose of BMAT
  std::array<double, 2 * 3 * MAXNQ> GMAT{};   // GMAT(2,3N), by columns

  double& bmat(int i, int j) { return BMAT[(i - 1) + 3 * (j - 1)]; }
  double& bmatt(int c, int row) { return BMATT[(c - 1) + 3 * MAXNQ * (row - 1)]; }
  double& gmat(int i, int j) { return GMAT[(i - 1) + 2 * (j - 1)]; }
};
// A determinant at or below zero prints "DETERMINANT LESS THEN ZERO!!!" and
// "FOR ELEMENT NUMBER " on the screen and goes on (derivatives zero when DET = 0).
void SHPQ9S(Units& units, double R, double S, const double* X, const double* Y, int N, int NBREL,
            QuadPlateOut& out);

}  // namespace flowfe
