// Small element fixtures for the hexahedral tests: node coordinates of the
// reference nodes mapped by a given function, and element unknown vectors
// sampled from a given field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "elements/geometry/hex_kernel.hpp"

namespace flowfe::testing {

using Vec3 = std::array<double, 3>;
using Map3 = std::function<Vec3(const Vec3&)>;

// XYZEL(21,3) of the 21 reference nodes mapped by `map`.
inline std::array<double, 63> make_xyzel(const Map3& map) {
  std::array<double, 63> x{};
  for (int k = 0; k < 21; ++k) {
    const Vec3 p = map({HEX21_NODES[k][0], HEX21_NODES[k][1], HEX21_NODES[k][2]});
    for (int j = 0; j < 3; ++j) x[k + 21 * j] = p[j];
  }
  return x;
}

// UEL(4N+8) with the velocity field `v` and temperature `temp` at the nodes.
inline std::array<double, 92> make_uel(const std::array<double, 63>& xyzel, int n, const Map3& v,
                                       const std::function<double(const Vec3&)>& temp = {}) {
  std::array<double, 92> u{};
  for (int k = 0; k < n; ++k) {
    const Vec3 x{xyzel[k], xyzel[k + 21], xyzel[k + 42]};
    const Vec3 vk = v(x);
    for (int j = 0; j < 3; ++j) u[j * n + k] = vk[j];
    if (temp) u[3 * n + 8 + k] = temp(x);
  }
  return u;
}

// x = A xi + b, A given by rows.
struct Affine {
  std::array<Vec3, 3> A;
  Vec3 b;
  Vec3 operator()(const Vec3& xi) const {
    Vec3 x;
    for (int i = 0; i < 3; ++i) x[i] = A[i][0] * xi[0] + A[i][1] * xi[1] + A[i][2] * xi[2] + b[i];
    return x;
  }
  double det() const {
    return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
           A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
           A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
  }
};

inline const Affine kUnitCube{{{{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}}}, {0.5, 0.5, 0.5}};
inline const Affine kSheared{{{{1.0, 0.4, 0.2}, {0.0, 0.8, -0.3}, {0.1, 0.0, 1.5}}},
                             {2.0, -1.0, 0.5}};

}  // namespace flowfe::testing

namespace flowfe::testing {

// A row of hexahedra along x: element e spans [e-1, e] x [0, 1] x [0, 1] with
// its corners numbered on the (nx+1) x 2 x 2 node grid, and, for N = 21, its
// mid-edge and centre nodes numbered after the grid nodes (not shared).
struct HexRow {
  int nel = 0, n = 8, np = 0;
  std::vector<std::int32_t> nel_store;  // NEL(N+1,NET)
  std::vector<double> cord;             // CORD(3,NP)
  IMat NEL() { return IMat(nel_store.data(), n + 1, nel); }
  RMat CORD() { return RMat(cord.data(), 3, np); }
  // Reference point of node k of element e mapped to space.
  static Vec3 place(int e, const Vec3& xi) {
    return {e - 1 + (1 + xi[0]) / 2, (1 + xi[1]) / 2, (1 + xi[2]) / 2};
  }
};

inline HexRow make_hex_row(int nel, int n, const Map3& warp = {}) {
  HexRow m;
  m.nel = nel;
  m.n = n;
  const int ngrid = (nel + 1) * 4;
  m.np = ngrid + (n == 8 ? 0 : 13 * nel);
  m.nel_store.assign(static_cast<std::size_t>((n + 1) * nel), 1);
  m.cord.assign(static_cast<std::size_t>(3 * m.np), 0.0);
  auto set_cord = [&](int node, Vec3 x) {
    if (warp) x = warp(x);
    for (int j = 0; j < 3; ++j) m.cord[static_cast<std::size_t>(3 * (node - 1) + j)] = x[j];
  };
  for (int e = 1; e <= nel; ++e)
    for (int k = 1; k <= n; ++k) {
      const auto& r = HEX21_NODES[k - 1];
      const Vec3 xi{r[0], r[1], r[2]};
      int node;
      if (k <= 8) {
        const int ix = e - 1 + (r[0] > 0 ? 1 : 0), iy = r[1] > 0 ? 1 : 0, iz = r[2] > 0 ? 1 : 0;
        node = ix + (nel + 1) * (iy + 2 * iz) + 1;
      } else {
        node = ngrid + 13 * (e - 1) + (k - 8);
      }
      m.nel_store[static_cast<std::size_t>((n + 1) * (e - 1) + (k - 1))] = node;
      set_cord(node, HexRow::place(e, xi));
    }
  return m;
}

}  // namespace flowfe::testing
