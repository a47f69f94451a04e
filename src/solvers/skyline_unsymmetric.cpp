// Active-column L*U factorisation and solve of the unsymmetric profile.
#include "solvers/skyline_unsymmetric.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/dot.hpp"
#include "core/run_guards.hpp"
#include "core/run_state.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

constexpr double PIVMIN = 1e-20;

inline bool divisible(double pivot) { return std::fabs(pivot) > PIVMIN; }

// The 1-based addresses of the profile: M(j) = MAXA(j), the address of pivot
// j, with M(0) = 0 the address before the first column.
struct Addresses {
  const std::int32_t* MP;
  long operator()(long j) const { return j > 0 ? MP[j] : 0; }
};

// Column j of U and row j of L reduced by the rows and columns before them
// (the active-column update), each entry of L divided by its row's pivot.
inline void reduce_column(double* U, double* L, Addresses M, long j) {
  const long p0 = M(j - 1), h = M(j) - p0 - 1;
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
}

// Pivot j formed from column j of U and row j of L.  With `lost` not yet
// set, the sum of the magnitudes it is formed from is measured and *lost set
// to j when the pivot is divided by but round-off of that sum, or at most
// `cancelled`.
inline void form_pivot(double* U, const double* L, Addresses M, long j, int* lost,
                       double cancelled) {
  const long p0 = M(j - 1), h = M(j) - p0 - 1;
  double formed = 0.0;
  if (lost && *lost == 0) {
    formed = std::fabs(U[M(j)]);
    for (long p = p0 + 1; p < M(j); ++p) formed += std::fabs(U[p] * L[p]);
  }
  U[M(j)] -= solvers::DOT(&U[p0 + 1], &L[p0 + 1], h);
  const double pivot = std::fabs(U[M(j)]);
  if (lost && *lost == 0 && divisible(U[M(j)]) &&
      (pivot <= LOST_PIVOT * formed || pivot <= cancelled))
    *lost = static_cast<int>(j);
}

// The coupling scale of each equation whose assembled diagonal is zero (see
// CANCELLED_PIVOT), by equation; empty when no diagonal is zero.
std::vector<double> coupling_scales(const double* U, const double* L, Addresses M, int NEQ) {
  std::vector<double> scale;
  for (long j = 1; j <= NEQ && scale.empty(); ++j)
    if (U[M(j)] == 0.0) scale.assign(static_cast<std::size_t>(NEQ) + 1, 0.0);
  if (scale.empty()) return scale;
  for (long k = 1; k <= NEQ; ++k) {
    const long p0 = M(k - 1), f = k - (M(k) - p0 - 1);
    const double dk = std::fabs(U[M(k)]);
    for (long r = f, p = p0 + 1; r < k; ++r, ++p) {
      const double product = std::fabs(U[p] * L[p]), dr = std::fabs(U[M(r)]);
      if (dk == 0.0 && dr != 0.0) scale[static_cast<std::size_t>(k)] += product / dr;
      if (dr == 0.0 && dk != 0.0) scale[static_cast<std::size_t>(r)] += product / dk;
    }
  }
  return scale;
}

// L*U in place with unit diagonals of L; returns the first pivot not divided
// by (0: none), and with `lost` the first pivot that cancelled to round-off.
int factor(double* U, double* L, Addresses M, int NEQ, int* lost) {
  int first_zero = 0;
  const std::vector<double> scale =
      lost != nullptr ? coupling_scales(U, L, M, NEQ) : std::vector<double>();
  for (long j = 1; j <= NEQ; ++j) L[M(j)] = 1.0;
  for (long j = 1; j <= NEQ; ++j) {
    // A signal stops the run between columns (one flag read each).
    check_interrupt();
    if (M(j) - M(j - 1) - 1 > 0) {
      reduce_column(U, L, M, j);
      form_pivot(U, L, M, j, lost,
                 scale.empty() ? -1.0 : CANCELLED_PIVOT * scale[static_cast<std::size_t>(j)]);
    }
    if (!divisible(U[M(j)]) && first_zero == 0) first_zero = static_cast<int>(j);
  }
  return first_zero;
}

// The forward step: X reduced by the unit lower factor L, row by row.
inline void forward(const double* L, Addresses M, double* X, int NEQ) {
  for (long j = 1; j <= NEQ; ++j) {
    const long h = M(j) - M(j - 1) - 1;
    if (h > 0) X[j] -= solvers::DOT(&L[M(j) - h], &X[j - h], h);
  }
}

// The back step: X back-substituted with U, column by column from the last;
// a component whose pivot is not divided by keeps its reduced value.
inline void back(const double* U, Addresses M, double* X, int NEQ) {
  for (long N = NEQ; N >= 1; --N) {
    const long MN = M(N);
    if (divisible(U[MN])) X[N] = X[N] / U[MN];
    const long h = MN - M(N - 1) - 1;
    const double xn = X[N];
    for (long r = N - h; r < N; ++r) X[r] -= U[MN - (N - r)] * xn;
  }
}

}  // namespace

int UACTCL(double* AU, double* AL, double* V, const std::int32_t* MAXA, int NEQ, int KKK,
           Units& units, const Switches& sw, int* lost) {
  if (lost && KKK == 1) *lost = 0;
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" UACTCL"});
  // No equation: nothing to factorise or solve (and no array to view).
  if (NEQ <= 0) return 0;
  // 1-based views.
  double* U = AU - 1;
  double* L = AL - 1;
  const Addresses M{MAXA - 1};
  if (KKK == 1) return factor(U, L, M, NEQ, lost);
  if (KKK == 2) {
    double* X = V - 1;
    forward(L, M, X, NEQ);
    back(U, M, X, NEQ);
  }
  return 0;
}

std::vector<int> uncoupled_zero_pivots(const double* AU, const double* AL,
                                       const std::int32_t* MAXA, int NEQ) {
  std::vector<int> zeros;
  if (NEQ <= 0) return zeros;
  const double* U = AU - 1;
  const double* L = AL - 1;
  const std::int32_t* MP = MAXA - 1;
  auto M = [MP](long j) -> long { return j > 0 ? MP[j] : 0; };
  // coupled[r]: row or column r holds an entry off the diagonal.
  std::vector<char> coupled(static_cast<std::size_t>(NEQ) + 1, 0);
  for (long j = 1; j <= NEQ; ++j)
    for (long p = M(j - 1) + 1, r = j - (M(j) - M(j - 1) - 1); p < M(j); ++p, ++r)
      if (U[p] != 0.0 || L[p] != 0.0)
        coupled[static_cast<std::size_t>(r)] = coupled[static_cast<std::size_t>(j)] = 1;
  for (long j = 1; j <= NEQ; ++j)
    if (!divisible(U[M(j)]) && !coupled[static_cast<std::size_t>(j)])
      zeros.push_back(static_cast<int>(j));
  return zeros;
}

void unsym_factor_product(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                          const double* X, double* Y) {
  if (NEQ <= 0) return;
  const double* U = AU - 1;
  const double* L = AL - 1;
  const std::int32_t* MP = MAXA - 1;
  auto M = [MP](long j) -> long { return j > 0 ? MP[j] : 0; };
  const double* x = X - 1;
  double* y = Y - 1;
  // W = Û X in Y, column by column.
  for (long j = 1; j <= NEQ; ++j) y[j] = 0.0;
  for (long j = 1; j <= NEQ; ++j) {
    const long h = M(j) - M(j - 1) - 1;
    for (long p = M(j - 1) + 1, r = j - h; p < M(j); ++p, ++r) y[r] += U[p] * x[j];
    y[j] += (divisible(U[M(j)]) ? U[M(j)] : 1.0) * x[j];
  }
  // Y = L W, row by row from the last (row j of L is stored at the addresses
  // of column j), then the unit diagonals of the skipped pivots taken off.
  for (long j = NEQ; j >= 1; --j) {
    const long h = M(j) - M(j - 1) - 1;
    if (h > 0) y[j] += solvers::DOT(&L[M(j) - h], &y[j - h], h);
    if (!divisible(U[M(j)])) y[j] -= (1.0 - U[M(j)]) * x[j];
  }
}

void equation_owner(const IMat& ID, int NP, int EQ, int K1, int K2, int& node, int& field) {
  node = field = 0;
  for (int n = 1; n <= NP; ++n)
    for (int k = K1; k <= K2; ++k)
      if (ID(k, n) == EQ) {
        node = n;
        field = k;
        return;
      }
}

void report_zero_pivot(Units& units, Switches& sw, const IMat& ID, int NP, int EQ, bool coupled) {
  if (sw.IPIVRP != 0 || EQ <= 0) return;
  sw.IPIVRP = 1;
  int node = 0, field = 0;
  equation_owner(ID, NP, EQ, 1, 11, node, field);
  for (int unit : {SCREEN, IIZLAZ}) {
    if (field == 4 && coupled)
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
