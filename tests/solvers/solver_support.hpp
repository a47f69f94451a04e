// Shared helpers of the solver tests: random profile matrices in both skyline
// layouts, a dense reference solve, and a console capture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe::test {

// Units whose screen is a string.
struct Console {
  Console() { units.set_console(&out, nullptr); }
  Units units;
  std::ostringstream out;
  Switches sw;
  std::string text() const { return out.str(); }
};

using Dense = std::vector<std::vector<double>>;

// A random profile: heights MHT(j) <= j-1, entries in the profile random, and
// the diagonal made dominant so the matrix is regular (and, when symmetric,
// positive definite).
struct Profile {
  int n = 0;
  std::vector<int> mht;
  Dense K;  // K[i][j], 0-based, zero outside the profile

  Profile(int n_, bool symmetric, std::mt19937& rng, double fill = 1.0) : n(n_), mht(n_, 0) {
    K.assign(n, std::vector<double>(n, 0.0));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int j = 1; j < n; ++j) mht[j] = static_cast<int>(rng() % (j + 1));
    for (int j = 0; j < n; ++j)
      for (int i = j - mht[j]; i < j; ++i) {
        if (u(rng) > 2 * fill - 1) continue;
        K[i][j] = u(rng);
        K[j][i] = symmetric ? K[i][j] : u(rng);
      }
    for (int i = 0; i < n; ++i) {
      double s = 0;
      for (int j = 0; j < n; ++j)
        if (j != i) s += std::fabs(K[i][j]) + std::fabs(K[j][i]);
      K[i][i] = s + 1.0 + std::fabs(u(rng));
    }
  }

  // SKYPRF: MAXA(j) = MAXA(j-1) + MHT(j) + 1; AU by columns, AL by rows.
  void profile_layout(std::vector<std::int32_t>& maxa, std::vector<double>& au,
                      std::vector<double>& al) const {
    maxa.assign(n + 1, 0);
    long a = 0;
    for (int j = 0; j < n; ++j) maxa[j] = static_cast<std::int32_t>(a += mht[j] + 1);
    au.assign(a, 0.0);
    al.assign(a, 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = j - mht[j]; i <= j; ++i) {
        const long k = maxa[j] - (j - i);  // 1-based
        au[k - 1] = K[i][j];
        al[k - 1] = K[j][i];
      }
  }

  // SKYSYM: MAXA(1) = 1, MAXA(j+1) = MAXA(j) + MHT(j) + 1; A(MAXA(j)+k) = K(j-k, j).
  void symmetric_layout(std::vector<std::int32_t>& maxa, std::vector<double>& a) const {
    maxa.assign(n + 1, 0);
    maxa[0] = 1;
    for (int j = 0; j < n; ++j) maxa[j + 1] = maxa[j] + mht[j] + 1;
    a.assign(maxa[n] - 1, 0.0);
    for (int j = 0; j < n; ++j)
      for (int k = 0; k <= mht[j]; ++k) a[maxa[j] + k - 1] = K[j - k][j];
  }
};

// Gaussian elimination with partial pivoting in long double.
inline std::vector<double> dense_solve(Dense K, std::vector<double> b) {
  const int n = static_cast<int>(b.size());
  std::vector<std::vector<long double>> M(n, std::vector<long double>(n + 1));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) M[i][j] = K[i][j];
    M[i][n] = b[i];
  }
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(M[r][c]) > std::fabs(M[p][c])) p = r;
    std::swap(M[p], M[c]);
    for (int r = c + 1; r < n; ++r) {
      const long double f = M[r][c] / M[c][c];
      for (int j = c; j <= n; ++j) M[r][j] -= f * M[c][j];
    }
  }
  std::vector<double> x(n);
  for (int r = n - 1; r >= 0; --r) {
    long double s = M[r][n];
    for (int j = r + 1; j < n; ++j) s -= M[r][j] * x[j];
    x[r] = static_cast<double>(s / M[r][r]);
  }
  return x;
}

inline double max_rel_error(const std::vector<double>& x, const std::vector<double>& ref) {
  double scale = 0, err = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    scale = std::max(scale, std::fabs(ref[i]));
    err = std::max(err, std::fabs(x[i] - ref[i]));
  }
  return err / (scale > 0 ? scale : 1);
}

}  // namespace flowfe::test

namespace flowfe {

// R = B - Y in place of Y, over N values: the residual of a product the tests
// form against its right-hand side.
inline void residual_in_place(const double* B, double* Y, int N) {
  for (int i = 0; i < N; ++i) Y[i] = B[i] - Y[i];
}

}  // namespace flowfe
