#include "elements/geometry/point_routines_2d.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/geometry/short_dot.hpp"

namespace flowfe {

namespace {
constexpr int MAXREL = 12;  // nodes of the relative-velocity scratch

// Nodal velocities relative to the mesh, u = vx - wx and w = vy - wy, of the
// first nn = min(N, MAXREL) nodes.
struct RelativeVelocity {
  std::array<double, MAXREL> u{}, w{};
  int nn = 0;
  RelativeVelocity(const double* UEL, const double* WEL, int N) : nn(std::min(N, MAXREL)) {
    for (int i = 0; i < nn; ++i) {
      u[i] = UEL[i] - WEL[i];
      w[i] = UEL[N + i] - WEL[N + i];
    }
  }
};
}  // namespace

void RADGP(int IAX, double& RAD, const double* X, const double* SHF, int N) {
  if (IAX == 0) {
    RAD = 1.0;
  } else if (IAX == 1) {
    double r = 0.0;
    for (int i = 0; i < N; ++i) r += SHF[i] * X[i];
    RAD = r;
  }
}

void RELV2D(const double* UEL, const double* WEL, double& VX, double& VY, int N,
            const double* SHF) {
  const RelativeVelocity r(UEL, WEL, N);
  VX = short_dot(SHF, r.u.data(), r.nn);
  VY = short_dot(SHF, r.w.data(), r.nn);
}

void RELG2D(const double* UEL, const double* WEL, double& VX, double& VY, int N,
            const double* SHF, double& DVXDX, double& DVYDY, double& DVXDY, double& DVYDX,
            const double* SHDX, const double* SHDY) {
  const RelativeVelocity r(UEL, WEL, N);
  VX = short_dot(SHF, r.u.data(), r.nn);
  VY = short_dot(SHF, r.w.data(), r.nn);
  DVXDX = short_dot(SHDX, r.u.data(), r.nn);
  DVYDY = short_dot(SHDY, r.w.data(), r.nn);
  DVXDY = short_dot(SHDY, r.u.data(), r.nn);
  DVYDX = short_dot(SHDX, r.w.data(), r.nn);
}

void VISC2D(Units& units, const double* SHDX, const double* SHDY, const double* V,
            Visc2dWords& words) {
  const int n = words.NDESC;
  double a = 0.0, b = 0.0, cx = 0.0, cy = 0.0;
  for (int i = 0; i < n; ++i) {
    a += SHDX[i] * V[i];
    b += SHDY[i] * V[n + i];
    cx += SHDY[i] * V[i];
    cy += SHDX[i] * V[n + i];
  }
  const double c = (cx + cy) / 2.0;
  const double gama = 2.0 * std::sqrt((2.0 * c * c + a * a + b * b) / 2.0);
  if (gama < 1e-8) return;
  const double q = 0.6125 + 0.174 * std::sqrt(gama);
  words.AMIGP = (q / gama) * q;
  units.write_list(words.IVUNIT, {"GAMA= ", gama, " AMI= ", words.AMIGP});
}

}  // namespace flowfe
