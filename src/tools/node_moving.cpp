/*
 * Moves the nodes of a structured mesh in place and rotates single points. GROWWL and RESPCX each
 * shift every node by a field, then redistribute the nodes along rows or columns that they find
 * from the first element of a given type word.
 */
#include "tools/node_moving.hpp"

#include <algorithm>
#include <cmath>

namespace flowfe {

void GROWWL(const RMat& X, const RArr3& GNODE, int NPT, double a, double b, const IMat& NEL,
            int NDIM, int NET) {
  if (NPT > 0) {
    // Each node's y rises by GNODE(2,6,n)·GNODE(2,7,n)·300ab.
    const double c = 300.0 * a * b;
    for (int n = 1; n <= NPT; ++n) X(2, n) = X(2, n) + GNODE(2, 6, n) * c * GNODE(2, 7, n);
  }
  if (NET < 1) return;
  int i0 = 11;
  for (int e = 1; e <= std::min(1000, NET); ++e) {
    if (NEL(NDIM + 1, e) == 1) {
      i0 = NEL(1, e);
      break;
    }
  }
  const int g = NEL(2, 1) - 1;
  if (i0 < 1 || i0 >= g - 1) return;
  const int ncol = NPT / 21;
  for (int j = 0; j < ncol; ++j) {
    const int base = g * j;
    if (base + g > NPT) break;
    // Node i0+m of each column is set to (1-0.1m)·l + 0.1m·h. For example, m = 3 gives 0.7l +
    // 0.3h.
    const double l = X(2, base + i0), h = X(2, base + g);
    for (int m = 1; m <= g - 1 - i0; ++m) X(2, base + i0 + m) = (1 - 0.1 * m) * l + 0.1 * m * h;
  }
}

void RESPCX(const RMat& X, int NPT, double q, const RMat& U, const IMat& NEL, int NDIM, int NET) {
  if (NPT < 1) return;
  for (int n = 1; n <= NPT; ++n) X(1, n) = X(1, n) - q * U(1, n);
  int k = 0;
  for (int e = 1; e <= std::min(NPT, NET); ++e) {
    if (NEL(NDIM + 1, e) == 2) {
      k = e;
      break;
    }
  }
  if (k == 0) return;
  const int b = NEL(1, k);
  // The row length L is the node-number gap between corners 1 and 4 of the first element with type
  // word 2.
  const int L = NEL(4, k) - NEL(1, k);
  if (L < 1 || b <= 2) return;
  const int nrow = NPT / L;
  for (int i = 0; i < nrow; ++i) {
    const int base = i * L;
    if (base + b > NPT) break;
    const double x1 = X(1, base + 1), xb = X(1, base + b);
    for (int p = 2; p <= b - 1; ++p) {
      // With b = 5, the interior nodes fall at t = 0.25, 0.5 and 0.75 between the row's node 1 and
      // node b.
      const double t = static_cast<double>(p - 1) / (b - 1);
      X(1, base + p) = (1 - t) * x1 + t * xb;
    }
  }
}

// This is a counter-clockwise rotation by theta radians about (xc, yc). For example, (1,0) turned
// by π/2 about the origin goes to (0,1).
void ROTPNT(double& x, double& y, double xc, double yc, double theta) {
  const double dx = x - xc, dy = y - yc;
  const double c = std::cos(theta), s = std::sin(theta);
  x = xc + dx * c - dy * s;
  y = yc + dx * s + dy * c;
}

}  // namespace flowfe
