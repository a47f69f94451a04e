// Element kinds the importer knows and the local node orders: gmsh's and
// this program's, and the map between them.
#include <array>
#include <cstddef>
#include <set>
#include <vector>

#include "elements/geometry/shape_topology.hpp"
#include "tools/gmsh_detail.hpp"

namespace flowfe::gmsh {

using namespace detail;

std::string plural(const std::string& name) {
  const auto n = name.size();
  if (n > 2 && name.compare(n - 2, 2, "on") == 0) return name.substr(0, n - 2) + "a";
  return name + "s";
}

namespace {

constexpr ElementKind KINDS[] = {
    {3, 2, 4, 4, false, "4-node quadrilateral"}, {10, 2, 9, 9, true, "9-node quadrilateral"},
    {5, 3, 8, 8, false, "8-node hexahedron"},    {12, 3, 27, 21, true, "27-node hexahedron"},
    {4, 3, 4, 5, true, "4-node tetrahedron"},    {11, 3, 10, 10, true, "10-node tetrahedron"},
};

// This program's orders, from the tables of shape_topology.hpp: the
// corners' reference positions and the corners (0-based) of each further
// node.
template <std::size_t N, std::size_t D, std::size_t M>
RefShape our_shape(const std::array<std::array<double, D>, N>& nodes, int corners,
                   const std::array<MidNode, M>& mids) {
  RefShape shape;
  for (std::size_t k = 0; k < static_cast<std::size_t>(corners); ++k) {
    std::array<int, 3> p{};
    for (std::size_t d = 0; d < D; ++d) p[d] = static_cast<int>(nodes[k][d]);
    shape.corners.push_back(p);
  }
  for (const MidNode& m : mids) {
    std::vector<int> c(m.corners.begin(), m.corners.begin() + m.n);
    for (int& k : c) --k;
    shape.others.push_back(c);
  }
  return shape;
}
const RefShape OUR_QUAD = our_shape(QUAD9_NODES, 4, QUAD9_MIDS);
const RefShape OUR_HEX = our_shape(HEX21_NODES, 8, HEX21_MIDS);
const RefShape OUR_TETRA = our_shape(TET10_NODES, 4, TET10_MIDS);

// gmsh's orders, a table of its own: gmsh numbers the nodes of each shape
// otherwise (corners from (-1,-1,-1), the edges in another order).
// local_map pairs each of our corners with gmsh's corner at the same
// reference point, and each further node with gmsh's node between the
// same corners.
const RefShape GMSH_QUAD{{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                         {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1, 2, 3}}};
const RefShape GMSH_HEX{{{-1, -1, -1},
                         {1, -1, -1},
                         {1, 1, -1},
                         {-1, 1, -1},
                         {-1, -1, 1},
                         {1, -1, 1},
                         {1, 1, 1},
                         {-1, 1, 1}},
                        {{0, 1},
                         {0, 3},
                         {0, 4},
                         {1, 2},
                         {1, 5},
                         {2, 3},
                         {2, 6},
                         {3, 7},
                         {4, 5},
                         {4, 7},
                         {5, 6},
                         {6, 7},
                         {0, 1, 2, 3},
                         {0, 1, 4, 5},
                         {0, 3, 4, 7},
                         {1, 2, 5, 6},
                         {2, 3, 6, 7},
                         {4, 5, 6, 7},
                         {0, 1, 2, 3, 4, 5, 6, 7}}};
const RefShape GMSH_TETRA{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                          {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {2, 3}, {1, 3}}};

}  // namespace

namespace detail {

// Names of the gmsh types a user is likely to meet, for the messages.
std::string type_name(int type) {
  if (const ElementKind* k = element_kind(type)) return k->name;
  switch (type) {
    case 1:
      return "2-node line";
    case 2:
      return "3-node triangle";
    case 6:
      return "6-node prism";
    case 7:
      return "5-node pyramid";
    case 8:
      return "3-node line";
    case 9:
      return "6-node triangle";
    case 13:
      return "18-node prism";
    case 14:
      return "14-node pyramid";
    case 15:
      return "point";
    case 16:
      return "8-node quadrilateral";
    case 17:
      return "20-node hexahedron";
    default:
      return "gmsh element type " + std::to_string(type);
  }
}

// The nodes of an element of gmsh type `type`, or -1 for a type not named here.
int type_nodes(int type) {
  if (const ElementKind* k = element_kind(type)) return k->gmsh_nodes;
  switch (type) {
    case 15:
      return 1;
    case 1:
      return 2;
    case 2:
    case 8:
      return 3;
    case 7:
      return 5;
    case 6:
    case 9:
      return 6;
    case 16:
      return 8;
    case 14:
      return 14;
    case 13:
      return 18;
    case 17:
      return 20;
    default:
      return -1;
  }
}

int type_dim(int type) {
  if (const ElementKind* k = element_kind(type)) return k->dim;
  switch (type) {
    case 15:
      return 0;
    case 1:
    case 8:
    case 26:
    case 27:
    case 28:
      return 1;
    case 2:
    case 9:
    case 16:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
      return 2;
    case 6:
    case 7:
    case 13:
    case 14:
    case 17:
    case 18:
    case 19:
    case 29:
    case 30:
    case 31:
      return 3;
    default:
      return -1;
  }
}

// This program's orders (shape_topology.hpp).
const RefShape& ours(int dim, bool tet) {
  return tet ? OUR_TETRA : dim == 2 ? OUR_QUAD : OUR_HEX;
}

// gmsh's orders.
const RefShape& theirs(int dim, bool tet) {
  return tet ? GMSH_TETRA : dim == 2 ? GMSH_QUAD : GMSH_HEX;
}

bool is_tet(const ElementKind& k) { return k.gmsh_type == 4 || k.gmsh_type == 11; }
int corners_of(const ElementKind& k) { return is_tet(k) ? 4 : k.dim == 2 ? 4 : 8; }

}  // namespace detail

const ElementKind* element_kind(int type) {
  for (const ElementKind& k : KINDS)
    if (k.gmsh_type == type) return &k;
  return nullptr;
}

std::vector<int> local_map(const ElementKind& kind, bool mirrored) {
  const bool tet = is_tet(kind);
  const RefShape& a = ours(kind.dim, tet);
  const RefShape& b = theirs(kind.dim, tet);
  const int nc = corners_of(kind);
  // Our corner k -> gmsh corner of the same reference point (mirrored: r -> -r,
  // or for the tetrahedron r <-> s).
  std::vector<int> corner(static_cast<std::size_t>(nc), -1);
  for (int k = 0; k < nc; ++k) {
    auto p = a.corners[static_cast<std::size_t>(k)];
    if (mirrored) {
      if (tet)
        std::swap(p[0], p[1]);
      else
        p[0] = -p[0];
    }
    for (int j = 0; j < nc; ++j)
      if (b.corners[static_cast<std::size_t>(j)] == p) corner[static_cast<std::size_t>(k)] = j;
  }
  std::vector<int> map(corner);
  // The centre node of a 5-node tetrahedron is not gmsh's: it is added.
  if (tet && kind.nodes == 5) map.push_back(-1);
  for (int k = static_cast<int>(map.size()); k < kind.nodes; ++k) {
    std::set<int> want;
    for (int c : a.others[static_cast<std::size_t>(k - nc)])
      want.insert(corner[static_cast<std::size_t>(c)]);
    int found = -1;
    for (std::size_t j = 0; j < b.others.size(); ++j)
      if (std::set<int>(b.others[j].begin(), b.others[j].end()) == want)
        found = nc + static_cast<int>(j);
    map.push_back(found);
  }
  return map;
}

}  // namespace flowfe::gmsh
