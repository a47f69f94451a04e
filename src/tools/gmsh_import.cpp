/*
 * Reads an ASCII gmsh mesh file, in format 2.x or 4.1, into an MshMesh, refusing a malformed file
 * with a "file:line:" message, and turns the mesh into a DeckModel and then into the deck's cards.
 * read_msh drives a Lines reader one section at a time, and the section readers fill the nodes,
 * elements and physical names. build_deck then picks the domain and gathers the wall, inlet and
 * outlet node tags. It numbers the nodes and lays each element out in this program's local order
 * through local_map, mirroring inverted ones. It straightens folded 10-node tetrahedra, checks
 * every shape and writes the constraint codes, and deck_cards formats that model. build_deck
 * relies on read_msh's guarantee that every element node is in mesh.nodes.
 */
#include "tools/gmsh_import.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "core/record_io.hpp"
#include "elements/geometry/element_shape.hpp"

namespace flowfe::gmsh {

// Turns an element name into its plural for messages: a name of more than two characters ending in
// "on" swaps that ending for "a" ("8-node hexahedron" gives "8-node hexahedra"), and any other
// name gains an "s" ("4-node quadrilateral" gives "4-node quadrilaterals").
std::string plural(const std::string& name) {
  const auto n = name.size();
  if (n > 2 && name.compare(n - 2, 2, "on") == 0) return name.substr(0, n - 2) + "a";
  return name + "s";
}

namespace {

// ---- element kinds and local orders ----------------------------------------

constexpr ElementKind KINDS[] = {
    {3, 2, 4, 4, false, "4-node quadrilateral"}, {10, 2, 9, 9, true, "9-node quadrilateral"},
    {5, 3, 8, 8, false, "8-node hexahedron"},    {12, 3, 27, 21, true, "27-node hexahedron"},
    {4, 3, 4, 4, false, "4-node tetrahedron"},   {11, 3, 10, 10, true, "10-node tetrahedron"},
};

// Names of the gmsh types a user is likely to meet, for the messages.
std::string type_name(int type) {
  // A type in KINDS takes the name from its table entry; the switch names the other types only so
  // that refusals can name them, and any other type is given by its number.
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
  // The -1 result lets add_element skip the node-count check for a type it cannot size, rather
  // than refuse it.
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

// A -1 here makes domain_of refuse the element and makes read_elements_4 skip its check of the
// block's dimension. Several types have a dimension here but no node count in type_nodes, so their
// node count goes unchecked.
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

// ---- reading ------------------------------------------------------------

// The lines of the file with their numbers, read one section at a time.
class Lines {
 public:
  // Holds the stream by reference, so the stream must outlive the reader; no_ counts the lines
  // read so far, so every message names the line last read.
  Lines(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {}
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++no_;
    // Dropping a trailing carriage return lets files with CRLF line endings match "$EndNodes" and
    // the other markers exactly.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // The next line; the end of the file is refused.
  std::string need(const char* what) {
    std::string line;
    if (!next(line)) fail(std::string("the file ends inside ") + what);
    return line;
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw ImportError(file_ + ":" + std::to_string(no_) + ": " + what);
  }
  long no() const { return no_; }

 private:
  std::istream& in_;
  std::string file_;
  long no_ = 0;
};

// Splits on whitespace; a blank line gives an empty vector, and no word is ever empty.
std::vector<std::string> words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  std::string x;
  while (s >> x) w.push_back(x);
  return w;
}

// std::from_chars must consume the whole word, so "12a", a leading '+' and values outside int64 (a
// non-zero error code) are all refused.
std::int64_t to_int(const Lines& L, const std::string& w) {
  std::int64_t v = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  if (r.ec != std::errc() || r.ptr != w.data() + w.size())
    L.fail("'" + w + "' is not an integer");
  return v;
}

// The explicit empty test is needed because strtod on "" leaves end at the terminating '\0', which
// would pass the end check; isfinite refuses "inf" and "nan".
double to_real(const Lines& L, const std::string& w) {
  char* end = nullptr;
  const double v = std::strtod(w.c_str(), &end);
  if (w.empty() || *end != '\0' || !std::isfinite(v)) L.fail("'" + w + "' is not a number");
  return v;
}

// `n` numbers of one line; a line of the next section ($End...) in their
// place says that the section holds fewer entries than its count.
std::vector<std::string> fields(Lines& L, const char* what, std::size_t n) {
  // need() refuses the end of the file, and w[0][0] is safe because words never yields an empty
  // word; lines with more than n values are accepted, and callers read the extra words themselves.
  auto w = words(L.need(what));
  if (!w.empty() && w[0][0] == '$')
    L.fail(std::string(what) + ": " + w[0] + " where an entry was expected; the section holds " +
           "fewer entries than its count says");
  if (w.size() < n)
    L.fail(std::string(what) + ": " + std::to_string(n) + " values expected, " +
           std::to_string(w.size()) + " found");
  return w;
}

// A count of a section or block: negative is refused.
std::int64_t count_of(const Lines& L, const std::string& w, const char* what) {
  // Checks only for a negative count; a zero count gives an empty loop in every caller.
  const std::int64_t n = to_int(L, w);
  if (n < 0) L.fail(std::string("negative ") + what + " " + std::to_string(n));
  return n;
}

// An unknown section such as "$Periodic" is skipped up to the first line that begins with
// "$EndPeriodic" (substr(1) drops the '$'); reaching the end of the file first is refused.
void skip_section(Lines& L, const std::string& name) {
  const std::string end = "$End" + name.substr(1);
  std::string line;
  while (L.next(line))
    if (line.rfind(end, 0) == 0) return;
  L.fail("no " + end + " for " + name);
}

// If the count was too small, a surplus entry sits where the end marker should be, which is why
// the message names that case.
void end_of(Lines& L, const char* end) {
  const auto w = words(L.need(end));
  if (w.empty() || w[0] != end)
    L.fail(std::string(end) + " expected: the section holds more entries than its count says");
}

// Each entry is "dimension tag name". The name is cut from the raw line, not from the words, so
// spaces inside it survive, and then one pair of enclosing quotes is removed: 2 5 "inlet" gives
// inlet. A later entry with the same dimension and tag replaces an earlier one.
void read_names(Lines& L, MshMesh& m) {
  const auto n = count_of(L, fields(L, "$PhysicalNames", 1)[0], "number of names");
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string line = L.need("$PhysicalNames");
    const auto w = words(line);
    if (w.size() < 3) L.fail("a physical name needs a dimension, a tag and a name");
    std::string name = line.substr(line.find(w[2], line.find(w[1]) + w[1].size()));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    m.names[{static_cast<int>(to_int(L, w[0])), static_cast<int>(to_int(L, w[1]))}] = name;
  }
  end_of(L, "$EndPhysicalNames");
}

// Node `tag` at `x`, refused when the tag is given twice.
void add_node(const Lines& L, MshMesh& m, std::int64_t tag, const std::array<double, 3>& x) {
  // node_lines keeps the line of each node's first appearance; number_nodes uses it to place its
  // refusals, and a repeat reports that first line.
  const auto [at, fresh] = m.node_lines.try_emplace(tag, L.no());
  if (!fresh)
    L.fail("node tag " + std::to_string(tag) + " is already given on line " +
           std::to_string(at->second));
  m.nodes[tag] = x;
}

// Element `e`, refused when its tag is given twice or its node count is not
// its type's.
void add_element(const Lines& L, MshMesh& m, MshElement e, std::set<std::int64_t>& tags) {
  // The tag set belongs to one $Elements section, so the duplicate check is within that section.
  if (!tags.insert(e.tag).second)
    L.fail("element tag " + std::to_string(e.tag) + " is already given");
  const int n = type_nodes(e.type);
  if (n > 0 && static_cast<int>(e.nodes.size()) != n)
    L.fail("element " + std::to_string(e.tag) + " has " + std::to_string(e.nodes.size()) +
           " nodes; a " + type_name(e.type) + " has " + std::to_string(n));
  m.elements.push_back(std::move(e));
}

// Format 2 nodes: one count line, then one "tag x y z" line per node.
void read_nodes_2(Lines& L, MshMesh& m) {
  const auto n = count_of(L, fields(L, "$Nodes", 1)[0], "number of nodes");
  for (std::int64_t i = 0; i < n; ++i) {
    const auto w = fields(L, "$Nodes", 4);
    add_node(L, m, to_int(L, w[0]), {to_real(L, w[1]), to_real(L, w[2]), to_real(L, w[3])});
  }
  end_of(L, "$EndNodes");
}

// Format 2 elements: "tag type ntags tag... node...". Only the first tag is kept, as the physical
// group, and only when it is non-zero. For example "7 3 2 4 1 10 11 12 13" has two tags, group 4,
// and nodes 10 to 13 starting at word 3 + 2.
void read_elements_2(Lines& L, MshMesh& m) {
  const auto n = count_of(L, fields(L, "$Elements", 1)[0], "number of elements");
  std::set<std::int64_t> tags;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto w = fields(L, "$Elements", 3);
    MshElement e;
    e.line = L.no();
    e.tag = to_int(L, w[0]);
    e.type = static_cast<int>(to_int(L, w[1]));
    const auto ntags = count_of(L, w[2], "number of tags");
    if (static_cast<std::int64_t>(w.size()) < 3 + ntags)
      L.fail("the element has fewer tags than it says");
    // ntags >= 1 together with the size check above guarantees that w[3] exists.
    if (ntags >= 1 && to_int(L, w[3]) != 0)
      e.physicals.push_back(static_cast<int>(to_int(L, w[3])));
    for (std::size_t k = 3 + static_cast<std::size_t>(ntags); k < w.size(); ++k)
      e.nodes.push_back(to_int(L, w[k]));
    add_element(L, m, std::move(e), tags);
  }
  end_of(L, "$EndElements");
}

// Physical tags of the entities of a 4.1 file, by (dimension, entity tag).
using EntityGroups = std::map<std::pair<int, int>, std::vector<int>>;

// The first line holds four counts, for points, curves, surfaces and volumes in turn. A point line
// is tag, x, y, z and then the physical count at word 4. Any other entity line is its tag and six
// box values, with the count at word 7. Words after the physical tags are not read.
void read_entities_4(Lines& L, EntityGroups& groups) {
  const auto c = fields(L, "$Entities", 4);
  for (int dim = 0; dim <= 3; ++dim) {
    const auto n = count_of(L, c[static_cast<std::size_t>(dim)], "number of entities");
    for (std::int64_t i = 0; i < n; ++i) {
      const auto w = fields(L, "$Entities", dim == 0 ? 5 : 8);
      // A point: tag x y z; a curve, surface or volume: tag and its box.
      const std::size_t at = dim == 0 ? 4 : 7;
      const auto np = count_of(L, w[at], "number of physical tags");
      if (static_cast<std::int64_t>(w.size()) < static_cast<std::int64_t>(at) + 1 + np)
        L.fail("an entity has fewer physical tags than it says");
      // An entity with no physical tags still gets an empty entry, so known_entity finds it when a
      // block of elements names it.
      const auto [g, fresh] = groups.try_emplace({dim, static_cast<int>(to_int(L, w[0]))});
      if (!fresh)
        L.fail("entity " + w[0] + " of dimension " + std::to_string(dim) + " is given twice");
      for (std::size_t k = 0; k < static_cast<std::size_t>(np); ++k)
        g->second.push_back(static_cast<int>(to_int(L, w[at + 1 + k])));
    }
  }
  end_of(L, "$EndEntities");
}

// The header of a 4.1 $Nodes or $Elements section: blocks, entries and the
// range of the tags; the blocks must hold the entries it counts.
struct BlockHeader {
  // One header covers all the blocks of a section: take() counts each tag as it comes and refuses
  // the entry after the counted number or a tag outside [min_tag, max_tag]; close() runs once
  // after the last block, to catch blocks that hold too few entries.
  std::int64_t blocks = 0, entries = 0, min_tag = 0, max_tag = 0;
  long line = 0;
  std::int64_t seen = 0;
  void take(const Lines& L, std::int64_t tag, const char* what) {
    ++seen;
    if (seen > entries || tag < min_tag || tag > max_tag)
      L.fail(std::string(what) + " " + std::to_string(tag) +
             (seen > entries ? " is one more than the " + std::to_string(entries) +
                                   " the header on line " + std::to_string(line) + " counts"
                             : " is outside the tags " + std::to_string(min_tag) + " to " +
                                   std::to_string(max_tag) + " of the header on line " +
                                   std::to_string(line)));
  }
  void close(const Lines& L, const char* section) const {
    if (seen != entries)
      L.fail(std::string(section) + ": the blocks hold " + std::to_string(seen) +
             " entries; the header on line " + std::to_string(line) + " counts " +
             std::to_string(entries));
  }
};

// Records the header's line so that later refusals from take() and close() can point back to it.
BlockHeader block_header(Lines& L, const char* section) {
  const auto h = fields(L, section, 4);
  BlockHeader b;
  b.line = L.no();
  b.blocks = count_of(L, h[0], "number of blocks");
  b.entries = count_of(L, h[1], "number of entries");
  b.min_tag = to_int(L, h[2]);
  b.max_tag = to_int(L, h[3]);
  return b;
}

// The entity of a block, which $Entities must hold (when the file has it).
void known_entity(const Lines& L, const EntityGroups* groups, int dim, int entity) {
  // groups is null for node blocks and for a file without $Entities; then only the dimension is
  // checked.
  if (dim < 0 || dim > 3)
    L.fail("block of dimension " + std::to_string(dim) + ": dimensions are 0 to 3");
  if (groups != nullptr && groups->count({dim, entity}) == 0)
    L.fail("the block names entity " + std::to_string(entity) + " of dimension " +
           std::to_string(dim) + ", which $Entities does not hold");
}

// Format 4.1 node blocks: a "dim entity parametric count" line, then every tag of the block, then
// one coordinate line per tag in the same order, which is why the tags are held until the
// coordinates arrive.
void read_nodes_4(Lines& L, MshMesh& m) {
  BlockHeader head = block_header(L, "$Nodes");
  for (std::int64_t b = 0; b < head.blocks; ++b) {
    const auto bh = fields(L, "$Nodes", 4);
    const int dim = static_cast<int>(to_int(L, bh[0]));
    // The nodes' entities carry no groups: only the dimension is checked.
    known_entity(L, nullptr, dim, 0);
    const bool parametric = to_int(L, bh[2]) != 0;
    const auto n = count_of(L, bh[3], "number of nodes in the block");
    std::vector<std::int64_t> tags;
    for (std::int64_t i = 0; i < n; ++i) {
      tags.push_back(to_int(L, fields(L, "$Nodes", 1)[0]));
      head.take(L, tags.back(), "node tag");
    }
    // A parametric node carries dim further parametric coordinates after x y z, so a parametric
    // block of dimension 2 needs 5 values per line; only the first three are read.
    const std::size_t need = 3 + (parametric ? static_cast<std::size_t>(dim) : 0);
    for (std::int64_t i = 0; i < n; ++i) {
      const auto w = fields(L, "$Nodes", need);
      add_node(L, m, tags[static_cast<std::size_t>(i)],
               {to_real(L, w[0]), to_real(L, w[1]), to_real(L, w[2])});
    }
  }
  head.close(L, "$Nodes");
  end_of(L, "$EndNodes");
}

// Format 4.1 element blocks: a "dim entity type count" line, then "tag node node ..." lines. Every
// element of a block gets its entity's physical tags.
void read_elements_4(Lines& L, MshMesh& m, const EntityGroups* groups) {
  BlockHeader head = block_header(L, "$Elements");
  std::set<std::int64_t> tags;
  for (std::int64_t b = 0; b < head.blocks; ++b) {
    const auto bh = fields(L, "$Elements", 4);
    const int dim = static_cast<int>(to_int(L, bh[0]));
    const int entity = static_cast<int>(to_int(L, bh[1]));
    known_entity(L, groups, dim, entity);
    const int type = static_cast<int>(to_int(L, bh[2]));
    // A type that type_dim does not know is let through here; domain_of refuses it later.
    if (type_dim(type) >= 0 && type_dim(type) != dim)
      L.fail("a block of dimension " + std::to_string(dim) + " holds " + plural(type_name(type)) +
             " (dimension " + std::to_string(type_dim(type)) + ")");
    const auto n = count_of(L, bh[3], "number of elements in the block");
    std::vector<int> physicals;
    // at() cannot throw, because known_entity has already checked the key; without $Entities the
    // elements have no physical groups, and boundary_of then refuses the mesh.
    if (groups != nullptr) physicals = groups->at({dim, entity});
    for (std::int64_t i = 0; i < n; ++i) {
      const auto w = fields(L, "$Elements", 2);
      MshElement e;
      e.line = L.no();
      e.tag = to_int(L, w[0]);
      head.take(L, e.tag, "element tag");
      e.type = type;
      e.physicals = physicals;
      // Every word after the tag is a node, so the count is left for add_element to check against
      // the type.
      for (std::size_t k = 1; k < w.size(); ++k) e.nodes.push_back(to_int(L, w[k]));
      add_element(L, m, std::move(e), tags);
    }
  }
  head.close(L, "$Elements");
  end_of(L, "$EndElements");
}

// Reference corners of both orders and each further node as the set of the
// corners it lies between (a mid-side node: two corners; a centre: all).
struct RefShape {
  std::vector<std::array<int, 3>> corners;
  std::vector<std::vector<int>> others;  // 0-based corners
};

// This program's orders (quad_kernel.hpp, hex_kernel.hpp, tet_kernels.hpp).
const RefShape& ours(int dim, bool tet) {
  // Quad corners run counterclockwise from (1,1); the further nodes are the four mid-sides, then
  // the centre. The hexahedron lists the z = 1 face and then the z = -1 face, with 12 edges and
  // the centre, 21 nodes in all. The tetrahedron's mid-edge order is the edge table of
  // mend_folded_tets.
  static const RefShape quad{{{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}},
                             {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1, 2, 3}}};
  static const RefShape hex{{{1, 1, 1},
                             {-1, 1, 1},
                             {-1, -1, 1},
                             {1, -1, 1},
                             {1, 1, -1},
                             {-1, 1, -1},
                             {-1, -1, -1},
                             {1, -1, -1}},
                            {{0, 1},
                             {1, 2},
                             {2, 3},
                             {3, 0},
                             {4, 5},
                             {5, 6},
                             {6, 7},
                             {7, 4},
                             {0, 4},
                             {1, 5},
                             {2, 6},
                             {3, 7},
                             {0, 1, 2, 3, 4, 5, 6, 7}}};
  static const RefShape tetra{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}}};
  // Outside the tetrahedron, dimension 2 selects the quad table and anything else selects the
  // hexahedron table.
  return tet ? tetra : dim == 2 ? quad : hex;
}

// gmsh's orders.
const RefShape& theirs(int dim, bool tet) {
  // local_map pairs the further nodes by their corner sets, not by position, so these lists may
  // run in any order; the hexahedron here has 12 edges, 6 face centres and a centre, which makes
  // 27 nodes.
  static const RefShape quad{{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                             {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1, 2, 3}}};
  static const RefShape hex{{{-1, -1, -1},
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
  static const RefShape tetra{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                              {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {2, 3}, {1, 3}}};
  return tet ? tetra : dim == 2 ? quad : hex;
}

// Gmsh types 4 and 11 are the two tetrahedra in KINDS; the corner count is 4 for quadrilaterals
// and tetrahedra and 8 for hexahedra.
bool is_tet(const ElementKind& k) { return k.gmsh_type == 4 || k.gmsh_type == 11; }
int corners_of(const ElementKind& k) { return is_tet(k) ? 4 : k.dim == 2 ? 4 : 8; }

// ---- the deck --------------------------------------------------------------

double signed_measure(const ElementKind& k, const std::vector<std::array<double, 3>>& c) {
  // The quad branch is the shoelace sum over the corners in order. The unit square
  // (0,0),(1,0),(1,1),(0,1) gives terms 0, 1, 1 and 0, so the result is 2, positive for a
  // counterclockwise order.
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
  // J[a][b] sums each corner's reference coordinate b times its coordinate a, which is 8 times the
  // true centre derivative; that scales the determinant by 512 without changing its sign. For the
  // reference cube itself J = 8I, so the result is 512.
  for (int n = 0; n < 8; ++n)
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        J[a][b] += s.corners[static_cast<std::size_t>(n)][b] * c[static_cast<std::size_t>(n)][a];
  return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

// "mesh.msh:12: " for the messages of the deck's phases.
std::string at_line(const MshMesh& mesh, long line) {
  // Builds the "file:line: " prefix for refusals that point back to a line of the mesh file.
  return mesh.file + ":" + std::to_string(line) + ": ";
}

// The domain: the elements of the mesh's highest dimension, of one kind.
struct Domain {
  // elements points into mesh.elements, so the mesh must outlive the Domain and must not grow
  // meanwhile; dim stays -1 until domain_of sees an element.
  int dim = -1, type = 0;
  const ElementKind* kind = nullptr;
  std::vector<const MshElement*> elements;  // in file order
};

// The first pass refuses any element whose type has no known dimension, even a lower-dimensional
// one, and takes the highest dimension present, which must be at least 2. Only that dimension's
// types are counted, so a mix such as "120 4-node quadrilaterals, 3 3-node triangles" is refused.
// A single type outside KINDS, triangles for example, is refused as well.
Domain domain_of(const MshMesh& mesh, const Options& opt) {
  Domain dom;
  for (const auto& e : mesh.elements) {
    const int d = type_dim(e.type);
    if (d < 0)
      throw ImportError(at_line(mesh, e.line) + "element " + std::to_string(e.tag) + ": " +
                        type_name(e.type) + " is not an element type this importer knows");
    dom.dim = std::max(dom.dim, d);
  }
  if (dom.dim < 2)
    throw ImportError(mesh.file +
                      ": the mesh has no surface or volume elements (gmsh saves only the "
                      "elements of physical groups: give the domain one, or set Mesh.SaveAll "
                      "= 1)");
  std::map<int, long> count;
  for (const auto& e : mesh.elements)
    if (type_dim(e.type) == dom.dim) ++count[e.type];
  if (count.size() > 1) {
    std::string list;
    for (const auto& [t, n] : count)
      list += (list.empty() ? "" : ", ") + std::to_string(n) + " " +
              (n == 1 ? type_name(t) : plural(type_name(t)));
    throw ImportError(mesh.file + ": the mesh mixes element kinds (" + list +
                      "); a deck holds one kind of element");
  }
  // count holds exactly one entry here, since dom.dim was reached by at least one element and a
  // second type would have been refused.
  dom.type = count.begin()->first;
  dom.kind = element_kind(dom.type);
  if (dom.kind == nullptr)
    throw ImportError(mesh.file + ": " + plural(type_name(dom.type)) +
                      " cannot be taken; the importer takes 4- and 9-node quadrilaterals, "
                      "8- and 27-node hexahedra and 4- and 10-node tetrahedra (in gmsh: "
                      "Recombine for quadrilaterals and hexahedra, -order 2 for the "
                      "quadratic ones)");
  if (opt.axisymmetric && dom.dim != 2)
    throw ImportError("--axisymmetric takes a plane mesh; this one is three-dimensional");
  if (dom.dim == 2 && opt.inlet_direction == 3)
    throw ImportError("--inlet-direction z: a plane mesh has velocities in x and y only");
  // One element twice over (the same nodes) would leave a hole elsewhere.
  std::map<std::vector<std::int64_t>, const MshElement*> seen;
  for (const auto& e : mesh.elements) {
    if (e.type != dom.type) continue;
    std::vector<std::int64_t> key = e.nodes;
    std::sort(key.begin(), key.end());
    const auto [it, fresh] = seen.try_emplace(key, &e);
    if (!fresh)
      throw ImportError(at_line(mesh, e.line) + "element " + std::to_string(e.tag) +
                        " has the nodes of element " + std::to_string(it->second->tag) +
                        " (line " + std::to_string(it->second->line) +
                        "): an element given twice");
    dom.elements.push_back(&e);
  }
  return dom;
}

// The gmsh node tags of the boundary groups, by name.
struct Boundary {
  // Node tags are gmsh tags, not deck numbers; one node may sit in several sets, and write_codes
  // decides which role wins.
  std::set<std::int64_t> wall, inlet, outlet;
};

// Only elements below the domain's dimension, and only those with physical groups, are read. Each
// group is looked up by (dimension, tag), so a name given at another dimension does not count. Any
// group not named wall, inlet or outlet is refused.
Boundary boundary_of(const MshMesh& mesh, int dim) {
  Boundary b;
  bool any_group = false;
  for (const auto& e : mesh.elements) {
    const int d = type_dim(e.type);
    if (d >= dim) continue;
    for (int tag : e.physicals) {
      const auto it = mesh.names.find({d, tag});
      const std::string name = it == mesh.names.end() ? "" : it->second;
      std::set<std::int64_t>* set = name == "wall"     ? &b.wall
                                    : name == "inlet"  ? &b.inlet
                                    : name == "outlet" ? &b.outlet
                                                       : nullptr;
      if (set == nullptr)
        throw ImportError(mesh.file + ": physical group " + std::to_string(tag) +
                          " of dimension " + std::to_string(d) +
                          (name.empty() ? " has no name" : " is named \"" + name + "\"") +
                          "; boundary groups are named wall, inlet or outlet");
      set->insert(e.nodes.begin(), e.nodes.end());
      any_group = true;
    }
  }
  // any_group is false when no lower-dimensional element has a group; a mesh with only an outlet
  // group is refused too.
  if (!any_group || (b.wall.empty() && b.inlet.empty()))
    throw ImportError(mesh.file +
                      ": the mesh has no physical group named wall or inlet: the deck would "
                      "have no boundary conditions");
  return b;
}

// Deck numbers 1..NP of the nodes of the domain, in the order of their tags,
// with their positions in deck.X; a plane mesh must lie in z = 0 and an
// axisymmetric one at x >= 0.  Returns the tolerance of the plane and the
// axis (a part of the mesh's size).
double number_nodes(const MshMesh& mesh, const Domain& dom, const Options& opt,
                    std::map<std::int64_t, int>& number, DeckModel& deck) {
  // The nodes the local map takes (a 27-node brick leaves its face centres).
  const std::vector<int> taken = local_map(*dom.kind, false);
  // local_map lists the gmsh local indices this program keeps, so a 27-node hexahedron's six face
  // centres never get a number; nodes on boundary elements alone are left out too.
  for (const MshElement* e : dom.elements)
    for (int g : taken) number[e->nodes[static_cast<std::size_t>(g)]] = 0;
  // The map is ordered by tag, so deck numbers ascend with the gmsh tags (tags 5, 9 and 12 become
  // 1, 2 and 3), and X[n-1] is node n because n is read after the push.
  for (auto& [tag, n] : number) {
    deck.X.push_back(mesh.nodes.at(tag));
    n = static_cast<int>(deck.X.size());
  }
  double size = 0.0;
  for (const auto& x : deck.X)
    for (int a = 0; a < 3; ++a) size = std::max(size, std::abs(x[static_cast<std::size_t>(a)]));
  // The tolerance scales with the largest absolute coordinate: a mesh reaching 2.0 gets 2e-9. The
  // 1e-300 floor keeps it positive when every node lies at the origin.
  const double tol = 1e-9 * std::max(size, 1e-300);
  for (const auto& [tag, n] : number) {
    const auto& x = deck.X[static_cast<std::size_t>(n - 1)];
    if (dom.dim == 2 && std::abs(x[2]) > tol)
      throw ImportError(at_line(mesh, mesh.node_lines.at(tag)) +
                        "a plane mesh must lie in the plane z = 0; node " + std::to_string(tag) +
                        " has z = " + std::to_string(x[2]));
    if (opt.axisymmetric && x[0] < -tol)
      throw ImportError(at_line(mesh, mesh.node_lines.at(tag)) +
                        "an axisymmetric mesh has x as the radius (x >= 0); node " +
                        std::to_string(tag) + " has x = " + std::to_string(x[0]));
  }
  return tol;
}

// The elements in this program's order, mirrored where gmsh has them the
// other way round; marks the corner nodes.
void place_elements(const MshMesh& mesh, const Domain& dom,
                    const std::map<std::int64_t, int>& number, DeckModel& deck,
                    std::vector<bool>& corner) {
  // corner has NP+1 entries and is indexed by deck number, with index 0 unused. A node is marked
  // if it is a corner of any element, and write_codes uses the marks for the pressure unknowns.
  const ElementKind& kind = *dom.kind;
  const std::vector<int> straight = local_map(kind, false), mirror = local_map(kind, true);
  corner.assign(deck.X.size() + 1, false);
  const int nc = corners_of(kind);
  std::vector<std::array<double, 3>> c(static_cast<std::size_t>(nc));
  // Since local_map lists the corners first, the first nc entries of el are corners. take() writes
  // their coordinates into c as a side effect, and the signed_measure calls below read them, so
  // take must run before each measure.
  auto take = [&](const MshElement& e, const std::vector<int>& map) {
    std::vector<int> el;
    el.reserve(map.size());
    for (int g : map) el.push_back(number.at(e.nodes[static_cast<std::size_t>(g)]));
    for (int k = 0; k < nc; ++k)
      c[static_cast<std::size_t>(k)] =
          deck.X[static_cast<std::size_t>(el[static_cast<std::size_t>(k)] - 1)];
    return el;
  };
  for (const MshElement* e : dom.elements) {
    std::vector<int> el = take(*e, straight);
    // The mirrored map reflects r to -r, or swaps r and s for a tetrahedron, which reverses the
    // orientation; a negative measure becomes positive, and deck.mirrored counts these elements.
    if (signed_measure(kind, c) < 0.0) {
      el = take(*e, mirror);
      ++deck.mirrored;
    }
    // The negated test also refuses a NaN measure along with zero.
    if (!(signed_measure(kind, c) > 0.0))
      throw ImportError(at_line(mesh, e->line) + "element " + std::to_string(e->tag) +
                        " is degenerate (zero " + (dom.dim == 2 ? "area)" : "volume)"));
    for (int k = 0; k < nc; ++k)
      corner[static_cast<std::size_t>(el[static_cast<std::size_t>(k)])] = true;
    // deck.elements grows in the same order as dom.elements, and check_shapes relies on that to
    // name the mesh element at index i.
    deck.elements.push_back(std::move(el));
  }
}

// The coordinates of deck element `el` by axis, for the shape check.
void element_coordinates(const DeckModel& deck, const std::vector<int>& el,
                         std::array<std::array<double, 21>, 3>& xyz) {
  // 21 entries per axis is the most nodes a deck element keeps, the 27-node hexahedron's 21;
  // entries past el.size() keep earlier values.
  for (std::size_t k = 0; k < el.size(); ++k)
    for (std::size_t a = 0; a < 3; ++a)
      xyz[a][k] = deck.X[static_cast<std::size_t>(el[k] - 1)][a];
}

// A 10-node tetrahedron keeps its mid-edge nodes where gmsh put them (on a
// curved wall they make it curved), unless its curved edges fold it or nearly
// so (its quality, as the analysis checks it, below 1e-3 at a point of its
// rule or a node): then its mid-edge nodes go to the middles of their edges,
// which the elements sharing them see too, until none is folded.  Each pass
// makes one more element straight and never bends one, so the passes end.
void mend_folded_tets(DeckModel& deck, const ElementShape& shape) {
  // Local nodes 4 to 9 are the mid-edges in the order of this table, which is the tetra order in
  // ours().
  constexpr int edge[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
  std::array<std::array<double, 21>, 3> xyz{};
  // Because at() returns a reference into deck.X, moving a mid-edge node moves it for every
  // element sharing that edge. A neighbour can change as a result, so a pass that straightens
  // anything forces another full pass.
  for (bool again = true; again;) {
    again = false;
    for (const auto& el : deck.elements) {
      auto at = [&](int k) -> std::array<double, 3>& {
        return deck.X[static_cast<std::size_t>(el[static_cast<std::size_t>(k)] - 1)];
      };
      // A straight element stays as it is (the shape check judges it).
      bool straight = true;
      // Exact equality: only an element whose mid-edge nodes lie exactly at the midpoints skips
      // the quality check.
      for (int m = 0; m < 6 && straight; ++m)
        for (std::size_t j = 0; j < 3; ++j)
          straight = straight && at(4 + m)[j] == 0.5 * (at(edge[m][0])[j] + at(edge[m][1])[j]);
      if (straight) continue;
      element_coordinates(deck, el, xyz);
      double least = 1.0;
      // Points 0 to rule_points()-1 are the rule's points and the rest are the nodes, as in
      // check_shapes; least starts at 1.0, so values above 1 never raise it.
      for (int p = 0; p < shape.rule_points() + shape.nodes(); ++p)
        least = std::min(least, shape.quality(p, xyz[0].data(), xyz[1].data(), xyz[2].data()));
      if (least > 1e-3) continue;
      for (int m = 0; m < 6; ++m)
        for (std::size_t j = 0; j < 3; ++j)
          at(4 + m)[j] = 0.5 * (at(edge[m][0])[j] + at(edge[m][1])[j]);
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
  // first_bad gives the index of the first failing point, or a negative value when none fails, and
  // sets q to the value found there. For example, with 8 rule points, p = 10 is reported as "its
  // node 3".
  std::array<std::array<double, 21>, 3> xyz{};
  for (std::size_t i = 0; i < deck.elements.size(); ++i) {
    element_coordinates(deck, deck.elements[i], xyz);
    double q = 0.0;
    const int p = shape.first_bad(xyz[0].data(), xyz[1].data(), xyz[2].data(), q);
    if (p < 0) continue;
    // Index i of deck.elements is index i of dom.elements, because place_elements appends in that
    // order.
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

// Codes (1 fixed) and prescribed values: temperature and transport fields
// always fixed; the pressure an unknown only at the corners of mixed
// elements.
void write_codes(const Domain& dom, const Boundary& b, const std::map<std::int64_t, int>& number,
                 const std::vector<bool>& corner, const Options& opt, double tol,
                 DeckModel& deck) {
  // Every code starts at 1 (fixed). role is indexed by deck number; gmsh tags outside the
  // numbering, such as face-centre nodes on the boundary, are ignored.
  const ElementKind& kind = *dom.kind;
  const int NP = static_cast<int>(deck.X.size());
  deck.codes.assign(static_cast<std::size_t>(NP), std::array<int, 11>{});
  std::vector<int> role(static_cast<std::size_t>(NP) + 1, 0);  // 1 wall, 2 inlet, 3 outlet
  auto mark = [&](const std::set<std::int64_t>& tags, int r) {
    for (auto t : tags)
      if (const auto it = number.find(t); it != number.end())
        role[static_cast<std::size_t>(it->second)] = r;
  };
  // Later marks overwrite earlier ones, so a node in both wall and inlet counts as inlet, and one
  // in both wall and outlet counts as wall.
  mark(b.outlet, 3);
  mark(b.wall, 1);
  mark(b.inlet, 2);
  for (int n = 1; n <= NP; ++n) {
    auto& code = deck.codes[static_cast<std::size_t>(n - 1)];
    code.fill(1);
    const int r = role[static_cast<std::size_t>(n)];
    // The three velocity codes are fixed on wall and inlet nodes and left free elsewhere; the z
    // velocity of a plane mesh is always fixed.
    const int v = (r == 1 || r == 2) ? 1 : 0;
    const bool on_axis =
        opt.axisymmetric && std::abs(deck.X[static_cast<std::size_t>(n - 1)][0]) <= tol;
    // On an axisymmetric mesh, a node within tol of x = 0 also has its x velocity fixed.
    code[0] = on_axis ? 1 : v;
    code[1] = v;
    code[2] = dom.dim == 3 ? v : 1;
    // The pressure is an unknown (0) only at corner nodes of a mixed kind; everywhere else it is
    // fixed.
    code[3] = kind.mixed && corner[static_cast<std::size_t>(n)] ? 0 : 1;
    if (r == 1) ++deck.wall_nodes;
    if (r == 2) ++deck.inlet_nodes;
    if (r == 3) ++deck.outlet_nodes;
    // Each entry is {node, direction, value}: inlet node 17 with inlet_direction 1 and velocity
    // 2.0 gives {17, 1, 2.0}. A component that is not fixed, or the x component on the axis, gets
    // no entry.
    if (r == 2 && opt.inlet_velocity != 0.0 &&
        code[static_cast<std::size_t>(opt.inlet_direction - 1)] == 1 &&
        !(on_axis && opt.inlet_direction == 1))
      deck.prescribed.push_back({double(n), double(opt.inlet_direction), opt.inlet_velocity});
  }
  // Without an outlet nothing sets the pressure level of a mixed mesh.
  if (kind.mixed && deck.outlet_nodes == 0) {
    // The scan takes the first corner node in deck order and stops once pressure_fixed_node is
    // set. Every element marks its corners, so such a node exists.
    for (int n = 1; n <= NP && deck.pressure_fixed_node == 0; ++n)
      if (corner[static_cast<std::size_t>(n)]) deck.pressure_fixed_node = n;
    deck.codes[static_cast<std::size_t>(deck.pressure_fixed_node - 1)][3] = 1;
  }
}

}  // namespace

// ---- public ---------------------------------------------------------------

// split pending
// NOLINTNEXTLINE(readability-function-size,readability-function-cognitive-complexity)
MshMesh read_msh(std::istream& in, const std::string& file) {
  // Scans line by line: a blank line is passed over, a known section goes to its reader, and any
  // other "$" section is skipped. Before $MeshFormat every non-blank line is refused. A second
  // $Nodes, $Elements or $Entities is refused. $Entities must come before the nodes and elements
  // so that read_elements_4 sees the groups; in a 2.x file $Entities is skipped.
  Lines L(in, file);
  MshMesh m;
  m.file = file;
  EntityGroups groups;
  bool have_entities = false, have_nodes = false, have_elements = false;
  std::string line;
  while (L.next(line)) {
    const auto w = words(line);
    if (w.empty()) continue;
    const std::string& s = w[0];
    if (s == "$MeshFormat") {
      const auto f = fields(L, "$MeshFormat", 3);
      m.version = f[0];
      // The second field of $MeshFormat is the file type, where non-zero means binary; the version
      // must start with "2." or be exactly "4.1".
      if (to_int(L, f[1]) != 0)
        L.fail(
            "a binary mesh file; save it as ASCII (gmsh option -format msh41 or msh22 "
            "with Mesh.Binary = 0)");
      if (m.version.rfind("2.", 0) != 0 && m.version != "4.1")
        L.fail("mesh format " + m.version +
               ": versions 2.2 and 4.1 are read (gmsh -format "
               "msh22 or msh41)");
      end_of(L, "$EndMeshFormat");
    } else if (m.version.empty()) {
      L.fail("not a gmsh mesh file: it does not begin with $MeshFormat");
    } else if ((s == "$Nodes" && have_nodes) || (s == "$Elements" && have_elements) ||
               (s == "$Entities" && have_entities)) {
      L.fail("a second " + s + " section");
    } else if (s == "$PhysicalNames") {
      read_names(L, m);
    } else if (s == "$Entities" && m.version == "4.1") {
      if (have_nodes || have_elements) L.fail("$Entities after the nodes or elements");
      read_entities_4(L, groups);
      have_entities = true;
    } else if (s == "$Nodes") {
      if (m.version == "4.1")
        read_nodes_4(L, m);
      else
        read_nodes_2(L, m);
      have_nodes = true;
    } else if (s == "$Elements") {
      if (m.version == "4.1")
        read_elements_4(L, m, have_entities ? &groups : nullptr);
      else
        read_elements_2(L, m);
      have_elements = true;
    } else if (s[0] == '$') {
      skip_section(L, s);
    }
  }
  // Reached for an empty file, or one holding only blank lines.
  if (m.version.empty()) throw ImportError(file + ": not a gmsh mesh file (no $MeshFormat)");
  if (!have_nodes || !have_elements)
    throw ImportError(file + ": the file has no " + (have_nodes ? "$Elements" : "$Nodes") +
                      " section (gmsh saves only the elements of physical groups: give the "
                      "domain one, or set Mesh.SaveAll = 1)");
  // After this check every element node is in m.nodes, which the .at() lookups of number_nodes
  // rely on.
  for (const MshElement& e : m.elements)
    for (std::int64_t g : e.nodes)
      if (m.nodes.count(g) == 0)
        throw ImportError(file + ":" + std::to_string(e.line) + ": node " + std::to_string(g) +
                          " of element " + std::to_string(e.tag) + " is not in $Nodes");
  return m;
}

// Linear search of KINDS; nullptr for any type outside the table.
const ElementKind* element_kind(int type) {
  for (const ElementKind& k : KINDS)
    if (k.gmsh_type == type) return &k;
  return nullptr;
}

// Gives, for each of this program's kind.nodes local nodes, the gmsh local index of the same
// reference node. For the quad, our corner (1,1) is gmsh corner 2, so the corners map to
// {2,3,0,1}; mirrored they map to {3,2,1,0}.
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
  // A further node is found by turning its corner set into gmsh corners and searching gmsh's list
  // for the same set, at index nc + j. Our quad edge {0,1} becomes {2,3}, which is gmsh's entry 2,
  // so node 6. The full 9-node map is {2,3,0,1,6,7,4,5,8}. A node left unmatched stays -1.
  for (int k = nc; k < kind.nodes; ++k) {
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

// number_nodes must fill deck.X before place_elements reads it, and corner passes from
// place_elements to write_codes. Only 10-node tetrahedra (type 11) are mended, and before
// check_shapes, so the check judges the mended shape. The ElementShape uses this program's node
// count, 21 for the 27-node hexahedron.
DeckModel build_deck(const MshMesh& mesh, const Options& opt) {
  // Mapping: the domain's elements and the boundary groups, the deck's node
  // numbers and the elements in this program's order, checked as the
  // analysis checks them; writing: the codes and prescribed values.
  const Domain dom = domain_of(mesh, opt);
  const Boundary boundary = boundary_of(mesh, dom.dim);
  DeckModel deck;
  deck.kind = dom.kind;
  std::map<std::int64_t, int> number;
  const double tol = number_nodes(mesh, dom, opt, number, deck);
  std::vector<bool> corner;
  place_elements(mesh, dom, number, deck, corner);
  const ElementShape shape(dom.dim, dom.kind->nodes);
  if (dom.kind->gmsh_type == 11) mend_folded_tets(deck, shape);
  check_shapes(mesh, dom, deck, shape);
  write_codes(dom, boundary, number, corner, opt, tol, deck);
  return deck;
}

DeckCards deck_cards(const DeckModel& deck, const Options& opt, const std::string& file) {
  const ElementKind& k = *deck.kind;
  const int NP = static_cast<int>(deck.X.size());
  const int NET = static_cast<int>(deck.elements.size());
  const bool transient = opt.steps > 0;
  const int NETIP = k.dim;
  const int NDIM = k.nodes;
  // Mixed kinds carry the pressure as an unknown and get no penalty; other kinds get 1e7 times the
  // viscosity, so a viscosity of 0.01 gives 1e5, and IPENAL on the basic-data card is 1 for those
  // kinds only.
  const double PENALT = k.mixed ? 0.0 : 1e7 * opt.viscosity;
  DeckCards out(file);
  if (opt.free_format) out.choose_free();
  // The title line is cut to its first 80 characters.
  out.line(opt.title.substr(0, std::min<std::size_t>(opt.title.size(), 80)));
  out.format_card();
  out.line("C  NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK");
  // The values follow the field names of the comment line above; NSTAC is 0 for a transient run
  // (steps > 0) and 1 otherwise.
  out.card("(I10,15I5)", {NP, 1, 1, transient ? 0 : 1, 1, 1, 1, k.mixed ? 0 : 1, 0, 0, 1},
           "basic-data card", 1);
  out.line("C  IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS");
  out.card("(4I5,1P,2E10.2,0P,5I5)", {1, 0, 0, 30, 0.0, 1e-6, 1, 0, 0, 0, 1}, "control card", 1);
  out.line("C  IREST INIUNV / steps and step size of the period");
  out.card("(2I5)", {1, 0}, "restart card", 1);
  // A steady run writes one period of a single step of size 1.0.
  out.card("(I5,1P,E10.3)", {transient ? opt.steps : 1, transient ? opt.dt : 1.0}, "period card",
           1);
  out.line("C  NODES: NUMBER, 11 CONSTRAINT CODES (1 FIXED), X, Y, Z");
  for (int n = 1; n <= NP; ++n) {
    const auto& c = deck.codes[static_cast<std::size_t>(n - 1)];
    const auto& x = deck.X[static_cast<std::size_t>(n - 1)];
    out.list_card("(I8,11I2,3(1P,E17.9))",
                  {n, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], x[0],
                   x[1], x[2]},
                  "node card of node", n);
  }
  out.line("C  NETIP NET INDAX IMOTN");
  out.card("(I5,I10,7I5)", {NETIP, NET, opt.axisymmetric ? 1 : 0, 0, 0}, "element-group card", 1);
  out.card("(3I5,1P,E10.3)", {1, 1, NDIM, PENALT}, "group data card", 1);
  for (int e = 1; e <= NET; ++e) {
    const auto& n = deck.elements[static_cast<std::size_t>(e - 1)];
    const char* what = "element card of element";
    auto at = [&](int i) { return n[static_cast<std::size_t>(i - 1)]; };
    // The card layout depends only on the node count: 4 serves both quadrilaterals and tetrahedra,
    // 8 and 10 fit on one card, and 9 and the 27-node hexahedron's 21 nodes are split over two
    // cards.
    if (NDIM == 4)
      out.card("(11I10)", {e, at(1), at(2), at(3), at(4), 1}, what, e);
    else if (NDIM == 8)
      out.card("(11I10)", {e, at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), 1}, what,
               e);
    else if (NDIM == 9) {
      out.card("(11I10)", {e, at(1), at(2), at(3), at(4), at(5)}, what, e);
      out.card("(13I5)", {at(5), at(6), at(7), at(8), at(9)}, what, e);
    } else if (NDIM == 10) {
      out.card("(13I5)",
               {e, at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10)}, what,
               e);
    } else {
      out.card("(13I5)", {e, at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8)}, what, e);
      out.card("(13I5)",
               {at(9), at(10), at(11), at(12), at(13), at(14), at(15), at(16), at(17), at(18),
                at(19), at(20), at(21)},
               what, e);
    }
  }
  out.line("C  DENS INDAMI INDLDL / GX GY GZ AMI BETA TETA0");
  // The density goes on the first material card and the viscosity sits in the AMI slot of the
  // second.
  out.card("(1P,E10.3,0P,2I5)", {opt.density, 0, 0}, "material card", 1);
  out.card("(1P,6E10.3)", {0.0, 0.0, 0.0, opt.viscosity, 0.0, 0.0}, "material card", 2);
  out.line("C  NUMZAD NUMST / node, field, time function, value");
  out.card("(2I5)", {static_cast<int>(deck.prescribed.size()), 0}, "count card", 1);
  // Each prescribed card holds node, direction, time function 1 and value, from the entries
  // write_codes built.
  for (const auto& p : deck.prescribed)
    out.list_card("(I8,2I3,1P,E17.9)", {static_cast<int>(p[0]), static_cast<int>(p[1]), 1, p[2]},
                  "prescribed-value card of node", static_cast<long>(p[0]));
  out.card("(5F10.3)", {0.0, 0.0, 0.0, 0.0, 0.0}, "initial-value card", 1);
  // One constant time function that lasts past the end of the run.
  const double end = transient ? opt.dt * opt.steps : 1.0;
  out.card("(2I5)", {1, 2}, "time-function count card", 1);
  out.card("(2I5)", {1, 2}, "time-function card", 1);
  out.card("(1P,2E10.3)", {0.0, 1.0}, "time-function point", 1);
  // The last point lies at the larger of 1e6 and ten times the run's end: dt 0.01 with 500 steps
  // ends at 5, which gives 1e6, and a steady run, taken as ending at 1, also gives 1e6.
  out.card("(1P,2E10.3)", {std::max(1e6, 10.0 * end), 1.0}, "time-function point", 2);
  out.line("STOP");
  return out;
}

}  // namespace flowfe::gmsh
