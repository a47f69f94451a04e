// A mesh that is one conforming piece with a named boundary: no two nodes of
// the domain at one place (a crack), and every side of its boundary in a
// physical group.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "elements/geometry/shape_topology.hpp"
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

// The corners of each side of a domain element (the sides of a
// quadrilateral, the faces of a hexahedron or a tetrahedron) in gmsh's local
// numbering (0-based): QUAD_SIDES, HFACE or TFACE of shape_topology.hpp
// through local_map, by which this program's node k is gmsh's node
// map[k-1].
std::vector<std::vector<int>> sides_of(const ElementKind& k) {
  const std::vector<int> map = local_map(k, false);
  std::vector<std::vector<int>> sides;
  auto take = [&](const auto& table) {
    for (const auto& side : table) {
      std::vector<int> corners;
      for (int n : side) corners.push_back(map[static_cast<std::size_t>(n - 1)]);
      sides.push_back(corners);
    }
  };
  if (is_tet(k))
    take(TFACE);
  else if (k.dim == 2)
    take(QUAD_SIDES);
  else
    take(HFACE);
  return sides;
}

using SideKey = std::vector<std::int64_t>;  // the corner tags, sorted

SideKey side_key(const std::vector<std::int64_t>& nodes, const std::vector<int>& corners) {
  SideKey key;
  for (int c : corners) key.push_back(nodes[static_cast<std::size_t>(c)]);
  std::sort(key.begin(), key.end());
  return key;
}

}  // namespace

int check_no_crack(const MshMesh& mesh, const Domain& dom, const DeckModel& deck,
                   const std::map<std::int64_t, int>& number,
                   const std::set<std::int64_t>& no_slip) {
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
  long pairs = 0, baffle = 0;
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
      // Two no-slip nodes hold the flow at rest on both faces: a baffle.
      if (no_slip.count(by_x[i].second) != 0 && no_slip.count(by_x[j].second) != 0) ++baffle;
      where.add(a);
    }
  if (pairs == baffle) return static_cast<int>(baffle);
  const bool plane = dom.dim == 2;
  throw ImportError(
      mesh.file + ": the mesh is cut: " + std::to_string(pairs) + " pair" +
      (pairs > 1 ? "s" : "") + " of nodes at one place (nodes " + std::to_string(first_a) +
      " and " + std::to_string(first_b) + " at " +
      point_text(deck.X[static_cast<std::size_t>(number.at(first_a) - 1)], dom.dim) + "), " +
      extent_text(where, dom.dim) + ": the elements on either side share no nodes there, a " +
      "crack the flow would leave through; two " + (plane ? "surfaces" : "volumes") +
      " that do not share their common " + (plane ? "curve" : "surface") +
      " (in gmsh: Coherence, or BooleanFragments with OpenCASCADE, then mesh again); a cut "
      "whose nodes are all in \"wall\" is a baffle, and imports (" +
      std::to_string(baffle) + " of these pairs are)");
}

namespace {

using SideUse = std::map<SideKey, int>;

// The sides of the domain's elements with the count of elements of each:
// the sides of one element only are the boundary.
SideUse domain_sides(const Domain& dom) {
  SideUse use;
  const std::vector<std::vector<int>> sides = sides_of(*dom.kind);
  for (const MshElement* e : dom.elements)
    for (const auto& s : sides) ++use[side_key(e->nodes, s)];
  return use;
}

// The key of a boundary element (a side of the domain's elements).
SideKey boundary_key(const Domain& dom, const MshElement& e) {
  const std::vector<int> corners = is_tet(*dom.kind) ? std::vector<int>{0, 1, 2}
                                   : dom.dim == 2    ? std::vector<int>{0, 1}
                                                     : std::vector<int>{0, 1, 2, 3};
  return side_key(e.nodes, corners);
}

// A side of a group (wall, inlet, outlet) between two elements of the domain:
// both share its nodes, so the continuous pressure is one value on both faces
// and the flow goes through it.  Refused, naming the group and its curve or
// surface, the count and extent of such sides.
void check_group_sides_inside(const MshMesh& mesh, const Domain& dom, const SideUse& use) {
  const MshElement* first = nullptr;
  int count = 0;
  Extent where;
  for (const MshElement& e : mesh.elements) {
    if (type_dim(e.type) != dom.dim - 1 || e.physicals.empty()) continue;
    const auto it = use.find(boundary_key(dom, e));
    if (it == use.end() || it->second < 2) continue;
    if (first == nullptr) first = &e;
    if (e.entity != first->entity || e.physicals != first->physicals) continue;
    ++count;
    for (const auto t : it->first) where.add(mesh.nodes.at(t));
  }
  if (first == nullptr) return;
  const bool plane = dom.dim == 2;
  const int tag = first->physicals.front();
  const std::string name = group_name(mesh, dom.dim - 1, tag);
  throw ImportError(
      at_line(mesh, first->line) + std::to_string(count) + " " +
      (plane ? (count > 1 ? "sides" : "side") : (count > 1 ? "faces" : "face")) +
      " of physical group \"" + name + "\" on " + (plane ? "curve " : "surface ") +
      std::to_string(first->entity) + ", " + extent_text(where, dom.dim) +
      ", lie inside the domain, each between two of its elements, which share its nodes: the "
      "pressure is one value on both faces and the flow goes through it; split its nodes "
      "(gmsh: after meshing, Plugin(Crack).Dimension = " +
      std::to_string(dom.dim - 1) + "; Plugin(Crack).PhysicalGroup = " + std::to_string(tag) +
      "; Plugin(Crack).Run;), give it a thickness, or take it out of the group if it is no " +
      (plane ? "wall"
             : "wall (Boundary{Volume{...}} gives the surfaces between volumes too; "
               "CombinedBoundary{Volume{...}} the outer ones only)"));
}

// Boundary sides by the axis of an axisymmetric mesh but beyond the rounding
// of its radii (within a thousandth of the radial extent): an axis whose
// nodes were written just off x = 0, named as such rather than as sides in
// no group.
void check_axis_off_rounding(const MshMesh& mesh, const Domain& dom, const Extent& open,
                             double axis) {
  const double near = 1e3 * axis;
  if (!(open.hi[0] <= near)) return;
  char b[96];
  std::snprintf(b, sizeof b, "x up to %.6g, beyond %.6g", open.hi[0], axis);
  throw ImportError(mesh.file + ": boundary sides " + extent_text(open, dom.dim) +
                    " lie along the axis x = 0 but off it (" + b +
                    ", the rounding of the radii that the run takes as the axis: a millionth of "
                    "the radial extent): put the nodes of the axis at x = 0");
}

}  // namespace

int check_boundary_named(const MshMesh& mesh, const Domain& dom, const Options& opt,
                         double axis) {
  const SideUse use = domain_sides(dom);
  check_group_sides_inside(mesh, dom, use);
  std::set<SideKey> named;
  for (const MshElement& e : mesh.elements)
    if (type_dim(e.type) == dom.dim - 1 && !e.physicals.empty())
      named.insert(boundary_key(dom, e));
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
  if (open == 0) return 0;
  if (opt.axisymmetric) check_axis_off_rounding(mesh, dom, where, axis);
  if (opt.open_untagged) return open;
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
