/*
 * Opens the deck fragment, merges coincident nodes and writes one mesh into it. MRGH8 first builds
 * the node map with merge_nodes, then rewrites NEL through it, so the element cards already carry
 * the new numbers. NP is replaced only after the node cards are written from the old range.
 */
#include "tools/merge_file.hpp"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "core/units.hpp"
#include "tools/card_check.hpp"
#include "tools/deck_cards.hpp"
#include "tools/tool_output.hpp"

namespace flowfe {

void open_merge_file(Units& units) { open_tool_output(units, IUMRG, "MERGE.DAT"); }

// Only a survivor (INEW(j) > 0) marks later nodes, so a duplicate never becomes a keeper. For
// example, with N = 3 and nodes 1 and 3 coincident, INEW becomes 1, 2, -1 and the call returns 2.
int merge_nodes(const RMat& X, int N, double tol, const IVec& INEW) {
  for (int n = 1; n <= N; ++n) INEW(n) = n;
  int M = 0;
  for (int j = 1; j <= N - 1; ++j) {
    if (INEW(j) > 0) INEW(j) = ++M;
    for (int k = j + 1; k <= N; ++k) {
      if (std::abs(X(1, j) - X(1, k)) < tol && std::abs(X(2, j) - X(2, k)) < tol &&
          std::abs(X(3, j) - X(3, k)) < tol && INEW(j) > 0)
        INEW(k) = -INEW(j);
    }
  }
  // The loop above stops at N-1, so the last node gets its number here if nothing marked it.
  if (N >= 1 && INEW(N) > 0) {
    INEW(N) = M + 1;
    return M + 1;
  }
  return M;
}

void order_by_height(const RMat& X, int N, const IVec& NORD) {
  for (int i = 1; i <= N; ++i) NORD(i) = i;
  // This is a position-by-position exchange sort, with N(N-1)/2 comparisons. Nodes of equal z need
  // not keep their input order.
  for (int i = 1; i <= N - 1; ++i)
    for (int j = i + 1; j <= N; ++j)
      if (X(3, NORD(i)) > X(3, NORD(j))) std::swap(NORD(i), NORD(j));
}

void MRGH8(Units& units, const RMat& X, const IMat& NEL, int NDIM, int& NP, int NET,
           const IVec& INEW, const IMat& NZAD, const RVec& ZADVR, int NUMZAD) {
  open_merge_file(units);
  const int M = merge_nodes(X, NP, 0.001, INEW);
  // The absolute value sends every corner that was a duplicate to its keeper's new number.
  for (int e = 1; e <= NET; ++e)
    for (int k = 1; k <= NDIM; ++k) NEL(k, e) = std::abs(INEW(NEL(k, e)));

  DeckCards cards("MERGE.DAT");
  cards.record(mrg::COMMENT, {"C NODES"});
  for (int n = 1; n <= NP; ++n)
    if (INEW(n) > 0)
      cards.list_card(mrg::NODE_MERGE, {INEW(n), 1, 1, 1, 1, 1, X(1, n), X(2, n), X(3, n)},
                      "node card of node", n);
  // The node loop needs the old count, so NP is replaced only after it.
  NP = M;

  cards.record(mrg::COMMENT, {"C ELEMENTS"});
  std::vector<fio::Item> card;
  for (int e = 1; e <= NET; ++e) {
    card.clear();
    card.emplace_back(e);
    for (int k = 1; k <= NDIM; ++k) card.emplace_back(NEL(k, e));
    card.emplace_back(1);
    cards.card(mrg::ELEMENT_MERGE, card, "element card of element", e);
  }

  cards.record(mrg::COMMENT, {"C VELOCITIES"});
  for (int j = 1; j <= NUMZAD; ++j)
    cards.list_card(mrg::PRESCRIBED_MERGE,
                    {std::abs(INEW(NZAD(1, j))), NZAD(2, j), NZAD(3, j), ZADVR(j)},
                    "prescribed-value card of node", NZAD(1, j));
  cards.write(units, IUMRG);
  units.close(IUMRG);
}

}  // namespace flowfe
