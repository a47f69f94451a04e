// Small point and face routines of the hexahedral element routines.
//
//   RELV3D  velocity of the fluid relative to the moving mesh at a point
//   VISC3D  apparent viscosity of the Casson (shear-thinning) law
//   HEXFAC  which face of a hexahedron four given nodes form
//   NWFACE  per node, the number of hexahedron wall faces that contain it
//   WALFAC  the same over the fluid elements only
//
// Faces are those of HFACE (hex_kernel.hpp); only the eight corner nodes enter
// the face tests, so 8- and 21-node hexahedra are handled alike.  An element
// has at most MAXNOD3 nodes for these routines.
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

inline constexpr int MAXNOD3 = 24;

// VX, VY, VZ = sum SHF(i) (v(i) - w(i)) for the x, y and z blocks of UEL
// (vx(N), vy(N), vz(N), ...) and of WEL(N,3), the nodal mesh velocities.
void RELV3D(const double* UEL, const double* WEL, double& VX, double& VY, double& VZ, int N,
            const double* SHF);

// Casson law: with G(a,b) = sum_i SHD3(b,i) v_a(i), D = (G + G^T)/2 and the
// shear rate gamma = sqrt(2 D:D), AMI = (0.6125 + 0.174 sqrt(gamma))^2/gamma.
// A shear rate below 1e-8 leaves AMI as the caller set it.
void VISC3D(const double* SHD3, const double* UEL, double& AMI, int N);

// The face (1..6) of element FREC[0] whose four corner nodes are the nodes
// FREC[1..4], given in any order; 0 when they form no face of that element.
// When several faces match (a degenerate connectivity) the last one wins.
int HEXFAC(const IMat& NEL, const std::array<int, 5>& FREC);

// NWF(n), n = 1..NP: the number of wall faces, over all NE elements, that
// contain node n.  A wall node has no velocity equation (ID(1..3,n) = 0); a
// wall face has four wall corner nodes.  A face shared by two elements counts
// twice.  NEL rows hold N node numbers and the type word (not read).
void NWFACE(const IMat& NEL, IVec NWF, int NE, int NP, int N, const IMat& ID);
// WALFAC: the same count over the fluid elements only (type word NEL(N+1,e)
// = 1); the wall elements of the transport model are skipped.
void WALFAC(const IMat& NEL, IVec NWF, int NE, int NP, int N, const IMat& ID);

}  // namespace flowfe
