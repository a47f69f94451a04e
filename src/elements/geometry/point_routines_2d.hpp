// Small routines that complete the quadrilateral point kernel at a point,
// working on the shape functions and derivatives SHPQ9 returned there and on
// nodal values of one element (velocity vectors: N x components, then N y).
//
//   RADGP   radius factor of the axisymmetric terms (1 in plane problems)
//   RELV2D  fluid velocity relative to the moving mesh at the point
//   RELG2D  the same with its four gradients
//   VISC2D  shear rate and generalized Casson viscosity
#pragma once

namespace flowfe {

class Units;

// IAX = 0: RAD = 1; IAX = 1: RAD = sum SHF(i) X(i); any other IAX leaves RAD.
void RADGP(int IAX, double& RAD, const double* X, const double* SHF, int N);

// VX = sum SHF(i) (UEL(i) - WEL(i)), VY = sum SHF(i) (UEL(N+i) - WEL(N+i));
// WEL holds the nodal mesh velocities, N x then N y.
void RELV2D(const double* UEL, const double* WEL, double& VX, double& VY, int N,
            const double* SHF);

// RELV2D plus the derivatives of the relative velocity, in the order of the
// kernel's outputs: d/dx of x, d/dy of y, d/dy of x, d/dx of y.
void RELG2D(const double* UEL, const double* WEL, double& VX, double& VY, int N,
            const double* SHF, double& DVXDX, double& DVYDY, double& DVXDY, double& DVYDX,
            const double* SHDX, const double* SHDY);

// The three words of the two-dimensional viscosity law: the node count of its
// sums, its result and its message unit.  A run keeps NDESC at 0, so the law
// then changes nothing.
struct Visc2dWords {
  int NDESC = 0;
  double AMIGP = 0.0;
  int IVUNIT = 0;
};

// Shear rate gamma = sqrt(2 D:D) of the velocities V (x block NDESC long, then
// y) and, when gamma >= 1e-8, AMIGP = (0.6125 + 0.174 sqrt(gamma))^2 / gamma
// with the list-directed line "GAMA= " gamma " AMI= " AMIGP on unit IVUNIT.
void VISC2D(Units& units, const double* SHDX, const double* SHDY, const double* V,
            Visc2dWords& words);

}  // namespace flowfe
