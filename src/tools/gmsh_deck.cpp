// A deck from a gmsh mesh: the domain and the boundary groups, the deck's
// node numbers, the codes and prescribed values, and the deck's cards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>

#include "core/axis_rounding.hpp"
#include "core/record_io.hpp"
#include "tools/gmsh_detail.hpp"

namespace flowfe::gmsh {

using namespace detail;

// "mesh.msh:12: " for the messages of the deck's phases.
std::string detail::at_line(const MshMesh& mesh, long line) {
  return mesh.file + ":" + std::to_string(line) + ": ";
}

std::string detail::group_name(const MshMesh& mesh, int d, int tag) {
  const auto it = mesh.names.find({d, tag});
  return it == mesh.names.end() ? "" : it->second;
}

bool detail::in_group(const MshMesh& mesh, const MshElement& e, const std::string& name) {
  const int d = type_dim(e.type);
  return std::any_of(e.physicals.begin(), e.physicals.end(),
                     [&](int tag) { return group_name(mesh, d, tag) == name; });
}

namespace {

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
  std::set<std::int64_t> wall, inlet, outlet;
  int points = 0;  // point elements of physical groups, left out
};

Boundary boundary_of(const MshMesh& mesh, int dim) {
  Boundary b;
  bool any_group = false;
  for (const auto& e : mesh.elements) {
    const int d = type_dim(e.type);
    if (d >= dim) continue;
    // A group of points (a physical point) sets no condition of the deck.
    if (d == 0) {
      b.points += e.physicals.empty() ? 0 : 1;
      continue;
    }
    for (int tag : e.physicals) {
      const std::string name = group_name(mesh, d, tag);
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
  if (!any_group || (b.wall.empty() && b.inlet.empty()))
    throw ImportError(mesh.file +
                      ": the mesh has no physical group named wall or inlet: the deck would "
                      "have no boundary conditions");
  return b;
}

// "-1.5e-08" for the messages: a coordinate as it is, not rounded to zero.
std::string coordinate_text(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.12g", v);
  return b;
}

// A node of the domain far outside the box of all the others, in one of the
// axes: alone at one end of the sorted coordinates, a thousand times the
// extent of the others beyond them.  The elements through it would span the
// mesh (a mistyped or overflowed coordinate, x = -2147483649), and every
// other check would be judged on the wrong scale: refused, naming it.
void check_no_stray_node(const MshMesh& mesh, const std::map<std::int64_t, int>& number,
                         const DeckModel& deck) {
  if (number.size() < 3) return;
  std::vector<std::pair<double, std::int64_t>> v;
  v.reserve(number.size());
  for (std::size_t a = 0; a < 3; ++a) {
    v.clear();
    for (const auto& [tag, n] : number)
      v.emplace_back(deck.X[static_cast<std::size_t>(n - 1)][a], tag);
    std::sort(v.begin(), v.end());
    const std::size_t last = v.size() - 1;
    const double low_gap = v[1].first - v[0].first, high_gap = v[last].first - v[last - 1].first;
    for (const bool low : {true, false}) {
      const double gap = low ? low_gap : high_gap;
      const double rest = low ? v[last].first - v[1].first : v[last - 1].first - v[0].first;
      if (!(gap > 1e3 * rest) || !(rest > 0.0)) continue;
      const std::int64_t tag = (low ? v[0] : v[last]).second;
      const char axis = static_cast<char>('x' + a);
      throw ImportError(at_line(mesh, mesh.node_lines.at(tag)) + "node " + std::to_string(tag) +
                        " has " + axis + " = " + coordinate_text((low ? v[0] : v[last]).first) +
                        ", far outside the rest of the mesh (" + axis + " from " +
                        coordinate_text(low ? v[1].first : v[0].first) + " to " +
                        coordinate_text(low ? v[last].first : v[last - 1].first) +
                        "): a stray node (a mistyped coordinate?); its elements would span the "
                        "mesh");
    }
  }
}

// Deck numbers 1..NP of the nodes of the domain, in the order of their tags,
// with their positions in deck.X; a plane mesh must lie in z = 0 and an
// axisymmetric one at x >= 0 (within the rounding of the radii that the
// analysis allows, axis_rounding.hpp).  Returns that rounding: a node within
// it of x = 0 is on the axis.
double number_nodes(const MshMesh& mesh, const Domain& dom, const Options& opt,
                    std::map<std::int64_t, int>& number, DeckModel& deck) {
  // The nodes the local map takes (a 27-node brick leaves its face centres).
  const std::vector<int> taken = local_map(*dom.kind, false);
  for (const MshElement* e : dom.elements)
    for (int g : taken)
      if (g >= 0) number[e->nodes[static_cast<std::size_t>(g)]] = 0;
  for (auto& [tag, n] : number) {
    deck.X.push_back(mesh.nodes.at(tag));
    n = static_cast<int>(deck.X.size());
  }
  check_no_stray_node(mesh, number, deck);
  double size = 0.0, lo = deck.X.front()[0], hi = lo;
  for (const auto& x : deck.X) {
    for (int a = 0; a < 3; ++a) size = std::max(size, std::abs(x[static_cast<std::size_t>(a)]));
    lo = std::min(lo, x[0]);
    hi = std::max(hi, x[0]);
  }
  const double tol = 1e-9 * std::max(size, 1e-300);
  const double axis = axis_rounding(lo, hi);
  for (const auto& [tag, n] : number) {
    const auto& x = deck.X[static_cast<std::size_t>(n - 1)];
    if (dom.dim == 2 && std::abs(x[2]) > tol)
      throw ImportError(at_line(mesh, mesh.node_lines.at(tag)) +
                        "a plane mesh must lie in the plane z = 0; node " + std::to_string(tag) +
                        " has z = " + coordinate_text(x[2]));
    if (opt.axisymmetric && x[0] < -axis)
      throw ImportError(at_line(mesh, mesh.node_lines.at(tag)) +
                        "an axisymmetric mesh has x as the radius (x >= 0); node " +
                        std::to_string(tag) + " has x = " + coordinate_text(x[0]));
  }
  return axis;
}

// An inlet group that holds no node of the domain, when the file names a
// group "inlet" (a selection that caught nothing, such as a bounding box a
// hair too tight) or an inlet option is given: the deck would have no
// inflow, and the run no flow.
void check_inlet_caught(const MshMesh& mesh, int dim, const Boundary& b,
                        const std::map<std::int64_t, int>& number, const Options& opt) {
  if (std::any_of(b.inlet.begin(), b.inlet.end(), [&](auto t) { return number.count(t) != 0; }))
    return;
  const bool named = std::any_of(mesh.names.begin(), mesh.names.end(), [&](const auto& n) {
    return n.first.first > 0 && n.first.first < dim && n.second == "inlet";
  });
  if (!named && opt.inlet_option.empty()) return;
  throw ImportError(
      mesh.file + ": " +
      (named ? "physical group \"inlet\" holds no element: it caught no side of the domain (a "
               "selection that found nothing, such as a bounding box a hair too tight)"
             : "the mesh has no physical group named \"inlet\"") +
      ", so the deck would have no inflow and the run no flow" +
      (opt.inlet_option.empty() ? "" : ", " + opt.inlet_option + " setting nothing") +
      "; put the inlet's " + (dim == 2 ? "curves" : "surfaces") +
      " in the group (a bounding box reaching a tolerance beyond them on every side)");
}

// Codes (1 fixed) and prescribed values: temperature and transport fields
// always fixed; the pressure an unknown only at the corners of mixed
// elements.
void write_codes(const Domain& dom, const Boundary& b, const std::map<std::int64_t, int>& number,
                 const std::vector<bool>& corner, const Options& opt, double axis,
                 DeckModel& deck) {
  const double U = opt.inlet_velocity;
  const std::array<double, 3>& d = deck.inlet_direction;
  const ElementKind& kind = *dom.kind;
  const int NP = static_cast<int>(deck.X.size());
  deck.codes.assign(static_cast<std::size_t>(NP), std::array<int, 11>{});
  std::vector<int> role(static_cast<std::size_t>(NP) + 1, 0);  // 1 wall, 2 inlet, 3 outlet
  auto mark = [&](const std::set<std::int64_t>& tags, int r) {
    for (auto t : tags)
      if (const auto it = number.find(t); it != number.end())
        role[static_cast<std::size_t>(it->second)] = r;
  };
  mark(b.outlet, 3);
  mark(b.wall, 1);
  mark(b.inlet, 2);
  for (int n = 1; n <= NP; ++n) {
    auto& code = deck.codes[static_cast<std::size_t>(n - 1)];
    code.fill(1);
    const int r = role[static_cast<std::size_t>(n)];
    const int v = (r == 1 || r == 2) ? 1 : 0;
    const bool on_axis =
        opt.axisymmetric && std::abs(deck.X[static_cast<std::size_t>(n - 1)][0]) <= axis;
    code[0] = on_axis ? 1 : v;
    code[1] = v;
    code[2] = dom.dim == 3 ? v : 1;
    code[3] = kind.mixed && corner[static_cast<std::size_t>(n)] ? 0 : 1;
    if (r == 1) ++deck.wall_nodes;
    if (r == 2) ++deck.inlet_nodes;
    if (r == 3) ++deck.outlet_nodes;
    // The inlet velocity U d by components; the radial one is 0 on the axis.
    for (std::size_t i = 0; r == 2 && i < 3; ++i)
      if (U * d[i] != 0.0 && code[i] == 1 && !(on_axis && i == 0))
        deck.prescribed.push_back({double(n), double(i + 1), U * d[i]});
  }
  // Without an outlet nothing sets the pressure level of a mixed mesh.
  if (kind.mixed && deck.outlet_nodes == 0) {
    for (int n = 1; n <= NP && deck.pressure_fixed_node == 0; ++n)
      if (corner[static_cast<std::size_t>(n)]) deck.pressure_fixed_node = n;
    deck.codes[static_cast<std::size_t>(deck.pressure_fixed_node - 1)][3] = 1;
  }
}

}  // namespace

DeckModel build_deck(const MshMesh& mesh, const Options& opt) {
  // Mapping: the domain's elements and the boundary groups, the deck's node
  // numbers and the elements in this program's order, checked as the
  // analysis checks them, and the inlet's normal and velocity direction;
  // writing: the codes and prescribed values.
  check_inlet_function(opt);
  const Domain dom = domain_of(mesh, opt);
  const Boundary boundary = boundary_of(mesh, dom.dim);
  DeckModel deck;
  deck.kind = dom.kind;
  deck.point_elements = boundary.points;
  std::map<std::int64_t, int> number;
  const double axis = number_nodes(mesh, dom, opt, number, deck);
  // The elements themselves before the boundary: a mistyped node tag is
  // named as such, not by the sides it leaves unmatched.
  std::vector<bool> corner;
  place_elements(mesh, dom, number, deck, corner);
  const ElementShape shape(dom.dim, dom.kind->nodes);
  if (dom.kind->gmsh_type == 11) mend_folded_tets(deck, shape);
  check_shapes(mesh, dom, deck, shape);
  check_groups_on_domain(mesh, dom);
  std::set<std::int64_t> no_slip;
  std::set_difference(boundary.wall.begin(), boundary.wall.end(), boundary.inlet.begin(),
                      boundary.inlet.end(), std::inserter(no_slip, no_slip.end()));
  deck.baffle_pairs = check_no_crack(mesh, dom, deck, number, no_slip);
  deck.open_sides = check_boundary_named(mesh, dom, opt, axis);
  check_inlet_caught(mesh, dom.dim, boundary, number, opt);
  const Inlet inlet = inlet_of(mesh, dom, opt);
  deck.inlet_normal = inlet.normal;
  deck.inlet_direction = inlet.direction;
  write_codes(dom, boundary, number, corner, opt, axis, deck);
  return deck;
}

std::string first_inexact_value(const Options& opt) {
  const char* real = "(1P,E10.3)";
  if (opt.steps > 0 && !reads_back(real, opt.dt)) return "--dt";
  if (!reads_back(real, opt.density)) return "--density";
  if (!reads_back(real, opt.viscosity) || !reads_back(real, 1e7 * opt.viscosity))
    return "--viscosity";
  for (const auto& p : opt.inlet_function)
    for (const double v : p)
      if (!reads_back(real, v)) return "--inlet-function";
  return "";
}

DeckCards deck_cards(const DeckModel& deck, const Options& opt, const std::string& file) {
  const ElementKind& k = *deck.kind;
  const int NP = static_cast<int>(deck.X.size());
  const int NET = static_cast<int>(deck.elements.size());
  const bool transient = opt.steps > 0;
  const int NETIP = k.dim;
  const int NDIM = k.nodes;
  const double PENALT = k.mixed ? 0.0 : 1e7 * opt.viscosity;
  DeckCards out(file);
  // A free deck asked for, or one whose values need more digits than a fixed
  // card's four.
  if (opt.free_format || !first_inexact_value(opt).empty()) out.choose_free();
  out.line(opt.title.substr(0, std::min<std::size_t>(opt.title.size(), 80)));
  out.format_card();
  out.line("C  NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK");
  out.card("(I10,15I5)", {NP, 1, 1, transient ? 0 : 1, 1, 1, 1, k.mixed ? 0 : 1, 0, 0, 1},
           "basic-data card", 1);
  out.line("C  IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS");
  out.card("(4I5,1P,2E10.2,0P,5I5)", {1, 0, 0, 30, 0.0, 1e-6, 1, 0, 0, 0, 1}, "control card", 1);
  out.line("C  IREST INIUNV / steps and step size of the period");
  out.card("(2I5)", {1, 0}, "restart card", 1);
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
    if (NDIM == 4)
      out.card("(11I10)", {e, at(1), at(2), at(3), at(4), 1}, what, e);
    else if (NDIM == 5)
      out.card("(13I5)", {e, at(1), at(2), at(3), at(4), at(5)}, what, e);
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
  out.card("(1P,E10.3,0P,2I5)", {opt.density, 0, 0}, "material card", 1);
  out.card("(1P,6E10.3)", {0.0, 0.0, 0.0, opt.viscosity, 0.0, 0.0}, "material card", 2);
  out.line("C  NUMZAD NUMST / node, field, time function, value");
  out.card("(2I5)", {static_cast<int>(deck.prescribed.size()), 0}, "count card", 1);
  for (const auto& p : deck.prescribed)
    out.list_card("(I8,2I3,1P,E17.9)", {static_cast<int>(p[0]), static_cast<int>(p[1]), 1, p[2]},
                  "prescribed-value card of node", static_cast<long>(p[0]));
  out.card("(5F10.3)", {0.0, 0.0, 0.0, 0.0, 0.0}, "initial-value card", 1);
  // The inlet function, or one constant time function that lasts past the
  // end of the run.
  const double end = transient ? opt.dt * opt.steps : 1.0;
  const TimeTable constant{{0.0, 1.0}, {std::max(1e6, 10.0 * end), 1.0}};
  const TimeTable& f = opt.inlet_function.empty() ? constant : opt.inlet_function;
  const int points = static_cast<int>(f.size());
  out.card("(2I5)", {1, points}, "time-function count card", 1);
  out.card("(2I5)", {1, points}, "time-function card", 1);
  for (int j = 1; j <= points; ++j)
    out.card("(1P,2E10.3)",
             {f[static_cast<std::size_t>(j - 1)][0], f[static_cast<std::size_t>(j - 1)][1]},
             "time-function point", j);
  out.line("STOP");
  return out;
}

}  // namespace flowfe::gmsh
