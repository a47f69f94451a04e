// The values of the nodes that are no element's corner, from the corners: a
// value that lives at the corners (the pressure of a mixed element, the wall
// shear stress) is given to the mid-side, mid-edge and centre nodes of
// shape_topology.hpp's tables, each the mean over its elements of what the
// element gives it from the corners it lies between.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/work.hpp"
#include "elements/geometry/shape_topology.hpp"

namespace flowfe {

// For each element e = 1..NET of kind (NETIP, NDIM) and each of its further
// nodes b (mid_nodes) among its NDIM nodes that takes(e, b) admits,
// add(m, e, b) gives node m = NEL(b.node, e) the element's share, from the
// corners of b, and m counts one element more.  A node that is a corner of
// some element keeps its value; every other node that some element gave a
// share gets set(m, count).  Nothing for elements of corners only.
template <class Takes, class Add, class Set>
void average_mid_nodes(const IMat& NEL, int NET, int NDIM, int NETIP, int NP, Takes takes,
                       Add add, Set set) {
  int ncorner = 0;
  const std::span<const MidNode> mids = mid_nodes(NETIP, NDIM, ncorner);
  if (mids.empty()) return;
  std::vector<int> count(static_cast<std::size_t>(NP) + 1, 0);
  for (int e = 1; e <= NET; ++e)
    for (const MidNode& b : mids) {
      if (b.node > NDIM || !takes(e, b)) continue;
      const int m = NEL(b.node, e);
      add(m, e, b);
      ++count[static_cast<std::size_t>(m)];
    }
  for (int e = 1; e <= NET; ++e)
    for (int k = 1; k <= ncorner; ++k) count[static_cast<std::size_t>(NEL(k, e))] = 0;
  for (int n = 1; n <= NP; ++n)
    if (const int c = count[static_cast<std::size_t>(n)]; c > 0) set(n, c);
}

}  // namespace flowfe
