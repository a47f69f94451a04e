#include "core/time_functions.hpp"

#include <algorithm>
#include <cmath>

#include "core/element_context.hpp"
#include "core/units.hpp"

namespace flowfe {

void TIMFUN(Units& units, const double* TABF, double& F, double& T, int NPTS, int IFUN,
            int NTABFT, int IUNIT) {
  // TABF(2, NTABFT, *): point j of function k is TABF(1,k,j), TABF(2,k,j).
  auto t_of = [&](int j) { return TABF[2 * (IFUN - 1) + 2 * NTABFT * (j - 1)]; };
  auto f_of = [&](int j) { return TABF[1 + 2 * (IFUN - 1) + 2 * NTABFT * (j - 1)]; };
  if (T < 1e-20) T = 1e-20;
  if (NPTS >= 2) {
    const double d = T + T / 1e10;
    for (int i = 1; i <= NPTS - 1; ++i) {
      const double ti = t_of(i), tn = t_of(i + 1);
      if (ti < d && d < tn) {
        F = f_of(i) + (T - ti) / (tn - ti) * (f_of(i + 1) - f_of(i));
        return;
      }
    }
    // The last point itself (the shift above moves it out of the last interval).
    const double tl = t_of(NPTS);
    if (d >= tl && T - tl <= std::abs(T) / 1e10) {
      F = f_of(NPTS);
      return;
    }
  }
  units.write_list(IUNIT, {"WRONG DATA INPUT FOR TIME FUNCTION"});
  units.write_list(IUNIT, {"TIME STEP OVER SIZE OF TIME FUNCTION"});
  // Hold this function's nearest end value, never a value left from another one.
  if (NPTS >= 1)
    F = (NPTS >= 2 && T <= t_of(1)) || NPTS == 1 ? f_of(1) : f_of(NPTS);
  else
    F = 0.0;
}

void ZADVAL(Units& units, double* GNODE, const double* ZADVR, const std::int32_t* NZAD,
            const double* TABF, double& T, const std::int32_t* ITFMA, int NTABFT, int IUNIT,
            int NUMZAD) {
  double f = 0.0;
  for (int i = 1; i <= NUMZAD; ++i) {
    const std::int32_t* z = NZAD + 3 * (i - 1);
    const int k = z[2];
    TIMFUN(units, TABF, f, T, ITFMA[k - 1], k, NTABFT, IUNIT);
    // GNODE(2, field, node)
    GNODE[1 + 2 * (z[1] - 1) + 22 * (z[0] - 1)] = f * ZADVR[i - 1];
  }
}

void tell_function_past_end(Units& units, const double* TABF, const std::int32_t* ITFMA,
                            int NTABFT, int k, double T, int step, int IUNIT,
                            std::vector<char>& told) {
  told.resize(static_cast<std::size_t>(std::max(NTABFT, 0)) + 1, 0);
  if (k < 1 || k > NTABFT || told[static_cast<std::size_t>(k)] != 0) return;
  const int npts = ITFMA[k - 1];
  if (npts < 2) return;
  const double tl = TABF[2 * (k - 1) + 2 * NTABFT * (npts - 1)];
  // TIMFUN's own reach of the last point: a time within 1e-10 of it is on it.
  if (!(T - tl > std::abs(T) / 1e10)) return;
  told[static_cast<std::size_t>(k)] = 1;
  const double fl = TABF[1 + 2 * (k - 1) + 2 * NTABFT * (npts - 1)];
  const char* layout =
      "(1X,'NOTE: STEP',I6,' (TIME',1PE11.3,') IS PAST THE LAST POINT OF TIME FUNCTION',I4,"
      "' (TIME',1PE11.3,'): ITS LAST VALUE',1PE11.3,' IS HELD FROM HERE ON')";
  units.write(SCREEN, layout, {step, T, k, tl, fl});
  units.write(IUNIT, layout, {step, T, k, tl, fl});
}

void tell_functions_past_end(Units& units, const double* TABF, const std::int32_t* ITFMA,
                             int NTABFT, const std::int32_t* NZAD, int NUMZAD, double T, int step,
                             int IUNIT, std::vector<char>& told) {
  for (int i = 1; i <= NUMZAD; ++i)
    tell_function_past_end(units, TABF, ITFMA, NTABFT, NZAD[3 * (i - 1) + 2], T, step, IUNIT,
                           told);
}

void note_load_function_past_end(ElemCtx& ctx) {
  if (ctx.functions_past_end == nullptr) return;
  tell_function_past_end(*ctx.units, ctx.TABF.data(), &ctx.ITFMA(1), ctx.NTABFT(), 4,
                         ctx.VVREME(), ctx.KKORAK(), ctx.IIZLAZ(), *ctx.functions_past_end);
}

}  // namespace flowfe
