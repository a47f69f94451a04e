/*
 * Computes skyline column heights and then diagonal addresses for the profile layout (MAXATE) and
 * the symmetric layout (MAXASY); both fill MHT through heights before building MAXA and NWK from
 * it.
 */
#include "solvers/skyline_sizing_fallback.hpp"
#include <algorithm>
namespace flowfe {
namespace {
void heights(std::int32_t* MHT, const std::int32_t* ID, const std::int32_t* NEL, int NE, int NNODE,
             int NEQ, int NDOF, int NELSTR) {
  for (int j = 0; j < NEQ; ++j) MHT[j] = 0;
  for (int e = 0; e < NE; ++e) {
    const std::int32_t* row = NEL + static_cast<std::ptrdiff_t>(NELSTR) * e;
    // m starts above every equation number; an element with no equations leaves it there, and its
    // second pass raises nothing.
    int m = NEQ + 1;
    for (int k = 0; k < NNODE; ++k) {
      const int n = row[k];
      if (n == 0) continue;
      for (int dof = 0; dof < NDOF; ++dof) {
        const int q = ID[NDOF * (n - 1) + dof];
        if (q > 0) m = std::min(m, q);
      }
    }
    for (int k = 0; k < NNODE; ++k) {
      const int n = row[k];
      if (n == 0) continue;
      for (int dof = 0; dof < NDOF; ++dof) {
        const int q = ID[NDOF * (n - 1) + dof];
        // An element with equations 3, 5 and 7 raises their heights to at least 0, 2 and 4.
        if (q > 0) MHT[q - 1] = std::max(MHT[q - 1], q - m);
      }
    }
  }
}
}  // namespace
void MAXATE(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID, const std::int32_t* NEL,
            int NE, int NNODE, int NEQ, int& NWK, int NDOF, int NELSTR) {
  heights(MHT, ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR);
  for (int j = 0; j < NEQ; ++j) MAXA[j] = 0;
  MAXA[0] = 1;
  // MHT = 0, 1, 2 gives MAXA = 1, 3, 6 and NWK = 6.
  for (int j = 2; j <= NEQ; ++j) MAXA[j - 1] = MAXA[j - 2] + MHT[j - 1] + 1;
  NWK = NEQ == 0 ? 0 : MAXA[NEQ - 1];
}
void MAXASY(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID, const std::int32_t* NEL,
            int NE, int NNODE, int NEQ, int& NWK, int NDOF) {
  // Rows of NEL here hold NNODE nodes plus the element type.
  heights(MHT, ID, NEL, NE, NNODE, NEQ, NDOF, NNODE + 1);
  for (int j = 0; j <= NEQ; ++j) MAXA[j] = 0;
  MAXA[0] = 1;
  MAXA[1] = 2;
  // MHT = 0, 1, 2 gives MAXA = 1, 2, 4, 7 and NWK = 6.
  for (int j = 2; j <= NEQ; ++j) MAXA[j] = MAXA[j - 1] + MHT[j - 1] + 1;
  NWK = MAXA[NEQ] - 1;
}
}  // namespace flowfe
