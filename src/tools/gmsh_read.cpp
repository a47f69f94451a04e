// Reading gmsh's ASCII mesh files, versions 2.x and 4.1.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

#include "tools/gmsh_detail.hpp"

namespace flowfe::gmsh {

using namespace detail;

namespace {

// The lines of the file with their numbers, read one section at a time.
class Lines {
 public:
  Lines(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {}
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++no_;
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

std::vector<std::string> words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  std::string x;
  while (s >> x) w.push_back(x);
  return w;
}

std::int64_t to_int(const Lines& L, const std::string& w) {
  std::int64_t v = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  if (r.ec != std::errc() || r.ptr != w.data() + w.size())
    L.fail("'" + w + "' is not an integer");
  return v;
}

double to_real(const Lines& L, const std::string& w) {
  char* end = nullptr;
  const double v = std::strtod(w.c_str(), &end);
  if (w.empty() || *end != '\0' || !std::isfinite(v)) L.fail("'" + w + "' is not a number");
  return v;
}

// `n` numbers of one line; a line of the next section ($End...) in their
// place says that the section holds fewer entries than its count.
std::vector<std::string> fields(Lines& L, const char* what, std::size_t n) {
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
  const std::int64_t n = to_int(L, w);
  if (n < 0) L.fail(std::string("negative ") + what + " " + std::to_string(n));
  return n;
}

void skip_section(Lines& L, const std::string& name) {
  const std::string end = "$End" + name.substr(1);
  std::string line;
  while (L.next(line))
    if (line.rfind(end, 0) == 0) return;
  L.fail("no " + end + " for " + name);
}

void end_of(Lines& L, const char* end) {
  const auto w = words(L.need(end));
  if (w.empty() || w[0] != end)
    L.fail(std::string(end) + " expected: the section holds more entries than its count says");
}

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
  const auto [at, fresh] = m.node_lines.try_emplace(tag, L.no());
  if (!fresh)
    L.fail("node tag " + std::to_string(tag) + " is already given on line " +
           std::to_string(at->second));
  m.nodes[tag] = x;
}

// Element `e`, refused when its tag is given twice or its node count is not
// its type's.
void add_element(const Lines& L, MshMesh& m, MshElement e, std::set<std::int64_t>& tags) {
  if (!tags.insert(e.tag).second)
    L.fail("element tag " + std::to_string(e.tag) + " is already given");
  const int n = type_nodes(e.type);
  if (n > 0 && static_cast<int>(e.nodes.size()) != n)
    L.fail("element " + std::to_string(e.tag) + " has " + std::to_string(e.nodes.size()) +
           " nodes; a " + type_name(e.type) + " has " + std::to_string(n));
  m.elements.push_back(std::move(e));
}

// $Nodes, or $ParametricNodes (gmsh's Mesh.SaveParametric): a node's tag
// and x, y, z, then in $ParametricNodes the dimension and tag of its entity
// and its parameters on it, which the deck does not need.
void read_nodes_2(Lines& L, MshMesh& m, const std::string& section) {
  const char* what = section.c_str();
  const auto n = count_of(L, fields(L, what, 1)[0], "number of nodes");
  for (std::int64_t i = 0; i < n; ++i) {
    const auto w = fields(L, what, 4);
    add_node(L, m, to_int(L, w[0]), {to_real(L, w[1]), to_real(L, w[2]), to_real(L, w[3])});
  }
  end_of(L, ("$End" + section.substr(1)).c_str());
}

// Whether `e` (of elementary entity `entity`) is a copy of the element `last`
// read before it in another physical group: a format 2 file gives an element
// of an entity in several groups once per group, with the same type, entity
// and nodes.  The copy's group joins the element's.
bool merged_copy(MshElement& last, std::int64_t last_entity, const MshElement& e,
                 std::int64_t entity) {
  if (e.physicals.empty() || entity != last_entity || e.type != last.type ||
      e.nodes != last.nodes)
    return false;
  if (std::find(last.physicals.begin(), last.physicals.end(), e.physicals[0]) !=
      last.physicals.end())
    return false;
  last.physicals.push_back(e.physicals[0]);
  return true;
}

void read_elements_2(Lines& L, MshMesh& m) {
  const auto n = count_of(L, fields(L, "$Elements", 1)[0], "number of elements");
  std::set<std::int64_t> tags;
  std::int64_t last_entity = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto w = fields(L, "$Elements", 3);
    MshElement e;
    e.line = L.no();
    e.tag = to_int(L, w[0]);
    e.type = static_cast<int>(to_int(L, w[1]));
    const auto ntags = count_of(L, w[2], "number of tags");
    if (static_cast<std::int64_t>(w.size()) < 3 + ntags)
      L.fail("the element has fewer tags than it says");
    if (ntags >= 1 && to_int(L, w[3]) != 0)
      e.physicals.push_back(static_cast<int>(to_int(L, w[3])));
    const std::int64_t entity = ntags >= 2 ? to_int(L, w[4]) : 0;
    e.entity = static_cast<int>(entity);
    for (std::size_t k = 3 + static_cast<std::size_t>(ntags); k < w.size(); ++k)
      e.nodes.push_back(to_int(L, w[k]));
    if (!m.elements.empty() && merged_copy(m.elements.back(), last_entity, e, entity)) continue;
    last_entity = entity;
    add_element(L, m, std::move(e), tags);
  }
  end_of(L, "$EndElements");
}

// The entities of a 4.1 file with the physical tags of each, by (dimension,
// entity tag).  A partitioned file (gmsh -part) names in its blocks the
// entities of $PartitionedEntities, each the region of a model entity, its
// parent, in one partition; the partitioned entities of a parent of a
// higher dimension (the curves and points where the partitions meet) and
// the ghost cells belong to no group of their own, and their elements are
// left out.
struct Entities {
  bool given = false;  // $Entities read
  std::map<std::pair<int, int>, std::vector<int>> groups, partitioned;
  // The model entity, of its own dimension, of a partitioned entity.
  std::map<std::pair<int, int>, int> parents;
  std::set<std::pair<int, int>> left_out;
  std::set<int> ghosts;  // entity tags of ghost cells
  // The partitions of a partitioned file, and those its partitioned
  // entities of each dimension lie in (a file of a split mesh holds one
  // partition's).
  std::int64_t partitions = 0;
  std::array<std::set<std::int64_t>, 4> parts_of_dim;
  std::vector<int> none;  // the groups of an entity of a file without $Entities
};

// The physical tags at `at` of an entity line: their count and the tags.
std::vector<int> physical_tags(const Lines& L, const std::vector<std::string>& w,
                               std::size_t at) {
  if (w.size() <= at) L.fail("an entity line ends before its physical tags");
  const auto np = count_of(L, w[at], "number of physical tags");
  if (static_cast<std::int64_t>(w.size()) < static_cast<std::int64_t>(at) + 1 + np)
    L.fail("an entity has fewer physical tags than it says");
  std::vector<int> tags;
  for (std::size_t k = 0; k < static_cast<std::size_t>(np); ++k)
    tags.push_back(static_cast<int>(to_int(L, w[at + 1 + k])));
  return tags;
}

void read_entities_4(Lines& L, Entities& E) {
  const auto c = fields(L, "$Entities", 4);
  for (int dim = 0; dim <= 3; ++dim) {
    const auto n = count_of(L, c[static_cast<std::size_t>(dim)], "number of entities");
    for (std::int64_t i = 0; i < n; ++i) {
      const auto w = fields(L, "$Entities", dim == 0 ? 5 : 8);
      // A point: tag x y z; a curve, surface or volume: tag and its box.
      const auto [g, fresh] = E.groups.try_emplace({dim, static_cast<int>(to_int(L, w[0]))});
      if (!fresh)
        L.fail("entity " + w[0] + " of dimension " + std::to_string(dim) + " is given twice");
      g->second = physical_tags(L, w, dim == 0 ? 4 : 7);
    }
  }
  end_of(L, "$EndEntities");
  E.given = true;
}

// One line of $PartitionedEntities: tag, the parent's dimension and tag, the
// partitions (a count and the numbers), a point or a box, the physical tags.
void read_partitioned_entity(Lines& L, Entities& E, int dim) {
  const auto w = fields(L, "$PartitionedEntities", 4);
  const std::pair<int, int> key{dim, static_cast<int>(to_int(L, w[0]))};
  const int parent_dim = static_cast<int>(to_int(L, w[1]));
  const auto nparts = count_of(L, w[3], "number of partitions");
  const std::size_t at = 4 + static_cast<std::size_t>(nparts) + (dim == 0 ? 3 : 6);
  const auto [g, fresh] = E.partitioned.try_emplace(key, physical_tags(L, w, at));
  if (!fresh)
    L.fail("partitioned entity " + w[0] + " of dimension " + std::to_string(dim) +
           " is given twice");
  if (parent_dim > dim) E.left_out.insert(key);
  if (parent_dim == dim) E.parents[key] = static_cast<int>(to_int(L, w[2]));
  for (std::size_t k = 0; parent_dim == dim && k < static_cast<std::size_t>(nparts); ++k)
    E.parts_of_dim[static_cast<std::size_t>(dim)].insert(to_int(L, w[4 + k]));
}

void read_partitioned_4(Lines& L, Entities& E) {
  E.partitions = count_of(L, fields(L, "$PartitionedEntities", 1)[0], "number of partitions");
  const auto ghosts =
      count_of(L, fields(L, "$PartitionedEntities", 1)[0], "number of ghost entities");
  for (std::int64_t i = 0; i < ghosts; ++i)
    E.ghosts.insert(static_cast<int>(to_int(L, fields(L, "$PartitionedEntities", 2)[0])));
  const auto c = fields(L, "$PartitionedEntities", 4);
  for (int dim = 0; dim <= 3; ++dim) {
    const auto n = count_of(L, c[static_cast<std::size_t>(dim)], "number of entities");
    for (std::int64_t i = 0; i < n; ++i) read_partitioned_entity(L, E, dim);
  }
  end_of(L, "$EndPartitionedEntities");
}

// The header of a 4.1 $Nodes or $Elements section: blocks, entries and the
// range of the tags; the blocks must hold the entries it counts.
struct BlockHeader {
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

void known_dimension(const Lines& L, int dim) {
  if (dim < 0 || dim > 3)
    L.fail("block of dimension " + std::to_string(dim) + ": dimensions are 0 to 3");
}

// The physical tags of the elements of a block on entity `entity` of
// dimension `dim`, which $Entities or $PartitionedEntities must hold (when
// the file has them); nullptr when the block's elements are left out.
const std::vector<int>* block_groups(const Lines& L, const Entities& E, int dim, int entity) {
  known_dimension(L, dim);
  const std::pair<int, int> key{dim, entity};
  if (E.left_out.count(key) != 0) return nullptr;
  if (const auto p = E.partitioned.find(key); p != E.partitioned.end()) return &p->second;
  if (!E.partitioned.empty() && E.ghosts.count(entity) != 0) return nullptr;
  if (const auto g = E.groups.find(key); g != E.groups.end()) return &g->second;
  if (E.given)
    L.fail("the block names entity " + std::to_string(entity) + " of dimension " +
           std::to_string(dim) + ", which " +
           (E.partitioned.empty() ? "$Entities does not hold"
                                  : "neither $Entities nor $PartitionedEntities holds"));
  return &E.none;
}

void read_nodes_4(Lines& L, MshMesh& m) {
  BlockHeader head = block_header(L, "$Nodes");
  for (std::int64_t b = 0; b < head.blocks; ++b) {
    const auto bh = fields(L, "$Nodes", 4);
    const int dim = static_cast<int>(to_int(L, bh[0]));
    // The nodes' entities carry no groups: only the dimension is checked.
    known_dimension(L, dim);
    const bool parametric = to_int(L, bh[2]) != 0;
    const auto n = count_of(L, bh[3], "number of nodes in the block");
    std::vector<std::int64_t> tags;
    for (std::int64_t i = 0; i < n; ++i) {
      tags.push_back(to_int(L, fields(L, "$Nodes", 1)[0]));
      head.take(L, tags.back(), "node tag");
    }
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

void read_elements_4(Lines& L, MshMesh& m, const Entities& E) {
  BlockHeader head = block_header(L, "$Elements");
  std::set<std::int64_t> tags;
  for (std::int64_t b = 0; b < head.blocks; ++b) {
    const auto bh = fields(L, "$Elements", 4);
    const int dim = static_cast<int>(to_int(L, bh[0]));
    const int entity = static_cast<int>(to_int(L, bh[1]));
    const std::vector<int>* groups = block_groups(L, E, dim, entity);
    const auto parent = E.parents.find({dim, entity});
    const int type = static_cast<int>(to_int(L, bh[2]));
    if (type_dim(type) >= 0 && type_dim(type) != dim)
      L.fail("a block of dimension " + std::to_string(dim) + " holds " + plural(type_name(type)) +
             " (dimension " + std::to_string(type_dim(type)) + ")");
    const auto n = count_of(L, bh[3], "number of elements in the block");
    for (std::int64_t i = 0; i < n; ++i) {
      const auto w = fields(L, "$Elements", 2);
      MshElement e;
      e.line = L.no();
      e.tag = to_int(L, w[0]);
      head.take(L, e.tag, "element tag");
      if (groups == nullptr) continue;  // where partitions meet
      e.type = type;
      e.physicals = *groups;
      e.entity = parent == E.parents.end() ? entity : parent->second;
      for (std::size_t k = 1; k < w.size(); ++k) e.nodes.push_back(to_int(L, w[k]));
      add_element(L, m, std::move(e), tags);
    }
  }
  head.close(L, "$Elements");
  end_of(L, "$EndElements");
}

}  // namespace

namespace {

// What the sections read so far gave, for the order and the repeats a file
// may have.
struct Reading {
  MshMesh m;
  Entities entities;
  std::set<std::string> seen;  // the sections of SECTIONS read
  bool has_nodes() const { return seen.count("$Nodes") + seen.count("$ParametricNodes") > 0; }
};

// The sections read once each; any other is skipped ($PhysicalNames may come
// more than once).
constexpr const char* SECTIONS[] = {"$Entities", "$PartitionedEntities", "$Nodes",
                                    "$ParametricNodes", "$Elements"};

// $MeshFormat: an ASCII file of version 2.x or 4.1.
void read_format(Lines& L, MshMesh& m) {
  const auto f = fields(L, "$MeshFormat", 3);
  m.version = f[0];
  if (to_int(L, f[1]) != 0)
    L.fail(
        "a binary mesh file; save it as ASCII (gmsh option -format msh41 or msh22 "
        "with Mesh.Binary = 0)");
  if (m.version.rfind("2.", 0) != 0 && m.version != "4.1")
    L.fail("mesh format " + m.version +
           ": versions 2.2 and 4.1 are read (gmsh -format "
           "msh22 or msh41)");
  end_of(L, "$EndMeshFormat");
}

// A section given twice, or the entities after the nodes or elements that
// name them, is refused.
void check_order(const Lines& L, const std::string& s, const Reading& r) {
  const bool nodes = s == "$Nodes" || s == "$ParametricNodes";
  if (r.seen.count(s) != 0 || (nodes && r.has_nodes())) L.fail("a second " + s + " section");
  if ((s == "$Entities" || s == "$PartitionedEntities") &&
      (r.has_nodes() || r.seen.count("$Elements") != 0))
    L.fail(s + " after the nodes or elements");
  if (s == "$PartitionedEntities" && r.seen.count("$Entities") == 0)
    L.fail("$PartitionedEntities before $Entities");
}

// The section that begins with the word `s` (after $MeshFormat); a section
// this importer does not read is skipped.
void read_section(Lines& L, const std::string& s, Reading& r) {
  const bool v41 = r.m.version == "4.1";
  const bool once = std::find(std::begin(SECTIONS), std::end(SECTIONS), s) != std::end(SECTIONS);
  const bool entities = s == "$Entities" || s == "$PartitionedEntities";
  if (!once || (entities && !v41)) {
    if (s == "$PhysicalNames")
      read_names(L, r.m);
    else if (s[0] == '$')
      skip_section(L, s);
    return;
  }
  check_order(L, s, r);
  r.seen.insert(s);
  if (s == "$Entities")
    read_entities_4(L, r.entities);
  else if (s == "$PartitionedEntities")
    read_partitioned_4(L, r.entities);
  else if (s == "$Elements" && v41)
    read_elements_4(L, r.m, r.entities);
  else if (s == "$Elements")
    read_elements_2(L, r.m);
  else if (s == "$Nodes" && v41)
    read_nodes_4(L, r.m);
  else if (v41)
    L.fail(
        "$ParametricNodes is a section of format 2: a 4.1 file gives the parameters of its "
        "nodes in $Nodes");
  else
    read_nodes_2(L, r.m, s);
}

// A file that gave a mesh: its nodes and elements, and every node of an
// element among the nodes.
void check_whole(const Reading& r, const std::string& file) {
  const MshMesh& m = r.m;
  if (m.version.empty()) throw ImportError(file + ": not a gmsh mesh file (no $MeshFormat)");
  if (!r.has_nodes() || r.seen.count("$Elements") == 0)
    throw ImportError(file + ": the file has no " + (r.has_nodes() ? "$Elements" : "$Nodes") +
                      " section (gmsh saves only the elements of physical groups: give the "
                      "domain one, or set Mesh.SaveAll = 1)");
  for (const MshElement& e : m.elements)
    for (std::int64_t g : e.nodes)
      if (m.nodes.count(g) == 0)
        throw ImportError(file + ":" + std::to_string(e.line) + ": node " + std::to_string(g) +
                          " of element " + std::to_string(e.tag) + " is not in $Nodes");
}

// A file of a partitioned mesh holds all its partitions: one file of a
// split mesh (gmsh -part_split) is a region of the domain.
void check_all_partitions(const Entities& E, const std::string& file) {
  int dim = 3;
  while (dim > 0 && E.parts_of_dim[static_cast<std::size_t>(dim)].empty()) --dim;
  const auto& parts = E.parts_of_dim[static_cast<std::size_t>(dim)];
  if (E.partitions <= 0 || static_cast<std::int64_t>(parts.size()) >= E.partitions) return;
  std::string list;
  for (const std::int64_t p : parts) list += (list.empty() ? "" : ", ") + std::to_string(p);
  throw ImportError(file + ": the file holds partition" + (parts.size() > 1 ? "s " : " ") + list +
                    " of the " + std::to_string(E.partitions) +
                    " of a mesh saved one file per partition (gmsh -part_split): it is a region "
                    "of the domain; import the whole mesh, saved in one file (without "
                    "-part_split)");
}

}  // namespace

MshMesh read_msh(std::istream& in, const std::string& file) {
  Lines L(in, file);
  Reading r;
  r.m.file = file;
  std::string line;
  while (L.next(line)) {
    const auto w = words(line);
    if (w.empty()) continue;
    if (w[0] == "$MeshFormat")
      read_format(L, r.m);
    else if (r.m.version.empty())
      L.fail("not a gmsh mesh file: it does not begin with $MeshFormat");
    else
      read_section(L, w[0], r);
  }
  check_whole(r, file);
  check_all_partitions(r.entities, file);
  return std::move(r.m);
}

}  // namespace flowfe::gmsh
