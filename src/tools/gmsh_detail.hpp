// The importer's own parts, shared by its files (gmsh_kinds.cpp: element
// kinds and local orders; gmsh_read.cpp: the mesh file; gmsh_shapes.cpp: the
// elements placed and checked; gmsh_deck.cpp: the deck).  Not for the tools'
// other users: gmsh_import.hpp is the importer's interface.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "elements/geometry/element_shape.hpp"
#include "tools/gmsh_import.hpp"

namespace flowfe::gmsh::detail {

// Names of the gmsh types a user is likely to meet, for the messages.
std::string type_name(int type);
// The nodes of an element of gmsh type `type`, or -1 for a type not named here.
int type_nodes(int type);
// The dimension of gmsh type `type`, or -1 for a type not named here.
int type_dim(int type);

// Reference corners of both orders and each further node as the set of the
// corners it lies between (a mid-side node: two corners; a centre: all).
struct RefShape {
  std::vector<std::array<int, 3>> corners;
  std::vector<std::vector<int>> others;  // 0-based corners
};

// This program's orders (shape_topology.hpp).
const RefShape& ours(int dim, bool tet);
// gmsh's orders.
const RefShape& theirs(int dim, bool tet);
bool is_tet(const ElementKind& k);
int corners_of(const ElementKind& k);

// "mesh.msh:12: " for the messages of the deck's phases.
std::string at_line(const MshMesh& mesh, long line);

// The domain: the elements of the mesh's highest dimension, of one kind.
struct Domain {
  int dim = -1, type = 0;
  const ElementKind* kind = nullptr;
  std::vector<const MshElement*> elements;  // in file order
};

// The name of physical group `tag` of dimension `d` ("" when it has none).
std::string group_name(const MshMesh& mesh, int d, int tag);
// Whether element `e` is in a physical group named `name`.
bool in_group(const MshMesh& mesh, const MshElement& e, const std::string& name);

// The inlet's inward unit normal and the unit direction of its velocity
// (gmsh_inlet.cpp); zero when the mesh has no inlet faces.
struct Inlet {
  std::array<double, 3> normal{}, direction{};
};
Inlet inlet_of(const MshMesh& mesh, const Domain& dom, const Options& opt);
// The inlet function covers the run: a transient one, from t = 0 to its end.
void check_inlet_function(const Options& opt);

// Twice the area of a quadrilateral, six times the volume of a tetrahedron,
// the Jacobian at the centre of a hexahedron: positive when the corners `c`
// (this program's order) are positively oriented.
double signed_measure(const ElementKind& k, const std::vector<std::array<double, 3>>& c);

// The elements in this program's order, mirrored where gmsh has them the
// other way round; marks the corner nodes.
void place_elements(const MshMesh& mesh, const Domain& dom,
                    const std::map<std::int64_t, int>& number, DeckModel& deck,
                    std::vector<bool>& corner);

// 10-node tetrahedra folded by their curved edges made straight.
void mend_folded_tets(DeckModel& deck, const ElementShape& shape);

// Every element as the analysis checks it; one it would refuse is refused
// naming the line of the mesh file.
void check_shapes(const MshMesh& mesh, const Domain& dom, const DeckModel& deck,
                  const ElementShape& shape);

// A mesh in one conforming region: two nodes of the domain at one place (a
// crack between two surfaces or volumes that do not share their common curve
// or surface) are refused, naming them and the extent of all such pairs,
// unless both nodes of every pair are no-slip nodes (`no_slip`, gmsh tags): a
// wall split in two faces, a baffle of no thickness, on which the flow is at
// rest whatever the pressure does.  The elements must still join around such
// a baffle: pairs whose nodes lie in regions of the mesh that share no node
// are two surfaces (volumes) never joined, whose common curve (surface) in
// "wall" would close the flow, and are refused naming the regions' entities
// and gmsh's Coherence and BooleanFragments.  Returns the count of pairs.
int check_no_crack(const MshMesh& mesh, const Domain& dom, const DeckModel& deck,
                   const std::map<std::int64_t, int>& number,
                   const std::set<std::int64_t>& no_slip);

// Every node of an element of a boundary group is a node of the domain's
// elements: a group curve (surface) that gmsh meshed apart from the domain,
// never embedded in its surface (volume), would be left out of the deck
// without a word.  Refused naming the group, its entities, the domain's
// entity around them and the gmsh fix (Curve{...} In Surface{...}).
void check_groups_on_domain(const MshMesh& mesh, const Domain& dom);

// Every side of the boundary (a side of one element only) in a physical
// group, but the sides on the axis of an axisymmetric mesh (within `axis` of
// x = 0): others are refused (UntaggedSides) with their count and extent, unless
// --open-untagged leaves them open (sides by the axis but beyond `axis` are
// refused as an axis off x = 0 all the same); returns their count.  A side of
// a group between two elements of the domain (a wall curve embedded in a
// surface, a surface between two volumes in a group) is refused, naming the
// group and its curve or surface.
int check_boundary_named(const MshMesh& mesh, const Domain& dom, const Options& opt, double axis);

}  // namespace flowfe::gmsh::detail
