/*
 * Fills an element's consistent mass matrix by adding rho w N_i N_j at each quadrature point.
 * Quadrilaterals and hexahedra evaluate shape functions and reference derivatives and take |det J|
 * from the local jacobian(). Tetrahedra call the tetrahedral kernel, whose DET serves as the
 * point's volume weight. element_mass clears the matrix and picks the routine by element type and
 * node count.
 */
#include "elements/geometry/element_mass.hpp"

#include <cmath>

#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/tet_rules.hpp"

namespace flowfe {

namespace {

constexpr int MAXN = ElementMass::MAXN;

// Adds w N_i N_j to the element's mass.
void add_point(ElementMass& em, const double* SHF, double w) {
  // Fills the full N x N matrix, both triangles.
  for (int i = 0; i < em.N; ++i)
    for (int j = 0; j < em.N; ++j) em.at(i, j) += w * SHF[i] * SHF[j];
}

// |det J| of the map with reference derivatives DSH(i,k) (d entries a node,
// d = 2 or 3) of the N nodes at XYZ.
double jacobian(const double* XYZ, int d, int N, const double* DSH) {
  std::array<double, 9> J{};
  // J(i,x) = sum over nodes k of dN_k/dxi_i * x_k. DSH holds d derivatives per node and XYZ
  // strides each coordinate by MAXN.
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < d; ++i)
      for (int x = 0; x < d; ++x)
        J[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(x)] +=
            DSH[i + d * k] * XYZ[k + MAXN * x];
  // The absolute value makes the mass positive whatever the node orientation.
  if (d == 2) return std::fabs(J[0] * J[4] - J[1] * J[3]);
  return std::fabs(J[0] * (J[4] * J[8] - J[5] * J[7]) - J[1] * (J[3] * J[8] - J[5] * J[6]) +
                   J[2] * (J[3] * J[7] - J[4] * J[6]));
}

void quadrilateral_mass(const double* XYZ, double rho, ElementMass& em) {
  std::array<double, 9> SHF{}, DSR{}, DSS{};
  std::array<double, 18> DSH{};
  // Uses 3 points per direction for the 9-node quadrilateral and 2 for the 4-node one.
  const int ng = em.N > 4 ? 3 : 2;
  for (int a = 1; a <= ng; ++a)
    for (int b = 1; b <= ng; ++b) {
      quad_shape(XGQ(ng, a), XGQ(ng, b), em.N, SHF.data(), DSR.data(), DSS.data());
      for (int k = 0; k < em.N; ++k) {
        // Interleaves the r and s derivatives into the d = 2 layout that jacobian() reads.
        DSH[2 * static_cast<std::size_t>(k)] = DSR[static_cast<std::size_t>(k)];
        DSH[2 * static_cast<std::size_t>(k) + 1] = DSS[static_cast<std::size_t>(k)];
      }
      add_point(em, SHF.data(),
                rho * WGQ(ng, a) * WGQ(ng, b) * jacobian(XYZ, 2, em.N, DSH.data()));
    }
}

void hexahedron_mass(const double* XYZ, double rho, ElementMass& em) {
  std::array<double, 21> SHF{};
  std::array<double, 3 * 21> DSH{};
  const int ng = em.N > 8 ? 3 : 2;
  for (int a = 1; a <= ng; ++a)
    for (int b = 1; b <= ng; ++b)
      for (int t = 1; t <= ng; ++t) {
        hex_shape(gauss_x(ng, a), gauss_x(ng, b), gauss_x(ng, t), em.N, SHF, DSH);
        const double w = gauss_w(ng, a) * gauss_w(ng, b) * gauss_w(ng, t);
        add_point(em, SHF.data(), rho * w * jacobian(XYZ, 3, em.N, DSH.data()));
      }
}

// With the element's own kernel (its DET the volume weight of the point), so
// that the element's transient term and this mass are one.
void tetrahedron_mass(Units& units, const double* XYZ, double rho, int NBREL, ElementMass& em) {
  TetPointIn& pin = em.pin;
  TetPointOut& po = em.po;
  pin.XYZEL = XYZ;
  // Points UEL at a zero array, since the kernel needs velocities but a mass uses none.
  pin.UEL = em.zero.data();
  pin.N = em.N;
  pin.NBREL = NBREL;
  // The bubble element takes a single kernel call at the centroid and assigns, rather than adds,
  // rho DET times tabulated factors.
  if (em.N == 5) {
    pin.R = pin.S = pin.T = 0.25;
    SHPT4B(units, pin, po);
    const double rv = rho * po.DET;
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i) em.at(i, j) = rv * tet_bubble_mass(i + 1, j + 1);
    return;
  }
  for (int ip = 1; ip <= TET_DEGREE4_POINTS; ++ip) {
    double wgt = 0.0;
    tet_degree4_point(pin.R, pin.S, pin.T, wgt, ip);
    // Any tetrahedron that is not 10-node reaches this point with 4 nodes.
    if (em.N == 10)
      SHPT10(units, pin, po);
    else
      SHPT4(units, pin, po);
    const double rw = rho * wgt * po.DET;
    for (int j = 0; j < em.N; ++j)
      for (int i = 0; i < em.N; ++i) em.at(i, j) += rw * po.SHF[i] * po.SHF[j];
  }
}

}  // namespace

void element_mass(Units& units, int NETIP, int N, const double* XYZ, double rho, int NBREL,
                  ElementMass& em) {
  em.N = N;
  em.m.fill(0.0);
  // Node counts above MAXN leave a zero mass.
  if (N > MAXN) return;
  if (NETIP == 2)
    quadrilateral_mass(XYZ, rho, em);
  else if (N == 8 || N == 20 || N == 21)
    hexahedron_mass(XYZ, rho, em);
  else
    tetrahedron_mass(units, XYZ, rho, NBREL, em);
}

}  // namespace flowfe
