// Element assembly into the two skyline layouts.
#include "solvers/assembly.hpp"

#include <cstdio>
#include <cstdlib>

#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

#ifdef FLOWFE_CHECKS
[[noreturn]] void outside_column(const char* routine, long ii, long jj, long k) {
  std::fprintf(stderr, "%s: ENTRY (%ld,%ld) AT ADDRESS %ld IS OUTSIDE COLUMN %ld\n", routine, ii,
               jj, k, jj);
  std::abort();
}
#endif

}  // namespace

void ADDSTF(double* AU, double* RHSVEC, double* AL, const double* SKE, const double* RHSE,
            const std::int32_t* MAXA, const std::int32_t* LM, int ND, int IMAT, Units& units,
            const Switches& sw) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" ADDSTF"});
  const long nd = ND;
  for (long i = 1; i <= nd; ++i) {
    const std::int32_t JJ = LM[i - 1];
    if (JJ == 0) continue;
    RHSVEC[JJ - 1] += RHSE[i - 1];
    if (IMAT == 0) continue;
    for (long j = 1; j <= nd; ++j) {
      const std::int32_t II = LM[j - 1];
      if (II == 0 || II > JJ) continue;
      const long k = static_cast<long>(MAXA[JJ - 1]) - (JJ - II);
#ifdef FLOWFE_CHECKS
      const long top = JJ > 1 ? MAXA[JJ - 2] : 0;
      if (k <= top || k > MAXA[JJ - 1]) outside_column("ADDSTF", II, JJ, k);
#endif
      AU[k - 1] += SKE[(j - 1) + nd * (i - 1)];  // SKE(j, i)
      AL[k - 1] += SKE[(i - 1) + nd * (j - 1)];  // SKE(i, j)
    }
  }
}

void UTPACK(const double* SKE, double* SP, int ND) {
  const long nd = ND;
  long p = 0;
  for (long i = 1; i <= nd; ++i)
    for (long j = i; j <= nd; ++j) SP[p++] = SKE[(i - 1) + nd * (j - 1)];
}

void ADDSYM(double* ASYM, const std::int32_t* MAXA, double* RHSVEC, const double* SP,
            const double* RHSE, const std::int32_t* LM, int ND, int IMAT) {
  const long nd = ND;
  long p = 0;  // start of the packed row i
  for (long i = 1; i <= nd; ++i) {
    const std::int32_t li = LM[i - 1];
    if (IMAT != 0 && li > 0) {
      for (long j = i; j <= nd; ++j) {
        const std::int32_t lj = LM[j - 1];
        if (lj <= 0) continue;
        const long JJ = li > lj ? li : lj;
        const long II = li > lj ? lj : li;
        const long k = MAXA[JJ - 1] + JJ - II;
#ifdef FLOWFE_CHECKS
        if (k >= MAXA[JJ]) outside_column("ADDSYM", II, JJ, k);
#endif
        ASYM[k - 1] += SP[p + (j - i)];
      }
    }
    p += nd - i + 1;
    if (li > 0) RHSVEC[li - 1] += RHSE[i - 1];
  }
}

void ADDRHS(double* RHSVEC, const double* RHSE, const std::int32_t* LM, int ND) {
  for (int k = 0; k < ND; ++k)
    if (LM[k] > 0) RHSVEC[LM[k] - 1] += RHSE[k];
}

}  // namespace flowfe
