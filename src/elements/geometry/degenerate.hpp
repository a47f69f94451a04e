// The degenerate-point test of the volume kernels.
//
// A point whose Jacobian determinant is at most DEGENERATE_RATIO of the
// product of the lengths of its three tangent vectors (dx/dr, dx/ds, dx/dt)
// counts as degenerate: the ratio is 1 for a right-angled element and does
// not depend on the element's size, so a small element is not taken for a
// flat one.
#pragma once

#include <cmath>

namespace flowfe {

inline constexpr double DEGENERATE_RATIO = 1e-12;

// The product of the lengths of the three tangents of the Jacobian J(3,3)
// stored by columns, tangent i being (J[i], J[i + 3], J[i + 6]).
inline double tangent_product(const double* J) {
  double p = 1.0;
  for (int i = 0; i < 3; ++i)
    p *= std::sqrt(J[i] * J[i] + J[i + 3] * J[i + 3] + J[i + 6] * J[i + 6]);
  return p;
}

}  // namespace flowfe
