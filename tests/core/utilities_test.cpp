/*
 * Tests the numeric helpers and the record I/O of Units. MINV inverts a column-major matrix in
 * place, returns its determinant and leaves one-based pivot rows and columns in l and m. IFRAC and
 * DOT are checked against tables and plain loops. WRITED and READD move real arrays as framed
 * sequential records. READDD and IREADD read values across fixed-length direct records and advance
 * irec. The file tests run inside a TempDir.
 */
#include "core/utilities.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"

namespace flowfe {
namespace {

TEST(Minv, SmallCases) {
  {  // pivot search picks the first of two equal magnitudes in column order
    // Column-major [[0,1],[1,0]] is its own inverse with determinant -1; the pivot is a[1] (row 2,
    // column 1), and fabs admits negative zeros.
    double a[4] = {0, 1, 1, 0};
    int l[2], m[2];
    EXPECT_EQ(MINV(a, 2, l, m), -1.0);
    EXPECT_EQ(l[0], 2);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(std::fabs(a[0]), 0.0);
    EXPECT_EQ(a[1], 1.0);
    EXPECT_EQ(a[2], 1.0);
    EXPECT_EQ(std::fabs(a[3]), 0.0);
  }
  {  // zero column: singular
    // The second column is all zeros, so the matrix is singular and the determinant is 0.
    double a[4] = {1, 2, 0, 0};
    int l[2], m[2];
    EXPECT_EQ(MINV(a, 2, l, m), 0.0);
  }
  {
    double a[1] = {4};
    int l[1], m[1];
    EXPECT_EQ(MINV(a, 1, l, m), 4.0);
    EXPECT_EQ(a[0], 0.25);
  }
}

TEST(Minv, RandomMatricesInvertWithTheirDeterminant) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n = 2; n <= 6; ++n) {
    std::vector<double> a(n * n), a0;
    for (auto& x : a) x = u(rng);
    a0 = a;
    std::vector<int> l(n), m(n);
    // The reference determinant comes from partial-pivot elimination on a copy: each row swap
    // flips its sign, then it is multiplied by each pivot.
    const double d = MINV(a.data(), n, l.data(), m.data());
    // det by the product of the LU pivots of a plain elimination
    std::vector<double> b = a0;
    double det = 1;
    for (int k = 0; k < n; ++k) {
      int p = k;
      for (int i = k + 1; i < n; ++i)
        if (std::fabs(b[i + n * k]) > std::fabs(b[p + n * k])) p = i;
      if (p != k) {
        det = -det;
        for (int j = 0; j < n; ++j) std::swap(b[k + n * j], b[p + n * j]);
      }
      det *= b[k + n * k];
      for (int i = k + 1; i < n; ++i) {
        const double f = b[i + n * k] / b[k + n * k];
        for (int j = k; j < n; ++j) b[i + n * j] -= f * b[k + n * j];
      }
    }
    EXPECT_NEAR(d, det, 1e-12);
    // Multiplying the original matrix by the inverse MINV returned must give the identity.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int k = 0; k < n; ++k) s += a0[i + n * k] * a[k + n * j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-10);
      }
  }
}

TEST(Ifrac, Table) {
  EXPECT_EQ(IFRAC(7, 2), 1);
  EXPECT_EQ(IFRAC(8, 2), 0);
  // A negative dividend still gives 1, where C's -7 % 2 would give -1.
  EXPECT_EQ(IFRAC(-7, 2), 1);
  EXPECT_EQ(IFRAC(153, 2), 1);
}

TEST(Dot, SumsAnyLength) {
  std::vector<double> a(37), b(37);
  double ref = 0;
  for (int i = 0; i < 37; ++i) {
    a[i] = i + 1;
    b[i] = 0.5 * (i % 3);
  }
  // n starts at 0 to cover the empty sum; the products are multiples of 0.5, so the sums are exact
  // and EXPECT_EQ holds.
  for (int n = 0; n <= 37; ++n) {
    ref = 0;
    for (int i = 0; i < n; ++i) ref += a[i] * b[i];
    EXPECT_EQ(DOT(a.data(), b.data(), n), ref) << n;
  }
}

TEST(Records, WritedSplitsAt30000AndReaddReadsBack) {
  TempDir dir;
  Units units;
  // 60001 reals split into records of 30000, 30000 and 1.
  const std::int64_t n = 2 * 30000 + 1;
  std::vector<double> a(n), b(n, -1);
  for (std::int64_t i = 0; i < n; ++i) a[i] = 0.5 * i;
  units.open(30, "seq.bin", Access::Unformatted);
  WRITED(units, a.data(), n, 30);
  units.rewind(30);
  EXPECT_FALSE(units.at_end(30));
  READD(units, b.data(), n, 30);
  EXPECT_EQ(a, b);
  EXPECT_TRUE(units.at_end(30));
  units.rewind(30);
  // The first record holds 30000 * 8 = 240000 bytes.
  EXPECT_EQ(units.read_record(30, nullptr, 0), 240000u);  // at_end left the position alone
  units.close(30);
  // three framed records: 30000, 30000 and 1 reals
  const std::string raw = read_file("seq.bin");
  // Each record is framed by a 4-byte length before and after it, so three records add 24 bytes.
  ASSERT_EQ(raw.size(), (n * 8) + 3 * 8);
  std::uint32_t len;
  std::memcpy(&len, raw.data(), 4);
  EXPECT_EQ(len, 240000u);
  // The last trailer holds 8 bytes, one real.
  std::memcpy(&len, raw.data() + raw.size() - 4, 4);
  EXPECT_EQ(len, 8u);
}

TEST(Records, DirectReadOverSeveralRecords) {
  TempDir dir;
  Units units;
  // four reals per 32-byte record; 10 values span records 1..3
  units.open(31, "direct.bin", Access::Direct, true, 32);
  std::vector<double> v(12);
  for (int i = 0; i < 12; ++i) v[i] = i + 1;
  for (int r = 0; r < 3; ++r) units.write_direct(31, r + 1, v.data() + 4 * r, 32);
  std::vector<double> a(10, 0);
  long irec = 0;
  READDD(units, a.data(), 10, 31, irec, 32);
  EXPECT_EQ(irec, 3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], i + 1);

  std::vector<std::int32_t> iv(8);
  for (int i = 0; i < 8; ++i) iv[i] = 100 + i;
  units.open(32, "direct_i.bin", Access::Direct, true, 12);
  // 12-byte records hold three int32 values; the third record gets 8 bytes, since 3 + 3 + 2 = 8.
  for (int r = 0; r < 3; ++r) units.write_direct(32, r + 1, iv.data() + 3 * r, r < 2 ? 12 : 8);
  std::vector<std::int32_t> ia(8, 0);
  irec = 0;
  IREADD(units, ia.data(), 8, 32, irec, 12);
  EXPECT_EQ(irec, 3);
  EXPECT_EQ(ia, iv);
}

TEST(Records, ReadPastEndStopsTheRun) {
  TempDir dir;
  Units units;
  std::ostringstream screen;
  std::istringstream keys;
  units.set_console(&screen, &keys);
  units.open(30, "seq.bin", Access::Unformatted);
  double x = 1;
  WRITED(units, &x, 1, 30);
  units.rewind(30);
  double y[2];
  READD(units, y, 1, 30);
  // The file holds one record, so the second read passes the end and ends the run with RunStop.
  EXPECT_THROW(READD(units, y, 1, 30), RunStop);
}

TEST(Units, UnopenedUnitGoesToFortN) {
  TempDir dir;
  {
    Units units;
    // The inner scope destroys units before fort.77 is read.
    units.write_line(77, "hello");
  }
  EXPECT_EQ(read_file("fort.77"), "hello\n");
}

TEST(Units, CrlfLinesReadAsLf) {
  TempDir dir;
  write_file("deck.dat", "first\r\nsecond\n");
  Units units;
  units.open_read(57, "deck.dat");
  EXPECT_EQ(units.read_line(57), "first");
  EXPECT_EQ(units.read_line(57), "second");
  // Both lines are read without their CR, and line_number counts the two lines read.
  EXPECT_EQ(units.line_number(57), 2);
}

}  // namespace
}  // namespace flowfe
