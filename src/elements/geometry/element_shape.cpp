/*
 * Checks element shapes. ElementShape stores reference shape derivatives at an ordered list of
 * points: the family's integration rule first, then each node's reference position, then
 * optionally face points. quality() builds J at a stored point from node coordinates and returns
 * det J divided by the product of the tangent lengths. first_bad scans the points in order,
 * first_folded_element applies that scan to each element in turn, and shape_point_text maps a
 * point index back to its place in the list.
 */
#include "elements/geometry/element_shape.hpp"

#include <cmath>

#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "elements/geometry/tet_kernels.hpp"
#include "elements/geometry/tet_rules.hpp"

namespace flowfe {

// Returns six times the signed volume, (b-a) x (c-a) . (d-a). Its sign flips when the vertex order
// is mirrored.
double tet_volume6(const double* a, const double* b, const double* c, const double* d) {
  double u[3], v[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = b[k] - a[k];
    v[k] = c[k] - a[k];
    w[k] = d[k] - a[k];
  }
  return (u[1] * v[2] - u[2] * v[1]) * w[0] + (u[2] * v[0] - u[0] * v[2]) * w[1] +
         (u[0] * v[1] - u[1] * v[0]) * w[2];
}

void ElementShape::add(double r, double s, double t, int ndim) {
  // Each call appends one point. Only derivatives are kept, and shf is discarded.
  std::array<double, 3 * 21>& dsh = dsh_[static_cast<std::size_t>(points_++)];
  std::array<double, 21> shf{};
  if (family_ == 2) {
    std::array<double, 9> dsr{}, dss{};
    shape_nodes_ = quad_shape(r, s, ndim, shf.data(), dsr.data(), dss.data());
    for (int k = 0; k < shape_nodes_; ++k) {
      const auto sk = static_cast<std::size_t>(k);
      // Quadrilaterals use the 3-per-node layout of the solids with the t slot left 0, so
      // quality() can read both the same way.
      dsh[3 * sk] = dsr[sk];
      dsh[1 + 3 * sk] = dss[sk];
    }
  } else if (ndim == 8 || ndim == 21) {
    shape_nodes_ = hex_shape(r, s, t, ndim, shf, dsh);
  } else {
    tet_shape(r, s, t, ndim, shf.data(), dsh.data());
    shape_nodes_ = ndim;
  }
}

ElementShape::ElementShape(int family, int ndim) : family_(family), nodes_(ndim), ndim_(ndim) {
  if (family == 2) {
    const int ng = ndim == 9 ? 3 : 2;
    for (int i = 1; i <= ng; ++i)
      for (int j = 1; j <= ng; ++j) add(XGQ(ng, i), XGQ(ng, j), 0.0, ndim);
  } else if (ndim == 8 || ndim == 21) {
    const int ng = ndim == 21 ? 3 : 2;
    for (int i = 1; i <= ng; ++i)
      for (int j = 1; j <= ng; ++j)
        for (int k = 1; k <= ng; ++k) add(gauss_x(ng, i), gauss_x(ng, j), gauss_x(ng, k), ndim);
  } else {
    // The 5-node element uses the 5-point rule. The 4- and 10-node elements use the 4-point rule.
    const int npt = ndim == 5 ? 5 : 4;
    for (int ip = 1; ip <= npt; ++ip) {
      double r = 0.0, s = 0.0, t = 0.0, w = 0.0;
      if (ndim == 5)
        TETG5(r, s, t, w, ip);
      else
        TETG4(r, s, t, w, ip);
      add(r, s, t, ndim);
    }
  }
  // Recorded before the node points are appended, so shape_point_text can tell rule points from
  // node points.
  rule_points_ = points_;
  // The nodes at their reference positions (shape_topology.hpp).
  for (std::size_t k = 0; k < static_cast<std::size_t>(ndim); ++k) {
    if (family == 2)
      add(QUAD9_NODES[k][0], QUAD9_NODES[k][1], 0.0, ndim);
    else if (ndim == 8 || ndim == 21)
      add(HEX21_NODES[k][0], HEX21_NODES[k][1], HEX21_NODES[k][2], ndim);
    else if (k < 4 || ndim == 10)
      add(TET10_NODES[k][0], TET10_NODES[k][1], TET10_NODES[k][2], ndim);
    else
      add(0.25, 0.25, 0.25, ndim);  // the bubble node of the 5-node element
  }
}

double ElementShape::quality(int p, const double* x, const double* y, const double* z) const {
  const std::array<double, 3 * 21>& dsh = dsh_[static_cast<std::size_t>(p)];
  double J[3][3] = {};
  const int nn = shape_nodes_;
  // Row i of J is the derivative along reference direction i, and columns are x, y, z.
  if (family_ == 2) {
    for (int k = 0; k < nn; ++k) {
      const double dr = dsh[3 * static_cast<std::size_t>(k)];
      const double ds = dsh[1 + 3 * static_cast<std::size_t>(k)];
      J[0][0] += dr * x[k];
      J[0][1] += dr * y[k];
      J[1][0] += ds * x[k];
      J[1][1] += ds * y[k];
    }
  } else {
    for (int k = 0; k < nn; ++k)
      for (int i = 0; i < 3; ++i) {
        const double dk = dsh[static_cast<std::size_t>(i) + 3 * static_cast<std::size_t>(k)];
        J[i][0] += dk * x[k];
        J[i][1] += dk * y[k];
        J[i][2] += dk * z[k];
      }
  }
  double det = 0.0, lengths = 1.0;
  if (family_ == 2) {
    det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    for (int i = 0; i < 2; ++i) lengths *= std::hypot(J[i][0], J[i][1]);
  } else {
    det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
          J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
          J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
    for (int i = 0; i < 3; ++i)
      lengths *= std::sqrt(J[i][0] * J[i][0] + J[i][1] * J[i][1] + J[i][2] * J[i][2]);
  }
  // Zero or non-finite lengths give NaN, which first_bad counts as bad.
  if (!(lengths > 0.0) || !std::isfinite(lengths)) return std::nan("");
  // Example: for an axis-aligned unit cube whose nodes follow the reference orientation, J = 0.5
  // I, det = 0.125 = product of lengths, giving 1. A folded element gives a value at or below 0.
  return det / lengths;
}

void ElementShape::add_face_points() {
  const bool quad = family_ == 2;
  // Only quadrilaterals and 8- or 21-node hexahedra get face points.
  if (!quad && ndim_ != 8 && ndim_ != 21) return;
  // Example: an 8-node hexahedron adds 3 x 2 x 2 x 2 = 24 points, and a 4-node quadrilateral adds
  // 2 x 2 x 2 = 8.
  const int ng = ndim_ == 9 || ndim_ == 21 ? 3 : 2;
  // Each face (side) holds one reference coordinate at -1 or 1.
  for (int fixed = 0; fixed < (quad ? 2 : 3); ++fixed)
    for (const double end : {-1.0, 1.0})
      for (int i = 1; i <= ng; ++i)
        for (int j = 1; j <= (quad ? 1 : ng); ++j) {
          double x[3] = {0.0, 0.0, 0.0};
          const double a = quad ? XGQ(ng, i) : gauss_x(ng, i);
          const double b = quad ? 0.0 : gauss_x(ng, j);
          x[fixed] = end;
          // The free coordinates follow the fixed one cyclically.
          x[(fixed + 1) % (quad ? 2 : 3)] = a;
          if (!quad) x[(fixed + 2) % 3] = b;
          add(x[0], x[1], x[2], ndim_);
        }
}

int ElementShape::first_bad(const double* x, const double* y, const double* z, double& q) const {
  for (int p = 0; p < points_; ++p) {
    q = quality(p, x, y, z);
    // The negated comparison also stops at NaN. When no point fails, q is left holding the last
    // point's quality.
    if (!(q > MIN_SHAPE_QUALITY)) return p;
  }
  return -1;
}

// Only family 2 (4 or 9 nodes) and family 3 (4, 5, 8, 10 or 21 nodes) are accepted.
bool is_element_kind(int family, int ndim) {
  if (family == 2) return ndim == 4 || ndim == 9;
  if (family == 3) return ndim == 4 || ndim == 5 || ndim == 8 || ndim == 10 || ndim == 21;
  return false;
}

// Returns the 1-based number of the first element with a bad point, or 0 when none has one.
// quality and point are meaningful only for a nonzero return.
int first_folded_element(const ElementShape& shape, const IMat& NEL, int net, const RMat& X,
                         double& quality, int& point) {
  const int ndim = shape.nodes();
  const bool solid = shape.family() == 3;
  std::array<double, 21> x{}, y{}, z{};
  for (int e = 1; e <= net; ++e) {
    for (int k = 1; k <= ndim; ++k) {
      const int n = NEL(k, e);
      const auto i = static_cast<std::size_t>(k - 1);
      x[i] = X(1, n);
      y[i] = X(2, n);
      // Plane elements get z = 0, which quality() ignores for family 2.
      z[i] = solid ? X(3, n) : 0.0;
    }
    point = shape.first_bad(x.data(), y.data(), z.data(), quality);
    if (point >= 0) return e;
  }
  return 0;
}

std::string shape_point_text(const ElementShape& shape, const IMat& NEL, int e, int point) {
  const int rule = shape.rule_points();
  // Example: for an 8-node hexahedron the rule has 8 points, so point 10 reports node 3, that is
  // NEL(3, e).
  if (point < rule)
    return "AT INTEGRATION POINT " + std::to_string(point + 1) + " OF " + std::to_string(rule);
  if (point < rule + shape.nodes())
    return "AT ITS NODE " + std::to_string(point - rule + 1) + " (NODE " +
           std::to_string(NEL(point - rule + 1, e)) + ")";
  return "AT A POINT OF ITS FACES";
}

}  // namespace flowfe
