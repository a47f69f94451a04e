// Matrix products of the assembled systems for the refinement step.
#include "solvers/refinement.hpp"

namespace flowfe {

void profile_product_unsym(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                           const double* X, double* Y) {
  for (int i = 0; i < NEQ; ++i) Y[i] = 0.0;
  long previous = 0;  // MAXA(j-1), 0 before the first column
  for (long j = 1; j <= NEQ; ++j) {
    const long last = MAXA[j - 1];  // the diagonal's address, 1-based
    const long h = last - previous - 1;
    const double xj = X[j - 1];
    // Rows j-h .. j-1 of column j (upper) and of row j (lower).
    for (long k = 0; k < h; ++k) {
      const long r = j - h + k;
      const long p = previous + k;  // 0-based address of (r, j)
      Y[r - 1] += AU[p] * xj;
      Y[j - 1] += AL[p] * X[r - 1];
    }
    Y[j - 1] += AU[last - 1] * xj;
    previous = last;
  }
}

void profile_product_sym(const double* A, const std::int32_t* MAXA, int NEQ, const double* X,
                         double* Y) {
  for (int i = 0; i < NEQ; ++i) Y[i] = 0.0;
  for (long j = 1; j <= NEQ; ++j) {
    const long d = MAXA[j - 1];  // 1-based address of the diagonal
    const long h = MAXA[j] - d - 1;
    const double xj = X[j - 1];
    Y[j - 1] += A[d - 1] * xj;
    for (long k = 1; k <= h; ++k) {
      const long r = j - k;
      const double a = A[d - 1 + k];
      Y[r - 1] += a * xj;
      Y[j - 1] += a * X[r - 1];
    }
  }
}

void rows_product(const std::int64_t* start, const std::int32_t* column, const double* value,
                  int N, bool symmetric, const double* X, double* Y) {
  for (int i = 0; i < N; ++i) Y[i] = 0.0;
  for (int r = 1; r <= N; ++r)
    for (std::int64_t k = start[r]; k < start[r + 1]; ++k) {
      const int c = column[k];
      Y[r - 1] += value[k] * X[c - 1];
      if (symmetric && c != r) Y[c - 1] += value[k] * X[r - 1];
    }
}

void residual_in_place(const double* B, double* Y, int N) {
  for (int i = 0; i < N; ++i) Y[i] = B[i] - Y[i];
}

}  // namespace flowfe
