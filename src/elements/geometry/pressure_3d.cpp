#include "elements/geometry/pressure_3d.hpp"

#include <array>

#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {

namespace {

// -PENALT sum_k grad N_k . v_k over the n nodes.
double penalty_pressure(double penalt, const double* shd3, const double* uel, int n) {
  double div = 0.0;
  for (int k = 0; k < n; ++k)
    div += shd3[3 * k] * uel[k] + shd3[1 + 3 * k] * uel[n + k] + shd3[2 + 3 * k] * uel[2 * n + k];
  return -penalt * div;
}

}  // namespace

void PRES3D(Units& units, const Pres3dArgs& a) {
  if (a.IDPRIT < 1) return;
  const int n = a.NDIM;
  const bool hexa = n == 8 || n == 21;
  if (!hexa) return;

  // Element work arrays, overwritten per element.
  std::array<double, 21 * 3> XYZEL{};
  std::array<double, 4 * 21 + 8> UEL{};
  HexPointIn in;
  in.N = n;
  in.XYZEL = XYZEL.data();
  in.UEL = UEL.data();
  in.NEL = a.NEL;
  in.LANG = a.LANG;
  in.IIZLAZ = a.IUNIT;
  in.IUPW = 0;
  HexPointOut out;

  for (int e = 1; e <= a.NET; ++e) {
    for (int k = 1; k <= n; ++k) {
      const int node = a.NEL(k, e);
      for (int j = 1; j <= 3; ++j) {
        XYZEL[(k - 1) + 21 * (j - 1)] = a.CCORD(j, node);
        UEL[(j - 1) * n + (k - 1)] = a.GNODE(2, j, node);
      }
      UEL[3 * n + 8 + (k - 1)] = a.GNODE(2, 5, node);
    }
    in.NBREL = e;
    SHPH21(units, in, out);
    a.EPRES(1, e) += penalty_pressure(a.PENALT, out.SHD3.data(), UEL.data(), n);
  }
}

}  // namespace flowfe
