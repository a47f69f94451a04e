/*
 * Builds deck fragments from a mesh in memory through DeckCards: each writer opens its unit, adds
 * cards and comment lines, then writes and closes the unit. Node and prescribed-value cards go
 * through list_card, so each may be written free by itself. is_wall_node, shared by both loops of
 * SHELLW, takes a node as wall when its first three ID codes are zero and no entry in the first
 * row of NZAD, up to NUMZAD, names it.
 */
#include "tools/fragment_writers.hpp"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "tools/card_check.hpp"
#include "tools/deck_cards.hpp"
#include "tools/tool_output.hpp"

namespace flowfe {

namespace {

bool is_wall_node(int n, const IMat& ID, const IMat& NZAD, int NUMZAD) {
  if (ID(1, n) != 0 || ID(2, n) != 0 || ID(3, n) != 0) return false;
  for (int l = 1; l <= NUMZAD; ++l)
    if (NZAD(1, l) == n) return false;
  return true;
}

// A shell card lists the corners of face f of HFACE (shape_topology.hpp)
// from its third corner backwards round the face.
constexpr std::array<int, 4> shell_card(int f) { return hface_from(f, 2, true); }

}  // namespace

void SHELLW(Units& units, const RMat& CORD, const IMat& NEL, int NDIM, int NP, int NET,
            const IMat& ID, const IMat& NZAD, int NUMZAD) {
  // The plane tolerance is the single-precision value of 1e-4.
  constexpr double ZTOL = 9.999999747378752e-5;
  open_tool_output(units, IUSHEL, "SHELL.DAT");
  DeckCards cards("SHELL.DAT");
  cards.line(fio::list_write({"C NODES"}));
  int nnode = 0;
  for (int n = 1; n <= NP; ++n) {
    if (!is_wall_node(n, ID, NZAD, NUMZAD)) continue;
    // KZ is 1 for nodes within ZTOL of z = 0; it fills three code fields and the last field of the
    // card.
    const int KZ = std::abs(CORD(3, n)) < ZTOL ? 1 : 0;
    cards.list_card("(I5,1X,6I2,2X,3F10.7,I10)",
                    {n, 0, 0, KZ, KZ, KZ, 0, CORD(1, n), CORD(2, n), CORD(3, n), KZ},
                    "node card of node", n);
    ++nnode;
  }
  cards.line(fio::list_write({"C TOTAL NODES ", nnode}));
  cards.line(fio::list_write({"C ELEMENTS"}));
  int K = 0;
  if (NDIM == 8) {
    std::array<int, 9> mark{};
    for (int e = 1; e <= NET; ++e) {
      // mark is indexed by local node 1..8 with slot 0 unused, so the corners of HFACE are read as
      // local numbers 1..8; a face is written only when all four of its corners are wall nodes.
      for (int k = 1; k <= 8; ++k) mark[k] = is_wall_node(NEL(k, e), ID, NZAD, NUMZAD) ? 1 : 0;
      for (int f = 1; f <= 6; ++f) {
        const auto& c = HFACE[static_cast<std::size_t>(f - 1)];
        if (!(mark[c[0]] && mark[c[1]] && mark[c[2]] && mark[c[3]])) continue;
        const std::array<int, 4> card = shell_card(f);
        // Each face becomes one shell element K with two cards: its data card, then its four
        // corner nodes in shell_card order.
        ++K;
        cards.card("(5I5,F10.4,I5,2F10.4)", {K, 1, 0, 0, 0, 0.05, 0, 0.0, 0.0},
                   "shell card of shell element", K);
        cards.card("(4I5)", {NEL(card[0], e), NEL(card[1], e), NEL(card[2], e), NEL(card[3], e)},
                   "shell card of shell element", K);
      }
    }
  }
  cards.line(fio::list_write({"C TOTAL ELEMENTS ", K}));
  cards.write(units, IUSHEL);
  units.close(IUSHEL);
}

void INPNOD(Units& units, const RMat& CORD, int NP, const IMat& ID) {
  auto on_plane = [&](int n) { return std::abs(CORD(1, n) - 0.005062) < 1e-4; };
  open_tool_output(units, IUINP, "INPUT.DAT");
  DeckCards cards("INPUT.DAT");
  for (int n = 1; n <= NP; ++n) {
    const bool p = on_plane(n);
    // Plane nodes get code 1 in fields 1, 2 and 5 whatever ID holds, so field 5 carries 1 on every
    // node given a prescribed card below; fields 3 and 4 are always 1.
    const int K1 = (ID(1, n) == 0 || p) ? 1 : 0;
    const int K2 = (ID(2, n) == 0 || p) ? 1 : 0;
    const int K5 = (ID(5, n) == 0 || p) ? 1 : 0;
    cards.list_card("(I5,5(3X,I2),3(1P,E10.3),2I2)",
                    {n, K1, K2, 1, 1, K5, CORD(1, n), CORD(2, n), CORD(3, n)},
                    "node card of node", n);
  }
  cards.line(fio::list_write({"C NNODE, INDPR, ITIMF, VALUE"}));
  for (int n = 1; n <= NP; ++n)
    if (on_plane(n))
      cards.list_card("(3I5,1P,E10.3)", {n, 5, 2, 1.0}, "prescribed-value card of node", n);
  cards.write(units, IUINP);
  units.close(IUINP);
  end_run();
}

void INPSUR(Units& units, const RMat& CORD, const IMat& NEL, int NDIM, int NET) {
  if (NET > 11 * 1200)
    refuse_mesh(units, "INPSUR: the elements 1 to 13200 are searched; the mesh has " +
                           std::to_string(NET));
  open_tool_output(units, IUINP, "INPUT.DAT");
  DeckCards cards("INPUT.DAT");
  const int nnode = NDIM < 4 ? NDIM : 4;
  long written = 0;
  for (int b = 1; b <= 3; ++b) {
    // The centres have x0 from 0 to 5e-3 and y0 of 5e-4, 1e-3 and 1.5e-3, which gives 33 circles;
    // each x0 is tested only against its own block of elements, 1200 f + 1 to 1200 (f + 1).
    const double y0 = b * 5e-4;
    for (int f = 0; f <= 10; ++f) {
      const double x0 = f * 5e-4;
      for (int i = 1; i <= 1200; ++i) {
        const int e = 1200 * f + i;
        if (e > NET) break;
        int found[4] = {0, 0, 0, 0};
        int count = 0;
        for (int k = 1; k <= nnode; ++k) {
          const int n = NEL(k, e);
          const double dx = CORD(1, n) - x0, dy = CORD(2, n) - y0;
          // A corner counts when its squared distance lies within 1e-8 of 4e-8, a radius between
          // about 1.73e-4 and 2.24e-4; nnode caps the test at four corners, so found never
          // overflows.
          if (std::abs(dx * dx - 4e-8 + dy * dy) < 1e-8) found[count++] = n;
        }
        // Only a side with exactly two corners on the circle is written, and the card's fourth
        // field is 3.
        if (count == 2) {
          cards.card("(6(I5))", {e, found[0], found[1], 3}, "side card of element", e);
          ++written;
        }
      }
    }
  }
  // An empty file would read as a set of sides with none on the circles.
  if (written == 0) {
    // The opened unit is closed before the mesh is refused.
    units.close(IUINP, true);
    refuse_mesh(units,
                "INPSUR: no element side has two corners on the circles of radius 2E-4 "
                "about the centres searched; INPUT.DAT is not written");
  }
  cards.write(units, IUINP);
  units.close(IUINP);
  end_run();
}

}  // namespace flowfe
