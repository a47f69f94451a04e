// The topology of the element shapes: for each shape one table of the
// reference positions of its nodes, one of its sides or faces by their
// corners, and one of its further nodes (mid-side, mid-edge and centre
// nodes) with the corners each lies between.  Every reader of sides, faces,
// edges and mid-nodes takes them from here; a reader that needs another
// order (a file's layout, a face's corners counter-clockwise seen from
// outside, gmsh's local numbering) keeps a mapping onto these tables, with a
// comment citing them, not a table of its own.
//
// Sides and faces are numbered by the reference coordinate fixed on them:
// side or face f of the quadrilateral and of the hexahedron fixes coordinate
// face_kfix(f) = (f + 1) / 2 (r, s, t) at face_at(f) = +1 for odd and -1 for
// even f; face f of the tetrahedron is 1 r = 0, 2 s = 0, 3 t = 0,
// 4 r + s + t = 1.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace flowfe {

// The reference coordinate fixed on side or face f of the quadrilateral or
// the hexahedron (1 r, 2 s, 3 t) and its value there.
inline constexpr int face_kfix(int f) { return (f + 1) / 2; }
inline constexpr double face_at(int f) { return f % 2 == 1 ? 1.0 : -1.0; }

// ---- quadrilateral ---------------------------------------------------------

// Reference square -1 <= r, s <= 1: corners 1 (+,+) 2 (-,+) 3 (-,-) 4 (+,-),
// mid-sides 5 (1-2) 6 (2-3) 7 (3-4) 8 (4-1), centre 9 (node k at index k-1).
inline constexpr std::array<std::array<double, 2>, 9> QUAD9_NODES{
    {{+1, +1}, {-1, +1}, {-1, -1}, {+1, -1}, {0, +1}, {-1, 0}, {0, -1}, {+1, 0}, {0, 0}}};

// QUAD_SIDES[f-1]: the two corners of side f (r = +1, r = -1, s = +1, s = -1).
inline constexpr std::array<std::array<int, 2>, 4> QUAD_SIDES{{{1, 4}, {2, 3}, {1, 2}, {3, 4}}};

// ---- hexahedron ------------------------------------------------------------

// Reference cube -1 <= r, s, t <= 1 (node k at index k-1):
//   corners   1 (+,+,+)  2 (-,+,+)  3 (-,-,+)  4 (+,-,+)
//             5 (+,+,-)  6 (-,+,-)  7 (-,-,-)  8 (+,-,-)
//   mid-edges 9 (1-2) 10 (2-3) 11 (3-4) 12 (4-1)
//            13 (5-6) 14 (6-7) 15 (7-8) 16 (8-5)
//            17 (1-5) 18 (2-6) 19 (3-7) 20 (4-8)
//   centre   21 (0,0,0)
inline constexpr std::array<std::array<double, 3>, 21> HEX21_NODES{{
    {+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}, {+1, -1, +1}, {+1, +1, -1}, {-1, +1, -1},
    {-1, -1, -1}, {+1, -1, -1}, {0, +1, +1},  {-1, 0, +1},  {0, -1, +1},  {+1, 0, +1},
    {0, +1, -1},  {-1, 0, -1},  {0, -1, -1},  {+1, 0, -1},  {+1, +1, 0},  {-1, +1, 0},
    {-1, -1, 0},  {+1, -1, 0},  {0, 0, 0},
}};

// HFACE[f-1]: the corners of face f in cyclic order.  The two faces that fix
// one coordinate list their corners in the same places (corner i of face
// 2k-1 faces corner i of face 2k).
inline constexpr std::array<std::array<int, 4>, 6> HFACE{{
    {1, 4, 8, 5},  // r = +1
    {2, 3, 7, 6},  // r = -1
    {1, 2, 6, 5},  // s = +1
    {4, 3, 7, 8},  // s = -1
    {1, 2, 3, 4},  // t = +1
    {5, 6, 7, 8},  // t = -1
}};

// HEXFNP[f-1][p-1]: for face f and point p of the 2x2 face rule, the corner
// of the face nearest to the point.  p = (i-1)*2 + k, with i counting the
// points along the first and k along the second free coordinate of the face,
// both from -1/sqrt(3) to +1/sqrt(3): the corner whose free coordinates have
// the signs of the point's.
inline constexpr std::array<std::array<int, 4>, 6> HEXFNP = [] {
  std::array<std::array<int, 4>, 6> table{};
  for (int f = 1; f <= 6; ++f) {
    const int fixed = face_kfix(f) - 1;
    const int a = fixed == 0 ? 1 : 0, b = fixed == 2 ? 1 : 2;  // the free coordinates
    for (int p = 0; p < 4; ++p) {
      const double sa = p / 2 == 0 ? -1.0 : 1.0, sb = p % 2 == 0 ? -1.0 : 1.0;
      for (int c : HFACE[static_cast<std::size_t>(f - 1)]) {
        const auto& x = HEX21_NODES[static_cast<std::size_t>(c - 1)];
        if (x[static_cast<std::size_t>(a)] == sa && x[static_cast<std::size_t>(b)] == sb)
          table[static_cast<std::size_t>(f - 1)][static_cast<std::size_t>(p)] = c;
      }
    }
  }
  return table;
}();

// ---- tetrahedron -----------------------------------------------------------

// Reference tetrahedron r, s, t >= 0, r + s + t <= 1 (node k at index k-1):
// corners 1 origin, 2 (1,0,0), 3 (0,1,0), 4 (0,0,1); mid-edges 5 (1-2),
// 6 (2-3), 7 (1-3), 8 (2-4), 9 (3-4), 10 (1-4).  (The 5-node element's fifth
// node is its bubble's, at the centroid.)
inline constexpr std::array<std::array<double, 3>, 10> TET10_NODES{{{0, 0, 0},
                                                                    {1, 0, 0},
                                                                    {0, 1, 0},
                                                                    {0, 0, 1},
                                                                    {.5, 0, 0},
                                                                    {.5, .5, 0},
                                                                    {0, .5, 0},
                                                                    {.5, 0, .5},
                                                                    {0, .5, .5},
                                                                    {0, 0, .5}}};

// TFACE[f-1]: the corners of face f, 1 (1,3,4) r = 0, 2 (1,2,4) s = 0,
// 3 (1,2,3) t = 0, 4 (2,3,4) r + s + t = 1.
inline constexpr std::array<std::array<int, 3>, 4> TFACE{
    {{1, 3, 4}, {1, 2, 4}, {1, 2, 3}, {2, 3, 4}}};

// ---- further nodes ---------------------------------------------------------

// A node of an element that is not a corner, with the corners it lies
// between (local positions, 1-based; n of them): a mid-side or mid-edge node
// between the two corners of its side or edge, a centre node amid all the
// corners.  The mid-edge entries are the edges of the shape.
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

// The edges of the hexahedron and of the tetrahedron, in the order of their
// mid-edge nodes (9..20 and 5..10).
inline constexpr std::span<const MidNode> HEX_EDGES{HEX21_MIDS.data(), 12};
inline constexpr std::span<const MidNode> TET_EDGES{TET10_MIDS.data(), 6};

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
inline bool has_mid_nodes(int NETIP, int NDIM) {
  int corners = 0;
  return !mid_nodes(NETIP, NDIM, corners).empty();
}

// ---- the sense of a side or face ---------------------------------------------

// Whether the corners c (local positions, 1-based) of a side or face of the
// quadrilateral (`dim` 2), the hexahedron or the tetrahedron (`dim` 3, with
// `tet`) run counter-clockwise seen from outside the element: a side with
// the element on its left, a face whose normal (c2 - c1) x (c3 - c2) points
// away from the element's centre.
template <std::size_t N>
constexpr bool runs_outward(const std::array<int, N>& c, int dim, bool tet = false) {
  auto at = [&](std::size_t i, std::size_t k) {
    const auto node = static_cast<std::size_t>(c[i] - 1);
    if (dim == 2) return k < 2 ? QUAD9_NODES[node][k] : 0.0;
    return tet ? TET10_NODES[node][k] - 0.25 : HEX21_NODES[node][k];
  };
  if constexpr (N == 2) {
    // The centre (0, 0) lies on the left of the side: (b - a) x (0 - a) > 0.
    return (at(1, 0) - at(0, 0)) * -at(0, 1) - (at(1, 1) - at(0, 1)) * -at(0, 0) > 0.0;
  } else {
    double u[3], v[3];
    for (std::size_t k = 0; k < 3; ++k) {
      u[k] = at(1, k) - at(0, k);
      v[k] = at(2, k) - at(1, k);
    }
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    return n[0] * at(0, 0) + n[1] * at(0, 1) + n[2] * at(0, 2) > 0.0;
  }
}

// The corners c in the sense of runs_outward: as they are, or turned (a
// side's two corners swapped, a face's first kept and the others reversed).
template <std::size_t N>
constexpr std::array<int, N> outward(std::array<int, N> c, int dim, bool tet = false) {
  if (runs_outward(c, dim, tet)) return c;
  if constexpr (N == 2) {
    std::swap(c[0], c[1]);
  } else {
    for (std::size_t i = 1, j = N - 1; i < j; ++i, --j) std::swap(c[i], c[j]);
  }
  return c;
}

// The corners of face f of HFACE read round its cycle from its corner
// `first` (0-based), forwards or backwards: the order in which a record of a
// file lists them.
constexpr std::array<int, 4> hface_from(int f, int first, bool backwards) {
  const auto& c = HFACE[static_cast<std::size_t>(f - 1)];
  std::array<int, 4> r{};
  for (int i = 0; i < 4; ++i)
    r[static_cast<std::size_t>(i)] =
        c[static_cast<std::size_t>((first + (backwards ? 4 - i : i)) % 4)];
  return r;
}

}  // namespace flowfe
