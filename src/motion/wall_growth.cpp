/*
 * Moves nodes by an integrated field-10 growth term, summed over the fluid elements (WALGRW) or
 * the wall elements (WALGRE) of 8- or 21-node hexahedral meshes. Both go through grow, which first
 * counts the wall elements at each node. At every Gauss point of each chosen element, grow then
 * adds to CCORD the kernel derivatives times FACT times the element's field-10 values, divided by
 * that count.
 */
#include "motion/wall_growth.hpp"

#include <array>

#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {

namespace {

// The growth integrated over the elements whose type word is `integrated`.
void grow(Units& units, WalgrwArgs& a, int integrated) {
  // INDEL counts wall elements in both modes. Under WALGRW, therefore, only nodes shared with a
  // wall element move; all others have a count of 0 and are skipped.
  for (int n = 1; n <= a.NP; ++n) a.INDEL(n) = 0;
  const int type = a.NDIM + 1;
  for (int e = 1; e <= a.NET; ++e)
    if (a.NEL(type, e) == 2)
      for (int m = 1; m <= a.NDIM; ++m) a.INDEL(a.NEL(m, e)) += 1;

  // The hexahedron kernel describes 8- and 21-node elements only.
  if (a.NDIM != 8 && a.NDIM != 21) return;
  const int ng = a.NGAUSS;
  // A rule outside 1..5 points leaves CCORD untouched once the counts are formed.
  if (ng < 1 || ng > 5) return;

  // Fixed per-element storage: coordinates and the nodal slots of the kernel.
  std::array<double, 21 * 3> XYZEL{};
  std::array<double, 4 * 21 + 8> UEL{};
  HexPointIn in;
  in.N = a.NDIM;
  in.XYZEL = XYZEL.data();
  in.UEL = UEL.data();
  in.NEL = a.NEL;
  in.LANG = a.LANG;
  in.IIZLAZ = a.IUNIT;
  HexPointOut out;

  for (int e = 1; e <= a.NET; ++e) {
    if (a.NEL(type, e) != integrated) continue;
    XYZEL.fill(0.0);
    UEL.fill(0.0);
    for (int m = 1; m <= a.NDIM; ++m) {
      const int n = a.NEL(m, e);
      // The coordinates take one column of 21 slots each. UEL takes level 2 of field 10 in its
      // first NDIM slots.
      for (int c = 1; c <= 3; ++c) XYZEL[(m - 1) + 21 * (c - 1)] = a.CORD(c, n);
      UEL[m - 1] = a.GNODE(2, 10, n);
    }
    in.NBREL = e;
    for (int i = 1; i <= ng; ++i)
      for (int j = 1; j <= ng; ++j)
        for (int k = 1; k <= ng; ++k) {
          in.R = gauss_x(ng, i);
          in.S = gauss_x(ng, j);
          in.T = gauss_x(ng, k);
          SHPH21(units, in, out);
          for (int m = 1; m <= a.NDIM; ++m) {
            const int n = a.NEL(m, e);
            if (a.INDEL(n) < 1) continue;
            for (int c = 1; c <= 3; ++c)
              a.CCORD(c, n) += out.shd3(c, m) * a.FACT * UEL[m - 1] / double(a.INDEL(n));
          }
        }
  }
}

}  // namespace

void WALGRW(Units& units, WalgrwArgs& a) { grow(units, a, 1); }

void WALGRE(Units& units, WalgrwArgs& a) { grow(units, a, 2); }

}  // namespace flowfe
