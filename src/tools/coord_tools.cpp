/*
 * Adjusts node coordinates in place in matrices with one column per node, indexed from 1; each
 * routine works on its own.
 */
#include "tools/coord_tools.hpp"

#include <algorithm>
#include <array>

namespace flowfe {

void RAMPYZ(const RMat& CORD, int NP, const RMat& CCORD, int K, const RArr3& GNODE) {
  const bool ramp = K <= 20;
  // c falls linearly from 1.5 at K=0 to 1.5-1.275 = 0.225 at K=20, the same factor used for every
  // K above 20.
  const double c = 1.5 - (1.275 * K) / 20;
  for (int n = 1; n <= NP; ++n) {
    // Runs before the sign test below, so replaced values are judged by half the CORD z.
    if (CCORD(3, n) < 0.0) CCORD(3, n) = 0.5 * CORD(3, n);
    if (ramp) {
      CCORD(2, n) = c * CORD(2, n);
      if (CCORD(3, n) > 0.0) {
        // At K=20, CORD z=0 gives w = 15*100/(-15) = -100, and z=15 gives 0.
        const double w = ((15.0 - CORD(3, n)) * 100.0) / (-15.0) * (K / 20.0);
        GNODE(1, 3, n) = w;
        GNODE(2, 3, n) = w;
      }
    } else {
      CCORD(2, n) = 0.2250000000000001 * CORD(2, n);
      GNODE(1, 3, n) = 0.0;
      GNODE(2, 3, n) = 0.0;
    }
  }
}

void MOVGRP(const RMat& X) {
  struct Range {
    int first, last;
    double dx, dy, dz;
    int period;
    double factor;
  };
  static constexpr std::array<Range, 5> RANGES = {{
      {13323, 13697, -0.1951095, 0.4794649, 0.0, 25, 1.4},
      {13698, 14432, -0.03833802, 0.36989708, 0.0, 49, 1.4},
      {14433, 14807, 0.1840271, 0.4838757, 0.0, 25, 1.4},
      {14808, 15307, 0.251829, -0.1194137, -0.435922, 25, 1.25},
      {15308, 15807, 0.2510185, -0.1206178, 0.4364946, 25, 1.25},
  }};
  // Ranges reaching past the matrix's node count are shifted only up to its last node.
  const std::int64_t np = X.dim2();
  for (const Range& r : RANGES) {
    // The step grows by the factor after every period nodes: with 25 and 1.4, the first 25 nodes
    // move 0.1 of the offset, the next 25 move 0.14.
    double s = 0.1;
    for (int n = r.first; n <= r.last && n <= np; ++n) {
      X(1, n) += s * r.dx;
      X(2, n) += s * r.dy;
      X(3, n) += s * r.dz;
      if ((n - r.first + 1) % r.period == 0) s *= r.factor;
    }
  }
}

void GRADRW(const RMat& X, int NP, int NA) {
  // With NA of 8 or more, the points F+1..F+3 and G-3..G-1 are distinct.
  if (NA < 8) return;
  const double h = 1.0 / ((NA - 1) * 3.0);
  const int layer = NA * NA;
  for (int i = 0; i <= 5; ++i) {
    // Counts the layers of NA*NA nodes that contain row i.
    const int nlayers = (layer + NP - 1 - i * NA) / layer;
    for (int j = 0; j < nlayers; ++j) {
      const int F = j * layer + i * NA + 1;
      const int G = F + NA - 1;
      if (G > NP) continue;
      const double px = X(1, F), py = X(2, F), qx = X(1, G), qy = X(2, G);
      for (int m = 1; m <= 3; ++m) {
        const double t = m * h;
        X(1, F + m) = (1 - t) * px + t * qx;
        X(2, F + m) = (1 - t) * py + t * qy;
        X(1, G - m) = (1 - t) * qx + t * px;
        X(2, G - m) = (1 - t) * qy + t * py;
      }
    }
  }
}

void ZTHIRD(const RMat& X, int NP, int NA) {
  if (NA < 1) return;
  const int layer = NA * NA;
  // Only the first 4*NA nodes of each layer have z divided by three.
  const int nlayers = (layer + NP - 1) / layer;
  for (int j = 0; j < nlayers; ++j)
    for (int n = j * layer + 1; n <= std::min(j * layer + 4 * NA, NP); ++n) X(3, n) /= 3.0;
}

void SCALE4(const RMat& X, int N) {
  for (int n = 1; n <= N; ++n)
    for (int j = 1; j <= 3; ++j) X(j, n) *= 1e-4;
}

}  // namespace flowfe
