// Piecewise-linear time functions: TIMFUN evaluates one at a time (for the
// prescribed values and the surface tractions of the element routines), and
// ZADVAL sets every prescribed value at the current time.
#pragma once

#include <cstdint>
#include <vector>

namespace flowfe {

class Units;

// TIMFUN: F = value of function IFUN (NPTS points) at time T.  T below 1e-20
// is raised to 1e-20 (the caller's variable changes).  A time equal to the last
// point gives the last value; a time outside the table prints two lines on
// IUNIT and gives the nearest end value of this function.
void TIMFUN(Units& units, const double* TABF, double& F, double& T, int NPTS, int IFUN,
            int NTABFT, int IUNIT);
// ZADVAL: GNODE(2, field, node) = F * ZADVR(i) for every prescribed value.
void ZADVAL(Units& units, double* GNODE, const double* ZADVR, const std::int32_t* NZAD,
            const double* TABF, double& T, const std::int32_t* ITFMA, int NTABFT, int IUNIT,
            int NUMZAD);

// Says once on the screen and once on IUNIT, for each time function of a
// prescribed value whose last point lies before T, that step `step` is past
// it and its last value is held, and, for one whose first point lies after T,
// that the step is before it and its first value is held until then
// (TIMFUN's own lines on IUNIT stay as they are).  told(k) marks what was
// said of function k (1 the end, 2 the start); it outlives the steps of the
// run.
void tell_functions_outside(Units& units, const double* TABF, const std::int32_t* ITFMA,
                            int NTABFT, const std::int32_t* NZAD, int NUMZAD, double T, int step,
                            int IUNIT, std::vector<char>& told);
// The same for time function k alone, wherever it is evaluated (function 4
// of the transport's surface loads, inside the element routines).
void tell_function_outside(Units& units, const double* TABF, const std::int32_t* ITFMA,
                           int NTABFT, int k, double T, int step, int IUNIT,
                           std::vector<char>& told);

struct ElemCtx;
// tell_function_outside for function 4 at the context's time and step, when
// the run keeps what it has told (ctx.functions_past_end).
void note_load_function_outside(ElemCtx& ctx);

}  // namespace flowfe
