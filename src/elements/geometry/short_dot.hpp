// The inner product of a point routine's few nodal values, inline.
#pragma once

#include "core/utilities.hpp"

namespace flowfe {

// The sum of a[i]*b[i] for i = 0..n-1, bit for bit the sum DOT forms, without
// its call: the products of up to sixteen terms sit one to a lane and the
// lanes are added pairwise (lane k and lane k + w, w = 8, 4, 2, 1).  DOT's
// lanes start at 0.0, which only turns a zero of either sign into +0.0; the
// last addition of 0.0 does the same here.  Longer products go to DOT.
inline double short_dot(const double* a, const double* b, int n) {
  // The lanes' sums written out for the usual lengths: nine nodes (lane 0
  // holds the products 0 and 8), eight and four.
  switch (n) {
    case 9:
      return ((((a[0] * b[0] + a[8] * b[8]) + a[4] * b[4]) + (a[2] * b[2] + a[6] * b[6])) +
              ((a[1] * b[1] + a[5] * b[5]) + (a[3] * b[3] + a[7] * b[7]))) +
             0.0;
    case 8:
      return (((a[0] * b[0] + a[4] * b[4]) + (a[2] * b[2] + a[6] * b[6])) +
              ((a[1] * b[1] + a[5] * b[5]) + (a[3] * b[3] + a[7] * b[7]))) +
             0.0;
    case 4:
      return ((a[0] * b[0] + a[2] * b[2]) + (a[1] * b[1] + a[3] * b[3])) + 0.0;
    default:
      break;
  }
  if (n > 16) return DOT(a, b, n);
  double lane[16] = {};
  for (int k = 0; k < n; ++k) lane[k] = a[k] * b[k];
  for (int w = 8; w >= 1; w /= 2)
    for (int k = 0; k < w; ++k) lane[k] += lane[k + w];
  return lane[0] + 0.0;
}

}  // namespace flowfe
