// Column heights and diagonal addresses of the two skyline layouts.
#include "solvers/skyline_layout.hpp"

#include <algorithm>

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

}  // namespace flowfe
