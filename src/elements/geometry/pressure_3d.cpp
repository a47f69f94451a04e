#include "elements/geometry/pressure_3d.hpp"

#include <array>

#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/tet_kernels.hpp"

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
  const bool tetra = n == 4 || n == 10;
  if (!hexa && !tetra) return;

  // Element work arrays, overwritten per element.  UEL: vx, vy, vz of the
  // nodes, 8 pressure slots, temperatures (the hexahedral layout; the
  // tetrahedral kernels read the three velocity blocks only).
  std::array<double, 21 * 3> XYZEL{};
  std::array<double, 4 * 21 + 8> UEL{};

  HexPointIn hin;
  hin.N = n;
  hin.XYZEL = XYZEL.data();
  hin.UEL = UEL.data();
  hin.NEL = a.NEL;
  hin.LANG = a.LANG;
  hin.IIZLAZ = a.IUNIT;
  hin.IUPW = 0;
  HexPointOut hout;

  TetPointIn tin;
  tin.R = tin.S = tin.T = 0.25;
  tin.N = n;
  tin.XYZEL = XYZEL.data();
  tin.UEL = UEL.data();
  TetPointOut tout;

  for (int e = 1; e <= a.NET; ++e) {
    for (int k = 1; k <= n; ++k) {
      const int node = a.NEL(k, e);
      for (int j = 1; j <= 3; ++j) {
        XYZEL[(k - 1) + 21 * (j - 1)] = a.CCORD(j, node);
        UEL[(j - 1) * n + (k - 1)] = a.GNODE(2, j, node);
      }
      UEL[3 * n + 8 + (k - 1)] = a.GNODE(2, 5, node);
    }
    const double* shd3;
    if (n == 21) {
      // The penalty term of the 21-node element holds the divergence at the
      // 2 x 2 x 2 points of its reduced rule, not at the centre (where the
      // quadratic field's divergence differs): the element's pressure is the
      // mean over those points.
      hin.NBREL = e;
      double sum = 0.0;
      for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j)
          for (int k = 1; k <= 2; ++k) {
            hin.R = gauss_x(2, i);
            hin.S = gauss_x(2, j);
            hin.T = gauss_x(2, k);
            SHPH21(units, hin, hout);
            sum += penalty_pressure(a.PENALT, hout.SHD3.data(), UEL.data(), n);
          }
      a.EPRES(1, e) += sum / 8.0;
      continue;
    }
    if (hexa) {
      hin.NBREL = e;
      hin.R = hin.S = hin.T = 0.0;
      SHPH21(units, hin, hout);
      shd3 = hout.SHD3.data();
    } else {
      tin.NBREL = e;
      if (n == 4)
        SHPT4(units, tin, tout);
      else
        SHPT10(units, tin, tout);
      shd3 = tout.SHD3.data();
    }
    a.EPRES(1, e) += penalty_pressure(a.PENALT, shd3, UEL.data(), n);
  }
}

}  // namespace flowfe
