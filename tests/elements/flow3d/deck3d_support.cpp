/*
 * Builds box meshes for the 3-D decks, writes them as deck text and runs the program on that text,
 * reading back what it leaves. make_mesh lays a lattice whose spacing is halved for the quadratic
 * kinds so that edge midpoints and hexahedron centres are lattice points, fills every cell with
 * one hexahedron or six tetrahedra, then numbers the nodes by a sort and collects the faces that
 * lie on the traction surface. write_deck turns the Deck3Input and the Mesh3 made from it into
 * cards. run3 runs the binary on that text, records the directory's file names and the point data
 * of the last-named .vtk file, and takes the last velocity and pressure tables from the listing.
 */
#include "deck3d_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"

namespace flowfe::testing3d {

namespace {

using testing::fmt;
using testing::ifmt;

// Hexahedron corners in the kernel's order: 1 (+,+,+) 2 (-,+,+) 3 (-,-,+)
// 4 (+,-,+) 5 (+,+,-) 6 (-,+,-) 7 (-,-,-) 8 (+,-,-), r along x, s along y,
// t along z; mid-edge nodes 9..20 join these corner pairs.
constexpr std::array<std::array<int, 3>, 8> HEX_CORNER{
    {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}};
// One-based corner pairs from HEX_CORNER, in the order of nodes 9..20; node 9 joins corners 1 and
// 2, so in a unit cell it sits at (0.5, 1, 1).
constexpr std::array<std::array<int, 2>, 12> HEX_EDGE{{{1, 2},
                                                       {2, 3},
                                                       {3, 4},
                                                       {4, 1},
                                                       {5, 6},
                                                       {6, 7},
                                                       {7, 8},
                                                       {8, 5},
                                                       {1, 5},
                                                       {2, 6},
                                                       {3, 7},
                                                       {4, 8}}};
// One-based corners of the faces x = 1, x = 0, y = 1, y = 0, z = 1, z = 0, in that order.
constexpr std::array<std::array<int, 4>, 6> HEX_FACE{
    {{1, 4, 8, 5}, {2, 3, 7, 6}, {1, 2, 6, 5}, {4, 3, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}}};
// Ten-node tetrahedron mid-edges 5..10 join corners (1,2) (2,3) (1,3) (2,4) (3,4) (1,4).
constexpr std::array<std::array<int, 2>, 6> TET_EDGE{
    {{1, 2}, {2, 3}, {1, 3}, {2, 4}, {3, 4}, {1, 4}}};

// m is the number of lattice steps along an element edge, and gx, gy, gz count the points along
// each axis. key flattens (i, j, k) with i fastest, so for in-range points every key is distinct
// and non-negative; with gx = 3 and gy = 5, key(1, 2, 1) = 1 + 3 * (2 + 5 * 1) = 22.
struct Lattice {
  int m, gx, gy, gz;
  long key(int i, int j, int k) const {
    return i + static_cast<long>(gx) * (j + static_cast<long>(gy) * k);
  }
};

}  // namespace

Mesh3 make_mesh(const Deck3Input& s) {
  const Kind kind = s.kind;
  // With m = 2 every corner has even lattice coordinates, so the integer halving in mid is exact;
  // the linear kinds never call mid.
  const int m = (kind == Kind::H21 || kind == Kind::T10) ? 2 : 1;
  const Lattice L{m, m * s.nx + 1, m * s.ny + 1, m * s.nz + 1};
  auto coord = [&](const std::array<int, 3>& p) {
    // The lattice index is scaled to the box; with x0 = 0, x1 = 2, nx = 2 and m = 1, gx = 3, so
    // p[0] = 1 maps to x = 1.0.
    return std::array<double, 3>{s.x0 + (s.x1 - s.x0) * p[0] / (L.gx - 1),
                                 s.y0 + (s.y1 - s.y0) * p[1] / (L.gy - 1),
                                 s.z0 + (s.z1 - s.z0) * p[2] / (L.gz - 1)};
  };
  // Elements as lists of point ids: lattice points are keys >= 0, bubble
  // centroids are -1, -2, ...
  std::vector<std::vector<long>> elems;
  // Keyed maps store a point shared by neighbouring elements once, and later yield ids in
  // ascending key order, bubbles first.
  std::map<long, std::array<double, 3>> pts;
  std::map<long, bool> is_corner;  // lattice point that is an element corner
  long bubbles = 0;
  // The corner flag only ever turns on: emplace leaves an existing true in place, so a point added
  // first as a corner stays a corner.
  auto add = [&](const std::array<int, 3>& p, bool corner) {
    const long k = L.key(p[0], p[1], p[2]);
    pts[k] = coord(p);
    if (corner)
      is_corner[k] = true;
    else
      is_corner.emplace(k, false);
    return k;
  };
  auto mid = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::array<int, 3>{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
  };
  for (int ez = 0; ez < s.nz; ++ez)
    for (int ey = 0; ey < s.ny; ++ey)
      for (int ex = 0; ex < s.nx; ++ex) {
        auto corner = [&](const std::array<int, 3>& c) {
          return std::array<int, 3>{m * (ex + c[0]), m * (ey + c[1]), m * (ez + c[2])};
        };
        // The hexahedron path gives 8 corner ids, and for H21 12 edge midpoints and the centre, 21
        // in all.
        if (!is_tet(kind)) {
          std::array<std::array<int, 3>, 8> cp;
          std::vector<long> e;
          for (int k = 0; k < 8; ++k) {
            cp[k] = corner(HEX_CORNER[k]);
            e.push_back(add(cp[k], true));
          }
          if (kind == Kind::H21) {
            for (const auto& ed : HEX_EDGE)
              e.push_back(add(mid(cp[ed[0] - 1], cp[ed[1] - 1]), false));
            // The cell centre is one lattice step in from the low corner on each axis, which is an
            // integer point only because m = 2 here.
            e.push_back(add({m * ex + 1, m * ey + 1, m * ez + 1}, false));
          }
          elems.push_back(e);
          continue;
        }
        // Six tetrahedra along the cell diagonal (0,0,0)-(1,1,1): every face
        // of a cell is split by the diagonal through its lowest corner, so
        // neighbouring cells match.
        static constexpr std::array<std::array<int, 3>, 6> PERM{
            {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
        // Each permutation raises one axis at a time from (0,0,0) to (1,1,1), so the six
        // tetrahedra all share the main diagonal.
        for (const auto& pm : PERM) {
          std::array<std::array<int, 3>, 4> c{};
          c[0] = {0, 0, 0};
          c[1] = c[0];
          c[1][pm[0]] = 1;
          c[2] = c[1];
          c[2][pm[1]] = 1;
          c[3] = {1, 1, 1};
          std::array<std::array<int, 3>, 4> cp;
          for (int k = 0; k < 4; ++k) cp[k] = corner(c[k]);
          // Positive volume: (x2-x1, x3-x1, x4-x1) right-handed.
          auto x = [&](int k) { return coord(cp[k]); };
          double a[3][3];
          for (int r = 0; r < 3; ++r)
            for (int q = 0; q < 3; ++q) a[r][q] = x(r + 1)[q] - x(0)[q];
          const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                             a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
          // Swapping the last two corners flips the sign of the determinant. For pm = {0, 2, 1}
          // the edge rows are (1,0,0), (1,0,1), (1,1,1), with det = -1, so it swaps; pm = {0, 1,
          // 2} gives +1 and keeps its order.
          if (det < 0) std::swap(cp[2], cp[3]);
          std::vector<long> e;
          for (int k = 0; k < 4; ++k) e.push_back(add(cp[k], true));
          // Mid-edge nodes are taken after the swap, so TET_EDGE follows the final corner order.
          if (kind == Kind::T10)
            for (const auto& ed : TET_EDGE)
              e.push_back(add(mid(cp[ed[0] - 1], cp[ed[1] - 1]), false));
          // Each T5 element gets its own centroid under a fresh negative id, never shared and
          // never a corner.
          if (kind == Kind::T5) {
            const long b = -(++bubbles);
            std::array<double, 3> g{0, 0, 0};
            for (int k = 0; k < 4; ++k)
              for (int q = 0; q < 3; ++q) g[q] += 0.25 * coord(cp[k])[q];
            pts[b] = g;
            is_corner[b] = false;
            e.push_back(b);
          }
          elems.push_back(e);
        }
      }

  // Node numbers: nodes with a free velocity component first, then the fully
  // constrained ones (or the other way round with fixed_first), each group by
  // z, y, x, so that every pressure equation comes after free velocities it
  // couples to (unless fixed_first).
  std::vector<long> ids;
  // Ids leave the map in ascending order, so the stable sort keeps bubbles before lattice points
  // whenever the comparator ties.
  for (const auto& [k, p] : pts) ids.push_back(k);
  auto free_velocity = [&](long k) {
    const auto& p = pts.at(k);
    if (!s.bc) return true;
    const VelFix f = s.bc(p[0], p[1], p[2]);
    return !(f.fx && f.fy && f.fz);
  };
  auto first = [&](long k) {
    const auto& p = pts.at(k);
    return s.numbered_first && s.numbered_first(p[0], p[1], p[2]);
  };
  // Ordering is: the numbered_first nodes, then the free-velocity group (the fixed group instead
  // with fixed_first), then by z, y and x. Without bc every node counts as free.
  std::stable_sort(ids.begin(), ids.end(), [&](long a, long b) {
    if (first(a) != first(b)) return first(a);
    const bool fa = free_velocity(a), fb = free_velocity(b);
    if (fa != fb) return s.fixed_first ? fb : fa;
    const auto &pa = pts.at(a), &pb = pts.at(b);
    if (pa[2] != pb[2]) return pa[2] < pb[2];
    if (pa[1] != pb[1]) return pa[1] < pb[1];
    return pa[0] < pb[0];
  });
  std::map<long, int> number;
  Mesh3 out;
  out.N = nodes_of(kind);
  out.NP = static_cast<int>(ids.size());
  // Node numbers are one-based, so slot 0 of xyz and pressure_node stays unused.
  out.xyz.assign(out.NP + 1, {0, 0, 0});
  out.pressure_node.assign(out.NP + 1, 0);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    number[ids[i]] = n;
    out.xyz[n] = pts.at(ids[i]);
    // Pressure unknowns go on element corners only when PENALT <= 0; with a positive penalty no
    // node carries one.
    out.pressure_node[n] = is_corner.at(ids[i]) && s.PENALT <= 0.0 ? 1 : 0;
  }
  for (const auto& e : elems) {
    std::vector<int> nodes;
    for (long k : e) nodes.push_back(number.at(k));
    out.elements.push_back(nodes);
  }
  // The four-node tetrahedron keeps one pressure, at its first corner.
  if (kind == Kind::T4 && s.PENALT <= 0.0) {
    std::fill(out.pressure_node.begin(), out.pressure_node.end(), 0);
    for (const auto& e : out.elements) out.pressure_node[e[0]] = 1;
  }
  // A face is recorded when all of its corners satisfy traction_face. A hexahedron record holds
  // the element number and four corners; a tetrahedron record holds the element number, three
  // corners and a trailing 0.
  if (s.traction_face) {
    auto on = [&](int n) { return s.traction_face(out.xyz[n][0], out.xyz[n][1], out.xyz[n][2]); };
    for (std::size_t ie = 0; ie < out.elements.size(); ++ie) {
      const auto& e = out.elements[ie];
      if (!is_tet(kind)) {
        for (const auto& f : HEX_FACE)
          if (on(e[f[0] - 1]) && on(e[f[1] - 1]) && on(e[f[2] - 1]) && on(e[f[3] - 1]))
            out.tractions.push_back(
                {static_cast<int>(ie) + 1, e[f[0] - 1], e[f[1] - 1], e[f[2] - 1], e[f[3] - 1]});
      } else {
        // Leaving out corner skip gives the face opposite it, with its corners in element order.
        for (int skip = 0; skip < 4; ++skip) {
          std::vector<int> f{static_cast<int>(ie) + 1};
          for (int k = 0; k < 4; ++k)
            if (k != skip) f.push_back(e[k]);
          if (on(f[1]) && on(f[2]) && on(f[3])) {
            f.push_back(0);
            out.tractions.push_back(f);
          }
        }
      }
    }
  }
  return out;
}

// Cards are emitted in a fixed order: header cards, one line per node, the element group, the
// material and load cards, the time function and the tractions, then STOP.
std::string write_deck(const Deck3Input& s, const Mesh3& d) {
  std::ostringstream o;
  o << s.title << "\n";
  o << ifmt(5, 2) << "\n";  // card format
  // NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK (step files
  // only when IVTK = 1)
  o << ifmt(10, d.NP) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, s.NSTAC) << ifmt(5, 1)
    << ifmt(5, s.IVTK == 1 ? std::max(s.NPRINT, 1) : s.NPRINT) << ifmt(5, 1) << ifmt(5, s.IPENAL)
    << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, s.IVTK) << "\n";
  // IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
  o << ifmt(5, s.IALFA) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, s.MAXIT) << fmt("%10.2E", 0.0)
    << fmt("%10.2E", s.EPSTR) << ifmt(5, 1) << ifmt(5, s.MBAND) << ifmt(5, s.IFACT1)
    << ifmt(5, s.ISYMSK) << ifmt(5, s.ISPARS) << "\n";
  o << ifmt(5, 1) << ifmt(5, 0) << "\n";                 // IREST INIUNV
  o << ifmt(5, s.NKORP) << fmt("%10.3E", s.DT) << "\n";  // steps and step size
  // A prescribed velocity: node, component 1..3 for x, y, z, and value.
  struct Pres {
    int n, f;
    double v;
  };
  std::vector<Pres> pres;
  // Unless fix_all_matching_p is set, only the lowest-numbered pressure node that matches fixp is
  // fixed.
  bool fixed_one = false;
  for (int n = 1; n <= d.NP; ++n) {
    const auto& x = d.xyz[n];
    VelFix f;
    if (s.bc) f = s.bc(x[0], x[1], x[2]);
    // A node without a pressure unknown has its pressure field marked fixed.
    bool fp = !d.pressure_node[n];
    if (d.pressure_node[n] && s.fixp && s.fixp(x[0], x[1], x[2]) &&
        (s.fix_all_matching_p || !fixed_one)) {
      fp = true;
      fixed_one = true;
    }
    // Only nonzero fixed components get prescribed-value cards; a fixed zero needs only its node
    // flag.
    if (f.fx && f.vx != 0.0) pres.push_back({n, 1, f.vx});
    if (f.fy && f.vy != 0.0) pres.push_back({n, 2, f.vy});
    if (f.fz && f.vz != 0.0) pres.push_back({n, 3, f.vz});
    // Fields: vx vy vz p T, then six transport fields, all but 1-4 fixed.
    o << n << " " << f.fx << " " << f.fy << " " << f.fz << " " << fp << " 1 1 1 1 1 1 1 "
      << fmt("%.15g", x[0]) << " " << fmt("%.15g", x[1]) << " " << fmt("%.15g", x[2]) << "\n";
  }
  // Element group: NETIP NET INDAX IMOTN; materials, nodes per element, PENALT.
  const int NET = static_cast<int>(d.elements.size());
  o << ifmt(5, 3) << ifmt(10, NET) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, d.N) << fmt("%10.3E", s.PENALT) << "\n";
  // Four- and eight-node records use 10-wide fields with a trailing 0, five- and ten-node records
  // 5-wide fields; any other count is written as 21 nodes over two lines of 8 and 13.
  for (int e = 1; e <= NET; ++e) {
    const auto& nodes = d.elements[static_cast<std::size_t>(e - 1)];
    if (d.N == 4 || d.N == 8) {
      o << ifmt(10, e);
      for (int n : nodes) o << ifmt(10, n);
      o << ifmt(10, 0) << "\n";
    } else if (d.N == 5 || d.N == 10) {
      o << ifmt(5, e);
      for (int n : nodes) o << ifmt(5, n);
      o << "\n";
    } else {
      o << ifmt(5, e);
      for (int k = 0; k < 8; ++k) o << ifmt(5, nodes[k]);
      o << "\n";
      for (int k = 8; k < 21; ++k) o << ifmt(5, nodes[k]);
      o << "\n";
    }
  }
  // Materials: DENS INDAMI INDLDL; GX GY GZ AMI BETA TETA0.
  testing::material_cards(o, s.DENS, s.INDAMI, 0);
  testing::gravity_card(o, "%10.3E", 0.0, s.FY, s.FZ, s.AMI);
  testing::counts_card(o, pres.size(), d.tractions.size());
  for (const Pres& p : pres) testing::prescribed_card(o, p.n, p.f, p.v, "%.15g");
  testing::initial_values_card(o);
  std::vector<std::pair<double, double>> fn = s.function;
  // Without an explicit function, the multiplier is 1 at all times, or equal to the time when ramp
  // is set, from two points at t = 0 and t = 1e6.
  if (fn.empty()) fn = {{0.0, s.ramp ? 0.0 : 1.0}, {1.0e6, s.ramp ? 1.0e6 : 1.0}};
  testing::time_function_cards(o, fn, testing::real10);
  for (const auto& t : d.tractions) testing::traction_card(o, t, 8);
  o << "STOP\n";
  return o.str();
}

namespace {

// The point data of a legacy VTK file as the program writes it.
std::map<std::string, std::vector<double>> read_point_data(const std::string& text) {
  // Skips to POINT_DATA and reads the point count, or returns an empty map when the text has none.
  std::map<std::string, std::vector<double>> out;
  std::istringstream in(text);
  std::string word;
  long np = 0;
  while (in >> word && word != "POINT_DATA") {
  }
  if (!(in >> np)) return out;
  // Words that do not open a VECTORS or SCALARS block are skipped. A vector block holds three
  // values per point; a scalar block holds one after its two lookup-table words.
  while (in >> word) {
    std::string name, type;
    if (word != "VECTORS" && word != "SCALARS") continue;
    in >> name >> type;
    long count = np * 3;
    if (word == "SCALARS") {
      std::string lt, def;
      in >> lt >> def;
      count = np;
    }
    std::vector<double>& v = out[name];
    for (long k = 0; k < count; ++k) {
      std::string x;
      in >> x;
      // strtod turns a word that is not a number into 0, so a short or damaged file still yields
      // count values per array.
      v.push_back(std::strtod(x.c_str(), nullptr));
    }
  }
  return out;
}

}  // namespace

// inspect runs inside the run directory callback, after the file names and the point data are
// collected.
Run3 run3(const std::string& deck,
          const std::function<void(const std::filesystem::path&)>& inspect) {
  Run3 r;
  const testing::BinaryRun b =
      testing::run_binary(deck, "test.dat", [&](const std::filesystem::path& dir) {
        std::vector<std::string> vtks;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
          const std::string f = e.path().filename().string();
          r.files.push_back(f);
          if (e.path().extension() == ".vtk") vtks.push_back(f);
        }
        std::sort(r.files.begin(), r.files.end());
        std::sort(vtks.begin(), vtks.end());
        // Step files have zero-padded names, so the last one in sorted order is the latest step.
        if (!vtks.empty()) r.vtk = read_point_data(testing::slurp(dir / vtks.back()));
        if (inspect) inspect(dir);
      });
  r.status = b.status;
  r.listing = b.listing;
  r.screen = b.screen;
  // Each field is the last matching table in the listing, that is, the values of the last step
  // printed.
  r.u = testing::last_table(r.listing, testing::VX_TABLE);
  r.v = testing::last_table(r.listing, testing::VY_TABLE);
  r.w = testing::last_table(r.listing, testing::VZ_TABLE);
  r.p = testing::last_table(r.listing, testing::P_TABLE);
  return r;
}

}  // namespace flowfe::testing3d
