#include "tools/surface_cards.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "tools/card_check.hpp"
#include "tools/deck_cards.hpp"
#include "tools/tool_output.hpp"

namespace flowfe {

namespace {

constexpr const char* OGR_FILE = "OGRANIC.DAT";

// Sum of the x, y and z coordinates of the four corners of face f (0-based)
// of element e, the corners summed in the order of HEXFNP
// (shape_topology.hpp).
using FaceSum = std::array<double, 3>;

FaceSum face_sum(const RMat& X, const IMat& NEL, int e, int f) {
  FaceSum s{0.0, 0.0, 0.0};
  for (int c : HEXFNP[static_cast<std::size_t>(f)]) {
    const int n = NEL(c, e);
    for (int j = 0; j < 3; ++j) s[j] += X(j + 1, n);
  }
  return s;
}

// Writes OGRANIC.DAT on IUOGR: one node card for each node 1..NP by `layout`,
// with the ten values `values(n)` gives.
template <class Values>
void write_node_cards(Units& units, int NP, std::string_view layout, Values values) {
  open_tool_output(units, IUOGR, OGR_FILE);
  DeckCards cards(OGR_FILE);
  for (int n = 1; n <= NP; ++n) {
    const std::array<fio::Item, 10> card = values(n);
    cards.list_card(layout, card, "node card of node", n);
  }
  cards.write(units, IUOGR);
  units.close(IUOGR);
}

}  // namespace

void count_elements_at_nodes(const IMat& NEL, int NDIM, int NP, int NET, const IVec& ICNT) {
  ICLEAR(ICNT.data(), NP);
  for (int e = 1; e <= NET; ++e)
    for (int k = 1; k <= NDIM; ++k) ICNT(NEL(k, e)) += 1;
}

void OGRPRS(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
            const IVec& ICNT, const IMat& NZAD, const RVec& ZADVR, int NUMZAD) {
  count_elements_at_nodes(NEL, NDIM, NP, NET, ICNT);
  write_node_cards(units, NP, "(6I5,3F10.7,I5)", [&](int n) {
    int s = ICNT(n) != 8 ? 1 : 0;
    for (int j = 1; j <= NUMZAD; ++j)
      if (NZAD(1, j) == n && ZADVR(j) > 1.0) s = 0;
    return std::array<fio::Item, 10>{n, s, s, s, 1, 1, X(1, n), X(2, n), X(3, n), ICNT(n)};
  });
}

void OGRFAC(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
            const IVec& ICNT) {
  // The tolerance is the single-precision value of 1e-6.
  constexpr double TOL = 9.999999974752427e-7;
  ICLEAR(ICNT.data(), NP);
  const int nhex = NDIM >= 8 ? NET : 0;
  for (int e = 1; e <= nhex; ++e) {
    for (int f = 0; f < 6; ++f) {
      const FaceSum a = face_sum(X, NEL, e, f);
      bool shared = false;
      for (int i = 1; i <= nhex && !shared; ++i) {
        if (i == e) continue;
        for (int g = 0; g < 6 && !shared; ++g) {
          const FaceSum b = face_sum(X, NEL, i, g);
          shared = std::abs(a[0] - b[0]) < TOL && std::abs(a[1] - b[1]) < TOL &&
                   std::abs(a[2] - b[2]) < TOL;
        }
      }
      if (!shared)
        for (int c : HEXFNP[static_cast<std::size_t>(f)]) ICNT(NEL(c, e)) = 1;
    }
  }
  write_node_cards(units, NP, "(6I5,3F10.7,I5)", [&](int n) {
    const int s = ICNT(n) == 1 ? 1 : 0;
    return std::array<fio::Item, 10>{n, s, s, s, 1, 1, X(1, n), X(2, n), X(3, n), s};
  });
}

void OGRY10(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
            const IVec& ICNT) {
  count_elements_at_nodes(NEL, NDIM, NP, NET, ICNT);
  write_node_cards(units, NP, "(6I5,3F10.5,I5)", [&](int n) {
    const int s = ICNT(n) < 8 ? 1 : 0;
    const int k5 = n > NP - 1594 ? 1 : 0;
    return std::array<fio::Item, 10>{n,       s,      s, s, 1, k5, X(1, n), 10.0 * X(2, n),
                                     X(3, n), ICNT(n)};
  });
}

void OGRX3(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
           const IVec& ICNT) {
  count_elements_at_nodes(NEL, NDIM, NP, NET, ICNT);
  write_node_cards(units, NP, "(6I5,3F10.7,I5)", [&](int n) {
    const int s = ICNT(n) < 8 ? 1 : 0;
    return std::array<fio::Item, 10>{
        n, s, s, s, 1, 0, 3.0 * X(1, n), 3.0 * X(2, n), 3.0 * X(3, n), ICNT(n)};
  });
}

void OGRQ4(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
           const IVec& ICNT) {
  count_elements_at_nodes(NEL, NDIM, NP, NET, ICNT);
  write_node_cards(units, NP, "(6I5,3F10.5,I5)", [&](int n) {
    const int s = ICNT(n) < 4 ? 1 : 0;
    return std::array<fio::Item, 10>{n, s, s, 1, 1, 1, X(1, n), X(2, n), X(3, n), ICNT(n)};
  });
}

void FACE3D(Units& units, const IMat& NEL, int NDIM, int NP, int NET, const IVec& ICNT,
            int NFIRST) {
  if (NET > NFIRST)
    refuse_mesh(units, "FACE3D: the faces of the first " + std::to_string(NFIRST) +
                           " elements are written; the mesh has " + std::to_string(NET));
  count_elements_at_nodes(NEL, NDIM, NP, NET, ICNT);
  open_tool_output(units, IUOGR, "3D.DAT");
  DeckCards cards("3D.DAT");
  auto on_surface = [&](int a, int b, int c, int d) {
    return ICNT(a) < 8 && ICNT(b) < 8 && ICNT(c) < 8 && ICNT(d) < 8;
  };
  const int ne = NDIM >= 8 ? NET : 0;
  for (int e = 1; e <= ne; ++e) {
    const int N1 = NEL(1, e), N2 = NEL(2, e), N3 = NEL(3, e), N4 = NEL(4, e);
    const int N5 = NEL(5, e), N6 = NEL(6, e), N7 = NEL(7, e), N8 = NEL(8, e);
    if (on_surface(N1, N5, N6, N2))
      cards.card("(6I5)", {e, N1, N5, N6, N2}, "face card of element", e);
    if (on_surface(N1, N4, N8, N5))
      cards.card("(6I5)", {e, N1, N4, N8, N5}, "face card of element", e);
    if (on_surface(N4, N8, N7, N3))
      cards.card("(6I5)", {e, N4, N8, N7, N3}, "face card of element", e);
    if (on_surface(N3, N7, N6, N2))
      cards.card("(6I5)", {e, N3, N7, N6, N2}, "face card of element", e);
  }
  cards.write(units, IUOGR);
  units.close(IUOGR);
}

}  // namespace flowfe
