/*
 * Tests the matrix dump routines on files built byte by byte in a per-test temporary directory.
 * FULCMP reads a coordinate file, sets n to its order, turns res into A x minus res and writes
 * comparison.txt. MPSDMP writes a skyline profile's nonzeros row by row as triplets followed by
 * the right-hand side, and refuses a symbolic link. HBDUMP writes column pointers, row indices and
 * a Harwell-Boeing text file, and SPDUMP loads triplets into a SparseSolver. Each refusal must
 * throw RunStop after printing to the captured console.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "solvers/matrix_dumps.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {
namespace {

// Console output goes to screen, so a test can check that a refusal printed a message.
struct Dir {
  TempDir dir;
  std::ostringstream screen;
  Units units;
  Dir() { units.set_console(&screen, nullptr); }
};

struct Triplet {
  std::int32_t r, c;
  double v;
};

// Packs header ints as 4 bytes, each triplet as 4 + 4 + 8 bytes, then the tail doubles, in native
// byte order; {2, 2} with one triplet gives 8 + 16 = 24 bytes. The tests pass the order and the
// triplet count as the header.
std::string bytes(std::initializer_list<std::int32_t> head, const std::vector<Triplet>& t,
                  const std::vector<double>& tail = {}) {
  std::string s;
  auto add = [&](const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); };
  for (std::int32_t h : head) add(&h, 4);
  for (const Triplet& x : t) {
    add(&x.r, 4);
    add(&x.c, 4);
    add(&x.v, 8);
  }
  for (double d : tail) add(&d, 8);
  return s;
}

TEST(MatrixDumps, ResidualOfTheIdentity) {
  Dir d;
  write_file("FULLMATR.BIN", bytes({2, 2}, {{1, 1, 1.0}, {2, 2, 1.0}}));
  std::vector<double> x = {1, 2}, res = {1, 2};
  int n = 0;
  FULCMP(d.units, x, n, res);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(res, (std::vector<double>{0.0, 0.0}));
  EXPECT_EQ(read_file("comparison.txt"),
            "    1  0.000000000000D+00\n    2  0.000000000000D+00\n");
  // A general matrix: [[2, 1], [0, 3]] (1, 2) - (1, 1) = (3, 5).
  write_file("FULLMATR.BIN", bytes({2, 3}, {{1, 1, 2.0}, {1, 2, 1.0}, {2, 2, 3.0}}));
  res = {1, 1};
  FULCMP(d.units, x, n, res);
  EXPECT_EQ(res, (std::vector<double>{3.0, 5.0}));
}

TEST(MatrixDumps, ResidualRefusesFilesThatDoNotFit) {
  // An order of 3 against two unknowns, a row index of 3 in an order-2 matrix, and two triplets
  // declared with one stored.
  const std::string files[] = {bytes({3, 0}, {}), bytes({2, 1}, {{3, 1, 1.0}}),
                               bytes({2, 2}, {{1, 1, 1.0}})};
  for (const std::string& f : files) {
    Dir d;
    write_file("FULLMATR.BIN", f);
    std::vector<double> x = {1, 2}, res = {1, 2};
    int n = 0;
    EXPECT_THROW(FULCMP(d.units, x, n, res), RunStop);
    EXPECT_FALSE(d.screen.str().empty());
  }
}

TEST(MatrixDumps, CoordinateDumpOfADiagonalProfile) {
  Dir d;
  // Each column holds only its diagonal, so the zero middle term is left out and the header counts
  // two triplets.
  const std::vector<std::int32_t> maxa = {1, 2, 3};
  const std::vector<double> au = {4, 0, 5}, al = au, rhs = {1, 2, 3};
  MPSDMP(d.units, au.data(), al.data(), maxa.data(), 3, rhs.data(), "dump.bin");
  EXPECT_EQ(read_file("dump.bin"), bytes({3, 2}, {{1, 1, 4.0}, {3, 3, 5.0}}, rhs));
}

TEST(MatrixDumps, CoordinateDumpRefusesALink) {
  Dir d;
  write_file("target", "keep");
  std::filesystem::create_symlink("target", "dump.bin");
  const std::vector<std::int32_t> maxa = {1};
  const std::vector<double> au = {4}, rhs = {1};
  EXPECT_THROW(MPSDMP(d.units, au.data(), au.data(), maxa.data(), 1, rhs.data(), "dump.bin"),
               RunStop);
  EXPECT_EQ(read_file("target"), "keep");
}

// Full 3x3 profile except (1,3)/(3,1): column 3 reaches row 2 only.
//   [ 1  2  . ]
//   [ 4  5  6 ]
//   [ .  8  9 ]
TEST(MatrixDumps, CoordinateDumpRowByRow) {
  Dir d;
  // maxa gives where each diagonal sits, with the column's terms above it stored just before it,
  // so column 3 is stored as 6 then 9; al holds the lower triangle the same way.
  const std::vector<std::int32_t> maxa = {1, 3, 5};
  const std::vector<double> au = {1, 2, 5, 6, 9}, al = {1, 4, 5, 8, 9}, rhs = {0, 0, 0};
  MPSDMP(d.units, au.data(), al.data(), maxa.data(), 3, rhs.data(), "dump.bin");
  EXPECT_EQ(read_file("dump.bin"),
            bytes({3, 7},
                  {{1, 1, 1}, {1, 2, 2}, {2, 1, 4}, {2, 2, 5}, {2, 3, 6}, {3, 2, 8}, {3, 3, 9}},
                  rhs));
}

TEST(MatrixDumps, HarwellBoeingOfAFullPair) {
  Dir d;
  const std::vector<std::int32_t> maxa = {1, 3};
  const std::vector<double> au = {1.0, 2.0, 4.0}, al = {1.0, -3.0, 4.0}, rhs = {0.5, -1.5};
  // Column order gives values 1, -3, 2, 4, with column pointers 1, 3, 5 and row indices 1, 2, 1,
  // 2.
  HBDUMP(d.units, al.data(), au.data(), rhs.data(), maxa.data(), 2);
  EXPECT_EQ(read_file("COL.TXT"), "    1\n    2\n    1\n    2\n");
  EXPECT_EQ(read_file("POINT.TXT"), "    1\n    3\n    5\n");
  EXPECT_EQ(read_file("HB.TXT"),
            "Jedan primer za HB format                                         SPARSKIT\n"
            "             4             1             1             1             1\n"
            "rua                        2             2             4\n"
            "(16I5)          (20I4)          (6D12.6) (6D12.6)\n"
            "F                          1             0\n"
            "    1    3    5\n"
            "   1   2   1   2\n"
            // A negative value fits D12.6 without its leading zero.
            "0.100000D+01-.300000D+010.200000D+010.400000D+01\n"
            "0.500000D+00-.150000D+01\n");
}

TEST(MatrixDumps, SparseTripletsIntoTheSolverRecord) {
  Dir d;
  // This file has no header, only triplets.
  write_file("Sparse.bin", bytes({}, {{1, 1, 2.5}, {2, 1, -1.0}}));
  SparseSolver s;
  SPDUMP(d.units, s, 2);
  EXPECT_EQ(s.IRN, (std::vector<MUMPS_INT>{1, 2}));
  EXPECT_EQ(s.JCN, (std::vector<MUMPS_INT>{1, 1}));
  EXPECT_EQ(s.A, (std::vector<double>{2.5, -1.0}));
  EXPECT_THROW(SPDUMP(d.units, s, 3), RunStop);  // the file holds two
}

}  // namespace
}  // namespace flowfe
