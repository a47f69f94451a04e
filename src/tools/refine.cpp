#include "tools/refine.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "tools/card_check.hpp"
#include "tools/deck_cards.hpp"
#include "tools/hex_split.hpp"
#include "tools/merge_file.hpp"

namespace flowfe {

namespace {

// A generated node: the corner positions it is the mean of.  An edge midpoint
// or face mean takes the fixed velocity codes common to its corners; the
// centre and the tetrahedron centroids are free in velocity.  All get a fixed
// pressure code.
struct Gen {
  int n;
  std::array<int, 8> c;
  bool common_codes;
};

// The midpoints of the edges at positions 9..20, in the order and sense of
// HEX_EDGES (shape_topology.hpp), and the centre.
constexpr std::array<Gen, 12> EDGES = [] {
  std::array<Gen, 12> g{};
  for (std::size_t m = 0; m < 12; ++m) g[m] = {2, HEX_EDGES[m].corners, true};
  return g;
}();
constexpr Gen CENTRE = {8, HEX21_MIDS[12].corners, false};

// The face means at positions 21..26: faces 5, 2, 6, 1, 3, 4 of HFACE, each
// corner summed in the order read round the face from the corner and in the
// sense given.
constexpr Gen face(std::array<int, 4> c) { return {4, {c[0], c[1], c[2], c[3]}, true}; }
constexpr std::array<Gen, 6> FACES = {
    face(hface_from(5, 0, false)), face(hface_from(2, 0, false)), face(hface_from(6, 0, false)),
    face(hface_from(1, 0, false)), face(hface_from(3, 0, false)), face(hface_from(4, 1, true))};

// Ten-node tetrahedra in the node order of the analysis element: corners a,
// b, c, d, then the mid-edge nodes of ab, bc, ca, bd, cd, ad (the element's
// nodes 5 (1-2), 6 (2-3), 7 (1-3), 8 (2-4), 9 (3-4), 10 (1-4)).  Positions of
// the hexahedron column: 9..20 edge midpoints, 21..26 face means, 27 centre.
using Tet10 = std::array<int, 10>;
constexpr std::array<Tet10, 5> TET10_FIVE = {{{1, 3, 8, 4, 21, 26, 24, 11, 20, 12},
                                              {1, 2, 6, 3, 9, 18, 25, 10, 22, 21},
                                              {1, 5, 8, 6, 17, 16, 24, 13, 23, 25},
                                              {1, 3, 6, 8, 21, 22, 25, 26, 23, 24},
                                              {3, 6, 8, 7, 22, 23, 26, 14, 15, 19}}};
constexpr std::array<Tet10, 6> TET10_SIX = {{{1, 4, 2, 5, 12, 21, 9, 24, 25, 17},
                                             {2, 4, 3, 5, 21, 11, 10, 24, 27, 25},
                                             {2, 6, 5, 7, 18, 13, 25, 14, 23, 22},
                                             {4, 7, 5, 8, 26, 23, 24, 15, 16, 20},
                                             {2, 5, 3, 7, 25, 27, 10, 23, 19, 22},
                                             {3, 5, 4, 7, 27, 24, 11, 23, 26, 19}}};

// The generators of positions 9 .. 8+NGEN.
std::vector<Gen> generators(Refinement kind) {
  std::vector<Gen> g;
  auto centroids = [&g](auto const& table) {
    for (const auto& t : table) g.push_back({4, {t[0], t[1], t[2], t[3]}, false});
  };
  switch (kind) {
    case Refinement::Tet10Five:
      g.assign(EDGES.begin(), EDGES.end());
      g.insert(g.end(), FACES.begin(), FACES.end());
      break;
    case Refinement::Hex21:
      g.assign(EDGES.begin(), EDGES.end());
      g.push_back(CENTRE);
      break;
    case Refinement::Tet10Six:
      g.assign(EDGES.begin(), EDGES.end());
      g.insert(g.end(), FACES.begin(), FACES.end());
      g.push_back(CENTRE);
      break;
    case Refinement::Tet5Six:
      centroids(SPLIT6X);
      break;
    case Refinement::Tet5Five:
      centroids(SPLIT5);
      break;
  }
  return g;
}

bool five_split(Refinement kind) {
  return kind == Refinement::Tet10Five || kind == Refinement::Tet5Five;
}

const char* converter_name(Refinement kind) {
  switch (kind) {
    case Refinement::Tet10Five:
      return "CNV5T10";
    case Refinement::Hex21:
      return "CNVH21";
    case Refinement::Tet10Six:
      return "CNV6T10";
    case Refinement::Tet5Six:
      return "CNV6T5";
    case Refinement::Tet5Five:
      return "CNV5T5";
  }
  return "";
}

// The mesh must hold what the pressure and face cards name: the codes of
// node i come from node i+NPRS, and the face cards name the first (and for
// the 21-node elements the last) NFACE hexahedra.
void check_mesh(Units& units, const RefineArgs& a, const std::string& name) {
  const int NP0 = a.NP, NET = a.NET, NPRS = a.NPRS, NFACE = a.NFACE;
  if (a.NDIM < 8 && NET > 0)
    refuse_mesh(units, name + ": the elements have " + std::to_string(a.NDIM) +
                           " nodes; the converter needs 8-node hexahedra");
  if (NPRS < 0 || 2 * static_cast<long>(NPRS) > NP0)
    refuse_mesh(units, name + ": the pressure cards of " + std::to_string(NPRS) +
                           " nodes need at least " + std::to_string(2L * NPRS) +
                           " nodes; the mesh has " + std::to_string(NP0));
  if (NFACE < 0 || NFACE > NET)
    refuse_mesh(units, name + ": the face cards of " + std::to_string(NFACE) +
                           " hexahedra need at least that many; the mesh has " +
                           std::to_string(NET));
}

// The input nodes' coordinates and codes (1: velocity fixed, pressure code
// 4): the first and last NPRS nodes carry the pressure, and the first take
// the velocity codes of the nodes NPRS further on.
void copy_input_nodes(RefineArgs& a) {
  const int NP0 = a.NP, NPRS = a.NPRS;
  const RMat& CORDX = a.CORDX;
  const IMat& KODX = a.KODX;
  for (int n = 1; n <= NP0; ++n) {
    for (int j = 1; j <= 3; ++j) CORDX(j, n) = a.X(j, n);
    for (int k = 1; k <= 3; ++k) KODX(k, n) = a.ID(k, n) == 0 ? 1 : 0;
    KODX(4, n) = 0;
  }
  for (int i = 1; i <= NPRS; ++i) {
    for (int k = 1; k <= 3; ++k) KODX(k, i) = a.ID(k, i + NPRS) == 0 ? 1 : 0;
    KODX(4, i) = 1;
    KODX(4, NP0 + 1 - i) = 1;
  }
}

// The node cards in order of height, each merged node once.
void write_node_cards(DeckCards& cards, const RefineArgs& a, int N) {
  const IVec& INEW = a.INEW;
  const IMat& KODX = a.KODX;
  const RMat& CORDX = a.CORDX;
  cards.record(mrg::COMMENT, {"C NODES"});
  for (int i = 1; i <= N; ++i) {
    const int t = a.NORD(i);
    if (INEW(t) > 0)
      cards.list_card(mrg::NODE_CONVERTER,
                      {INEW(t), KODX(1, t), KODX(2, t), KODX(3, t), KODX(4, t), 1, CORDX(1, t),
                       CORDX(2, t), CORDX(3, t)},
                      "node card of node", INEW(t));
  }
}

// The 21-node hexahedra, two cards each: the corners, then the rest.
void write_hex21_cards(DeckCards& cards, const RefineArgs& a) {
  std::vector<fio::Item> card;
  cards.record(mrg::COMMENT, {"c 21-node elements"});
  for (int i = 1; i <= a.NET; ++i) {
    card.assign({fio::Item(i)});
    for (int k = 1; k <= 8; ++k) card.emplace_back(a.NELW(k, i));
    cards.card(mrg::HEX21, card, "element card of element", i);
    card.clear();
    for (int k = 9; k <= 21; ++k) card.emplace_back(a.NELW(k, i));
    cards.card(mrg::HEX21, card, "element card of element", i);
  }
}

// The coordinates by the numbers the cards give, for the orientation.
std::vector<double> merged_coordinates(const RefineArgs& a, int N) {
  std::vector<double> merged(3 * static_cast<std::size_t>(N) + 3, 0.0);
  for (int t = 1; t <= N; ++t)
    if (a.INEW(t) > 0)
      for (int k = 1; k <= 3; ++k)
        merged[3 * static_cast<std::size_t>(a.INEW(t) - 1) + static_cast<std::size_t>(k - 1)] =
            a.CORDX(k, t);
  return merged;
}

// The card of tetrahedron m of hexahedron i: ten nodes, or four corners
// turned to a positive volume in the analysis element's sense and the
// centroid.
void tetrahedron_card(std::vector<fio::Item>& card, Refinement kind, const RefineArgs& a,
                      const RMat& XM, int i, int m) {
  const IMat& NELW = a.NELW;
  if (kind == Refinement::Tet10Five || kind == Refinement::Tet10Six) {
    const Tet10& t = kind == Refinement::Tet10Five ? TET10_FIVE[m - 1] : TET10_SIX[m - 1];
    for (int p : t) card.emplace_back(NELW(p, i));
    return;
  }
  const auto& t = kind == Refinement::Tet5Five ? SPLIT5[m - 1] : SPLIT6X[m - 1];
  std::array<int, 4> c4{NELW(t[0], i), NELW(t[1], i), NELW(t[2], i), NELW(t[3], i)};
  if (tet_volume6(XM, c4[0], c4[1], c4[2], c4[3]) < 0.0) std::swap(c4[1], c4[2]);
  for (int p : c4) card.emplace_back(p);
  card.emplace_back(NELW(8 + m, i));
}

// The tetrahedra, five or six of every hexahedron.
void write_tetrahedron_cards(DeckCards& cards, Refinement kind, const RefineArgs& a, int N) {
  std::vector<fio::Item> card;
  cards.record(mrg::COMMENT, {"c tethra elements"});
  const int ntet = five_split(kind) ? 5 : 6;
  std::vector<double> merged = merged_coordinates(a, N);
  const RMat XM(merged.data(), 3, N);
  for (int i = 1; i <= a.NET; ++i) {
    for (int m = 1; m <= ntet; ++m) {
      const int e = ntet * (i - 1) + m;
      card.assign({fio::Item(e)});
      tetrahedron_card(card, kind, a, XM, i, m);
      cards.card(mrg::TETRA, card, "element card of element", e);
    }
  }
}

// The pressure cards: 1 on the first NPRS nodes, and for the 21-node
// elements 0 on the last NPRS.  They name input nodes by the numbers they
// have in the fragment: their own as long as no two input nodes merge,
// otherwise the number of the node they merged into.
void write_pressure_cards(DeckCards& cards, Refinement kind, const RefineArgs& a, int NP0) {
  auto out = [&](int n) { return std::abs(a.INEW(n)); };
  cards.record(mrg::COMMENT, {"C numzad pressure"});
  for (int i = 1; i <= a.NPRS; ++i)
    cards.list_card(mrg::PRESCRIBED_CONVERTER, {out(i), 4, 1, 1.0}, "pressure card of node", i);
  if (kind == Refinement::Hex21)
    for (int i = 0; i < a.NPRS; ++i)
      cards.list_card(mrg::PRESCRIBED_CONVERTER, {out(NP0 - i), 4, 1, 0.0},
                      "pressure card of node", NP0 - i);
}

// The face cards by the corners as split: the top faces of the first NFACE
// hexahedra (and for the 21-node elements the bottom faces of the last), or
// the two tetrahedra on each top face.
void write_face_cards(DeckCards& cards, Refinement kind, const RefineArgs& a,
                      const std::vector<char>& turn) {
  const int NFACE = a.NFACE, NET = a.NET;
  auto c = [&](int p, int i) { return std::abs(a.INEW(corner(a.NEL, turn, i, p))); };
  cards.record(mrg::COMMENT, {"C boundary conditions pressure"});
  if (kind == Refinement::Hex21) {
    for (int k = 1; k <= NFACE; ++k)
      cards.card(mrg::FACE, {k, c(5, k), c(6, k), c(7, k), c(8, k)}, "face card of element", k);
    for (int l = NET - NFACE + 1; l <= NET; ++l)
      cards.card(mrg::FACE, {l, c(1, l), c(2, l), c(3, l), c(4, l)}, "face card of element", l);
  } else if (five_split(kind)) {
    for (int i = 1; i <= NFACE; ++i) {
      cards.card(mrg::FACE, {5 * i - 2, c(5, i), c(8, i), c(6, i)}, "face card of element",
                 5 * i - 2);
      cards.card(mrg::FACE, {5 * i, c(6, i), c(8, i), c(7, i)}, "face card of element", 5 * i);
    }
  } else {
    for (int i = 1; i <= NFACE; ++i) {
      cards.card(mrg::FACE, {6 * i - 3, c(6, i), c(5, i), c(7, i)}, "face card of element",
                 6 * i - 3);
      cards.card(mrg::FACE, {6 * i - 2, c(7, i), c(5, i), c(8, i)}, "face card of element",
                 6 * i - 2);
    }
  }
}

// Refines the hexahedra of `a` and writes the fragment to MERGE.DAT: the
// checks, the corners (turned where the split needs it so that the
// tetrahedra of neighbours meet face to face), the generated nodes, the
// merge of coincident nodes, then the cards.  Ends the run.
[[noreturn]] void convert(Units& units, RefineArgs& a, Refinement kind) {
  const RefineShape sh = refine_shape(kind);
  const int NP0 = a.NP;
  const int NET = a.NET;
  check_mesh(units, a, converter_name(kind));

  // Only corner positions 1..8 are used: a 21-node input column would not
  // fit NELW.
  std::vector<char> turn(static_cast<std::size_t>(NET), 0);
  if (kind != Refinement::Hex21) turn = conforming_turns(units, a.NEL, NP0, NET);
  for (int i = 1; i <= NET; ++i)
    for (int k = 1; k <= 8; ++k) a.NELW(k, i) = corner(a.NEL, turn, i, k);
  copy_input_nodes(a);
  for (int i = 1; i <= NET; ++i) refine_hexahedron(kind, i, NP0, a.NELW, a.CORDX, a.KODX);
  const int N = NP0 + sh.NGEN * NET;
  a.NP = N;

  open_merge_file(units);
  DeckCards cards("MERGE.DAT");
  merge_nodes(a.CORDX, N, sh.TOLMRG, a.INEW);
  for (int i = 1; i <= NET; ++i)
    for (int k = 1; k <= 8 + sh.NGEN; ++k) a.NELW(k, i) = std::abs(a.INEW(a.NELW(k, i)));
  order_by_height(a.CORDX, N, a.NORD);

  write_node_cards(cards, a, N);
  if (kind == Refinement::Hex21)
    write_hex21_cards(cards, a);
  else
    write_tetrahedron_cards(cards, kind, a, N);
  write_pressure_cards(cards, kind, a, NP0);
  write_face_cards(cards, kind, a, turn);
  cards.write(units, IUMRG);
  units.close(IUMRG);
  end_run();
}

}  // namespace

RefineShape refine_shape(Refinement kind) {
  switch (kind) {
    case Refinement::Tet10Five:
      return {18, 26, 2.5e-5};
    case Refinement::Hex21:
      return {13, 26, 1.5e-5};
    case Refinement::Tet10Six:
      return {19, 27, 2.5e-5};
    case Refinement::Tet5Six:
      return {6, 14, 2.5e-5};
    case Refinement::Tet5Five:
      return {5, 13, 2.5e-5};
  }
  return {0, 0, 0.0};
}

void refine_hexahedron(Refinement kind, int i, int NP0, const IMat& NELW, const RMat& CORDX,
                       const IMat& KODX) {
  const std::vector<Gen> gens = generators(kind);
  const int ngen = static_cast<int>(gens.size());
  for (int k = 1; k <= ngen; ++k) {
    const Gen& g = gens[k - 1];
    const int node = NP0 + ngen * (i - 1) + k;
    NELW(8 + k, i) = node;
    const double w = 1.0 / g.n;
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int c = 0; c < g.n; ++c) s += CORDX(j, NELW(g.c[c], i));
      CORDX(j, node) = w * s;
    }
    for (int j = 1; j <= 3; ++j) {
      int fixed = g.common_codes ? 1 : 0;
      if (g.common_codes)
        for (int c = 0; c < g.n; ++c) fixed &= KODX(j, NELW(g.c[c], i)) != 0 ? 1 : 0;
      KODX(j, node) = fixed;
    }
    KODX(4, node) = 1;
  }
}

void CNV5T10(Units& units, RefineArgs& a) { convert(units, a, Refinement::Tet10Five); }
void CNVH21(Units& units, RefineArgs& a) { convert(units, a, Refinement::Hex21); }
void CNV6T10(Units& units, RefineArgs& a) { convert(units, a, Refinement::Tet10Six); }
void CNV6T5(Units& units, RefineArgs& a) { convert(units, a, Refinement::Tet5Six); }
void CNV5T5(Units& units, RefineArgs& a) { convert(units, a, Refinement::Tet5Five); }

}  // namespace flowfe
