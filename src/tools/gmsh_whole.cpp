// A mesh that is one conforming region with a named boundary: no two nodes of
// the domain at one place (a crack) and no regions never joined, every node
// of a boundary group on the domain, and every side of its boundary in a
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

// "1", "1 and 2", "1, 2 and 3".
std::string list_text(const std::set<int>& tags) {
  std::string s;
  std::size_t i = 0;
  for (const int t : tags) {
    if (i > 0) s += i + 1 == tags.size() ? " and " : ", ";
    s += std::to_string(t);
    ++i;
  }
  return s;
}

// gmsh's entities by dimension, in messages and in its scripts.
constexpr const char* ENTITY_NAMES[] = {"point", "curve", "surface", "volume"};
constexpr const char* SCRIPT_NAMES[] = {"Point", "Curve", "Surface", "Volume"};

// "curve 6", "curves 6 and 9": entities of dimension `dim`.
std::string entities_text(int dim, const std::set<int>& tags) {
  return std::string(ENTITY_NAMES[dim]) + (tags.size() > 1 ? "s " : " ") + list_text(tags);
}

// "Surface{1, 2}": entities of dimension `dim` in gmsh's script.
std::string script_text(int dim, const std::set<int>& tags) {
  std::string s = std::string(SCRIPT_NAMES[dim]) + "{";
  for (const int t : tags) s += (s.back() == '{' ? "" : ", ") + std::to_string(t);
  return s + "}";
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


// The regions of the domain: elements that share a node are in one region.
// Region of deck node n: the root of n (a union-find over the deck numbers).
class Regions {
 public:
  Regions(const Domain& dom, const std::map<std::int64_t, int>& number) : up_(number.size() + 1) {
    for (std::size_t n = 0; n < up_.size(); ++n) up_[n] = static_cast<int>(n);
    for (const MshElement* e : dom.elements) {
      int first = 0;
      for (const std::int64_t g : e->nodes) {
        const auto it = number.find(g);  // a 27-node brick's face centres are no deck nodes
        if (it == number.end()) continue;
        if (first == 0)
          first = it->second;
        else
          up_[static_cast<std::size_t>(root(it->second))] = root(first);
      }
    }
  }
  int root(int n) {
    while (up_[static_cast<std::size_t>(n)] != n) {
      int& up = up_[static_cast<std::size_t>(n)];
      up = up_[static_cast<std::size_t>(up)];
      n = up;
    }
    return n;
  }
  int count() {
    int c = 0;
    for (std::size_t n = 1; n < up_.size(); ++n)
      c += root(static_cast<int>(n)) == static_cast<int>(n);
    return c;
  }

 private:
  std::vector<int> up_;
};

// Node pairs at one place, all of them wall nodes, whose nodes lie in regions
// of the mesh that share no node: surfaces (volumes) meshed each on its own
// and never joined, each with its own curve (surface) where they meet, put in
// "wall" as gmsh's Boundary{...} gives them.  The run would close the flow
// there; a baffle split from a wall embedded in the domain leaves the
// elements joined around its edge.
void check_regions_joined(const MshMesh& mesh, const Domain& dom, const DeckModel& deck,
                          const std::map<std::int64_t, int>& number,
                          const std::vector<std::pair<std::int64_t, std::int64_t>>& pairs) {
  if (pairs.empty()) return;
  Regions regions(dom, number);
  std::set<std::int64_t> cut;  // the nodes of pairs across regions
  Extent where;
  long across = 0;
  std::pair<std::int64_t, std::int64_t> first{};
  for (const auto& [a, b] : pairs) {
    if (regions.root(number.at(a)) == regions.root(number.at(b))) continue;
    if (across++ == 0) first = {std::min(a, b), std::max(a, b)};
    cut.insert(a);
    cut.insert(b);
    where.add(deck.X[static_cast<std::size_t>(number.at(a) - 1)]);
  }
  if (across == 0) return;
  // The domain's entities of the two regions at the first pair, and the
  // group entities that hold the pairs' nodes.
  const int ra = regions.root(number.at(first.first)), rb = regions.root(number.at(first.second));
  std::set<int> side_a, side_b, faces;
  for (const MshElement* e : dom.elements)
    for (const std::int64_t g : e->nodes) {
      const auto it = number.find(g);
      if (it == number.end()) continue;
      const int r = regions.root(it->second);
      if (r == ra) side_a.insert(e->entity);
      if (r == rb) side_b.insert(e->entity);
      break;
    }
  for (const MshElement& e : mesh.elements)
    if (type_dim(e.type) == dom.dim - 1 && !e.physicals.empty() &&
        std::all_of(e.nodes.begin(), e.nodes.end(), [&](auto g) { return cut.count(g) != 0; }))
      faces.insert(e.entity);
  const int d = dom.dim;
  const bool plane = d == 2;
  const std::string face = plane ? "curve" : "surface";
  throw ImportError(
      mesh.file + ": the mesh is " + std::to_string(regions.count()) +
      " regions that share no node, which meet only at " + std::to_string(across) + " pair" +
      (across > 1 ? "s" : "") + " of wall nodes at one place (nodes " +
      std::to_string(first.first) + " and " + std::to_string(first.second) + " at " +
      point_text(deck.X[static_cast<std::size_t>(number.at(first.first) - 1)], d) + "), " +
      extent_text(where, d) + ": " + entities_text(d, side_a) + " and " +
      entities_text(d, side_b) +
      " were meshed each on its own, never joined, each with its own " + face + " there (" +
      entities_text(d - 1, faces) +
      " of physical group \"wall\"), and the run would take them for a wall across the whole "
      "flow, with nothing passing it; join them in gmsh before meshing: Coherence; (the "
      "built-in kernel) or BooleanFragments{ " +
      script_text(d, side_a) + "; Delete; }{ " + script_text(d, side_b) +
      "; Delete; } (OpenCASCADE), and keep the common " + face + " out of \"wall\" (" +
      (plane ? "CombinedBoundary{ Surface{...}; }" : "CombinedBoundary{ Volume{...}; }") +
      " gives the outer " + face + "s only); a baffle (a wall " + face + " embedded in the " +
      (plane ? "surface" : "volume") +
      " and split by Plugin(Crack)) leaves the flow a way around it, and imports");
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
  std::vector<std::pair<std::int64_t, std::int64_t>> found;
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
      found.emplace_back(by_x[i].second, by_x[j].second);
    }
  if (pairs == baffle) {
    check_regions_joined(mesh, dom, deck, number, found);
    return static_cast<int>(baffle);
  }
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
      "whose nodes are all in \"wall\", the elements joined around it, is a baffle, and "
      "imports (" +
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
      "; Plugin(Crack).Run;, the group then holding only the " + (plane ? "curves" : "surfaces") +
      " inside the domain: the others are added after the plugin ran), give it a thickness, or "
      "take it out of the group if it is no " +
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
  throw UntaggedSides(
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

namespace {

// The domain's nodes, with the boxes of its entities' nodes and its nodes by
// their places; and the sides its groups name.
struct DomainNodes {
  std::set<std::int64_t> held;
  std::map<int, Extent> box;
  std::map<Point, std::int64_t> place;
  std::set<SideKey> named;
};

DomainNodes domain_nodes(const MshMesh& mesh, const Domain& dom) {
  DomainNodes n;
  for (const MshElement* e : dom.elements)
    for (const std::int64_t g : e->nodes) {
      n.held.insert(g);
      n.box[e->entity].add(mesh.nodes.at(g));
    }
  for (const std::int64_t g : n.held) n.place.emplace(mesh.nodes.at(g), g);
  for (const MshElement& e : mesh.elements)
    if (type_dim(e.type) == dom.dim - 1 && !e.physicals.empty() &&
        std::all_of(e.nodes.begin(), e.nodes.end(), [&](auto g) { return n.held.count(g) != 0; }))
      n.named.insert(boundary_key(dom, e));
  return n;
}

// The group elements off the domain: the first, its first node off the
// domain and the domain node at that place (0: none), and the entities,
// count and extent of the elements of its dimension and groups.
struct OffDomain {
  const MshElement* first = nullptr;
  std::int64_t off = 0, copied = 0;
  std::set<int> entities;
  int count = 0;
  Extent where;
};

// Whether group element `e` lies on copies of the domain's nodes (every node
// off the domain at the place of one on it) of a side the groups name, or of
// a lower dimension: gmsh's Crack plugin, run on a group that holds curves
// (surfaces) of the boundary, copies their nodes too and leaves elements of
// the group on the copies, which bound no element; harmless where the side
// they copy is named all the same.
bool harmless_copy(const MshMesh& mesh, const Domain& dom, const DomainNodes& n,
                   const MshElement& e, bool& copies) {
  MshElement on = e;  // on the domain's nodes at its nodes' places
  copies = true;
  for (auto& g : on.nodes) {
    if (n.held.count(g) != 0) continue;
    const auto p = n.place.find(mesh.nodes.at(g));
    copies = copies && p != n.place.end();
    if (p != n.place.end()) g = p->second;
  }
  return copies && (type_dim(e.type) < dom.dim - 1 || n.named.count(boundary_key(dom, on)) != 0);
}

OffDomain groups_off_domain(const MshMesh& mesh, const Domain& dom, const DomainNodes& n) {
  OffDomain o;
  for (const MshElement& e : mesh.elements) {
    const int d = type_dim(e.type);
    if (d < 1 || d >= dom.dim || e.physicals.empty()) continue;
    const auto it = std::find_if(e.nodes.begin(), e.nodes.end(),
                                 [&](auto g) { return n.held.count(g) == 0; });
    bool copies = false;
    if (it == e.nodes.end() || harmless_copy(mesh, dom, n, e, copies)) continue;
    if (o.first == nullptr) {
      o.first = &e;
      o.off = *it;
      o.copied = copies ? n.place.at(mesh.nodes.at(o.off)) : 0;
    }
    if (d != type_dim(o.first->type) || e.physicals != o.first->physicals) continue;
    o.entities.insert(e.entity);
    ++o.count;
    for (const auto g : e.nodes) o.where.add(mesh.nodes.at(g));
  }
  return o;
}

// The domain's entities whose boxes hold point x (a hair beyond their faces
// too).
std::set<int> entities_around(const DomainNodes& n, const Point& x) {
  std::set<int> around;
  for (const auto& [entity, b] : n.box) {
    double size = 0.0;
    for (std::size_t a = 0; a < 3; ++a) size = std::max(size, b.hi[a] - b.lo[a]);
    bool in = true;
    for (std::size_t a = 0; a < 3; ++a)
      in = in && x[a] >= b.lo[a] - 1e-9 * size && x[a] <= b.hi[a] + 1e-9 * size;
    if (in) around.insert(entity);
  }
  return around;
}

}  // namespace

void check_groups_on_domain(const MshMesh& mesh, const Domain& dom) {
  const DomainNodes n = domain_nodes(mesh, dom);
  const OffDomain o = groups_off_domain(mesh, dom, n);
  if (o.first == nullptr) return;
  const int d = type_dim(o.first->type);
  const Point& x = mesh.nodes.at(o.off);
  const std::set<int> around = entities_around(n, x);
  const std::string name = group_name(mesh, d, o.first->physicals.front());
  const std::string what = entities_text(d, o.entities),
                    host = dom.dim == 2 ? "surface" : "volume";
  const std::string head = at_line(mesh, o.first->line) + "element " +
                           std::to_string(o.first->tag) + " of physical group \"" + name +
                           "\" has node " + std::to_string(o.off) + " at " +
                           point_text(x, dom.dim) + ", which no element of the domain holds";
  if (o.copied != 0) {
    throw ImportError(
        head + " but node " + std::to_string(o.copied) +
        " at the same place does: " + std::to_string(o.count) + " element" +
        (o.count > 1 ? "s" : "") + " of " + what + (o.count > 1 ? " lie" : " lies") +
        " on copies of the domain's nodes, and the sides they copy are in no group: gmsh's "
        "Plugin(Crack) leaves them so when the group it splits holds " +
        (d == 1 ? "curves" : "surfaces") +
        " of the domain's boundary that meet the baffle; split a group that holds only the "
        "baffle's " +
        (d == 1 ? "curves" : "surfaces") + ": give \"" + name +
        "\" only those before Plugin(Crack).Run, and add the others after it (Physical " +
        (d == 1 ? "Curve" : "Surface") + "(\"" + name + "\") += {...};)");
  }
  throw ImportError(
      head + ": " + std::to_string(o.count) + " element" + (o.count > 1 ? "s" : "") + " of " +
      what + ", " + extent_text(o.where, dom.dim) + ", " + (o.count > 1 ? "lie" : "lies") +
      " apart from the domain's mesh (a " + (d == 1 ? "curve" : "surface") +
      " never embedded in the " + host +
      ", meshed on its own, or a node tag mistyped in an "
      "element of the domain), and the deck would leave " +
      (o.count > 1 ? "them" : "it") + " out without a word: the flow would pass where the " +
      name + " was meant" +
      (around.empty()
           ? "; it lies outside the domain: take it out of the group"
           : "; embed it in gmsh before meshing: " + script_text(d, o.entities) + " In " +
                 script_text(dom.dim, around) + ";" +
                 (name == "wall" ? " (a wall inside the flow, a baffle, then needs its nodes "
                                   "split after meshing: Plugin(Crack))"
                                 : "")));
}

}  // namespace flowfe::gmsh::detail
