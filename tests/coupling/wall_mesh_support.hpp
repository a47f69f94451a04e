// Small structured hexahedral meshes with a flow state for the artery-wall
// routines: node arrays, element lists, element pressures and wall shear.
#pragma once

#include <cstdint>
#include <vector>

#include "core/work.hpp"
#include "coupling/wall_averages.hpp"

namespace flowfe::test {

struct WallMesh {
  int NP = 0, NET = 0;
  std::vector<double> x, gnode, wss, vnod, epres;
  std::vector<std::int32_t> id, nel;

  int add_node(double a, double b, double c) {
    x.insert(x.end(), {a, b, c});
    gnode.insert(gnode.end(), 22, 0.0);
    wss.insert(wss.end(), {1.0, 0.0, 0.0});
    vnod.insert(vnod.end(), 3, 0.0);
    id.insert(id.end(), 11, 0);
    return ++NP;
  }
  // Element with nodes n[0..7] (local 1..8), type word 1.
  void add_element(const std::array<int, 8>& n, double p) {
    nel.insert(nel.end(), n.begin(), n.end());
    nel.push_back(1);
    epres.push_back(p);
    ++NET;
  }
  double& G(int level, int field, int n) {
    return gnode[(level - 1) + 2 * ((field - 1) + 11 * (n - 1))];
  }
  std::int32_t& ID(int k, int n) { return id[(k - 1) + 11 * (n - 1)]; }
  // Free node moving with velocity (1,1,1): no wall node.
  void make_fluid(int n) {
    for (int k = 1; k <= 3; ++k) {
      ID(k, n) = 3 * (n - 1) + k;
      G(2, k, n) = 1.0;
    }
  }

  WallArgs args() {
    WallArgs a;
    a.GNODE = RArr3(gnode.data(), 2, 11, NP);
    a.X = RMat(x.data(), 3, NP);
    a.ID = IMat(id.data(), 11, NP);
    a.NP = NP;
    a.NEL = IMat(nel.data(), 9, NET);
    a.NDIM = 8;
    a.NET = NET;
    a.IDPRIT = 1;
    a.EPRES = epres.data();
    a.WSS = RMat(wss.data(), 3, NP);
    a.VNOD = vnod.data();
    a.LDV = 3;
    return a;
  }
};

// A block of (cols-1) x (rows-1) hexahedra a layer and `layers` element
// layers along z (unit thickness): node columns at xs, node rows at ys, node
// (c, r, k) numbered 1 + r + rows*(c + cols*k), so that the lines of nodes of
// the artery layout (consecutive numbers) run along y.  Element (i, j, k):
// nodes 5-8 on the lower section (5 at (i,j), 6 (i,j+1), 7 (i+1,j+1),
// 8 (i+1,j)), nodes 1-4 above them; elements numbered i fastest, then j, then
// k.  Nodes on the row y = ys[0] are wall nodes at rest; all others move.
inline WallMesh block(const std::vector<double>& xs, const std::vector<double>& ys, int layers,
                      double (*pressure)(int e)) {
  WallMesh m;
  const int cols = static_cast<int>(xs.size()), rows = static_cast<int>(ys.size());
  for (int k = 0; k <= layers; ++k)
    for (int c = 0; c < cols; ++c)
      for (int r = 0; r < rows; ++r) {
        const int n = m.add_node(xs[c], ys[r], k);
        if (r != 0) m.make_fluid(n);
      }
  auto node = [&](int c, int r, int k) { return 1 + r + rows * (c + cols * k); };
  for (int k = 0; k < layers; ++k)
    for (int j = 0; j + 1 < rows; ++j)
      for (int i = 0; i + 1 < cols; ++i) {
        const int n5 = node(i, j, k), n6 = node(i, j + 1, k), n7 = node(i + 1, j + 1, k),
                  n8 = node(i + 1, j, k);
        const int up = cols * rows;
        m.add_element({n5 + up, n6 + up, n7 + up, n8 + up, n5, n6, n7, n8}, pressure(m.NET + 1));
      }
  return m;
}

}  // namespace flowfe::test
