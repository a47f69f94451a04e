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

void report_pivot(Units& units, int N, double pivot) {
  static constexpr const char* layout =
      "(/,' ','PIVOT OF MAGNITUDE AT MOST 1.0E-20 FOR EQUATION NUM.',I8,"
      "/,' ','PIVOT=',D20.12,' - NOT DIVIDED BY')";
  units.write(SCREEN, layout, {N, pivot});
  units.write(IIZLAZ, layout, {N, pivot});
}

}  // namespace

void UACTCL(double* AU, double* AL, double* V, const std::int32_t* MAXA, int NEQ, int KKK,
            Units& units, const Switches& sw) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" UACTCL"});
  // No equation: nothing to factorise or solve (and no array to view).
  if (NEQ <= 0) return;
  // 1-based views; M(0) = 0 is the address before the first column.
  double* U = AU - 1;
  double* L = AL - 1;
  const std::int32_t* MP = MAXA - 1;
  auto M = [MP](long j) -> long { return j > 0 ? MP[j] : 0; };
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
      if (!divisible(U[M(j)])) report_pivot(units, static_cast<int>(j), U[M(j)]);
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
}

}  // namespace flowfe
