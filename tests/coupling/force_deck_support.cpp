/*
 * Builds fixed-format input decks for the force-evaluation element types and runs the program on
 * them. write_force_deck lays a structured box grid over lo..hi, numbers its points, turns the
 * velocity function into prescribed-value cards and formats one element card per cell into a
 * FixedDeck. write_fixed_deck then serializes that FixedDeck together with fixed control,
 * material, boundary and time-function cards. run_force_deck passes the deck text to the binary
 * and copies back its status, listing and screen.
 */
#include "force_deck_support.hpp"


#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"

namespace flowfe::test {

namespace {

using testing::fmt;
using testing::ifmt;

// Reference coordinates of the nine nodes: corners first, then midsides, then centre, in the order
// the element cards list them.
constexpr int QUAD[9][2] = {{1, 1},  {-1, 1}, {-1, -1}, {1, -1}, {0, 1},
                            {-1, 0}, {0, -1}, {1, 0},   {0, 0}};

}  // namespace

std::string write_force_deck(const ForceDeck& d) {
  const bool solid = d.NETIP == 33;
  // Nine-node quadrilaterals place a midside point between corners, so each element spans m = 2
  // grid intervals; e.g. nx = 2 gives gx = 5.
  const int m = d.N == 9 ? 2 : 1;
  const int gx = m * d.nx + 1, gy = m * d.ny + 1, gz = solid ? d.nz + 1 : 1;
  const int NP = gx * gy * gz;
  // Grid points are numbered from 1 with x fastest; with gx = gy = 5, node(2, 1, 0) = 8.
  auto node = [&](int a, int b, int c) { return 1 + a + gx * (b + gy * c); };
  FixedDeck f;
  f.title = "FORCE EVALUATION TEST, NETIP " + std::to_string(d.NETIP);
  f.NETIP = d.NETIP;
  f.N = d.N;
  f.NKORP = d.NKORP;
  f.DT = d.DT;
  f.DENS = d.DENS;
  f.AMI = d.AMI;
  f.xyz.resize(NP);
  for (int c = 0; c < gz; ++c)
    for (int b = 0; b < gy; ++b)
      for (int a = 0; a < gx; ++a) {
        auto& p = f.xyz[node(a, b, c) - 1];
        // Needs at least one element per direction, so that gx - 1 and gy - 1 are not zero.
        p[0] = d.lo[0] + (d.hi[0] - d.lo[0]) * a / (gx - 1);
        p[1] = d.lo[1] + (d.hi[1] - d.lo[1]) * b / (gy - 1);
        p[2] = solid ? d.lo[2] + (d.hi[2] - d.lo[2]) * c / (gz - 1) : 0.0;
      }
  for (int n = 1; n <= NP; ++n) {
    const auto v = d.vel(f.xyz[n - 1]);
    // Only nonzero components get a card; plane decks write two components, solid decks three.
    for (int k = 0; k < (solid ? 3 : 2); ++k)
      if (v[k] != 0.0)
        f.prescribed.push_back(std::to_string(n) + " " + std::to_string(k + 1) + " 1 " +
                               fmt("%.15g", v[k]));
  }
  // NET is advanced once per card, so it ends equal to the number of element cards.
  for (int ez = 0; ez < (solid ? d.nz : 1); ++ez)
    for (int ey = 0; ey < d.ny; ++ey)
      for (int ex = 0; ex < d.nx; ++ex) {
        if (solid) {
          f.element_cards.push_back(
              testing::brick_card(++f.NET, testing::brick_nodes(node, ex, ey, ez), 1));
          continue;
        }
        std::vector<int> nodes;
        for (int a = 0; a < d.N; ++a)
          nodes.push_back(
              node(m * ex + (1 + QUAD[a][0]) * m / 2, m * ey + (1 + QUAD[a][1]) * m / 2, 0));
        std::ostringstream o;
        o << ifmt(10, ++f.NET);
        for (int a = 0; a < 4; ++a) o << ifmt(10, nodes[a]);
        o << ifmt(10, 1);
        // The four corners go in width-10 fields; nine-node elements add a second line with the
        // other five nodes in width-5 fields.
        if (d.N == 9) {
          o << "\n";
          for (int a = 4; a < 9; ++a) o << ifmt(5, nodes[a]);
        }
        f.element_cards.push_back(o.str());
      }
  return write_fixed_deck(f);
}

std::string write_fixed_deck(const FixedDeck& d) {
  // The node count comes from xyz, so it must already hold every node.
  const int NP = static_cast<int>(d.xyz.size());
  std::ostringstream o;
  o << d.title << "\n" << ifmt(5, 2) << "\n";
  // NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
  o << ifmt(10, NP) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, 0)
    << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0) << "\n";
  // IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
  o << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 5) << fmt("%10.2E", 0.0)
    << fmt("%10.2E", 1e-6) << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0)
    << "\n";
  o << ifmt(5, 1) << ifmt(5, 0) << "\n";
  o << ifmt(5, d.NKORP) << fmt("%10.3E", d.DT) << "\n";
  // Nodes: every field fixed.
  for (int n = 1; n <= NP; ++n) {
    const auto& x = d.xyz[n - 1];
    o << n << " 1 1 1 1 1 1 1 1 1 1 1 " << fmt("%.12g", x[0]) << " " << fmt("%.12g", x[1]) << " "
      << fmt("%.12g", x[2]) << "\n";
  }
  // Element group and elements.
  o << ifmt(5, d.NETIP) << ifmt(10, d.NET) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, d.N) << " 0.000D+00\n";
  for (const auto& card : d.element_cards) o << card << "\n";
  // Material: density, then gravity, viscosity, expansion (fluid only).
  testing::material_cards(o, d.DENS, 0, 0);
  testing::gravity_card(o, "%10.2E", 0.0, 0.0, 0.0, d.AMI);
  // The count card must match the prescribed cards written right after it.
  testing::counts_card(o, d.prescribed.size(), 0);
  for (const auto& p : d.prescribed) o << p << "\n";
  testing::initial_values_card(o);
  testing::constant_time_function(o);  // 1 for all times
  o << "STOP\n";
  return o.str();
}

DeckRun run_force_deck(const std::string& deck) {
  const testing::BinaryRun b = testing::run_binary(deck, "force.dat");
  DeckRun r;
  r.status = b.status;
  r.listing = b.listing;
  r.screen = b.screen;
  return r;
}

}  // namespace flowfe::test
