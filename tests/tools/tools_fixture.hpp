// Small meshes for the preprocessor tests: rows of unit cubes along x, with
// nodes of their own per hexahedron or shared between neighbours.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/work.hpp"

namespace flowfe::test {

// Corner k of the unit cube, in the hexahedron's position order.
inline constexpr std::array<std::array<double, 3>, 8> CUBE = {
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

struct HexMesh {
  int NP = 0, NET = 0, NDIM = 8;
  std::vector<double> x;
  std::vector<std::int32_t> nel, id;
  RMat X() { return RMat(x.data(), 3, NP); }
  IMat NEL() { return IMat(nel.data(), NDIM + 1, NET); }
  IMat ID() { return IMat(id.data(), 11, NP); }
  void add_node(double a, double b, double c) {
    x.insert(x.end(), {a, b, c});
    ++NP;
    id.insert(id.end(), 11, 0);
  }
};

// `n` unit cubes side by side along x, each with its own eight nodes (node
// 8(i-1)+k is corner k of hexahedron i), type word 1.
inline HexMesh separate_cubes(int n) {
  HexMesh m;
  for (int i = 1; i <= n; ++i) {
    for (const auto& c : CUBE) m.add_node(c[0] + (i - 1), c[1], c[2]);
    for (int k = 1; k <= 8; ++k) m.nel.push_back(8 * (i - 1) + k);
    m.nel.push_back(1);
    ++m.NET;
  }
  return m;
}

inline std::vector<std::string> file_lines(const std::string& name) {
  std::istringstream in(read_file(name));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs a routine that ends the run; returns the stop status (-1: no stop).
template <class F>
int stop_status(F&& f) {
  try {
    f();
  } catch (const RunStop& s) {
    return s.status;
  }
  return -1;
}

}  // namespace flowfe::test

namespace flowfe::test {

// A block of nx x ny x nz unit cubes (or, with nz = 0, nx x ny unit squares of
// four nodes) with shared nodes: node of grid point (i,j,k) is
// 1 + i + (nx+1)(j + (ny+1)k); elements with i fastest, type word 1.
inline HexMesh grid_mesh(int nx, int ny, int nz) {
  HexMesh m;
  m.NDIM = nz > 0 ? 8 : 4;
  const int kz = nz > 0 ? nz : 0;
  for (int k = 0; k <= kz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) m.add_node(i, j, k);
  auto node = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int k = 0; k < std::max(nz, 1); ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        m.nel.insert(m.nel.end(), {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k),
                                   node(i, j + 1, k)});
        if (nz > 0)
          m.nel.insert(m.nel.end(), {node(i, j, k + 1), node(i + 1, j, k + 1),
                                     node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)});
        m.nel.push_back(1);
        ++m.NET;
      }
  return m;
}

}  // namespace flowfe::test
