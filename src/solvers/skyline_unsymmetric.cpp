// Active-column L*U factorisation and solve of the unsymmetric profile.
#include "solvers/skyline_unsymmetric.hpp"

#include <algorithm>
#include <cmath>

#include "core/run_state.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/dot.hpp"

namespace flowfe {

namespace {

constexpr double PIVMIN = 1e-20;

inline bool divisible(double pivot) { return std::fabs(pivot) > PIVMIN; }

}  // namespace

int UACTCL(double* AU, double* AL, double* V, const std::int32_t* MAXA, int NEQ, int KKK,
           Units& units, const Switches& sw) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" UACTCL"});
  // No equation: nothing to factorise or solve (and no array to view).
  if (NEQ <= 0) return 0;
  // 1-based views; M(0) = 0 is the address before the first column.
  double* U = AU - 1;
  double* L = AL - 1;
  const std::int32_t* MP = MAXA - 1;
  auto M = [MP](long j) -> long { return j > 0 ? MP[j] : 0; };
  int first_zero = 0;
  if (KKK == 1) {
    for (long j = 1; j <= NEQ; ++j) L[M(j)] = 1.0;
    for (long j = 1; j <= NEQ; ++j) {
      const long p0 = M(j - 1), h = M(j) - p0 - 1;
      if (h > 0) {
        const long f = j - h;
        for (long r = f; r < j; ++r) {
          const long p = p0 + 1 + (r - f), Mr = M(r);
          const long t = std::min(Mr - M(r - 1) - 1, r - f);
          if (t > 0) {
            U[p] -= solvers::DOT(&L[Mr - t], &U[p - t], t);
            L[p] -= solvers::DOT(&L[p - t], &U[Mr - t], t);
          }
          if (divisible(U[Mr])) L[p] = L[p] / U[Mr];
        }
        U[M(j)] -= solvers::DOT(&U[p0 + 1], &L[p0 + 1], h);
      }
      if (!divisible(U[M(j)]) && first_zero == 0) first_zero = static_cast<int>(j);
    }
  } else if (KKK == 2) {
    double* X = V - 1;
    for (long j = 1; j <= NEQ; ++j) {
      const long h = M(j) - M(j - 1) - 1;
      if (h > 0) X[j] -= solvers::DOT(&L[M(j) - h], &X[j - h], h);
    }
    for (long N = NEQ; N >= 1; --N) {
      const long MN = M(N);
      if (divisible(U[MN])) X[N] = X[N] / U[MN];
      const long h = MN - M(N - 1) - 1;
      const double xn = X[N];
      for (long r = N - h; r < N; ++r) X[r] -= U[MN - (N - r)] * xn;
    }
  }
  return first_zero;
}

void report_zero_pivot(Units& units, Switches& sw, const IMat& ID, int NP, int EQ) {
  if (sw.IPIVRP != 0 || EQ <= 0) return;
  sw.IPIVRP = 1;
  int node = 0, field = 0;
  for (int n = 1; n <= NP && node == 0; ++n)
    for (int k = 1; k <= 11; ++k)
      if (ID(k, n) == EQ) {
        node = n;
        field = k;
        break;
      }
  for (int unit : {SCREEN, IIZLAZ}) {
    if (field == 4)
      units.write(unit,
                  "(/,' ZERO PIVOT IN THE PRESSURE EQUATION',I8,' OF NODE',I8,"
                  "' - NOT DIVIDED BY.',/,' NUMBER EACH PRESSURE AFTER THE VELOCITIES OF ITS "
                  "ELEMENTS (MBAND = 1) OR USE THE SPARSE SOLVER (ISPARS = 1).',/,"
                  "' FURTHER ZERO PIVOTS ARE NOT REPORTED.')",
                  {EQ, node});
    else
      units.write(unit,
                  "(/,' ZERO PIVOT IN EQUATION',I8,' (FIELD',I3,' OF NODE',I8,')',"
                  "' - NOT DIVIDED BY.',/,' FURTHER ZERO PIVOTS ARE NOT REPORTED.')",
                  {EQ, field, node});
  }
}

}  // namespace flowfe
