// Structured meshes of quadrilaterals and hexahedra with an element context
// over plain vectors, for calling the force routines directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>

#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe::test {

// Reference coordinates of the nine quadrilateral nodes.
inline constexpr std::array<std::array<int, 2>, 9> QUAD9_NODES{
    {{+1, +1}, {-1, +1}, {-1, -1}, {+1, -1}, {0, +1}, {-1, 0}, {0, -1}, {+1, 0}, {0, 0}}};

struct ForceFixture {
  int NETIP = 22, N = 4, NP = 0, NET = 0, NDES = 0;
  int m = 1, gx = 0, gy = 0, gz = 0;  // grid points per direction
  std::vector<double> gnode, ccord, wmesh, ske, nodv;
  std::vector<std::int32_t> nel, id, ictrl;
  std::vector<double> rctrl;
  std::vector<std::array<double, 3>> xyz;  // by node number - 1
  Units units;
  std::ostringstream screen;
  std::istringstream keys;
  Switches sw;
  ElemCtx c;

  // A grid of nx x ny (x nz) elements of N nodes over the box lo..hi; the
  // grid has m*n+1 points per direction (m = 2 for 9 and 21 nodes), every
  // grid point a node numbered x fastest.  nz = 0 makes a plane mesh.
  ForceFixture(int netip, int n, int nx, int ny, int nz, std::array<double, 3> lo,
               std::array<double, 3> hi)
      : NETIP(netip), N(n) {
    units.set_console(&screen, &keys);
    const bool solid = nz > 0;
    m = (N == 9 || N == 21) ? 2 : 1;
    gx = m * nx + 1;
    gy = m * ny + 1;
    gz = solid ? m * nz + 1 : 1;
    NP = gx * gy * gz;
    NET = nx * ny * (solid ? nz : 1);
    NDES = solid ? 10 * N + 8 : 10 * N + 4;
    xyz.resize(NP);
    for (int k = 0; k < gz; ++k)
      for (int j = 0; j < gy; ++j)
        for (int i = 0; i < gx; ++i) {
          auto& p = xyz[node(i, j, k) - 1];
          p[0] = lo[0] + (hi[0] - lo[0]) * i / (gx - 1);
          p[1] = lo[1] + (hi[1] - lo[1]) * j / (gy - 1);
          p[2] = solid ? lo[2] + (hi[2] - lo[2]) * k / (gz - 1) : 0.0;
        }
    nel.assign(static_cast<std::size_t>(N + 1) * NET, 0);
    int e = 0;
    for (int ez = 0; ez < (solid ? nz : 1); ++ez)
      for (int ey = 0; ey < ny; ++ey)
        for (int ex = 0; ex < nx; ++ex, ++e) {
          for (int a = 0; a < N; ++a) {
            int i = 0, j = 0, k = 0;
            if (solid) {
              const auto& r = HEX21_NODES[a];
              i = m * ex + static_cast<int>((1 + r[0]) * m / 2);
              j = m * ey + static_cast<int>((1 + r[1]) * m / 2);
              k = m * ez + static_cast<int>((1 + r[2]) * m / 2);
            } else {
              const auto& r = QUAD9_NODES[a];
              i = m * ex + (1 + r[0]) * m / 2;
              j = m * ey + (1 + r[1]) * m / 2;
            }
            nel[(N + 1) * e + a] = node(i, j, k);
          }
          nel[(N + 1) * e + N] = 1;
        }
    gnode.assign(2 * 11 * NP, 0.0);
    ccord.assign(3 * NP, 0.0);
    for (int q = 0; q < NP; ++q)
      for (int a = 0; a < 3; ++a) ccord[3 * q + a] = xyz[q][a];
    wmesh.assign(3 * NP, 0.0);
    nodv.assign(static_cast<std::size_t>(NETIP) * NP, 0.0);
    id.assign(11 * NP, 0);
    ske.assign(static_cast<std::size_t>(NDES) * NDES, 0.0);
    ictrl.assign(46, 0);
    rctrl.assign(11, 0.0);
    ictrl[ictrl::NETIP - 1] = NETIP;
    ictrl[ictrl::IIZLAZ - 1] = 56;
    ictrl[ictrl::NPT - 1] = NP;
    ictrl[ictrl::NDIM - 1] = N;
    ictrl[ictrl::NET - 1] = NET;
    ictrl[ictrl::NDES - 1] = NDES;
    ictrl[ictrl::NSTAC - 1] = 1;
    ictrl[ictrl::KKORAK - 1] = 2;
    rctrl[rctrl::GUSM - 1] = 1.0;
    rctrl[rctrl::AMI - 1] = 1.0;
    sw.LANG = 1;
    c.units = &units;
    c.sw = &sw;
    c.ICTRL = IVec(ictrl.data(), 46);
    c.RCTRL = RVec(rctrl.data(), 11);
    c.GNODE = RArr3(gnode.data(), 2, 11, NP);
    c.NEL = IMat(nel.data(), N + 1, NET);
    c.ID = IMat(id.data(), 11, NP);
    c.CCORD = RMat(ccord.data(), 3, NP);
    c.CORD = c.CCORD;
    c.WMESH = RMat(wmesh.data(), 3, NP);
    c.NODV = RMat(nodv.data(), NETIP, NP);
    c.SKE = RMat(ske.data(), NDES, NDES);
    c.NGAUS = (N == 9 || N == 21) ? 3 : 2;
    c.DT = 1.0;
    c.ITER = 3;
  }

  int node(int i, int j, int k = 0) const { return 1 + i + gx * (j + gy * k); }
  double& u(int level, int field, int n) {
    return gnode[(level - 1) + 2 * ((field - 1) + 11 * (n - 1))];
  }
  // Sets fields 1..3 (or those the function writes) at both levels and the
  // pressure (field 4) from the functions of the node coordinates.
  void set(const std::function<std::array<double, 3>(const std::array<double, 3>&)>& vel,
           const std::function<double(const std::array<double, 3>&)>& p = nullptr) {
    for (int n = 1; n <= NP; ++n) {
      const auto v = vel(xyz[n - 1]);
      for (int lev = 1; lev <= 2; ++lev) {
        for (int a = 0; a < 3; ++a) u(lev, a + 1, n) = v[a];
        if (p) u(lev, 4, n) = p(xyz[n - 1]);
      }
    }
  }
  double F(int k, int n) const { return nodv[static_cast<std::size_t>(NETIP) * (n - 1) + k - 1]; }
  // Sum of component k over the nodes that satisfy `on`.
  double sum(int k, const std::function<bool(const std::array<double, 3>&)>& on) const {
    double s = 0;
    for (int n = 1; n <= NP; ++n)
      if (on(xyz[n - 1])) s += F(k, n);
    return s;
  }
};

}  // namespace flowfe::test
