#include "elements/geometry/wall_shear_3d.hpp"

#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {

void WSS3D(Units& units, const Wss3dArgs& a) {
  const int e = a.NBREL;
  std::array<int, 9> wall{};
  for (int k = 1; k <= 8; ++k) {
    const int n = a.NEL(k, e);
    wall[k] = (a.ID(1, n) == 0 && a.ID(2, n) == 0 && a.ID(3, n) == 0) ? 1 : 0;
  }

  HexPointIn in;
  in.N = a.N;
  in.XYZEL = a.XYZEL;
  in.UEL = a.UEL;
  in.NBREL = e;
  in.NEL = a.NEL;
  in.LANG = a.LANG;
  in.IIZLAZ = a.IIZLAZ;
  in.IUPW = a.IUPW;
  HexPointOut out;

  constexpr int NG = 2;
  for (int f = 1; f <= 6; ++f) {
    const auto& face = HFACE[f - 1];
    if (wall[face[0]] * wall[face[1]] * wall[face[2]] * wall[face[3]] == 0) continue;
    in.KFIX = face_kfix(f);
    const double fixed = face_at(f);
    for (int i = 1; i <= NG; ++i)
      for (int k = 1; k <= NG; ++k) {
        const double p = gauss_x(NG, i), q = gauss_x(NG, k);
        switch (in.KFIX) {
          case 1:
            in.R = fixed, in.S = p, in.T = q;
            break;
          case 2:
            in.R = p, in.S = fixed, in.T = q;
            break;
          default:
            in.R = p, in.S = q, in.T = fixed;
            break;
        }
        SHPH21(units, in, out);
        const int n = a.NEL(HEXFNP[f - 1][(i - 1) * NG + k - 1], e);
        for (int c = 1; c <= 3; ++c) a.WSS(c, n) -= a.AMI * out.WSRATE[c - 1] / a.NWF(n);
      }
  }
}

void WSSADD(RMat WSS, double AMI, int N1, int N2, const IVec& NWF,
            const std::array<double, 2>& WSR2D) {
  for (int c = 1; c <= 2; ++c) {
    WSS(c, N1) -= 0.5 * AMI * WSR2D[c - 1] / NWF(N1);
    WSS(c, N2) -= 0.5 * AMI * WSR2D[c - 1] / NWF(N2);
  }
}

}  // namespace flowfe
