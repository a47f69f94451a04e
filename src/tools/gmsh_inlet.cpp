// The inlet: its inward normal, the direction of its velocity and the time
// function of its values.
//
// The normal of the inlet group is the mean of its faces' inward normals,
// each face weighted by its area (a side of a plane mesh by its length, of an
// axisymmetric one by its length times its mean radius, the area it sweeps).
// A face is turned inward by the element of the domain it bounds: its normal
// points to that element's centre.  The velocity goes along that normal
// unless --inlet-direction gives another direction, which must lie within 60
// degrees of it (a component of at least 0.5 along it); every face of the
// inlet must take the flow in.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <istream>
#include <sstream>

#include "core/record_io.hpp"
#include "tools/gmsh_detail.hpp"

namespace flowfe::gmsh {

using namespace detail;

namespace {

using Vec = std::array<double, 3>;

constexpr const char* AXES[] = {"x", "y", "z"};

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec unit(const Vec& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

// "(1, 0)" in a plane mesh, "(0, 0, 1)" in a solid one.
std::string vec_text(const Vec& a, int dim) {
  std::string s = "(";
  for (int i = 0; i < dim; ++i) {
    char b[32];
    const double v =
        std::abs(a[static_cast<std::size_t>(i)]) < 5e-5 ? 0.0 : a[static_cast<std::size_t>(i)];
    std::snprintf(b, sizeof b, "%.4g", v);
    if (i > 0) s += ", ";
    s += b;
  }
  return s + ")";
}

// The corners of a face of gmsh type `type` (gmsh lists the corners first).
std::size_t face_corners(int type) {
  switch (type) {
    case 2:
    case 9:
      return 3;
    case 3:
    case 10:
    case 16:
      return 4;
    default:
      return 2;
  }
}

// A face with its inward area vector: its normal times its area.
struct Face {
  const MshElement* element;
  Vec area;
};

// The domain elements by their corner nodes, to find the element a face
// bounds.
using ElementsOfNode = std::map<std::int64_t, std::vector<const MshElement*>>;

ElementsOfNode elements_of_nodes(const Domain& dom) {
  ElementsOfNode of;
  const auto nc = static_cast<std::size_t>(corners_of(*dom.kind));
  for (const MshElement* e : dom.elements)
    for (std::size_t k = 0; k < nc; ++k) of[e->nodes[k]].push_back(e);
  return of;
}

// The centre of the corners of a domain element of the mesh.
Vec centre(const MshMesh& mesh, const MshElement& e, std::size_t corners) {
  Vec c{};
  for (std::size_t k = 0; k < corners; ++k) {
    const Vec& x = mesh.nodes.at(e.nodes[k]);
    for (std::size_t a = 0; a < 3; ++a) c[a] += x[a] / static_cast<double>(corners);
  }
  return c;
}

// The element of the domain whose corners hold every corner of face `f`.
const MshElement* bounded_element(const MshMesh& mesh, const ElementsOfNode& of,
                                  const MshElement& f) {
  const std::size_t nf = face_corners(f.type);
  const auto it = of.find(f.nodes[0]);
  if (it != of.end())
    for (const MshElement* e : it->second) {
      std::size_t held = 0;
      for (std::size_t k = 0; k < nf; ++k)
        held += std::find(e->nodes.begin(), e->nodes.end(), f.nodes[k]) != e->nodes.end();
      if (held == nf) return e;
    }
  throw ImportError(at_line(mesh, f.line) + "inlet element " + std::to_string(f.tag) +
                    " is no side of an element of the domain");
}

// The area vector of face `f` (corners of a side, a triangle or a
// quadrilateral), its sign not yet chosen.
Vec area_of(const MshMesh& mesh, const MshElement& f, bool axisymmetric) {
  auto x = [&](std::size_t k) -> const Vec& { return mesh.nodes.at(f.nodes[k]); };
  const std::size_t nf = face_corners(f.type);
  if (nf == 2) {
    const Vec t = minus(x(1), x(0));
    const double r = axisymmetric ? std::max(0.0, 0.5 * (x(0)[0] + x(1)[0])) : 1.0;
    return {r * t[1], -r * t[0], 0.0};
  }
  const Vec a = nf == 3 ? cross(minus(x(1), x(0)), minus(x(2), x(0)))
                        : cross(minus(x(2), x(0)), minus(x(3), x(1)));
  return {0.5 * a[0], 0.5 * a[1], 0.5 * a[2]};
}

// The faces of the inlet group (elements one dimension below the domain's),
// each turned to point into the element it bounds.
std::vector<Face> inlet_faces(const MshMesh& mesh, const Domain& dom, const Options& opt) {
  std::vector<Face> faces;
  const ElementsOfNode of = elements_of_nodes(dom);
  const auto nc = static_cast<std::size_t>(corners_of(*dom.kind));
  for (const auto& f : mesh.elements) {
    if (type_dim(f.type) != dom.dim - 1 || !in_group(mesh, f, "inlet")) continue;
    const MshElement* e = bounded_element(mesh, of, f);
    Vec a = area_of(mesh, f, opt.axisymmetric);
    const Vec inward = minus(centre(mesh, *e, nc), centre(mesh, f, face_corners(f.type)));
    if (dot(a, inward) < 0.0) a = {-a[0], -a[1], -a[2]};
    faces.push_back({&f, a});
  }
  return faces;
}

// x, y, z with an optional sign, or the components "a,b" or "a,b,c".
Vec parse_direction(const std::string& text, int dim) {
  for (std::size_t a = 0; a < 3; ++a)
    for (const double sign : {1.0, -1.0}) {
      std::string axis = sign < 0 ? "-" : "";
      axis += AXES[a];
      if (text != axis) continue;
      Vec d{};
      d[a] = sign;
      return d;
    }
  std::string spaced = text;
  for (char& c : spaced)
    if (c == ',') c = ' ';
  std::istringstream in(spaced);
  Vec d{};
  std::size_t n = 0;
  for (double v = 0.0; n < 3 && in >> v; ++n) d[n] = v;
  std::string rest;
  if (n < 2 || (in >> rest) || !in.eof() || !std::isfinite(dot(d, d)) || dot(d, d) == 0.0 ||
      std::count(text.begin(), text.end(), ',') + 1 != static_cast<long>(n))
    throw ImportError("--inlet-direction " + text +
                      ": give x, y, z, -x, -y, -z or the components a,b" +
                      (dim == 3 ? ",c" : "") + " of a direction");
  return d;
}

// The direction --inlet-direction gives, checked against the inlet's normal.
Vec given_direction(const Options& opt, int dim, const Vec& normal) {
  const std::string& text = opt.inlet_direction;
  Vec d = parse_direction(text, dim);
  if (dim == 2 && d[2] != 0.0)
    throw ImportError("--inlet-direction " + text +
                      ": a plane mesh has velocities in x and y only");
  d = unit(d);
  const double along = dot(d, normal);
  char b[32];
  std::snprintf(b, sizeof b, "%.3g", std::abs(along) < 5e-4 ? 0.0 : along);
  if (along < 0.0)
    throw ImportError("--inlet-direction " + text +
                      " points out of the domain: its component along the inlet's inward "
                      "normal " +
                      vec_text(normal, dim) + " is " + b);
  if (along < 0.5)
    throw ImportError("--inlet-direction " + text + ": its component along the inlet's inward " +
                      "normal " + vec_text(normal, dim) + " is " + b +
                      ", below 0.5: a velocity so near the inlet's plane hardly crosses it "
                      "(give a direction within 60 degrees of the normal)");
  return d;
}

// Every face of the inlet takes the flow in.
void check_faces_take_flow(const MshMesh& mesh, const std::vector<Face>& faces, const Vec& d,
                           const Options& opt, int dim) {
  for (const Face& f : faces) {
    if (!(dot(f.area, d) <= 0.0) || dot(f.area, f.area) == 0.0) continue;
    throw ImportError(
        at_line(mesh, f.element->line) + "the inlet velocity along " + vec_text(d, dim) +
        (opt.inlet_direction.empty() ? " (the mean inward normal of the inlet)"
                                     : " (--inlet-direction " + opt.inlet_direction + ")") +
        " would leave the domain through inlet element " + std::to_string(f.element->tag) +
        ", whose inward normal is " + vec_text(unit(f.area), dim) +
        "; one uniform inlet velocity cannot enter through faces that face "
        "opposite ways (give one opening the group inlet)");
  }
}

}  // namespace

Inlet detail::inlet_of(const MshMesh& mesh, const Domain& dom, const Options& opt) {
  Inlet inlet;
  const std::vector<Face> faces = inlet_faces(mesh, dom, opt);
  if (faces.empty()) {
    if (!opt.inlet_direction.empty()) (void)parse_direction(opt.inlet_direction, dom.dim);
    return inlet;
  }
  Vec sum{};
  double area = 0.0;
  for (const Face& f : faces) {
    for (std::size_t a = 0; a < 3; ++a) sum[a] += f.area[a];
    area += std::sqrt(dot(f.area, f.area));
  }
  if (area == 0.0)
    throw ImportError(mesh.file + ": the inlet group has no area" +
                      (opt.axisymmetric ? " (it lies on the axis x = 0)" : "") +
                      ": nothing flows in through it");
  if (dot(sum, sum) == 0.0)
    throw ImportError(mesh.file +
                      ": the inlet's faces face opposite ways and their normals cancel; one "
                      "uniform inlet velocity cannot enter through all of them (give one "
                      "opening the group inlet)");
  inlet.normal = unit(sum);
  inlet.direction =
      opt.inlet_direction.empty() ? inlet.normal : given_direction(opt, dom.dim, inlet.normal);
  check_faces_take_flow(mesh, faces, inlet.direction, opt, dom.dim);
  return inlet;
}

// ---- the inlet function ----------------------------------------------------

namespace {

[[noreturn]] void table_fault(const std::string& file, long no, const std::string& what) {
  std::string m = "--inlet-function ";
  m += file;
  m += ':';
  m += std::to_string(no);
  m += ": ";
  m += what;
  throw ImportError(m);
}

// Point `no` of a table, the line's words `first` and the rest in `w`.
std::array<double, 2> table_point(const std::string& file, long no, const std::string& first,
                                  std::istringstream& w) {
  char* end = nullptr;
  const double t = std::strtod(first.c_str(), &end);
  double f = 0.0;
  std::string rest;
  if (*end != '\0' || !(w >> f) || (w >> rest))
    table_fault(file, no, "a point is a line \"t f(t)\": two numbers");
  if (!std::isfinite(t) || !std::isfinite(f))
    table_fault(file, no, "a time or value that is not finite");
  return {t, f};
}

}  // namespace

TimeTable read_time_table(std::istream& in, const std::string& file) {
  TimeTable table;
  std::string line;
  for (long no = 1; std::getline(in, line); ++no) {
    for (char& c : line)
      if (c == ',' || c == '\r' || c == '\t') c = ' ';
    std::istringstream w(line);
    std::string first;
    if (!(w >> first) || first[0] == '#') continue;
    const auto p = table_point(file, no, first, w);
    if (!table.empty() && !(p[0] > table.back()[0]))
      table_fault(file, no,
                  "the time " + first + " is not above the time before it: times must increase");
    table.push_back(p);
  }
  if (table.size() < 2)
    throw ImportError("--inlet-function " + file + ": " + std::to_string(table.size()) +
                      " points; a time function needs at least two");
  return table;
}

void detail::check_inlet_function(const Options& opt) {
  const TimeTable& T = opt.inlet_function;
  if (T.empty()) return;
  const std::string name = "--inlet-function " + opt.inlet_function_file;
  if (opt.steps < 1)
    throw ImportError(name +
                      ": a time function of the inlet needs a transient run (--dt and "
                      "--steps)");
  // The run asks for f at every step's time, 0 < t <= end; a time function
  // takes a time up to its last point (a part in 1e10 beyond it).
  const double end = opt.dt * opt.steps;
  char b[96];
  if (T.front()[0] > 0.0) {
    std::snprintf(b, sizeof b, "%g, after the run's start at t = 0", T.front()[0]);
    throw ImportError(name + ": the table starts at t = " + b);
  }
  if (end - T.back()[0] > end / 1e10) {
    std::snprintf(b, sizeof b, "%g, before the run's end at t = %g (%d steps of %g)", T.back()[0],
                  end, opt.steps, opt.dt);
    throw ImportError(name + ": the table ends at t = " + b +
                      "; after its last point the deck would hold the last value (give the "
                      "table to the end of the run, a pulsatile inflow period after period)");
  }
}

}  // namespace flowfe::gmsh
