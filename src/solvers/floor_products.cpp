// Products of the assembled matrix for the rounding floor, the kept nonzeros,
// the rounding perturbation and the floor's right-hand sides.
#include "solvers/floor_products.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace flowfe {

namespace {

// a x, or |a| |x|.
template <Terms T>
double term(double a, double x) {
  // Absolute and Squares both drop the sign; Squares squares the product itself, so a row's sum of
  // squares comes out of the same loops as A X.
  if constexpr (T == Terms::Absolute)
    return std::fabs(a) * std::fabs(x);
  else if constexpr (T == Terms::Squares)
    return (a * x) * (a * x);
  else
    return a * x;
}

// One pass over the columns: each off-diagonal address p serves twice, AU(p) as (r, j) times X(j)
// into Y(r) and AL(p) as (j, r) times X(r) into Y(j), so the lower triangle needs no second pass;
// the diagonal comes last in each column.
template <Terms T>
void unsym_product(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                   const double* X, double* Y) {
  for (int i = 0; i < NEQ; ++i) Y[i] = 0.0;
  long previous = 0;  // MAXA(j-1), 0 before the first column
  for (long j = 1; j <= NEQ; ++j) {
    const long last = MAXA[j - 1];  // the diagonal's address, 1-based
    // MAXA holds NEQ diagonal addresses: with MAXA = {1, 3, 6}, column 3 has previous 3 and last
    // 6, so h = 2, rows 1 and 2 sit at 0-based addresses 3 and 4, and the diagonal at 5.
    const long h = last - previous - 1;
    const double xj = X[j - 1];
    // Rows j-h .. j-1 of column j (upper) and of row j (lower).
    for (long k = 0; k < h; ++k) {
      const long r = j - h + k;
      const long p = previous + k;  // 0-based address of (r, j)
      Y[r - 1] += term<T>(AU[p], xj);
      Y[j - 1] += term<T>(AL[p], X[r - 1]);
    }
    Y[j - 1] += term<T>(AU[last - 1], xj);
    previous = last;
  }
}

// Here MAXA holds NEQ + 1 addresses, so a column's height comes from the next diagonal; the
// diagonal comes first, then rows j-1, j-2 and so on, each stored term standing for both (r, j)
// and (j, r).
template <Terms T>
void sym_product(const double* A, const std::int32_t* MAXA, int NEQ, const double* X, double* Y) {
  for (int i = 0; i < NEQ; ++i) Y[i] = 0.0;
  for (long j = 1; j <= NEQ; ++j) {
    const long d = MAXA[j - 1];  // 1-based address of the diagonal
    // With MAXA = {1, 2, 4, 7}, column 3 has d = 4 and h = 2: A[3] is its diagonal, A[4] is (2, 3)
    // and A[5] is (1, 3).
    const long h = MAXA[j] - d - 1;
    const double xj = X[j - 1];
    Y[j - 1] += term<T>(A[d - 1], xj);
    for (long k = 1; k <= h; ++k) {
      const long r = j - k;
      const double a = A[d - 1 + k];
      Y[r - 1] += term<T>(a, xj);
      Y[j - 1] += term<T>(a, X[r - 1]);
    }
  }
}

// start[0] is never read and start[N + 1] closes the last row. In the symmetric case an
// off-diagonal entry adds to both of its rows, a diagonal one only once.
template <Terms T>
void by_rows(const std::int64_t* start, const std::int32_t* column, const double* value, int N,
             bool symmetric, const double* X, double* Y) {
  for (int i = 0; i < N; ++i) Y[i] = 0.0;
  for (int r = 1; r <= N; ++r)
    for (std::int64_t k = start[r]; k < start[r + 1]; ++k) {
      const int c = column[k];
      Y[r - 1] += term<T>(value[k], X[c - 1]);
      if (symmetric && c != r) Y[c - 1] += term<T>(value[k], X[r - 1]);
    }
}

// +1 or -1 from a key: the lowest bit of a well-mixed 64-bit hash
// (splitmix64's finaliser).
double sign_of(std::uint64_t key) {
  std::uint64_t z = (key + 1) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  z ^= z >> 31U;
  return (z & 1U) != 0 ? 1.0 : -1.0;
}

// Sizes v to n terms, taking no more memory than n where it must grow.
template <class T>
void fit(std::vector<T>& v, std::size_t n) {
  // Dropping the old block before reserving keeps growth from holding both blocks at once; when n
  // fits, resize keeps the capacity, so a smaller matrix reuses the larger block.
  if (n > v.capacity()) {
    v = std::vector<T>();
    v.reserve(n);
  }
  v.resize(n);
}

template <Terms T>
void pairs_product(const std::vector<std::int64_t>& start, const std::vector<std::int32_t>& row,
                   const std::vector<double>& upper, const std::vector<double>& lower,
                   const std::vector<double>& diagonal, const double* X, double* Y) {
  const long n = static_cast<long>(diagonal.size());
  // keep_sym leaves lower_ empty, so emptiness tells the layout: symmetric columns start with the
  // diagonal and run down the rows, unsymmetric ones run up the rows and end with it.
  const bool sym = lower.empty();
  for (long i = 0; i < n; ++i) Y[i] = 0.0;
  // The terms in the order of the profile products above, so that the sums
  // are theirs to the last bit (the zeros left out add nothing).
  for (long j = 0; j < n; ++j) {
    const double xj = X[j];
    if (sym) Y[j] += term<T>(diagonal[static_cast<std::size_t>(j)], xj);
    for (auto k = static_cast<std::size_t>(start[static_cast<std::size_t>(j)]);
         k < static_cast<std::size_t>(start[static_cast<std::size_t>(j) + 1]); ++k) {
      const long r = row[k] - 1;
      Y[r] += term<T>(upper[k], xj);
      Y[j] += term<T>(sym ? upper[k] : lower[k], X[r]);
    }
    if (!sym) Y[j] += term<T>(diagonal[static_cast<std::size_t>(j)], xj);
  }
}

}  // namespace

// The first pass counts the pairs so that each array is sized once by fit, and the second copies
// them. A pair is kept when either of its terms is nonzero, which keeps upper_ and lower_ aligned
// by index; the diagonal is kept even when zero.
void ProfileNonzeros::keep_unsym(const double* AU, const double* AL, const std::int32_t* MAXA,
                                 int NEQ) {
  symmetric_ = false;
  const auto n = static_cast<std::size_t>(std::max(NEQ, 0));
  std::size_t pairs = 0;
  for (std::size_t j = 0, top = 0; j < n; ++j) {
    const auto last = static_cast<std::size_t>(MAXA[j]);  // the diagonal's 1-based address
    for (std::size_t p = top; p + 1 < last; ++p)
      if (AU[p] != 0.0 || AL[p] != 0.0) ++pairs;
    top = last;
  }
  fit(start_, n + 1);
  fit(row_, pairs);
  fit(upper_, pairs);
  fit(lower_, pairs);
  fit(diagonal_, n);
  std::size_t k = 0;
  long previous = 0;  // MAXA(j-1), 0 before the first column
  for (long j = 1; j <= NEQ; ++j) {
    const long last = MAXA[j - 1];
    start_[static_cast<std::size_t>(j - 1)] = static_cast<std::int64_t>(k);
    for (long p = previous; p < last - 1; ++p)  // rows j-h .. j-1, ascending
      if (AU[p] != 0.0 || AL[p] != 0.0) {
        // The row follows from the distance to the diagonal: with last = 6 in column 3, p = 3
        // gives row 3 - 2 = 1 and p = 4 gives row 2.
        row_[k] = static_cast<std::int32_t>(j - (last - 1 - p));
        upper_[k] = AU[p];
        lower_[k++] = AL[p];
      }
    diagonal_[static_cast<std::size_t>(j - 1)] = AU[last - 1];
    previous = last;
  }
  start_[n] = static_cast<std::int64_t>(k);
}

void ProfileNonzeros::keep_sym(const double* A, const std::int32_t* MAXA, int NEQ) {
  symmetric_ = true;
  const auto n = static_cast<std::size_t>(std::max(NEQ, 0));
  std::size_t pairs = 0;
  for (std::size_t j = 0; j < n; ++j)
    for (auto p = static_cast<std::size_t>(MAXA[j]);
         p < static_cast<std::size_t>(MAXA[j + 1]) - 1; ++p)
      if (A[p] != 0.0) ++pairs;
  fit(start_, n + 1);
  fit(row_, pairs);
  fit(upper_, pairs);
  lower_.clear();
  fit(diagonal_, n);
  std::size_t k = 0;
  for (long j = 1; j <= NEQ; ++j) {
    const long d = MAXA[j - 1];  // 1-based address of the diagonal
    start_[static_cast<std::size_t>(j - 1)] = static_cast<std::int64_t>(k);
    diagonal_[static_cast<std::size_t>(j - 1)] = A[d - 1];
    // MAXA[j] is the next column's diagonal, so MAXA[j] - d - 1 terms sit above this one, the
    // height sym_product takes.
    for (long m = 1; m < MAXA[j] - d; ++m)  // rows j-1, j-2, ..., descending
      if (A[d - 1 + m] != 0.0) {
        row_[k] = static_cast<std::int32_t>(j - m);
        upper_[k++] = A[d - 1 + m];
      }
  }
  start_[n] = static_cast<std::int64_t>(k);
}

void ProfileNonzeros::product(const double* X, double* Y, Terms terms) const {
  if (terms == Terms::Absolute)
    pairs_product<Terms::Absolute>(start_, row_, upper_, lower_, diagonal_, X, Y);
  else if (terms == Terms::Squares)
    pairs_product<Terms::Squares>(start_, row_, upper_, lower_, diagonal_, X, Y);
  else
    pairs_product<Terms::Signed>(start_, row_, upper_, lower_, diagonal_, X, Y);
}

// Each pair (i, j) goes to (I, J), addressed in the column of the larger new number hi at row lo,
// so a pair whose order flips lands in the other triangle; terms are added to what AU and AL
// already hold.
void ProfileNonzeros::scatter(const std::int32_t* NEW, const std::int32_t* MAXA, double* AU,
                              double* AL) const {
  const long n = equations();
  for (long j = 1; j <= n; ++j) {
    const long J = NEW[j - 1];
    const double d = diagonal_[static_cast<std::size_t>(j - 1)];
    if (symmetric_) {
      AU[MAXA[J - 1] - 1] += d;
    } else {
      AU[MAXA[J - 1] - 1] += d;
      AL[MAXA[J - 1] - 1] += d;
    }
    for (auto k = static_cast<std::size_t>(start_[static_cast<std::size_t>(j - 1)]);
         k < static_cast<std::size_t>(start_[static_cast<std::size_t>(j)]); ++k) {
      const long I = NEW[row_[k] - 1];
      const long hi = std::max(I, J), lo = std::min(I, J);
      if (symmetric_) {
        // In the symmetric skyline (lo, hi) lies hi - lo places after hi's diagonal: with MAXA(hi)
        // = 4 and hi - lo = 2, the 0-based address is 5.
        AU[MAXA[hi - 1] + hi - lo - 1] += upper_[k];
        continue;
      }
      // (i, j) lies above the diagonal of the new numbering when I < J.
      const long a = MAXA[hi - 1] - (hi - lo) - 1;
      AU[a] += I < J ? upper_[k] : lower_[k];
      AL[a] += I < J ? lower_[k] : upper_[k];
    }
  }
}

// Counts capacities, not sizes, since fit keeps the room left over from larger matrices.
std::int64_t ProfileNonzeros::bytes() const {
  return static_cast<std::int64_t>(
      start_.capacity() * sizeof(std::int64_t) + row_.capacity() * sizeof(std::int32_t) +
      (upper_.capacity() + lower_.capacity() + diagonal_.capacity()) * sizeof(double));
}

void profile_product_unsym(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                           const double* X, double* Y, Terms terms) {
  if (terms == Terms::Absolute)
    unsym_product<Terms::Absolute>(AU, AL, MAXA, NEQ, X, Y);
  else
    unsym_product<Terms::Signed>(AU, AL, MAXA, NEQ, X, Y);
}

void profile_product_sym(const double* A, const std::int32_t* MAXA, int NEQ, const double* X,
                         double* Y, Terms terms) {
  if (terms == Terms::Absolute)
    sym_product<Terms::Absolute>(A, MAXA, NEQ, X, Y);
  else
    sym_product<Terms::Signed>(A, MAXA, NEQ, X, Y);
}

void rows_product(const std::int64_t* start, const std::int32_t* column, const double* value,
                  int N, bool symmetric, const double* X, double* Y, Terms terms) {
  if (terms == Terms::Absolute)
    by_rows<Terms::Absolute>(start, column, value, N, symmetric, X, Y);
  else if (terms == Terms::Squares)
    by_rows<Terms::Squares>(start, column, value, N, symmetric, X, Y);
  else
    by_rows<Terms::Signed>(start, column, value, N, symmetric, X, Y);
}

// Each sign is first set from the equation's number, then overwritten for every equation a node's
// ID entry owns; entries outside 1..NEQ are passed over. An owned key is n * 64 + k, so node 2 and
// field 1 give 129.
void rounding_perturbation(double* Y, int NEQ, const std::int32_t* ID, int LDID, int NP,
                           std::uint64_t pattern) {
  if (NEQ <= 0) return;
  // Half the machine epsilon is the unit roundoff of double rounding to nearest.
  const double u = 0.5 * std::numeric_limits<double>::epsilon();
  // The equations' signs: by node and field where a node owns the equation,
  // else by the equation's number.
  std::vector<double> s(static_cast<std::size_t>(NEQ));
  constexpr std::uint64_t unowned = 1ULL << 62U;
  // Another pattern shifts every key by a multiple of an odd constant.
  const std::uint64_t shift = pattern * 0xD1B54A32D192ED03ULL;
  for (int e = 1; e <= NEQ; ++e)
    s[static_cast<std::size_t>(e - 1)] = sign_of(shift + unowned + e);
  for (long n = 1; n <= NP; ++n)
    for (int k = 1; k <= LDID; ++k) {
      const std::int32_t e = ID[static_cast<long>(LDID) * (n - 1) + k - 1];
      if (e > 0 && e <= NEQ)
        s[static_cast<std::size_t>(e - 1)] =
            sign_of(shift + static_cast<std::uint64_t>(n) * 64U + k);
    }
  for (int e = 0; e < NEQ; ++e) Y[e] *= u * s[static_cast<std::size_t>(e)];
}

// OUT takes 1 + f.samples blocks of NEQ values: block 0 from absolute under pattern 0, block k + 1
// from the square roots of squares under pattern f.pattern + k; with samples = 2 and pattern = 1,
// the samples take patterns 1 and 2.
void rounding_loads(const double* absolute, const double* squares, int NEQ,
                    const std::int32_t* ID, int LDID, int NP, const FloorSamples& f,
                    double* OUT) {
  const auto n = static_cast<std::size_t>(std::max(NEQ, 0));
  std::copy(absolute, absolute + n, OUT);
  rounding_perturbation(OUT, NEQ, ID, LDID, NP);
  for (int k = 0; k < f.samples; ++k) {
    double* y = OUT + static_cast<std::size_t>(k + 1) * n;
    for (std::size_t e = 0; e < n; ++e) y[e] = std::sqrt(squares[e]);
    rounding_perturbation(y, NEQ, ID, LDID, NP, f.pattern + static_cast<std::uint64_t>(k));
  }
}

}  // namespace flowfe
