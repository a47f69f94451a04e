// Column heights and diagonal addresses of the two skyline layouts.
#include "solvers/skyline_layout.hpp"

#include <algorithm>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

// Raises MHT(q) to q - m for every equation q of every element, m being the
// smallest equation of that element.  The element's equations are visited
// twice (once for m, once for the heights) instead of being gathered into a
// list, so an element may carry any number of equations.  Fields d = d0..d1 of
// each node enter, in node order and then field order.
void column_heights(std::int32_t* MHT, const std::int32_t* ID, const std::int32_t* NEL, int NE,
                    int NNODE, int NEQ, int NDOF, int NELSTR, int d0, int d1) {
  for (int e = 0; e < NE; ++e) {
    const std::int32_t* row = NEL + static_cast<std::int64_t>(e) * NELSTR;
    std::int32_t m = NEQ + 1;
    bool any = false;
    for (int k = 0; k < NNODE; ++k) {
      const std::int32_t n = row[k];
      if (n == 0) continue;
      const std::int32_t* idn = ID + static_cast<std::int64_t>(n - 1) * NDOF;
      for (int d = d0; d <= d1; ++d) {
        if (idn[d - 1] > 0) {
          any = true;
          m = std::min(m, idn[d - 1]);
        }
      }
    }
    if (!any) continue;
    for (int k = 0; k < NNODE; ++k) {
      const std::int32_t n = row[k];
      if (n == 0) continue;
      const std::int32_t* idn = ID + static_cast<std::int64_t>(n - 1) * NDOF;
      for (int d = d0; d <= d1; ++d) {
        const std::int32_t q = idn[d - 1];
        if (q > 0) MHT[q - 1] = std::max(MHT[q - 1], q - m);
      }
    }
  }
}

// Profile (SKYPRF) addresses: MAXA(1) = 1, MAXA(j) = MAXA(j-1) + MHT(j) + 1.
void profile_addresses(std::int32_t* MAXA, const std::int32_t* MHT, int NEQ, std::int64_t& NWK) {
  MAXA[0] = 1;
  for (int j = 2; j <= NEQ; ++j) MAXA[j - 1] = MAXA[j - 2] + MHT[j - 1] + 1;
  NWK = NEQ > 0 ? MAXA[NEQ - 1] : 0;
}

void trace(Units& units, const Switches& sw) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {"MAXATE"});
}

}  // namespace

void MAXATE(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID,
            const std::int32_t* NEL, int NE, int NNODE, int NEQ, std::int64_t& NWK, int NDOF,
            int NELSTR, Units& units, const Switches& sw) {
  trace(units, sw);
  std::fill(MHT, MHT + std::max(NEQ, 0), 0);
  std::fill(MAXA, MAXA + std::max(NEQ, 0), 0);
  column_heights(MHT, ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR, 1, NDOF);
  profile_addresses(MAXA, MHT, NEQ, NWK);
}

void MAXAT1(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID,
            const std::int32_t* NEL, int NE, int NNODE, int NEQ, std::int64_t& NWK, int NDOF,
            int NELSTR, int K, Units& units, const Switches& sw) {
  trace(units, sw);
  std::fill(MHT, MHT + std::max(NEQ, 0), 0);
  std::fill(MAXA, MAXA + std::max(NEQ, 0), 0);
  column_heights(MHT, ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR, K, K);
  profile_addresses(MAXA, MHT, NEQ, NWK);
}

void MAXASY(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID,
            const std::int32_t* NEL, int NE, int NNODE, int NEQ, std::int64_t& NWK, int NDOF) {
  std::fill(MHT, MHT + std::max(NEQ, 0), 0);
  std::fill(MAXA, MAXA + std::max(NEQ, 0) + 1, 0);
  column_heights(MHT, ID, NEL, NE, NNODE, NEQ, NDOF, NNODE + 1, 1, NDOF);
  MAXA[0] = 1;
  MAXA[1] = 2;
  for (int j = 2; j <= NEQ; ++j) MAXA[j] = MAXA[j - 1] + MHT[j - 1] + 1;
  NWK = static_cast<std::int64_t>(MAXA[std::max(NEQ, 0)]) - 1;
}

std::int64_t coupled_pairs(const std::int32_t* ID, const std::int32_t* NEL, int NE, int NNODE,
                           int NP, int NDOF, int NELSTR, int d0, int d1) {
  if (NP <= 0) return 0;
  const auto np = static_cast<std::size_t>(NP);
  std::vector<std::int64_t> free(np + 1, 0);  // free fields of node n
  for (std::size_t n = 1; n <= np; ++n)
    for (int d = d0; d <= d1; ++d)
      if (ID[(n - 1) * static_cast<std::size_t>(NDOF) + static_cast<std::size_t>(d - 1)] > 0)
        ++free[n];
  auto node = [&](int e, int k) { return NEL[static_cast<std::int64_t>(e) * NELSTR + k]; };
  auto valid = [NP](std::int32_t n) { return n >= 1 && n <= NP; };
  // The elements of every node.
  std::vector<std::int64_t> first(np + 2, 0);
  for (int e = 0; e < NE; ++e)
    for (int k = 0; k < NNODE; ++k)
      if (valid(node(e, k))) ++first[static_cast<std::size_t>(node(e, k)) + 1];
  for (std::size_t n = 1; n <= np + 1; ++n) first[n] += first[n - 1];
  std::vector<std::int32_t> elements(static_cast<std::size_t>(first[np + 1]));
  std::vector<std::int64_t> fill(first.begin(), first.end() - 1);
  for (int e = 0; e < NE; ++e)
    for (int k = 0; k < NNODE; ++k)
      if (valid(node(e, k))) elements[static_cast<std::size_t>(fill[node(e, k)]++)] = e;
  // Node n with each higher node m of its elements, counted once.
  std::vector<std::int32_t> seen(np + 1, 0);
  std::int64_t pairs = 0;
  for (std::size_t n = 1; n <= np; ++n) {
    pairs += free[n] * (free[n] - 1) / 2;
    for (auto a = first[n]; a < first[n + 1]; ++a)
      for (int k = 0; k < NNODE; ++k) {
        const std::int32_t m = node(elements[static_cast<std::size_t>(a)], k);
        if (!valid(m) || static_cast<std::size_t>(m) <= n ||
            seen[static_cast<std::size_t>(m)] == static_cast<std::int32_t>(n))
          continue;
        seen[static_cast<std::size_t>(m)] = static_cast<std::int32_t>(n);
        pairs += free[n] * free[static_cast<std::size_t>(m)];
      }
  }
  return pairs;
}

}  // namespace flowfe
