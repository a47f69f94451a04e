/*
 * Rebuilds node positions of structured meshes in place. TFIMSH stretches the first side of a 2-D
 * block of rows after its boundary moved, then hands the block to TFIBLK, whose transfinite
 * interpolation refills the interior from the boundary rows and sides. BLGRNG, EXTRNG and CRDFIX
 * reshape fixed node ranges of one tube mesh, each first passing its highest node to need_nodes.
 */
#include "motion/mesh_regeneration.hpp"

#include <algorithm>

#include "motion/motion_data.hpp"
#include "motion/standalone_checks.hpp"

namespace flowfe {

void TFIBLK(RMat X, int NI, int NJ, int NOFF, int NC) {
  // A block with one row or one column of cells has no interior node to fill.
  if (NI <= 1 || NJ <= 1) return;
  auto node = [&](int r, int p) { return NOFF + r * (NJ + 1) + p; };
  for (int r = 1; r < NI; ++r) {
    const double u = static_cast<double>(r) / NI;
    for (int p = 2; p <= NJ; ++p) {
      const double v = static_cast<double>(p - 1) / NJ;
      const int n = node(r, p);
      for (int c = 1; c <= NC; ++c) {
        const double P00 = X(c, node(0, 1)), P10 = X(c, node(0, NJ + 1));
        const double P01 = X(c, node(NI, 1)), P11 = X(c, node(NI, NJ + 1));
        const double B = X(c, node(0, p)), T = X(c, node(NI, p));
        const double L = X(c, node(r, 1)), R = X(c, node(r, NJ + 1));
        // Coons blend: each boundary line less its bilinear corner part, so r = 0 would give B
        // exactly; only interior nodes are rewritten.
        X(c, n) = (1.0 - u) * (B - (1.0 - v) * P00 - v * P10) +
                  u * (T - (1.0 - v) * P01 - v * P11) + (1.0 - v) * L + v * R;
      }
    }
  }
}

void TFIMSH(const Motion& motion, RMat CCORD, RMat CORD, int NPT) {
  const int n = MotionItems(motion).NMOVE();
  if (n + 1 <= 0) return;  // rows without nodes
  // With rows of n+1 nodes, NMOVE = 10 and NPT = 66 give c = 6 rows, and NPT - n = 56 is the first
  // node of the last row.
  const int c = NPT / (n + 1);
  if (c >= 3) {
    const double e = CCORD(2, NPT - n);
    const double f = CORD(2, NPT - n);
    if (f != 0.0)
      for (int r = 2; r <= c - 1; ++r) {
        const int k = (r - 1) * (n + 1) + 1;
        CCORD(2, k) = CORD(2, k) * e / f;
      }
  }
  TFIBLK(CCORD, c - 1, n, 0, 2);
}

void BLGRNG(Units& units, RMat X) {
  need_nodes(units, "BLGRNG", X.dim2(), 7734);
  auto away = [&](int n, int C, double b) {
    for (int i = 1; i <= 3; ++i) X(i, n) = X(i, C) * (1.0 - b) + X(i, n) * b;
  };
  for (int i = 0; i <= 9; ++i) {
    // b rises from 1 at rings 0 and 9 to 5 at rings 4 and 5; b = 1 leaves a node in place.
    const double b = 1.0 + i * (9 - i) / 5.0;
    for (int j = 0; j < 66; ++j) away(6415 + 132 * i + j, 6420 + 132 * i, b);
  }
  for (int k = 0; k <= 8; ++k)
    for (int j = 0; j < 66; ++j) {
      const int n = 6547 + 132 * k + j;
      for (int i = 1; i <= 3; ++i) X(i, n) = 1.5 * X(i, n) - 0.5 * X(i, 6415 + j);
    }
  for (int i = 0; i <= 9; ++i) {
    const double b = 1.0 + i * (9 - i) / 10.0;
    for (int j = 0; j < 66; ++j) away(6481 + 132 * i + j, 6486 + 132 * i, b);
  }
}

void EXTRNG(Units& units, RMat X) {
  need_nodes(units, "EXTRNG", X.dim2(), 7765);
  // d is a fifth of the x gap between nodes 6973 and 7039, taken before any node moves.
  const double d = (X(1, 7039) - X(1, 6973)) / 5.0;
  for (int k = 0; k <= 11; ++k)
    for (int j = 0; j < 66; ++j) {
      const int n = 6974 + 66 * k + j, s = 6974 + j;
      X(1, n) = X(1, s) + (k + 1) * d;
      X(2, n) = X(2, s);
      X(3, n) = X(3, s);
    }
  for (int n = 7700; n <= 7764; ++n) X(1, n) = X(1, 7765);
}

void CRDFIX(Units& units, RMat X, int NPT, double S, RMat U) {
  need_nodes(units, "CRDFIX", X.dim2(), std::max(NPT, 550));
  for (int n = 1; n <= NPT; ++n)
    for (int i = 1; i <= 3; ++i) X(i, n) = X(i, n) - 1e-9 * S * U(i, n);
  constexpr double THIRD = 1.0 / 3.0, TWO_THIRDS = 2.0 / 3.0;
  for (int g = 0; g <= 9; ++g)
    for (int m = 0; m <= 6; ++m) {
      const int a = 1 + 58 * g + 4 * m;
      for (int i : {1, 3}) {
        // Nodes a+1 and a+2 go to the thirds between a and a+3 in x and z; y keeps its shifted
        // value.
        X(i, a + 1) = TWO_THIRDS * X(i, a) + THIRD * X(i, a + 3);
        X(i, a + 2) = THIRD * X(i, a) + TWO_THIRDS * X(i, a + 3);
      }
    }
}

}  // namespace flowfe
