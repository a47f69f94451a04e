#include "solvers/finite_check.hpp"

#include <cmath>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

void stop_not_finite(Units& units, int IIZLAZ, const FinitePlace& at, std::string_view quantity,
                     int index, std::string_view owner, int number, double value) {
  static constexpr const char* value_line =
      "(/,' ',A,I3,' AT ',A,I8,' IS NOT FINITE (',A,') IN ITERATION',I5,' OF STEP',I6)";
  const char* kind = std::isnan(value) ? "NaN" : value > 0.0 ? "Inf" : "-Inf";
  for (int unit : {SCREEN, IIZLAZ}) {
    if (unit == IIZLAZ && IIZLAZ == SCREEN) continue;
    units.write(unit, value_line, {quantity, index, owner, number, kind, at.ITER, at.KKORAK});
    if (at.stage.empty())
      units.write(unit, "(' IN ',A)", {at.routine});
    else
      units.write(unit, "(' IN ',A,I2,' OF ',A)", {at.stage, at.stage_number, at.routine});
    units.write(unit, "(' STOPPING CALCULATION')");
  }
  stop_run("value not finite");
}

bool fields_finite(const RArr3& GNODE, int NP, int K1, int K2) {
  for (int n = 1; n <= NP; ++n)
    for (int k = K1; k <= K2; ++k)
      if (!std::isfinite(GNODE(2, k, n))) return false;
  return true;
}

void check_finite_fields(Units& units, int IIZLAZ, const FinitePlace& at, const RArr3& GNODE,
                         int NP, int K1, int K2) {
  for (int n = 1; n <= NP; ++n)
    for (int k = K1; k <= K2; ++k)
      if (!std::isfinite(GNODE(2, k, n)))
        stop_not_finite(units, IIZLAZ, at, "FIELD", k, "NODE", n, GNODE(2, k, n));
}

void check_finite_coordinates(Units& units, int IIZLAZ, const FinitePlace& at, const RMat& CCORD,
                              int NP, int NC) {
  for (int n = 1; n <= NP; ++n)
    for (int c = 1; c <= NC; ++c)
      if (!std::isfinite(CCORD(c, n)))
        stop_not_finite(units, IIZLAZ, at, "COORDINATE", c, "NODE", n, CCORD(c, n));
}

void check_finite_element_pressures(Units& units, int IIZLAZ, const FinitePlace& at,
                                    const RMat& EPRES, int IDPRIT, int NET) {
  if (EPRES.data() == nullptr) return;
  for (int e = 1; e <= NET; ++e)
    for (int k = 1; k <= IDPRIT; ++k)
      if (!std::isfinite(EPRES(k, e)))
        stop_not_finite(units, IIZLAZ, at, "ELEMENT PRESSURE", k, "ELEMENT", e, EPRES(k, e));
}

}  // namespace flowfe
