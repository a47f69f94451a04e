#include "tools/hex_split.hpp"

#include <array>
#include <numeric>
#include <span>
#include <string>
#include <utility>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/element_shape.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "tools/card_check.hpp"
#include "tools/deck_cards.hpp"
#include "tools/merge_file.hpp"

namespace flowfe {

namespace {

// Union-find of the nodes with the parity of every node to its root.
struct ParityForest {
  std::vector<int> up;
  std::vector<char> par;  // parity to up
  explicit ParityForest(int n) : up(static_cast<std::size_t>(n) + 1), par(up.size(), 0) {
    std::iota(up.begin(), up.end(), 0);
  }
  // Root of n; `p` gets the parity of n to it.
  int root(int n, int& p) {
    p = 0;
    int r = n;
    while (up[static_cast<std::size_t>(r)] != r) {
      p ^= par[static_cast<std::size_t>(r)];
      r = up[static_cast<std::size_t>(r)];
    }
    // Path compression: point every node of the path at the root.
    int q = p;
    while (up[static_cast<std::size_t>(n)] != r) {
      const int next = up[static_cast<std::size_t>(n)];
      const int qn = q ^ par[static_cast<std::size_t>(n)];
      up[static_cast<std::size_t>(n)] = r;
      par[static_cast<std::size_t>(n)] = static_cast<char>(q);
      q = qn;
      n = next;
    }
    return r;
  }
  // Makes a and b of different colours; false when they already share one.
  bool differ(int a, int b) {
    int pa = 0, pb = 0;
    const int ra = root(a, pa), rb = root(b, pb);
    if (ra == rb) return pa != pb;
    up[static_cast<std::size_t>(ra)] = rb;
    par[static_cast<std::size_t>(ra)] = static_cast<char>(pa ^ pb ^ 1);
    return true;
  }
};

enum class Card { Collapsed8, Four, FourPlusExtra };

}  // namespace

double tet_volume6(const RMat& X, int a, int b, int c, int d) {
  const std::array<std::array<double, 3>, 4> p = {{{X(1, a), X(2, a), X(3, a)},
                                                   {X(1, b), X(2, b), X(3, b)},
                                                   {X(1, c), X(2, c), X(3, c)},
                                                   {X(1, d), X(2, d), X(3, d)}}};
  return flowfe::tet_volume6(p[0].data(), p[1].data(), p[2].data(), p[3].data());
}

namespace {

// Writes the tetrahedra of every hexahedron by `table` in the card form `card`;
// with extra nodes, the "c nodes" group of centroid nodes comes first.
[[noreturn]] void write_split(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP,
                              int NET, std::span<const std::array<int, 4>> table, Card card,
                              const char* name) {
  if (NDIM < 8 && NET > 0)
    refuse_mesh(units, std::string(name) + ": the elements have " + std::to_string(NDIM) +
                           " nodes; the split needs 8-node hexahedra");
  const int ntet = static_cast<int>(table.size());
  const std::vector<char> turn = conforming_turns(units, NEL, NP, NET);
  auto tet = [&](int i, int m, int k) { return corner(NEL, turn, i, table[m - 1][k]); };
  open_merge_file(units);
  DeckCards cards("MERGE.DAT");
  if (card == Card::FourPlusExtra) {
    cards.record(mrg::COMMENT, {"c nodes"});
    for (int i = 1; i <= NET; ++i)
      for (int m = 1; m <= ntet; ++m) {
        double c[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 4; ++k)
          for (int j = 1; j <= 3; ++j) c[j - 1] += 0.25 * X(j, tet(i, m, k));
        const int n = NP + ntet * (i - 1) + m;
        // The element builds no pressure at its centre node (its pressures
        // are those of the corners): every code of the node is fixed.
        cards.list_card(mrg::NODE_PLACEHOLDER, {n, 1, 1, 1, 1, 1, c[0], c[1], c[2]},
                        "node card of node", n);
      }
    cards.record(mrg::COMMENT, {"c tethra41 elements"});
  } else {
    cards.record(mrg::COMMENT, {"c tethra4 elements"});
  }
  for (int i = 1; i <= NET; ++i) {
    for (int m = 1; m <= ntet; ++m) {
      const int e = ntet * (i - 1) + m;
      int a = tet(i, m, 0), b = tet(i, m, 1), c = tet(i, m, 2), d = tet(i, m, 3);
      // The analysis takes a tetrahedron with a positive volume in its
      // sense; one the table gives inverted has two corners exchanged.
      if (tet_volume6(X, a, b, c, d) < 0.0) std::swap(b, c);
      switch (card) {
        case Card::Collapsed8:
          cards.card(mrg::TETRA, {e, a, b, c, c, d, d, d, d}, "element card of element", e);
          break;
        case Card::Four:
          cards.card(mrg::TETRA4, {e, a, b, c, d, 1}, "element card of element", e);
          break;
        case Card::FourPlusExtra:
          cards.card(mrg::TETRA, {e, a, b, c, d, NP + e}, "element card of element", e);
          break;
      }
    }
  }
  cards.write(units, IUMRG);
  units.close(IUMRG);
  end_run();
}

}  // namespace

std::vector<char> conforming_turns(Units& units, const IMat& NEL, int NP, int NET) {
  std::vector<char> turn(static_cast<std::size_t>(std::max(NET, 0)), 0);
  ParityForest forest(std::max(NP, 0));
  for (int i = 1; i <= NET; ++i) {
    for (int p = 1; p <= 8; ++p)
      if (NEL(p, i) < 1 || NEL(p, i) > NP)
        refuse_mesh(units, "hexahedron " + std::to_string(i) + ": corner " + std::to_string(p) +
                               " is node " + std::to_string(NEL(p, i)) + ", outside 1 to " +
                               std::to_string(NP));
    for (const MidNode& e : HEX_EDGES)
      if (!forest.differ(NEL(e.corners[0], i), NEL(e.corners[1], i)))
        refuse_mesh(units, "hexahedron " + std::to_string(i) + ": the edge from node " +
                               std::to_string(NEL(e.corners[0], i)) + " to node " +
                               std::to_string(NEL(e.corners[1], i)) +
                               " closes a cycle of an odd number of edges; no split of this "
                               "mesh gives tetrahedra that meet face to face");
  }
  // The colour of every part is fixed by its first hexahedron's position 1.
  std::vector<char> flip(forest.up.size(), -1);
  for (int i = 1; i <= NET; ++i) {
    int p = 0;
    const int r = forest.root(NEL(1, i), p);
    char& f = flip[static_cast<std::size_t>(r)];
    if (f < 0) f = static_cast<char>(p);
    turn[static_cast<std::size_t>(i - 1)] = static_cast<char>(p ^ f);
  }
  return turn;
}

void SPL5C8(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, X, NEL, NDIM, NP, NET, SPLIT5, Card::Collapsed8, "SPL5C8");
}
void SPL6T4(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, X, NEL, NDIM, NP, NET, SPLIT6, Card::Four, "SPL6T4");
}
void SPL6T5(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, X, NEL, NDIM, NP, NET, SPLIT6, Card::FourPlusExtra, "SPL6T5");
}
void SPL5T5(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, X, NEL, NDIM, NP, NET, SPLIT5, Card::FourPlusExtra, "SPL5T5");
}
void SPL5T4(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, X, NEL, NDIM, NP, NET, SPLIT5, Card::Four, "SPL5T4");
}

}  // namespace flowfe
