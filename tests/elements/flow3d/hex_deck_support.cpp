/*
 * Writes a fixed-format input deck for a structured hexahedral mesh described by a HexDeck, and
 * runs such a deck. hex_mesh sizes the node grid, and hex_element gives each element's eight
 * corners. write_hex_deck prints the cards in order: control, nodes with constraint codes,
 * elements, materials, prescribed values, time function, surface records, then STOP. run_hex_deck
 * runs the binary on the deck and keeps the last listing table of each field 1..7.
 */
#include "hex_deck_support.hpp"

#include <cstdio>
#include <sstream>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"

namespace flowfe::testing3d {

namespace {

using testing::fmt;
using testing::ifmt;

}  // namespace

// Nodes are numbered from 1 with x fastest, then y, then z, and each coordinate is its grid index
// over the interval count, so nodes span 0..1. For example, with gx = 3, node 5 has index 4, so x
// = (4 % 3) / 2 = 0.5. Each axis needs at least one element, or the divisor gx - 1 is zero.
double HexMesh::x(int n) const { return double((n - 1) % gx) / (gx - 1); }
double HexMesh::y(int n) const { return double(((n - 1) / gx) % gy) / (gy - 1); }
double HexMesh::z(int n) const { return double((n - 1) / (gx * gy)) / (gz - 1); }

// Each axis has one more node than elements, so the default 2 x 2 x 4 deck has 3 * 3 * 5 = 45
// nodes.
HexMesh hex_mesh(const HexDeck& s) {
  HexMesh m;
  m.gx = s.nx + 1;
  m.gy = s.ny + 1;
  m.gz = s.nz + 1;
  m.NP = m.gx * m.gy * m.gz;
  return m;
}

// The upper face (z index ez + 1) comes first, starting at the corner (ex + 1, ey + 1) and running
// to (ex, ey + 1), (ex, ey) and (ex + 1, ey); the lower face repeats that order.
std::array<int, 8> hex_element(const HexMesh& m, int ex, int ey, int ez) {
  return {m.node(ex + 1, ey + 1, ez + 1),
          m.node(ex, ey + 1, ez + 1),
          m.node(ex, ey, ez + 1),
          m.node(ex + 1, ey, ez + 1),
          m.node(ex + 1, ey + 1, ez),
          m.node(ex, ey + 1, ez),
          m.node(ex, ey, ez),
          m.node(ex + 1, ey, ez)};
}

std::string write_hex_deck(const HexDeck& s) {
  const HexMesh m = hex_mesh(s);
  std::ostringstream o;
  o << s.title << "\n" << ifmt(5, 2) << "\n";
  // NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
  o << ifmt(10, m.NP) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, s.NSTAC) << ifmt(5, 1)
    << ifmt(5, s.NPRINT) << ifmt(5, s.SPECH > 0.0 ? 0 : 1) << ifmt(5, s.PENALT > 0.0 ? 1 : 0)
    << ifmt(5, s.IALE) << ifmt(5, 0) << ifmt(5, s.IVTK) << "\n";
  // IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
  o << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, s.MAXIT) << fmt("%10.2E", 0.0)
    << fmt("%10.2E", s.EPSTR) << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0)
    << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 0) << "\n";
  o << ifmt(5, s.NKORP) << fmt("%10.3E", s.DT) << "\n";
  struct Pres {
    int n, f;
    double v;
  };
  std::vector<Pres> pres;
  for (int n = 1; n <= m.NP; ++n) {
    std::ostringstream c;
    c << n;
    // bc may change each of the 11 fields; without bc, every field of every node stays fixed at 0.
    for (int f = 1; f <= 11; ++f) {
      bool fixed = true;
      double v = 0;
      if (s.bc) s.bc(m.x(n), m.y(n), m.z(n), f, fixed, v);
      // Only nonzero values become prescribed cards, so a fixed zero needs only the constraint
      // code.
      if (v != 0.0) pres.push_back({n, f, v});
      c << (fixed ? " 1" : " 0");
    }
    c << " " << fmt("%.12g", m.x(n)) << " " << fmt("%.12g", m.y(n)) << " "
      << fmt("%.12g", m.z(n));
    o << c.str() << "\n";
  }
  const int NET = s.nx * s.ny * s.nz;
  o << ifmt(5, 3) << ifmt(10, NET) << ifmt(5, 0) << ifmt(5, s.IMOTN) << ifmt(5, 0) << "\n";
  // The MA and MB cards are written only for these four motion modes.
  if (s.IMOTN == 1 || s.IMOTN == 2 || s.IMOTN == 4 || s.IMOTN == 5)
    o << fmt("%10.3f", s.TPER) << fmt("%10.7f", s.AMPL) << std::string(50, ' ') << ifmt(5, 0)
      << "\n"
      << ifmt(5, 0) << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, 8) << fmt("%10.3E", s.PENALT) << "\n";
  // Elements are numbered with x fastest, like the nodes, and etype defaults to 1.
  int e = 0;
  for (int ez = 0; ez < s.nz; ++ez)
    for (int ey = 0; ey < s.ny; ++ey)
      for (int ex = 0; ex < s.nx; ++ex) {
        o << ifmt(10, ++e);
        for (int n : hex_element(m, ex, ey, ez)) o << ifmt(10, n);
        o << ifmt(10, s.etype ? s.etype(ex, ey, ez) : 1) << "\n";
      }
  testing::material_cards(o, s.DENS, 0, s.INDLDL, &s.PARLDL, s.SPECH);
  testing::gravity_card(o, "%10.2E", 0.0, 0.0, 0.0, s.AMI);
  // The prescribed count is known only after the node loop, which is why that loop gathers pres
  // first.
  testing::counts_card(o, pres.size(), s.records.size());
  for (const Pres& p : pres) testing::prescribed_card(o, p.n, p.f, p.v, "%.12g");
  testing::initial_values_card(o);
  testing::time_function_cards(o, s.function.empty() ? testing::CONSTANT_FUNCTION : s.function,
                               [](double v) { return fmt("%10.3E", v); });
  for (const auto& r : s.records) testing::traction_card(o, r);
  o << "STOP\n";
  return o.str();
}

HexRun run_hex_deck(const std::string& deck,
                    const std::function<void(const std::filesystem::path&)>& inspect) {
  const testing::BinaryRun b = testing::run_binary(deck, "hex.dat", inspect);
  HexRun r;
  r.status = b.status;
  r.listing = b.listing;
  r.screen = b.screen;
  // Slot 0 is unused so that titles[f] matches field f, and r.field[0] stays empty.
  const char* titles[8] = {"",
                           testing::VX_TABLE,
                           testing::VY_TABLE,
                           testing::VZ_TABLE,
                           testing::P_TABLE,
                           "T E M P E R A T U R E S",
                           "E L E C.  P O T E N.",
                           "M A C R O P H A G E."};
  for (int f = 1; f <= 7; ++f) r.field[f] = testing::last_table(r.listing, titles[f]);
  return r;
}

}  // namespace flowfe::testing3d
