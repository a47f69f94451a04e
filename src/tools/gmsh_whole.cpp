// A mesh that is one conforming piece with a named boundary: no two nodes of
// the domain at one place (a crack), and every side of its boundary in a
// physical group.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "tools/gmsh_detail.hpp"

namespace flowfe::gmsh::detail {

namespace {

using Point = std::array<double, 3>;

// The box of a set of points, grown by `p`.
struct Extent {
  Point lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  void add(const Point& p) {
    for (std::size_t a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], p[a]);
      hi[a] = std::max(hi[a], p[a]);
    }
  }
};

std::string point_text(const Point& p, int dim) {
  char b[96];
  if (dim == 2)
    std::snprintf(b, sizeof b, "(%.6g, %.6g)", p[0], p[1]);
  else
    std::snprintf(b, sizeof b, "(%.6g, %.6g, %.6g)", p[0], p[1], p[2]);
  return b;
}

std::string extent_text(const Extent& e, int dim) {
  return "from " + point_text(e.lo, dim) + " to " + point_text(e.hi, dim);
}

// The corners (gmsh local numbers) of each side of a domain element: the
// edges of a quadrilateral, the faces of a hexahedron or a tetrahedron.
const std::vector<std::vector<int>> QUAD_SIDES{{0, 1}, {1, 2}, {2, 3}, {3, 0}};
const std::vector<std::vector<int>> HEX_SIDES{{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                              {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
const std::vector<std::vector<int>> TET_SIDES{{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};

const std::vector<std::vector<int>>& sides_of(const ElementKind& k) {
  return is_tet(k) ? TET_SIDES : k.dim == 2 ? QUAD_SIDES : HEX_SIDES;
}

using SideKey = std::vector<std::int64_t>;  // the corner tags, sorted

SideKey side_key(const std::vector<std::int64_t>& nodes, const std::vector<int>& corners) {
  SideKey key;
  for (int c : corners) key.push_back(nodes[static_cast<std::size_t>(c)]);
  std::sort(key.begin(), key.end());
  return key;
}

}  // namespace

void check_no_crack(const MshMesh& mesh, const Domain& dom, const DeckModel& deck,
                    const std::map<std::int64_t, int>& number) {
  // The nodes by x; pairs closer than a part in 1e9 of the mesh's size
  // are one place.
  std::vector<std::pair<Point, std::int64_t>> by_x;
  double size = 0.0;
  for (const auto& [tag, n] : number) {
    const Point& p = deck.X[static_cast<std::size_t>(n - 1)];
    by_x.emplace_back(p, tag);
    for (double v : p) size = std::max(size, std::abs(v));
  }
  std::sort(by_x.begin(), by_x.end());
  const double tol = 1e-9 * std::max(size, 1e-300);
  Extent where;
  long pairs = 0;
  std::int64_t first_a = 0, first_b = 0;
  for (std::size_t i = 0; i < by_x.size(); ++i)
    for (std::size_t j = i + 1; j < by_x.size() && by_x[j].first[0] - by_x[i].first[0] <= tol;
         ++j) {
      const Point &a = by_x[i].first, &b = by_x[j].first;
      if (std::abs(a[1] - b[1]) > tol || std::abs(a[2] - b[2]) > tol) continue;
      if (pairs++ == 0) {
        first_a = std::min(by_x[i].second, by_x[j].second);
        first_b = std::max(by_x[i].second, by_x[j].second);
      }
      where.add(a);
    }
  if (pairs == 0) return;
  const bool plane = dom.dim == 2;
  throw ImportError(
      mesh.file + ": the mesh is cut: " + std::to_string(pairs) + " pair" +
      (pairs > 1 ? "s" : "") + " of nodes at one place (nodes " + std::to_string(first_a) +
      " and " + std::to_string(first_b) + " at " +
      point_text(deck.X[static_cast<std::size_t>(number.at(first_a) - 1)], dom.dim) + "), " +
      extent_text(where, dom.dim) + ": the elements on either side share no nodes there, a " +
      "crack the flow would leave through; two " + (plane ? "surfaces" : "volumes") +
      " that do not share their common " + (plane ? "curve" : "surface") +
      " (in gmsh: Coherence, or BooleanFragments with OpenCASCADE, then mesh again)");
}

int check_boundary_named(const MshMesh& mesh, const Domain& dom, const Options& opt,
                         double axis) {
  // The sides of one element only are the boundary.
  const auto& sides = sides_of(*dom.kind);
  std::map<SideKey, int> use;
  for (const MshElement* e : dom.elements)
    for (const auto& s : sides) ++use[side_key(e->nodes, s)];
  std::set<SideKey> named;
  const std::vector<int> face_corners =
      dom.dim == 2 ? std::vector<int>{0, 1} : std::vector<int>{0, 1, 2, 3};
  for (const MshElement& e : mesh.elements) {
    if (type_dim(e.type) != dom.dim - 1 || e.physicals.empty()) continue;
    const bool tri = is_tet(*dom.kind);
    named.insert(side_key(e.nodes, tri ? std::vector<int>{0, 1, 2} : face_corners));
  }
  Extent where;
  int open = 0;
  for (const auto& [key, n] : use) {
    if (n != 1 || named.count(key) != 0) continue;
    // The axis of an axisymmetric mesh is no boundary of the flow.
    const bool on_axis = opt.axisymmetric && std::all_of(key.begin(), key.end(), [&](auto t) {
                           return std::abs(mesh.nodes.at(t)[0]) <= axis;
                         });
    if (on_axis) continue;
    ++open;
    for (const auto t : key) where.add(mesh.nodes.at(t));
  }
  if (open == 0 || opt.open_untagged) return open;
  const bool plane = dom.dim == 2;
  throw ImportError(
      mesh.file + ": " + std::to_string(open) + " boundary " +
      (plane ? (open > 1 ? "sides" : "side") : (open > 1 ? "faces" : "face")) + ", " +
      extent_text(where, dom.dim) + ", " + (open > 1 ? "are" : "is") +
      " in no physical group: the deck would leave " + (open > 1 ? "them" : "it") +
      " open (no traction), and the flow would leave through " + (open > 1 ? "them" : "it") +
      "; put " + (open > 1 ? "them" : "it") +
      " in a group (wall, inlet or outlet), or give --open-untagged to leave " +
      (open > 1 ? "them" : "it") +
      " open (a file of one partition of a split mesh has such sides where the partitions "
      "met)");
}

}  // namespace flowfe::gmsh::detail
