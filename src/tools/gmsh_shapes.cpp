// The domain's elements in this program's order, positively oriented, and
// checked as the analysis checks their shapes.
#include <algorithm>
#include <cmath>

#include "elements/geometry/shape_topology.hpp"
#include "tools/gmsh_detail.hpp"

namespace flowfe::gmsh::detail {

double signed_measure(const ElementKind& k, const std::vector<std::array<double, 3>>& c) {
  if (is_tet(k)) return tet_volume6(c[0].data(), c[1].data(), c[2].data(), c[3].data());
  const RefShape& s = ours(k.dim, false);
  if (k.dim == 2) {
    double area = 0.0;
    for (int i = 0; i < 4; ++i) {
      const auto& p = c[static_cast<std::size_t>(i)];
      const auto& q = c[static_cast<std::size_t>((i + 1) % 4)];
      area += p[0] * q[1] - q[0] * p[1];
    }
    return area;
  }
  // The Jacobian of the trilinear map at the centre.
  double J[3][3] = {};
  for (int n = 0; n < 8; ++n)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        J[a][b] += s.corners[static_cast<std::size_t>(n)][b] * c[static_cast<std::size_t>(n)][a];
  return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

namespace {

// The centre node of every 5-node tetrahedron (its fifth node, the bubble's),
// numbered after the mesh's nodes.
void add_centre_nodes(DeckModel& deck, std::vector<bool>& corner) {
  for (auto& el : deck.elements) {
    std::array<double, 3> c{};
    for (std::size_t k = 0; k < 4; ++k)
      for (std::size_t a = 0; a < 3; ++a)
        c[a] += 0.25 * deck.X[static_cast<std::size_t>(el[k] - 1)][a];
    deck.X.push_back(c);
    el[4] = static_cast<int>(deck.X.size());
    ++deck.centre_nodes;
  }
  corner.resize(deck.X.size() + 1, false);
}

// An element that lists a node twice: a mistyped node tag, named as such
// (its shape would be judged degenerate at some node, and the sides it
// leaves unmatched would be taken for sides in no group).
void check_nodes_distinct(const MshMesh& mesh, const MshElement& e) {
  for (std::size_t i = 0; i < e.nodes.size(); ++i)
    for (std::size_t j = i + 1; j < e.nodes.size(); ++j)
      if (e.nodes[i] == e.nodes[j])
        throw ImportError(at_line(mesh, e.line) + "element " + std::to_string(e.tag) +
                          " lists node " + std::to_string(e.nodes[i]) + " twice (its nodes " +
                          std::to_string(i + 1) + " and " + std::to_string(j + 1) + " of " +
                          std::to_string(e.nodes.size()) +
                          "): a mistyped node tag (the nodes of an element are all distinct)");
}

}  // namespace

// The elements in this program's order, mirrored where gmsh has them the
// other way round; marks the corner nodes.
void place_elements(const MshMesh& mesh, const Domain& dom,
                    const std::map<std::int64_t, int>& number, DeckModel& deck,
                    std::vector<bool>& corner) {
  const ElementKind& kind = *dom.kind;
  const std::vector<int> straight = local_map(kind, false), mirror = local_map(kind, true);
  corner.assign(deck.X.size() + 1, false);
  const int nc = corners_of(kind);
  std::vector<std::array<double, 3>> c(static_cast<std::size_t>(nc));
  auto take = [&](const MshElement& e, const std::vector<int>& map) {
    std::vector<int> el;
    el.reserve(map.size());
    for (int g : map) el.push_back(g < 0 ? 0 : number.at(e.nodes[static_cast<std::size_t>(g)]));
    for (int k = 0; k < nc; ++k)
      c[static_cast<std::size_t>(k)] =
          deck.X[static_cast<std::size_t>(el[static_cast<std::size_t>(k)] - 1)];
    return el;
  };
  for (const MshElement* e : dom.elements) {
    check_nodes_distinct(mesh, *e);
    std::vector<int> el = take(*e, straight);
    if (signed_measure(kind, c) < 0.0) {
      el = take(*e, mirror);
      ++deck.mirrored;
    }
    if (!(signed_measure(kind, c) > 0.0))
      throw ImportError(at_line(mesh, e->line) + "element " + std::to_string(e->tag) +
                        " is degenerate (zero " + (dom.dim == 2 ? "area)" : "volume)"));
    for (int k = 0; k < nc; ++k)
      corner[static_cast<std::size_t>(el[static_cast<std::size_t>(k)])] = true;
    deck.elements.push_back(std::move(el));
  }
  if (kind.nodes == 5) add_centre_nodes(deck, corner);
}

namespace {

// The coordinates of deck element `el` by axis, for the shape check.
void element_coordinates(const DeckModel& deck, const std::vector<int>& el,
                         std::array<std::array<double, 21>, 3>& xyz) {
  for (std::size_t k = 0; k < el.size(); ++k)
    for (std::size_t a = 0; a < 3; ++a)
      xyz[a][k] = deck.X[static_cast<std::size_t>(el[k] - 1)][a];
}

}  // namespace

// A 10-node tetrahedron keeps its mid-edge nodes where gmsh put them (on a
// curved wall they make it curved), unless its curved edges fold it or nearly
// so (its quality, as the analysis checks it, below 1e-3 at a point of its
// rule or a node): then its mid-edge nodes go to the middles of their edges,
// which the elements sharing them see too, until none is folded.  Each pass
// makes one more element straight and never bends one, so the passes end.
void mend_folded_tets(DeckModel& deck, const ElementShape& shape) {
  std::array<std::array<double, 21>, 3> xyz{};
  for (bool again = true; again;) {
    again = false;
    for (const auto& el : deck.elements) {
      // Node k (1-based) of the element; the edges those of TET_EDGES
      // (shape_topology.hpp).
      auto at = [&](int k) -> std::array<double, 3>& {
        return deck.X[static_cast<std::size_t>(el[static_cast<std::size_t>(k - 1)] - 1)];
      };
      auto middle = [&](const MidNode& e, std::size_t j) {
        return 0.5 * (at(e.corners[0])[j] + at(e.corners[1])[j]);
      };
      // A straight element stays as it is (the shape check judges it).
      bool straight = true;
      for (const MidNode& e : TET_EDGES)
        for (std::size_t j = 0; j < 3; ++j) straight = straight && at(e.node)[j] == middle(e, j);
      if (straight) continue;
      element_coordinates(deck, el, xyz);
      double least = 1.0;
      for (int p = 0; p < shape.rule_points() + shape.nodes(); ++p)
        least = std::min(least, shape.quality(p, xyz[0].data(), xyz[1].data(), xyz[2].data()));
      if (least > 1e-3) continue;
      for (const MidNode& e : TET_EDGES)
        for (std::size_t j = 0; j < 3; ++j) at(e.node)[j] = middle(e, j);
      ++deck.straightened;
      again = true;
    }
  }
}

// Every element as the analysis checks it: positive det J over the tangent
// lengths above the analysis's tolerance at the points of its rule and at
// its nodes.  A moved corner or a swapped mid-edge node is refused here,
// naming the line of the mesh file, rather than by the analysis at a line of
// a deck the user never wrote.
void check_shapes(const MshMesh& mesh, const Domain& dom, const DeckModel& deck,
                  const ElementShape& shape) {
  std::array<std::array<double, 21>, 3> xyz{};
  for (std::size_t i = 0; i < deck.elements.size(); ++i) {
    element_coordinates(deck, deck.elements[i], xyz);
    double q = 0.0;
    const int p = shape.first_bad(xyz[0].data(), xyz[1].data(), xyz[2].data(), q);
    if (p < 0) continue;
    const MshElement& e = *dom.elements[i];
    const std::string where =
        p < shape.rule_points()
            ? "integration point " + std::to_string(p + 1) + " of " +
                  std::to_string(shape.rule_points())
            : "its node " + std::to_string(p - shape.rule_points() + 1) + " (deck node " +
                  std::to_string(
                      deck.elements[i][static_cast<std::size_t>(p - shape.rule_points())]) +
                  ")";
    throw ImportError(at_line(mesh, e.line) + "element " + std::to_string(e.tag) + " (a " +
                      dom.kind->name + ") is " + (q < 0.0 ? "inverted" : "degenerate") + " at " +
                      where + ": det J over the tangent lengths = " + std::to_string(q) +
                      ", which the analysis refuses (a moved corner or a mid-edge node out of "
                      "place)");
  }
}

}  // namespace flowfe::gmsh::detail
