#include "tools/tube_mesh.hpp"

namespace flowfe {

namespace {

bool inside(const RMat& X, std::int64_t n) { return n >= 1 && n <= X.dim2(); }

// Straight edges of a 6 x 6 block with origin O: row 0 runs in x from the
// corner O+1 to x = 0 at O+6, the column of last nodes in z from 0 at O+6 to
// the corner O+36.
void place_edges(const RMat& X, int O) {
  if (!inside(X, O + 1) || !inside(X, O + 36)) return;
  const double a = X(1, O + 1) / 5;
  X(1, O + 2) = 4 * a;
  X(1, O + 3) = 3 * a;
  X(1, O + 4) = 2 * a;
  X(1, O + 5) = a;
  const double b = X(3, O + 36) / 5;
  X(3, O + 12) = b;
  X(3, O + 18) = 2 * b;
  X(3, O + 24) = 3 * b;
  X(3, O + 30) = 4 * b;
}

// Coons fill of a block of rows 0..NI with `npos` positions each; node(r,p)
// gives the node number.  Rows 0..NI-1 and positions 2..npos are written.
template <class NodeOf>
void coons_fill(const RMat& X, int NI, int npos, NodeOf node) {
  if (NI < 1 || npos < 2) return;
  for (int r = 0; r <= NI; ++r)
    for (int p = 1; p <= npos; ++p)
      if (!inside(X, node(r, p))) return;
  for (int c = 1; c <= 3; ++c) {
    const double P00 = X(c, node(0, 1)), P10 = X(c, node(0, npos));
    const double P01 = X(c, node(NI, 1)), P11 = X(c, node(NI, npos));
    for (int r = 0; r <= NI - 1; ++r) {
      const double u = static_cast<double>(r) / NI;
      for (int p = 2; p <= npos; ++p) {
        const double v = static_cast<double>(p - 1) / (npos - 1);
        const double B = X(c, node(0, p)), T = X(c, node(NI, p));
        const double L = X(c, node(r, 1)), R = X(c, node(r, npos));
        X(c, node(r, p)) = (1 - u) * (B - (1 - v) * P00 - v * P10) +
                           u * (T - (1 - v) * P01 - v * P11) + (1 - v) * L + v * R;
      }
    }
  }
}

void fill_block(const RMat& X, int NI, int NJ, int O) {
  coons_fill(X, NI, NJ + 1, [=](int r, int p) { return O + r * (NJ + 1) + p; });
}

}  // namespace

void TUBSEC(const RMat& X, int NI, int NJ, int NSEC) {
  for (int s = 0; s <= NSEC; ++s) TUBBLK(X, NI, NJ, s * (NI + 1) * (NJ + 1));
}

void TUBBLK(const RMat& X, int NI, int NJ, int NOFF) {
  place_edges(X, NOFF);
  fill_block(X, NI, NJ, NOFF);
}

void TUBWRP(const RMat& X, int NI, int NJ, int NOFF) {
  coons_fill(X, NI, NJ + 1, [=](int r, int p) {
    if (r == 0) return p <= NJ ? NOFF + p : NOFF - 30;
    return NOFF + r * (NJ + 1) + p - 1;
  });
}

void TUBFIL(const RMat& X) {
  for (int O = 0; O <= 1800; O += 36) fill_block(X, 5, 5, O);
}

void TUBMSH(const RMat& X, int NI, int NJ) {
  for (int i = 0; i <= 9; ++i) {
    const int d = 66 * i;
    TUBBLK(X, NI, NJ, d);
    place_edges(X, d + 36);
    coons_fill(X, NI, NJ, [=](int r, int p) { return d + 36 + r * NJ + p; });
  }
  TUBBLK(X, NI, NJ, 660);
  TUBWRP(X, NI, NJ, 696);
  for (int m = 0; m <= 21; ++m) TUBBLK(X, NI, NJ, 731 + 36 * m);
}

}  // namespace flowfe
