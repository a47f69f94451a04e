/*
 * Adds element matrices and vectors into the global skyline arrays and RHS, using the equation
 * numbers in LM. UTPACK packs the upper triangle row by row, which is the order ADDSYM reads it
 * back in.
 */
#include "elements/flow2d/assembly2d.hpp"

namespace flowfe::flow2d {

void ADDSTF(RVec AU, RVec RHS, RVec AL, RMat SKE, const double* RHSE, IVec MAXA,
            const std::int32_t* LM, int ND, int IMAT) {
  for (int k = 1; k <= ND; ++k) {
    const int lk = LM[k - 1];
    if (lk == 0) continue;
    RHS(lk) += RHSE[k - 1];
    if (IMAT == 0) continue;
    for (int j = 1; j <= ND; ++j) {
      const int lj = LM[j - 1];
      if (lj == 0 || lj > lk) continue;
      // Column lk's diagonal is at MAXA(lk), and row lj lies lk - lj places before it. For
      // example, MAXA(5) = 20 with lk = 5 and lj = 3 gives address 18.
      const std::int64_t adr = MAXA(lk) - lk + lj;
      AU(adr) += SKE(j, k);
      // The lower profile is filled only when AL has storage, using the transposed entry.
      if (AL.data()) AL(adr) += SKE(k, j);
    }
  }
}

void UTPACK(RMat SKE, double* SP, int ND) {
  int q = 0;
  for (int r = 1; r <= ND; ++r)
    for (int c = r; c <= ND; ++c) SP[q++] = SKE(r, c);
}

void ADDSYM(RVec A, IVec MAXA, RVec RHS, const double* SP, const double* RHSE,
            const std::int32_t* LM, int ND, int IMAT) {
  int q = 0;
  for (int i = 1; i <= ND; ++i) {
    const int li = LM[i - 1];
    if (li > 0) RHS(li) += RHSE[i - 1];
    // q advances for every pair, skipped ones included, so it stays aligned with UTPACK's packed
    // order.
    for (int j = i; j <= ND; ++j, ++q) {
      if (IMAT == 0 || li <= 0) continue;
      const int lj = LM[j - 1];
      if (lj <= 0) continue;
      const int JJ = li > lj ? li : lj, II = li > lj ? lj : li;
      A(MAXA(JJ) + JJ - II) += SP[q];
    }
  }
}

void ADDRHS(RVec RHS, const double* RHSE, const std::int32_t* LM, int ND) {
  for (int k = 1; k <= ND; ++k)
    if (LM[k - 1] > 0) RHS(LM[k - 1]) += RHSE[k - 1];
}

}  // namespace flowfe::flow2d
