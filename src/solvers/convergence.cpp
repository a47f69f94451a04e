// Relative norm test of the latest increment of one field.
#include "solvers/convergence.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

// Size, relative to the largest reference of all, below which a field's
// reference counts as zero.
constexpr double TINY = 1e-5;
// An increment below this fraction of the largest reference is round-off.
constexpr double ROUNDOFF = 1e-12;

}  // namespace

void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units,
            double EPSA) {
  // Sums of squares of the reference of every field, and of the increment of
  // field K.
  std::array<double, 16> su{};
  double SD = 0.0;
  const int nf = std::min(NDOF, static_cast<int>(su.size()));
  for (long n = 1; n <= NP; ++n) {
    const std::int32_t* idn = ID + static_cast<long>(NDOF) * (n - 1);
    for (int k = 1; k <= nf; ++k) {
      const std::int32_t e = idn[k - 1];
      if (e != 0) su[k - 1] += UREF[e - 1] * UREF[e - 1];
    }
    const std::int32_t e = idn[K - 1];
    if (e != 0) SD += DU[e - 1] * DU[e - 1];
  }
  double SU = su[K - 1];
  // The decision takes Euclidean norms and no absolute limit, so the same
  // flow written in other units converges in the same iterations.  The scale
  // of field K is its reference norm.  A scale below TINY times the largest
  // reference of all counts as zero: the field (zero in the flow, or its
  // values round-off) converges once its increment is small against that
  // largest reference, never merely because its own reference is small.  An increment at round-off against the largest reference
  // converges whatever the tolerance, and EPSA > 0 accepts an increment below
  // it whatever the references.
  double all = 0.0, scale = std::sqrt(SU);
  for (int k = 1; k <= nf; ++k) all = std::max(all, std::sqrt(su[k - 1]));
  if (scale <= TINY * all) scale = all;
  const double norm = std::sqrt(SD);
  const bool finite = std::isfinite(SU) && std::isfinite(SD) && std::isfinite(scale);
  const bool converged =
      finite && (norm <= EPS * scale || norm <= ROUNDOFF * all || (EPSA > 0.0 && norm <= EPSA));
  ICONV = converged ? 1 : 0;
  // The report keeps its own measures: a sum above 1e-10 is replaced by its
  // square root, a smaller one is shown as it is.  A field whose reference
  // sum is below 1e-10 reports only when it has not converged.
  if (SD > 1e-10) SD = std::sqrt(SD);
  if (SU > 1e-10) SU = std::sqrt(SU);
  const bool quiet = SU < 1e-10 && (converged || !finite);
  if (!quiet && SU != 0.0) {
    if (LANG == 1)
      units.write(SCREEN,
                  "(/,'      ITERATION = ',I5,5X,'NORM   = ',1P,D12.4,/,"
                  "'          NORM (',I3,') / NORM ( 0 )  = ',1P,D12.4,I5)",
                  {ITER, SD, ITER, SD / SU, K});
    else if (LANG == 0)
      units.write(SCREEN,
                  "(/,'      ITERACIJA = ',I5,5X,'NORMA  = ',1P,D12.4,/,"
                  "'          NORMA (',I3,') / NORMA ( 0 ) = ',1P,D12.4,I5)",
                  {ITER, SD, ITER, SD / SU, K});
  }
  if (!finite) {
    static constexpr const char* layout =
        "(/,' ','NORM OF FIELD',I3,' IS NOT FINITE IN ITERATION',I5,' OF STEP',I6,"
        "/,' ','STOPPING CALCULATION')";
    units.write(SCREEN, layout, {K, ITER, KKORAK});
    units.write(IIZLAZ, layout, {K, ITER, KKORAK});
    stop_run("norm not finite");
  }
}

}  // namespace flowfe
