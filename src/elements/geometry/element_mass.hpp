// The consistent mass of one element, rho int N_i N_j dV (the plane area in
// two dimensions: the plane and axisymmetric elements write their momentum
// rows divided by the radius), from the element's node coordinates:
//   - quadrilaterals and hexahedra: Gauss points in each direction, 2 for the
//     linear and 3 for the quadratic elements, the rule their element
//     routines integrate their mass terms with (exact for parallelograms and
//     parallelepipeds);
//   - the 10-node tetrahedron: the eleven-point rule of degree 4 (the
//     four-point rule leaves its mass of rank 4 of 10);
//   - the 5-node tetrahedron: the exact mass of its bubble element (the
//     five-point rule's negative centroid weight would give the bubble a
//     negative mass); the 4-node one: the degree-4 rule, exact.
// The tetrahedral element's transient term is this mass; the errors a
// transient run carries from step to step (driver/step_errors.hpp) take it
// for every element.
#pragma once

#include <array>

#include "elements/geometry/tet_kernels.hpp"

namespace flowfe {

class Units;

struct ElementMass {
  static constexpr int MAXN = 21;
  int N = 0;
  std::array<double, MAXN * MAXN> m{};
  double& at(int i, int j) {
    return m[static_cast<std::size_t>(i) * MAXN + static_cast<std::size_t>(j)];
  }
  double at(int i, int j) const {
    return m[static_cast<std::size_t>(i) * MAXN + static_cast<std::size_t>(j)];
  }
  // The tetrahedral kernel's point (no velocity enters a mass).
  TetPointIn pin;
  TetPointOut po;
  std::array<double, 3 * MAXN + 8> zero{};
};

// The mass of the element with N nodes of type NETIP (2: quadrilateral; 3:
// hexahedron for N = 8, 20, 21, tetrahedron otherwise) into em (N x N, from
// em.at(0, 0)): XYZ holds x of the nodes, then y, then z, MAXN values a
// coordinate (the layout the tetrahedral element gathers); NBREL names the
// element in the kernel's messages.
void element_mass(Units& units, int NETIP, int N, const double* XYZ, double rho, int NBREL,
                  ElementMass& em);

}  // namespace flowfe
