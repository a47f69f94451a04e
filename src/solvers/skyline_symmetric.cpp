// Active-column L*D*Lt factorisation and solve of the symmetric skyline.
#include "solvers/skyline_symmetric.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dot.hpp"
#include "core/run_guards.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "solvers/skyline_unsymmetric.hpp"

namespace flowfe {

namespace {

// A pivot of at most this magnitude is taken as zero: the factorisation
// divides by +ZERO_PIVOT in its place.
constexpr double ZERO_PIVOT = 1e-15;

void report_pivot(Units& units, int LANG, int N, double pivot) {
  if (LANG == 1)
    units.write(SCREEN,
                "(/,/,' ','MATRIX OF SYSTEM IS NOT POSITIVE DEFINITION',/,/,' ',"
                "'PIVOT IS NOT POSITIVE FOR EQUATION NUM.',I4,/,/,' ','PIVOT=',D20.12)",
                {N, pivot});
  else if (LANG == 0)
    units.write(SCREEN,
                "(/,/,' ','MATRICA SISTEMA NIJE POZITIVNO DEFINITNA',/,/,' ',"
                "'PIVOT NIJE POZITIVAN ZA JEDNACINU BR.',I4,/,/,' ','PIVOT=',D20.12)",
                {N, pivot});
}

// The factor step of column N (1-based views A and M): its entries above the
// diagonal reduced by the columns to their left (the active-column update).
inline void reduce_column(double* A, const std::int32_t* M, long N) {
  const long KU = M[N + 1] - 1, KH = KU - (M[N] + 1);
  if (KH <= 0) return;
  long K = N - KH;
  for (long IC = 1; IC <= KH; ++IC, ++K) {
    const long KLT = KU - IC, KI = M[K], ND = M[K + 1] - KI - 1;
    if (ND > 0) A[KLT] -= solvers::DOT(&A[KI + 1], &A[KLT + 1], std::min(IC, ND));
  }
}

// Column N's entries divided by the pivots of their rows (a pivot at most
// ZERO_PIVOT is set to it first) and the pivot d(N) formed from them.
// Returns the sum of the magnitudes the pivot was formed from.
inline double form_pivot(double* A, const std::int32_t* M, long N) {
  const long KN = M[N], KL = KN + 1, KU = M[N + 1] - 1;
  if (KU - KL < 0) return 0.0;
  double B = 0.0;
  long K = N;
  double formed = std::fabs(A[KN]);
  for (long KK = KL; KK <= KU; ++KK) {
    --K;
    const long KI = M[K];
    if (std::fabs(A[KI]) <= ZERO_PIVOT) A[KI] = ZERO_PIVOT;
    const double C = A[KK] / A[KI];
    B += C * A[KK];
    formed += std::fabs(C * A[KK]);
    A[KK] = C;
  }
  A[KN] -= B;
  return formed;
}

// The coupling scale of each equation whose assembled diagonal is zero (see
// CANCELLED_PIVOT), by equation; empty when no diagonal is zero.
std::vector<double> coupling_scales(const double* A, const std::int32_t* M, int NN) {
  std::vector<double> scale;
  for (long N = 1; N <= NN && scale.empty(); ++N)
    if (A[M[N]] == 0.0) scale.assign(static_cast<std::size_t>(NN) + 1, 0.0);
  if (scale.empty()) return scale;
  for (long N = 1; N <= NN; ++N) {
    const double dn = std::fabs(A[M[N]]);
    for (long KK = M[N] + 1, row = N - 1; KK < M[N + 1]; ++KK, --row) {
      const double square = A[KK] * A[KK], dr = std::fabs(A[M[row]]);
      if (dn == 0.0 && dr != 0.0) scale[static_cast<std::size_t>(N)] += square / dr;
      if (dr == 0.0 && dn != 0.0) scale[static_cast<std::size_t>(row)] += square / dn;
    }
  }
  return scale;
}

// L*D*Lt in place, column by column; returns the first zero pivot (0: none)
// and, with `lost`, the first pivot lost to round-off: of the magnitudes it
// was formed from, or of its coupling scale (CANCELLED_PIVOT).
int factor(double* A, const std::int32_t* M, int NN, Units& units, const Switches& sw,
           int* lost) {
  int first_zero = 0;
  if (lost) *lost = 0;
  const std::vector<double> scale =
      lost != nullptr ? coupling_scales(A, M, NN) : std::vector<double>();
  for (long N = 1; N <= NN; ++N) {
    // A signal stops the run between columns: a large profile takes
    // minutes to factorise, one of its columns a fraction of a second.
    check_interrupt();
    reduce_column(A, M, N);
    const double formed = form_pivot(A, M, N);
    const double pivot = A[M[N]];
    if (pivot <= 0.0) report_pivot(units, sw.LANG, static_cast<int>(N), pivot);
    if (!(std::fabs(pivot) > ZERO_PIVOT) && first_zero == 0) first_zero = static_cast<int>(N);
    const double cancelled =
        scale.empty() ? -1.0 : CANCELLED_PIVOT * scale[static_cast<std::size_t>(N)];
    if (lost && *lost == 0 && std::fabs(pivot) > ZERO_PIVOT &&
        (std::fabs(pivot) <= LOST_PIVOT * formed || std::fabs(pivot) <= cancelled))
      *lost = static_cast<int>(N);
  }
  return first_zero;
}

// The forward step: X reduced by the unit lower factor L.
inline void forward(const double* A, const std::int32_t* M, double* X, int NN) {
  for (long N = 1; N <= NN; ++N) {
    const long KL = M[N] + 1, KU = M[N + 1] - 1;
    if (KU >= KL) {
      double C = 0.0;
      long K = N;
      for (long KK = KL; KK <= KU; ++KK) C += A[KK] * X[--K];
      X[N] -= C;
    }
  }
}

// The back step: X divided by the pivots D, then back-substituted with Lt.
inline void back(const double* A, const std::int32_t* M, double* X, int NN) {
  for (long N = 1; N <= NN; ++N) X[N] /= A[M[N]];
  for (long N = NN; N >= 2; --N) {
    const long KL = M[N] + 1, KU = M[N + 1] - 1;
    long K = N;
    for (long KK = KL; KK <= KU; ++KK) X[--K] -= A[KK] * X[N];
  }
}

}  // namespace

int SACTCL(double* ASYM, double* V, const std::int32_t* MAXA, int NN, std::int64_t /*NWK*/,
           int KKK, Units& units, const Switches& sw, int* lost) {
  // No equation: nothing to factorise or solve (and no array to view).
  if (NN <= 0) return 0;
  // 1-based views: A(k) = ASYM[k-1], M(j) = MAXA[j-1], X(n) = V[n-1].
  double* A = ASYM - 1;
  const std::int32_t* M = MAXA - 1;
  if (KKK < 2) return factor(A, M, NN, units, sw, lost);
  double* X = V - 1;
  forward(A, M, X, NN);
  back(A, M, X, NN);
  return 0;
}

namespace {

// coupled[r]: row or column r holds an entry off the diagonal.  Column N
// holds rows N-1, N-2, ... after its diagonal.
std::vector<char> coupled_equations(const double* A, const std::int32_t* M, int NN) {
  std::vector<char> coupled(static_cast<std::size_t>(NN) + 1, 0);
  for (long N = 1; N <= NN; ++N)
    for (long KK = M[N] + 1, row = N - 1; KK < M[N + 1]; ++KK, --row)
      if (A[KK] != 0.0)
        coupled[static_cast<std::size_t>(row)] = coupled[static_cast<std::size_t>(N)] = 1;
  return coupled;
}

}  // namespace

std::vector<int> uncoupled_zero_pivots_sym(const double* ASYM, const std::int32_t* MAXA, int NN) {
  std::vector<int> zeros;
  if (NN <= 0) return zeros;
  const double* A = ASYM - 1;
  const std::int32_t* M = MAXA - 1;
  const std::vector<char> coupled = coupled_equations(A, M, NN);
  for (long N = 1; N <= NN; ++N)
    if (!(std::fabs(A[M[N]]) > ZERO_PIVOT) && !coupled[static_cast<std::size_t>(N)])
      zeros.push_back(static_cast<int>(N));
  return zeros;
}

int coupled_zero_pivot_sym(const double* ASYM, const std::int32_t* MAXA, int NN) {
  if (NN <= 0) return 0;
  const double* A = ASYM - 1;
  const std::int32_t* M = MAXA - 1;
  const std::vector<char> coupled = coupled_equations(A, M, NN);
  for (long N = 1; N <= NN; ++N)
    if (!(std::fabs(A[M[N]]) > ZERO_PIVOT) && coupled[static_cast<std::size_t>(N)])
      return static_cast<int>(N);
  return 0;
}

}  // namespace flowfe
