/*
 * Shared vector helpers, a small dense inverse, and binary record readers and writers, none of
 * which keep state between calls. Clearing, copying and the dot product work on the first `n`
 * elements and do nothing for `n` of zero or less; DOT hands the work to `solvers::DOT`. The
 * labelled prints and the binary readers and writers do all their input and output through
 * `Units`, splitting a vector over as many records as its layout or record size needs. Each reader
 * undoes the split of its writer, so a file must be read with the same counts, and for direct
 * access the same record length, it was written with.
 */
#include "core/utilities.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/dot.hpp"
#include "core/units.hpp"

namespace flowfe {

void CLEAR(double* a, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) a[i] = 0.0;
}

// The guard keeps a negative `n` from turning into a huge byte count when it is cast to size_t.
void WCLEAR(std::int32_t* a, std::int64_t n) {
  if (n > 0) std::memset(a, 0, static_cast<std::size_t>(n) * 4);
}

void ICLEAR(std::int32_t* ia, std::int64_t n) { WCLEAR(ia, n); }

// Copies element by element from the first to the last; nothing is copied when `n` is zero or
// less.
void JEDNA1(double* a, const double* b, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) a[i] = b[i];
}

// The vectorised kernel of the skyline solvers serves every caller.
double DOT(const double* a, const double* b, std::int64_t n) { return solvers::DOT(a, b, n); }

// For example, i = 7, j = 2 gives q = 3.5 and returns 1, while i = 6, j = 3 gives 2.0 and returns
// 0. With j = 0 the quotient is infinite or NaN, the comparison is false and the result is 0.
int IFRAC(std::int64_t i, std::int64_t j) {
  const double q = static_cast<double>(i) / static_cast<double>(j);
  return std::fabs(q - std::trunc(q)) > 0.0 ? 1 : 0;
}

double MINV(double* a, int n, int* l, int* m) {
  // A(i,j) with 1-based i, j, stored by columns.
  auto A = [&](int i, int j) -> double& {
    return a[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)];
  };
  double d = 1.0;
  // An empty matrix is left untouched and has determinant 1.
  if (n < 1) return d;
  for (int k = 1; k <= n; ++k) {
    double biga = A(k, k);
    l[k - 1] = k;
    m[k - 1] = k;
    // Complete pivoting: the largest magnitude in the trailing block from row and column k on
    // becomes the pivot, and its row and column are kept in l and m for the back swaps.
    for (int j = k; j <= n; ++j)
      for (int i = k; i <= n; ++i)
        if (std::fabs(biga) < std::fabs(A(i, j))) {
          biga = A(i, j);
          l[k - 1] = i;
          m[k - 1] = j;
        }
    int j = l[k - 1];
    // The pivot row is swapped into row k with one of them negated, so each interchange flips the
    // sign that the product of pivots would otherwise miss.
    if (j > k)
      for (int i = 1; i <= n; ++i) {
        const double hold = -A(k, i);
        A(k, i) = A(j, i);
        A(j, i) = hold;
      }
    int i = m[k - 1];
    if (i > k)
      for (int jj = 1; jj <= n; ++jj) {
        const double hold = -A(jj, k);
        A(jj, k) = A(jj, i);
        A(jj, i) = hold;
      }
    // A zero pivot means that the trailing block is all zero, so the matrix is singular and `a` is
    // left half reduced.
    if (biga == 0.0) return 0.0;
    // The three loops below are the Gauss-Jordan step: the pivot column is divided by minus the
    // pivot, the other entries are reduced with it, and then the pivot row is divided by the
    // pivot.
    for (int ii = 1; ii <= n; ++ii)
      if (ii != k) A(ii, k) = A(ii, k) / (-biga);
    for (int ii = 1; ii <= n; ++ii) {
      if (ii == k) continue;
      for (int jj = 1; jj <= n; ++jj)
        if (jj != k) A(ii, jj) = A(ii, k) * A(k, jj) + A(ii, jj);
    }
    for (int jj = 1; jj <= n; ++jj)
      if (jj != k) A(k, jj) = A(k, jj) / biga;
    // The determinant builds up as the product of the pivots.
    d = d * biga;
    A(k, k) = 1.0 / biga;
  }
  // The interchanges are undone in reverse order, with a row swap of step k undone as a column
  // swap of the inverse and a column swap as a row swap. Step n needs no undoing, because its 1 x
  // 1 search always picks row and column n.
  for (int k = n - 1; k >= 1; --k) {
    const int i = l[k - 1];
    if (i > k)
      for (int j = 1; j <= n; ++j) {
        const double hold = A(j, k);
        A(j, k) = -A(j, i);
        A(j, i) = hold;
      }
    const int j = m[k - 1];
    if (j > k)
      for (int ii = 1; ii <= n; ++ii) {
        const double hold = A(k, ii);
        A(k, ii) = -A(j, ii);
        A(j, ii) = hold;
      }
  }
  return d;
}

namespace {
// The label goes out as one record and all values as one more write, whose layout repeats over as
// many lines as the values fill. With `n` below 1 only the label is written.
template <class T>
void labelled(Units& units, const T* a, std::int64_t n, std::string_view label,
              std::string_view label_layout, std::string_view values_layout, int iunit) {
  units.write(iunit, label_layout, {label});
  if (n < 1) return;
  std::vector<fio::Item> items;
  items.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) items.emplace_back(a[i]);
  units.write(iunit, values_layout, items);
}
}  // namespace

void WRR(Units& units, const double* a, std::int64_t n, std::string_view label, int iunit) {
  labelled(units, a, n, label, "(A5)", "(4(1P,D18.9))", iunit);
}
void IWRRU(Units& units, const std::int32_t* ia, std::int64_t n, std::string_view label,
           int iunit) {
  labelled(units, ia, n, label, "(A5)", "(14I5)", iunit);
}
void WRRL(Units& units, const double* a, std::int64_t n, std::string_view label, int iunit) {
  labelled(units, a, n, label, "(A4)", "(4(1P,D18.9))", iunit);
}
void IWRR(Units& units, const std::int32_t* ia, std::int64_t n, std::string_view label,
          int iunit) {
  labelled(units, ia, n, label, "(A4)", "(7I10)", iunit);
}

namespace {
// Splits `n` items over consecutive records of `lrec` bytes, and the last record takes what is
// left. For example, doubles with n = 100 and lrec = 256: 800 / 256 gives q = 3, 256 * 3 / 8 = 96
// < 100 makes nr = 4, and records hold items 1-32, 33-64, 65-96 and 97-100. A negative `n` gives
// nr = 0, so nothing is read.
template <class T>
void read_direct_run(Units& units, T* a, std::int64_t n, int iunit, long& irec, int lrec) {
  constexpr int size = sizeof(T);
  if (n == 0) return;
  const std::int64_t q = (size * n) / lrec;
  std::int64_t nr = q;
  if (static_cast<std::int64_t>(lrec) * q / size < n) ++nr;
  if (nr < 1) return;
  for (std::int64_t r = 0; r < nr; ++r) {
    // `irec` advances once per record, so the next call goes on after the last record read here.
    ++irec;
    const std::int64_t first = (static_cast<std::int64_t>(lrec) * r) / size + 1;
    std::int64_t last = static_cast<std::int64_t>(lrec) * (r + 1) / size;
    if (r == nr - 1) last = n;
    units.read_direct(iunit, irec, a + (first - 1),
                      static_cast<std::size_t>(last - first + 1) * size);
  }
}
}  // namespace

void READDD(Units& units, double* a, std::int64_t n, int iunit, long& irec, int lrec) {
  read_direct_run(units, a, n, iunit, irec, lrec);
}
void IREADD(Units& units, std::int32_t* ia, std::int64_t n, int iunit, long& irec, int lrec) {
  read_direct_run(units, ia, n, iunit, irec, lrec);
}

// Records hold at most 30000 reals: n = 70000 writes records of 30000, 30000 and 10000 reals. With
// `n` of zero or less one empty record is still written, which READD consumes.
void WRITED(Units& units, const double* a, std::int64_t n, int iunit) {
  constexpr std::int64_t kMax = 30000;
  if (n <= 0) {
    units.write_record(iunit, nullptr, 0);
    return;
  }
  for (std::int64_t first = 0; first < n; first += kMax) {
    const std::int64_t cnt = std::min(kMax, n - first);
    units.write_record(iunit, a + first, static_cast<std::size_t>(cnt) * 8);
  }
}

// Mirrors the split of WRITED and must be called with the same `n`, because each call to
// read_record consumes one whole record.
void READD(Units& units, double* a, std::int64_t n, int iunit) {
  constexpr std::int64_t kMax = 30000;
  if (n <= 0) {
    units.read_record(iunit, nullptr, 0);
    return;
  }
  for (std::int64_t first = 0; first < n; first += kMax) {
    const std::int64_t cnt = std::min(kMax, n - first);
    units.read_record(iunit, a + first, static_cast<std::size_t>(cnt) * 8);
  }
}

}  // namespace flowfe
