#include "elements/geometry/point_routines_3d.hpp"

#include <cmath>

#include "core/utilities.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {

void RELV3D(const double* UEL, const double* WEL, double& VX, double& VY, double& VZ, int N,
            const double* SHF) {
  std::array<double, MAXNOD3> rx, ry, rz;
  for (int i = 0; i < N; ++i) {
    rx[i] = UEL[i] - WEL[i];
    ry[i] = UEL[N + i] - WEL[N + i];
    rz[i] = UEL[2 * N + i] - WEL[2 * N + i];
  }
  VX = DOT(SHF, rx.data(), N);
  VY = DOT(SHF, ry.data(), N);
  VZ = DOT(SHF, rz.data(), N);
}

void VISC3D(const double* SHD3, const double* UEL, double& AMI, int N) {
  // Velocity gradient G(a,b) = d v_a / d x_b.
  double G[3][3] = {};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int i = 0; i < N; ++i) G[a][b] += SHD3[b + 3 * i] * UEL[a * N + i];
  double dd = 0.0;  // D:D
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      const double d = 0.5 * (G[a][b] + G[b][a]);
      dd += d * d;
    }
  const double gamma = 2.0 * std::sqrt(0.5 * dd);
  if (std::fabs(gamma) < 1e-8) return;
  const double root = 0.6125 + 0.174 * std::sqrt(gamma);
  AMI = root * root / gamma;
}

int HEXFAC(const IMat& NEL, const std::array<int, 5>& FREC) {
  const int e = FREC[0];
  std::array<int, 6> count{};
  for (int f = 0; f < 6; ++f)
    for (int j : HFACE[f])
      for (int k = 1; k <= 4; ++k)
        if (NEL(j, e) == FREC[k]) ++count[f];
  int iface = 0;
  for (int f = 0; f < 6; ++f)
    if (count[f] == 4) iface = f + 1;
  return iface;
}

namespace {

// Wall-face counts over the elements whose type word is `type` (0: every
// element whatever its type word).
void count_wall_faces(const IMat& NEL, IVec NWF, int NE, int NP, int N, const IMat& ID,
                      int type) {
  for (int n = 1; n <= NP; ++n) NWF(n) = 0;
  std::array<int, MAXNOD3 + 1> node{}, wall{};
  for (int e = 1; e <= NE; ++e) {
    if (type != 0 && NEL(N + 1, e) != type) continue;
    for (int k = 1; k <= N; ++k) {
      node[k] = NEL(k, e);
      const int n = node[k];
      wall[k] = (ID(1, n) == 0 && ID(2, n) == 0 && ID(3, n) == 0) ? 1 : 0;
    }
    for (const auto& face : HFACE) {
      if (wall[face[0]] * wall[face[1]] * wall[face[2]] * wall[face[3]] == 0) continue;
      for (int j : face) NWF(node[j]) += 1;
    }
  }
}

}  // namespace

void NWFACE(const IMat& NEL, IVec NWF, int NE, int NP, int N, const IMat& ID) {
  count_wall_faces(NEL, NWF, NE, NP, N, ID, 0);
}

void WALFAC(const IMat& NEL, IVec NWF, int NE, int NP, int N, const IMat& ID) {
  count_wall_faces(NEL, NWF, NE, NP, N, ID, 1);
}

}  // namespace flowfe
