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

namespace {

// Point j (1-based) of function k: its time (v 0) or value (v 1).
double table_point(const double* TABF, int NTABFT, int k, int j, int v) {
  return TABF[v + 2 * (k - 1) + 2 * NTABFT * (j - 1)];
}

}  // namespace

void tell_function_outside(Units& units, const double* TABF, const std::int32_t* ITFMA,
                           int NTABFT, int k, double T, int step, int IUNIT,
                           std::vector<char>& told) {
  told.resize(static_cast<std::size_t>(std::max(NTABFT, 0)) + 1, 0);
  if (k < 1 || k > NTABFT) return;
  const int npts = ITFMA[k - 1];
  if (npts < 2) return;
  char& said = told[static_cast<std::size_t>(k)];
  const double tl = table_point(TABF, NTABFT, k, npts, 0);
  const double tf = table_point(TABF, NTABFT, k, 1, 0);
  // TIMFUN's own reach of the table: a time within 1e-10 of an end is on it,
  // and a time below 1e-20 is taken as 1e-20.
  const double t = std::max(T, 1e-20);
  if ((said & 1) == 0 && T - tl > std::abs(T) / 1e10) {
    said = static_cast<char>(said | 1);
    const double fl = table_point(TABF, NTABFT, k, npts, 1);
    const char* layout =
        "(1X,'NOTE: STEP',I6,' (TIME',1PE11.3,') IS PAST THE LAST POINT OF TIME FUNCTION',I4,"
        "' (TIME',1PE11.3,'): ITS LAST VALUE',1PE11.3,' IS HELD FROM HERE ON')";
    units.write(SCREEN, layout, {step, T, k, tl, fl});
    units.write(IUNIT, layout, {step, T, k, tl, fl});
  }
  if ((said & 2) == 0 && !(tf < t + t / 1e10)) {
    said = static_cast<char>(said | 2);
    const double ff = table_point(TABF, NTABFT, k, 1, 1);
    const char* layout =
        "(1X,'NOTE: STEP',I6,' (TIME',1PE11.3,') IS BEFORE THE FIRST POINT OF TIME FUNCTION',"
        "I4,' (TIME',1PE11.3,'): ITS FIRST VALUE',1PE11.3,' IS HELD UNTIL THEN')";
    units.write(SCREEN, layout, {step, T, k, tf, ff});
    units.write(IUNIT, layout, {step, T, k, tf, ff});
  }
}

void tell_functions_outside(Units& units, const double* TABF, const std::int32_t* ITFMA,
                            int NTABFT, const std::int32_t* NZAD, int NUMZAD, double T, int step,
                            int IUNIT, std::vector<char>& told) {
  for (int i = 1; i <= NUMZAD; ++i)
    tell_function_outside(units, TABF, ITFMA, NTABFT, NZAD[3 * (i - 1) + 2], T, step, IUNIT,
                          told);
}

void note_load_function_outside(ElemCtx& ctx) {
  if (ctx.functions_past_end == nullptr) return;
  tell_function_outside(*ctx.units, ctx.TABF.data(), &ctx.ITFMA(1), ctx.NTABFT(), 4, ctx.VVREME(),
                        ctx.KKORAK(), ctx.IIZLAZ(), *ctx.functions_past_end);
}

}  // namespace flowfe
