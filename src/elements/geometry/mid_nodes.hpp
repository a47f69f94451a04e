// The nodes of an element that are not corners, by element kind, with the
// corners each lies between (local positions, 1-based): a mid-side or
// mid-edge node between the two corners of its side or edge, a centre node
// amid all the corners.  A value that lives at the corners (the pressure of a
// mixed element, the wall shear stress) is given to these nodes from them.
#pragma once

#include <array>
#include <span>

namespace flowfe {

struct MidNode {
  int node;
  std::array<int, 8> corners;
  int n;
};
inline constexpr std::array<MidNode, 5> QUAD9_MIDS{
    {{5, {1, 2}, 2}, {6, {2, 3}, 2}, {7, {3, 4}, 2}, {8, {4, 1}, 2}, {9, {1, 2, 3, 4}, 4}}};
inline constexpr std::array<MidNode, 6> TET10_MIDS{{{5, {1, 2}, 2},
                                                    {6, {2, 3}, 2},
                                                    {7, {1, 3}, 2},
                                                    {8, {2, 4}, 2},
                                                    {9, {3, 4}, 2},
                                                    {10, {1, 4}, 2}}};
inline constexpr std::array<MidNode, 13> HEX21_MIDS{{{9, {1, 2}, 2},
                                                     {10, {2, 3}, 2},
                                                     {11, {3, 4}, 2},
                                                     {12, {4, 1}, 2},
                                                     {13, {5, 6}, 2},
                                                     {14, {6, 7}, 2},
                                                     {15, {7, 8}, 2},
                                                     {16, {8, 5}, 2},
                                                     {17, {1, 5}, 2},
                                                     {18, {2, 6}, 2},
                                                     {19, {3, 7}, 2},
                                                     {20, {4, 8}, 2},
                                                     {21, {1, 2, 3, 4, 5, 6, 7, 8}, 8}}};

// The further nodes of the element kind (empty for one of corners only) and,
// in `corners`, its number of corners.
inline std::span<const MidNode> mid_nodes(int NETIP, int NDIM, int& corners) {
  const bool plane = NETIP == 2 || NETIP == 22, solid = NETIP == 3 || NETIP == 33;
  corners = 0;
  if (plane && NDIM == 9) {
    corners = 4;
    return QUAD9_MIDS;
  }
  if (solid && NDIM == 10) {
    corners = 4;
    return TET10_MIDS;
  }
  if (solid && (NDIM == 20 || NDIM == 21)) {
    corners = 8;
    return HEX21_MIDS;
  }
  return {};
}

}  // namespace flowfe
