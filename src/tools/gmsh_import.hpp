// A gmsh mesh made into a flow deck that runs as it stands.
//
// read_msh reads gmsh's ASCII mesh files, versions 2.x (2.2) and 4.1: the
// nodes, the elements with their physical groups, and the group names.  It
// reads partitioned 4.1 files (gmsh -part: the blocks name the entities of
// $PartitionedEntities, which carry their parents' groups; the elements where
// partitions meet are left out), the copies of an element that a 2.x file
// gives once for each group of its entity (merged into one element of both
// groups) and the $ParametricNodes of a 2.x file (Mesh.SaveParametric).  It
// refuses, naming the file and line, counts that are negative or that the
// entries of their section or blocks do not match, tags outside a header's
// range, an element block whose entity $Entities does not hold, a node or
// element tag given twice, an element whose node count is not its type's and
// a node of an element missing from $Nodes, and a partitioned 4.1 file that
// holds fewer partitions than it counts (one file of gmsh -part_split).
// build_deck takes the elements of the mesh's highest dimension, which must be
// one kind this program has:
//   gmsh  3  4-node quadrilateral   ->  4-node quadrilateral (penalty)
//   gmsh 10  9-node quadrilateral   ->  9-node quadrilateral (mixed pressure)
//   gmsh  5  8-node hexahedron      ->  8-node hexahedron (penalty)
//   gmsh 12 27-node hexahedron      -> 21-node hexahedron (mixed; the six face
//                                      centres are dropped)
//   gmsh  4  4-node tetrahedron     ->  5-node tetrahedron (mixed; a centre
//                                      node added, numbered after the mesh's)
//   gmsh 11 10-node tetrahedron     -> 10-node tetrahedron (mixed)
// and puts each element's nodes in this program's local order (the orders of
// shape_topology.hpp), positively oriented:
// an element that gmsh gives the other way round is mirrored.  Every node
// keeps the position gmsh gave it: the mid-edge nodes of quadratic elements
// on a curved wall stay on the curve (the elements are curved), except those
// of a 10-node tetrahedron that its curved edges fold (det J not positive at
// a node or a point of the volume rule): they go to the middles of their
// edges.  Every element is then checked as the input stage checks it
// (element_shape.hpp: det J at the points of its rule and at its nodes), and
// one it would refuse, or an element given twice, is refused here naming the
// line of the mesh file and the element tag; so is an element that lists a
// node twice (a mistyped node tag), before the boundary is judged.  Every
// node of an element of a boundary group must be a node of the domain: a wall
// curve (surface) never embedded in the domain's surface (volume) is meshed
// on its own, and is refused naming its group, its entity and the gmsh fix
// (gmsh_whole.cpp).  The mesh must be one conforming region with a named
// boundary: two nodes of the domain at one place (a crack) are refused,
// unless both are wall nodes (a wall split into two faces, a baffle) and the
// elements still join around them: pairs that cut the mesh into regions that
// share no node are two surfaces (volumes) never joined (gmsh's Coherence or
// BooleanFragments), refused whatever their groups.  So are boundary sides in
// no physical group (UntaggedSides), unless Options::open_untagged leaves
// them open, and sides of a group that two elements of the domain share (a
// wall curve embedded in a surface, the surface between two volumes).  A
// node far outside the rest of the mesh is refused as a stray node, and an
// inlet group that holds no node of the domain (a selection that caught
// nothing) is refused when the file names the group or an inlet option is
// given (Options::inlet_option).  The
// boundary elements of lower dimension give the conditions by the name of their
// physical group: "wall" no slip, "inlet" a uniform velocity in one direction
// (by default the inlet's inward normal, gmsh_inlet.cpp), "outlet" free (no
// traction); groups of points set nothing and are left out.  A node on a wall
// and an inlet is an inlet node, so that the inlet's flow rate is the speed
// times the inlet's area whatever the mesh.  With mixed pressure the pressure lives at the
// element corners: the other nodes get a fixed pressure code; a mesh without
// an outlet gets its pressure level fixed at one corner node.  An
// axisymmetric mesh has x as the radius: nodes on the axis x = 0 (within the
// analysis's rounding of the radii, axis_rounding.hpp) get a radial velocity 0.
//
// deck_cards gives the cards of the deck: sparse solver, fluid flow only,
// steady (or a transient period of the given steps), results at every step in
// VTK files.  The cards are fixed (INDFOR = 2) while every value fits its
// field and keeps its value; a mesh whose node numbers pass the five columns
// of an element card (above 99999 on 5-, 9-, 10- and 21-node elements), or an
// option value that four digits would round, gives a free deck (INDFOR = 1),
// and the screen says so when it is written.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/deck_cards.hpp"

namespace flowfe::gmsh {

// A refusal of the mesh or of the options; the message says what and where.
struct ImportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The refusal of boundary sides in no physical group.  The command line
// reads the deck as the run does before it gives this refusal: a mistyped
// node tag leaves an element overlapping its neighbours, and the sides it
// leaves unmatched are in no group; the run's check names that element.
struct UntaggedSides : ImportError {
  using ImportError::ImportError;
};

struct MshElement {
  std::int64_t tag = 0;             // gmsh element tag
  int type = 0;                     // gmsh element type
  std::vector<std::int64_t> nodes;  // gmsh node tags, gmsh's local order
  std::vector<int> physicals;       // physical group tags (none: empty)
  int entity = 0;                   // its curve, surface or volume (0: not given)
  long line = 0;                    // line of the file (for messages)
};

struct MshMesh {
  std::string file;                                     // as messages name it
  std::string version;                                  // "2.2", "4.1"
  std::map<std::int64_t, std::array<double, 3>> nodes;  // tag -> x, y, z
  std::map<std::int64_t, long> node_lines;              // tag -> line of the file
  std::vector<MshElement> elements;
  std::map<std::pair<int, int>, std::string> names;  // (dimension, tag) -> name
};

// Reads an ASCII mesh file; `file` names it in messages.
MshMesh read_msh(std::istream& in, const std::string& file);

// One element kind the importer takes.
struct ElementKind {
  int gmsh_type;
  int dim;  // 2 or 3
  int gmsh_nodes;
  int nodes;   // nodes per element in the deck (NDIM)
  bool mixed;  // mixed pressure (else penalty)
  const char* name;
};
// The kind of gmsh element type `type`, or nullptr when the importer does not
// take it.
const ElementKind* element_kind(int type);
// "hexahedron" -> "hexahedra", "quadrilateral" -> "quadrilaterals".
std::string plural(const std::string& name);

// For local node k (0-based) of this program's order, the gmsh local node
// (0-based) it takes; `mirrored` gives the map of an element mirrored in its
// first reference coordinate (for quadrilaterals and hexahedra) or with
// corners 2 and 3 exchanged (tetrahedra).
std::vector<int> local_map(const ElementKind& kind, bool mirrored);

// A time function as its points (t, f(t)), times increasing.
using TimeTable = std::vector<std::array<double, 2>>;

struct Options {
  bool axisymmetric = false;
  double inlet_velocity = 1.0;
  // The direction of the inlet velocity as --inlet-direction gives it: x, y,
  // z, -x, -y, -z or components "a,b" or "a,b,c"; empty: the inward normal of
  // the inlet group.
  std::string inlet_direction;
  // The time function of the inlet values (empty: constant 1) and the file
  // it came from, for the messages.
  TimeTable inlet_function;
  std::string inlet_function_file;
  double density = 1.0;
  double viscosity = 1.0;
  double dt = 0.0;  // with steps > 0: a transient run
  int steps = 0;
  bool free_format = false;    // a free deck whether or not the values fit
  bool open_untagged = false;  // boundary sides in no group left open, not refused
  // The inlet option given ("--inlet-velocity", "--inlet-direction" or
  // "--inlet-function"; empty: none): the mesh must then have inlet nodes.
  std::string inlet_option;
  std::string title;
};

struct DeckModel {
  const ElementKind* kind = nullptr;
  std::vector<std::array<double, 3>> X;           // node n at X[n-1]
  std::vector<std::array<int, 11>> codes;         // constraint codes of node n
  std::vector<std::vector<int>> elements;         // deck node numbers, this program's order
  std::vector<std::array<double, 3>> prescribed;  // node, field, value (function 1)
  int mirrored = 0;                               // elements gmsh gave the other way round
  int straightened = 0;  // 10-node tetrahedra folded by their curved edges, made straight
  int centre_nodes = 0;  // nodes added at the centres of 4-node tetrahedra
  int open_sides = 0;    // boundary sides in no group, left open (--open-untagged)
  int baffle_pairs = 0;  // pairs of wall nodes at one place: a wall split in two faces
  int wall_nodes = 0, inlet_nodes = 0, outlet_nodes = 0;
  int point_elements = 0;  // elements of groups of points, left out
  // The inlet group's inward unit normal (the mean of its faces' normals) and
  // the unit direction of the inlet velocity; zero without inlet faces.
  std::array<double, 3> inlet_normal{}, inlet_direction{};
  int pressure_fixed_node = 0;  // node whose pressure sets the level (0 none)
};

DeckModel build_deck(const MshMesh& mesh, const Options& opt);

// A table of a time function: a line "t f(t)" per point (blanks or a comma
// between), blank lines and lines beginning with # left out; at least two
// points, times increasing.  `file` names it in the messages.
TimeTable read_time_table(std::istream& in, const std::string& file);

// The option whose value a fixed card (four digits) would not keep: "--dt",
// "--density", "--viscosity" or "--inlet-function" (a point of its table); ""
// when all fit.  A value that needs more makes the deck free, its reals
// written to full precision.
std::string first_inexact_value(const Options& opt);

// The cards of the deck; `file` names it in the screen message.
DeckCards deck_cards(const DeckModel& deck, const Options& opt, const std::string& file = "deck");

}  // namespace flowfe::gmsh
