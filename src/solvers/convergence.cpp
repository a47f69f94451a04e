// Relative norm test of the latest increment of one field.
#include "solvers/convergence.hpp"

#include <cmath>

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units) {
  double SU = 0.0, SD = 0.0;
  for (long n = 1; n <= NP; ++n) {
    const std::int32_t e = ID[(K - 1) + static_cast<long>(NDOF) * (n - 1)];
    if (e == 0) continue;
    SU += UREF[e - 1] * UREF[e - 1];
    SD += DU[e - 1] * DU[e - 1];
  }
  if (SD > 1e-10) SD = std::sqrt(SD);
  if (SU > 1e-10) SU = std::sqrt(SU);
  const bool finite = std::isfinite(SU) && std::isfinite(SD);
  if (SU < 1e-10 && finite) {
    ICONV = 1;
    return;
  }
  ICONV = SD > EPS * SU ? 0 : 1;
  if (!finite) ICONV = 0;
  if (!(SU < 1e-10)) {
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
