/*
 * Builds input decks for structured quadrilateral meshes, runs the program on them and reads the
 * results back. deck_mesh assigns node numbers and coordinates to the grid. write_deck calls it
 * and writes, in order, the control cards, one node card per node in number order, the element
 * cards, the materials, the prescribed values, the time functions and the tractions. run_deck runs
 * the binary and captures the graphics file while the run directory is open. It then takes the
 * last nodal tables from the listing, and the last velocity and pressure datasets from the
 * graphics file through last_dataset, which hands over to read_dataset.
 */
#include "flow2d_deck_support.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <utility>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"

namespace flowfe::testing2d {

namespace {

using testing::fmt;
using testing::ifmt;

}  // namespace

std::string read_dataset(const std::string& unv, std::size_t at, std::map<int, double>& a,
                         std::map<int, double>* b) {
  std::istringstream in(unv.substr(at));
  std::string line, header;
  // The title line at `at` is the first of these seven reads, so `header` ends up holding the
  // sixth header record, which is the value returned.
  for (int k = 0; k < 7; ++k) std::getline(in, header);  // title and six header records
  while (std::getline(in, line)) {
    std::istringstream node(line);
    int n = 0;
    // A line that does not start with an integer, or the -1 delimiter, ends the dataset; a node
    // record with no value record after it also ends reading. A node number that appears twice
    // keeps its later values.
    if (!(node >> n) || n == -1) break;
    if (!std::getline(in, line)) break;
    std::istringstream vals(line);
    double x = 0, y = 0;
    vals >> x;
    a[n] = x;
    // `b` gets an entry only when the value record holds a second number.
    if (b && (vals >> y)) (*b)[n] = y;
  }
  return header;
}

void last_dataset(const std::string& unv, const std::string& title, std::map<int, double>& a,
                  std::map<int, double>* b) {
  // Framing the title with newlines matches whole lines only, and rfind picks the last such
  // dataset, i.e. the latest results; at + 1 skips the newline so reading starts on the title
  // itself.
  const auto at = unv.rfind("\n" + title + "\n");
  if (at == std::string::npos) return;
  read_dataset(unv, at + 1, a, b);
}

DeckInput wall_strip(int nx, double dt, int steps) {
  DeckInput s;
  s.title = "WALL STRIP, FIELDS 8 AND 10";
  s.N = 4;
  s.nx = nx;
  s.ny = 1;
  // A height of 1/nx makes each of the nx elements a unit-aspect square.
  s.y1 = 1.0 / nx;
  s.INDLDL = 1;
  s.NSTAC = 0;
  s.NKORP = steps;
  s.DT = dt;
  s.SPECH = 1.0;
  s.PARLDL[1] = 1.0;
  s.PARLDL[8] = 1.0;
  s.etype = [](int, int) { return 2; };
  s.bc = [](double, double, bool& fu, double& u, bool& fv, double& v) {
    fu = fv = true;
    u = v = 0.0;
  };
  s.pbc = [](double, double, bool& fixed, double& p) { fixed = true, p = 0.0; };
  s.field_bc = [](double x, double, int f, bool& fixed, double& value) {
    // Fields other than 8 and 10 are fixed everywhere, and 8 and 10 only at the ends x = 0 and x =
    // 1. Fields 6 and 7 carry the value 1 and all others 0, so the fixed ends of 8 and 10 are held
    // at zero.
    fixed = !(f == 8 || f == 10) || x == 0.0 || x == 1.0;
    value = f == 6 || f == 7 ? 1.0 : 0.0;
  };
  return s;
}

DeckMesh deck_mesh(const DeckInput& s) {
  DeckMesh d;
  d.N = s.N;
  // m is the grid step per element side, so a 9-node element spans two grid intervals and owns the
  // mid-side and centre points; for example nx = 2 and N = 9 give gx = 5.
  d.m = s.N == 9 ? 2 : 1;
  d.gx = d.m * s.nx + 1;
  d.gy = d.m * s.ny + 1;
  d.NP = d.gx * d.gy;
  d.number.assign(d.NP, 0);
  d.xs.assign(d.NP + 1, 0.0);
  d.ys.assign(d.NP + 1, 0.0);
  std::vector<int> rows;
  if (d.m == 1 || s.rows_in_order) {
    for (int iy = 0; iy < d.gy; ++iy) rows.push_back(iy);
  } else {
    // Rows are paired as 1, 0, 3, 2, ... and then the top row; with m = 2, gy is odd, so for gy =
    // 5 the order is 1, 0, 3, 2, 4.
    for (int iy = 1; iy < d.gy; iy += 2) {
      rows.push_back(iy);
      rows.push_back(iy - 1);
    }
    rows.push_back(d.gy - 1);
  }
  int next = 0;
  for (int iy : rows)
    for (int ix = 0; ix < d.gx; ++ix) {
      const int n = ++next;
      d.number[ix + d.gx * iy] = n;
      // Coordinates come from the grid position, not from the numbering order, so the geometry is
      // the same whatever order the rows get.
      d.xs[n] = s.x0 + (s.x1 - s.x0) * ix / (d.gx - 1);
      d.ys[n] = s.y0 + (s.y1 - s.y0) * iy / (d.gy - 1);
    }
  if (s.shuffle_seed != 0) {
    // New numbers new[n - 1] for the old n, the coordinates moved with them.
    std::vector<int> fresh(d.NP);
    for (int n = 0; n < d.NP; ++n) fresh[n] = n + 1;
    // A fixed seed with mt19937 repeats the same permutation on a given standard library.
    std::mt19937 rng(s.shuffle_seed);
    std::shuffle(fresh.begin(), fresh.end(), rng);
    std::vector<double> xs(d.NP + 1), ys(d.NP + 1);
    for (int n = 1; n <= d.NP; ++n) {
      xs[fresh[n - 1]] = d.xs[n];
      ys[fresh[n - 1]] = d.ys[n];
    }
    // `number` is remapped as well, so node(ix, iy) and xs/ys keep agreeing after the shuffle.
    for (int& n : d.number) n = fresh[n - 1];
    d.xs = xs;
    d.ys = ys;
  }
  return d;
}

std::string write_deck(const DeckInput& s) {
  const DeckMesh d = deck_mesh(s);
  std::ostringstream o;
  o << s.title << "\n";
  o << ifmt(5, 2) << "\n";  // card format
  // NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
  o << ifmt(10, d.NP) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, s.NSTAC) << ifmt(5, 1) << ifmt(5, 0)
    << ifmt(5, s.SPECH > 0.0 ? 0 : 1) << ifmt(5, s.IPENAL) << ifmt(5, s.IALE) << ifmt(5, s.IBOUND)
    << ifmt(5, 0) << "\n";
  // IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
  o << ifmt(5, s.IALFA) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, s.MAXIT) << fmt("%10.2E", 0.0)
    << fmt("%10.2E", s.EPSTR) << ifmt(5, s.METOD) << ifmt(5, s.MBAND) << ifmt(5, s.IFACT1)
    << ifmt(5, s.ISYMSK) << ifmt(5, s.ISPARS) << "\n";
  o << ifmt(5, 1) << ifmt(5, 0) << "\n";                 // IREST INIUNV
  o << ifmt(5, s.NKORP) << fmt("%10.3E", s.DT) << "\n";  // period
  // Node cards: vz, temperature and the transport fields are fixed.
  struct Pres {
    int n, f;
    double v;
  };
  // Only nonzero prescribed values are collected here; they are written after the materials, and
  // fixed components with value 0 appear only as codes on the node cards.
  std::vector<Pres> pres;
  // Cards are stored by node number and written in number order, while the loop walks the grid, so
  // a shuffled or interleaved numbering still gives ascending node cards.
  std::vector<std::string> cards(d.NP + 1);
  for (int iy = 0; iy < d.gy; ++iy)
    for (int ix = 0; ix < d.gx; ++ix) {
      const int n = d.node(ix, iy);
      const bool corner = ix % d.m == 0 && iy % d.m == 0;
      bool fu = false, fv = false;
      double u = 0, v = 0;
      if (s.bc) s.bc(d.xs[n], d.ys[n], fu, u, fv, v);
      // Pressure is fixed at non-corner nodes and, when IPENAL is 1, at every node; fixp adds grid
      // points on top of this, and pbc, when set, receives fp and may overwrite it at corners.
      bool fp = !corner || s.IPENAL == 1;
      for (auto [px, py] : s.fixp)
        if (px == ix && py == iy) fp = true;
      if (corner && s.pbc) {
        double pv = 0;
        s.pbc(d.xs[n], d.ys[n], fp, pv);
        if (fp && pv != 0.0) pres.push_back({n, 4, pv});
      }
      if (fu && u != 0.0) pres.push_back({n, 1, u});
      if (fv && v != 0.0) pres.push_back({n, 2, v});
      std::string tcodes;
      for (int f = 6; f <= 11; ++f) {
        bool fixed = true;
        double val = 0;
        if (s.field_bc) s.field_bc(d.xs[n], d.ys[n], f, fixed, val);
        // A nonzero value is listed even when field_bc leaves the field free.
        if (val != 0.0) pres.push_back({n, f, val});
        tcodes += fixed ? " 1" : " 0";
      }
      std::ostringstream c;
      // Node card: number, vx and vy codes, field 3 always fixed, the pressure code, field 5
      // always fixed, six codes for fields 6..11, then x, y and a zero z; %.12g keeps the grid
      // coordinates exact enough to reread.
      c << n << " " << (fu ? 1 : 0) << " " << (fv ? 1 : 0) << " 1 " << (fp ? 1 : 0) << " 1"
        << tcodes << " " << fmt("%.12g", d.xs[n]) << " " << fmt("%.12g", d.ys[n]) << " 0.";
      cards[n] = c.str();
    }
  for (int n = 1; n <= d.NP; ++n) o << cards[n] << "\n";
  // Element group: NETIP NET INDAX IMOTN; materials, nodes per element, PENALT.
  const int NET = s.nx * s.ny;
  o << ifmt(5, 2) << ifmt(10, NET) << ifmt(5, s.INDAX) << ifmt(5, 0) << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, s.N) << fmt("%10.3E", s.PENALT) << "\n";
  for (int ey = 0; ey < s.ny; ++ey)
    for (int ex = 0; ex < s.nx; ++ex) {
      const int e = 1 + ex + ey * s.nx;
      // (ix, iy) is the grid position of the element's lower-left corner.
      const int ix = d.m * ex, iy = d.m * ey, m = d.m;
      // Corners and mid-sides counterclockwise from the upper right corner,
      // or from the lower left one (the same cycle shifted by two).
      std::array<int, 4> corner = {d.node(ix + m, iy + m), d.node(ix, iy + m), d.node(ix, iy),
                                   d.node(ix + m, iy)};
      std::array<int, 4> mid{};
      if (s.N == 9)
        mid = {d.node(ix + 1, iy + 2), d.node(ix, iy + 1), d.node(ix + 1, iy),
               d.node(ix + 2, iy + 1)};
      if (s.lower_left_first) {
        // Rotating both lists by two starts them at the lower-left corner and bottom mid-side
        // while keeping the counterclockwise cycle; the centre node is written last on the second
        // card.
        std::rotate(corner.begin(), corner.begin() + 2, corner.end());
        std::rotate(mid.begin(), mid.begin() + 2, mid.end());
      }
      o << ifmt(10, e);
      for (int n : corner) o << ifmt(10, n);
      o << ifmt(10, s.etype ? s.etype(ex, ey) : 1) << "\n";
      if (s.N == 9) {
        for (int n : mid) o << ifmt(5, n);
        o << ifmt(5, d.node(ix + 1, iy + 1)) << "\n";
      }
    }
  // Materials: DENS INDAMI INDLDL; CONDUC and SPECH when SPECH > 0 (fluid
  // with heat transfer), none otherwise (fluid only); GX GY GZ AMI BETA TETA0.
  testing::material_cards(o, s.DENS, 0, s.INDLDL, &s.PARLDL, s.SPECH);
  testing::gravity_card(o, "%10.2E", s.GX, s.GY, 0.0, s.AMI);
  testing::counts_card(o, pres.size(), s.tractions.size());
  for (const Pres& p : pres) testing::prescribed_card(o, p.n, p.f, p.v, "%.12g");
  testing::initial_values_card(o);
  std::vector<std::pair<double, double>> tf = s.function;
  // With no function given, function 1 is the constant 1 from t = 0 to 1.0e6.
  if (tf.empty()) tf = {{0.0, 1.0}, {1.0e6, 1.0}};
  const std::vector<std::pair<double, double>> constant = {{0.0, 1.0}, {1.0e6, 1.0}};
  std::vector<const std::vector<std::pair<double, double>>*> functions = {&tf};
  // When function4 is given, four functions are written, so function 4 keeps its number; MAXTFT is
  // the largest point count among them.
  if (!s.function4.empty()) functions = {&tf, &constant, &constant, &s.function4};
  long most = 0;
  for (const auto* f : functions) most = std::max(most, static_cast<long>(f->size()));
  o << ifmt(5, static_cast<long>(functions.size())) << ifmt(5, most) << "\n";  // NTABFT MAXTFT
  char point[32];
  for (std::size_t k = 0; k < functions.size(); ++k) {
    // The function's number and its points.
    o << ifmt(5, static_cast<long>(k + 1)) << ifmt(5, static_cast<long>(functions[k]->size()))
      << "\n";
    for (const auto& [t, f] : *functions[k]) {
      if (s.function_decimals > 0) {
        std::snprintf(point, sizeof point, "%10.*f%10.*f", s.function_decimals, t,
                      s.function_decimals, f);
        o << point << "\n";
      } else {
        o << testing::real10(t) << testing::real10(f) << "\n";
      }
    }
  }
  for (const auto& t : s.tractions) testing::traction_card(o, t);
  o << "STOP\n";
  return o.str();
}

RunResult run_deck(const std::string& deck, const std::string& name) {
  // The graphics file is named after the deck up to its first '.', and it is read inside the
  // callback, which receives the run directory.
  const std::string base = name.substr(0, name.find('.'));
  std::string unv;
  const testing::BinaryRun b =
      testing::run_binary(deck, name, [&](const std::filesystem::path& dir) {
        unv = testing::slurp(dir / (base + ".unv"));
      });
  RunResult r;
  r.status = b.status;
  r.dir = b.dir;
  r.listing = b.listing;
  r.screen = b.screen;
  r.u = testing::last_table(r.listing, testing::VX_TABLE);
  r.v = testing::last_table(r.listing, testing::VY_TABLE);
  r.p = testing::last_table(r.listing, testing::P_TABLE);
  r.f6 = testing::last_table(r.listing, "E L E C.  P O T E N.");
  r.f7 = testing::last_table(r.listing, "M A C R O P H A G E.");
  // Velocity records hold two values (vx into gu, vy into gv); the pressure title starts with a
  // space and only its first value is read.
  last_dataset(unv, "NODAL VELOCITIES AND ANGLE VELOCITIES", r.gu, &r.gv);
  last_dataset(unv, " PRESSURES AT NODES", r.gp, nullptr);
  r.unv = std::move(unv);
  return r;
}

}  // namespace flowfe::testing2d
