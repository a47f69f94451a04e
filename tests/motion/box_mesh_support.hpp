// Structured boxes of 8-node hexahedra for the wall-growth and mesh-solve
// tests, in the node order of the hexahedron kernel.
#pragma once

#include <functional>

#include "elements/geometry/hex_kernel.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe::testing {

// nx x ny x nz unit cubes starting at (x0, 0, 0); node(ix, iy, iz) =
// 1 + ix + (nx+1)(iy + (ny+1) iz); element (ex, ey, ez) is number
// 1 + ex + nx(ey + ny ez) with the type word type(ex, ey, ez).
struct BoxMesh {
  BoxMesh(int nx_, int ny_, int nz_, double x0, const std::function<int(int, int, int)>& type)
      : nx(nx_), ny(ny_), nz(nz_), a((nx_ + 1) * (ny_ + 1) * (nz_ + 1), 8, nx_ * ny_ * nz_) {
    for (int iz = 0; iz <= nz; ++iz)
      for (int iy = 0; iy <= ny; ++iy)
        for (int ix = 0; ix <= nx; ++ix) a.place(node(ix, iy, iz), x0 + ix, iy, iz);
    IMat NEL = a.NEL();
    for (int ez = 0; ez < nz; ++ez)
      for (int ey = 0; ey < ny; ++ey)
        for (int ex = 0; ex < nx; ++ex) {
          const int e = 1 + ex + nx * (ey + ny * ez);
          for (int m = 0; m < 8; ++m) {
            const auto& r = HEX21_NODES[m];
            NEL(m + 1, e) = node(ex + (r[0] > 0), ey + (r[1] > 0), ez + (r[2] > 0));
          }
          NEL(9, e) = type(ex, ey, ez);
        }
  }
  int node(int ix, int iy, int iz) const { return 1 + ix + (nx + 1) * (iy + (ny + 1) * iz); }
  int nx, ny, nz;
  NodalArrays a;
};

}  // namespace flowfe::testing
