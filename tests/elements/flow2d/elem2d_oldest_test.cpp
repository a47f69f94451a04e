/*
 * Checks the oldest two-dimensional flow element and its helpers against the standard element on
 * one unit-square element. The Old fixture opens listing unit 56, gives each node four free
 * equations and prescribes field 4 of node 2 through one NZAD record; run() then forms the element
 * matrix into SKE. standard() builds the same element through elem2d_element with ALFA = 1. It
 * translates the node-major equation order into the element's field-major local order, so
 * tangents, row lists and listing output can be compared entry by entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/flow2d/elem2d_oldest.hpp"

namespace flowfe {
namespace {

// One unit-square element, corners (1,1), (0,1), (0,0), (1,0) as nodes 1..4;
// every field of every node free: ID(m, n) = 4(n-1) + m.
struct Old {
  TempDir dir;
  std::ostringstream screen;
  Units units;
  El2dcm blk;
  // Three coordinates per node, column-major: node 1 at (1,1), node 2 (0,1), node 3 (0,0), node 4
  // (1,0), the corner order of the standard element.
  std::vector<double> cord = {1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0};
  // One NZAD column per value in zadvr: node 2, field 4, third word 1; NZAD() takes its column
  // count from zadvr.
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 1}, id = std::vector<std::int32_t>(16),
                            nzad = {2, 4, 1};
  std::vector<double> ueq = std::vector<double>(16), ueqv = std::vector<double>(16),
                      zadvr = {2.0}, tabf = {0.0, 1.0, 10.0, 1.0},
                      ske = std::vector<double>(44 * 44, -7.0);
  std::vector<std::int32_t> itfma = {2};
  double time = 1.0;
  OldWork work{};
  Old() {
    units.set_console(&screen, nullptr);
    units.open(56, "l.lst");
    for (int q = 0; q < 16; ++q) {
      id[q] = q + 1;
      // Distinct nonlinear values per equation, e.g. q = 0 gives 0.1 - 0.004 = 0.096, so the
      // convection terms do not vanish.
      ueq[q] = 0.1 * (q + 1) - 0.004 * (q + 1) * (q + 1);
    }
    blk.NDES = 44;
    blk.NDESC = 4;
    blk.GUSM = 1.5;
    blk.CC = 0.7;
    blk.AKT = 0.3;
    blk.AMIGP = 0.8;
    blk.BETA = 0.1;
    blk.FB2 = 0.5;
    blk.FB3 = -1.0;
    blk.NTABFT = 1;
    blk.NSTAC = 0;
    blk.IUNIT = 56;
  }
  IMat ID() { return IMat(id.data(), 4, 4); }
  IMat NEL() { return IMat(nel.data(), 5, 1); }
  IMat NZAD() { return IMat(nzad.data(), 3, static_cast<int>(zadvr.size())); }
  RMat SKE() { return RMat(ske.data(), 44, 44); }
  void run() {
    ELEM2DOLD(units, blk, ueq.data(), NEL(), ID(), NZAD(), zadvr.data(), RMat(cord.data(), 3, 4),
              SKE(), ueqv.data(), tabf.data(), itfma.data(), 1, 0.25, time, work);
  }
};

// The standard element's tangent with ALFA = 1 on the same unknowns.
std::vector<double> standard(const Old& o, double penalt) {
  using namespace flow2d;
  Elem2DLocal e;
  e.N = 4;
  for (int j = 1; j <= 4; ++j) {
    e.XE[j] = o.cord[3 * (j - 1)];
    e.YE[j] = o.cord[3 * (j - 1) + 1];
    e.node[j] = j;
    // Equation 4(j-1)+m of the fixture is local unknown (m-1)*4+j, e.g. field 2 of node 3 (ueq[9])
    // goes to UEL[7].
    for (int m = 1; m <= 4; ++m) e.UEL[(m - 1) * 4 + j] = o.ueq[4 * (j - 1) + m - 1];
  }
  e.UEL[14] = 2.0;  // the prescribed temperature of node 2
  Flow2DParams p;
  p.GUSM = o.blk.GUSM, p.CC = o.blk.CC, p.AKT = o.blk.AKT, p.AMI = o.blk.AMIGP;
  p.BETA = o.blk.BETA, p.FB2 = o.blk.FB2, p.FB3 = o.blk.FB3, p.PENALT = penalt;
  p.NSTAC = 0, p.DT = 0.25, p.ALFA = 1.0;
  Flow2DBlocks b;
  std::vector<double> ske(44 * 44), rhse(44);
  elem2d_element(p, e, nullptr, 0, RMat(ske.data(), 44, 44), rhse.data(), 44, b);
  return ske;
}

TEST(OldestElement, TangentOfTheStandardElementWithUnitWeight) {
  Old o;
  o.blk.NUMZAD = 1;
  o.run();
  EXPECT_DOUBLE_EQ(o.blk.UEL[13], 2.0);  // prescribed field 4 of node 2 at F = 1
  const auto ref = standard(o, 0.0);
  // ASSERT stops at the first differing entry; the comparison covers the rows and columns past the
  // 16 unknowns as well.
  for (int c = 1; c <= 44; ++c)
    for (int r = 1; r <= 44; ++r)
      ASSERT_DOUBLE_EQ(o.SKE()(r, c), ref[(r - 1) + 44 * (c - 1)]) << r << "," << c;
}

// With 0 < PENALT < 1 the pressure coupling stays that of the main rule; with
// PENALT >= 1 it is gone.
TEST(OldestElement, PressureCouplingFromTheMainRuleOnly) {
  // The coupling reference is the mixed element, PENALT 0, on the same default fixture.
  const auto mixed = standard(Old(), 0.0);
  for (double penalt : {0.5, 2.0}) {
    Old o;
    o.blk.PENALT = penalt;
    o.run();
    const auto full = standard(o, penalt);
    // Rows 1-8 are the two velocities and columns 9-12 the corner pressures, so the loop covers
    // both coupling blocks.
    for (int i = 1; i <= 8; ++i)
      for (int k = 9; k <= 12; ++k) {
        EXPECT_DOUBLE_EQ(o.SKE()(i, k), penalt < 1 ? mixed[(i - 1) + 44 * (k - 1)] : 0.0);
        EXPECT_DOUBLE_EQ(o.SKE()(k, i), penalt < 1 ? mixed[(k - 1) + 44 * (i - 1)] : 0.0);
      }
    // The penalty terms are those of the standard element.
    EXPECT_DOUBLE_EQ(o.SKE()(1, 5), full[44 * 4]);
  }
}

// With the Casson law and shear flow u = y of the previous values the shear
// rate is 1 at every point: the viscosity (0.6125 + 0.174)^2.
TEST(OldestElement, CassonViscosityAtThePoints) {
  Old a, b;
  // Index 4(n-1) is field 1 of node n; setting it to the node's y gives the previous values the
  // shear flow u = y.
  for (int n = 1; n <= 4; ++n) a.ueqv[4 * (n - 1)] = a.cord[3 * (n - 1) + 1];
  a.blk.INDAMI = 1;
  a.run();
  const double mu = (0.6125 + 0.174) * (0.6125 + 0.174);
  // INDAMI = 1 makes run() overwrite AMIGP with the point viscosity, so the block is read back
  // after the call.
  EXPECT_NEAR(a.blk.AMIGP, mu, 1e-12);
  // A second run with that viscosity held constant must give the same 16 by 16 tangent.
  b.blk.AMIGP = mu;
  b.run();
  for (int c = 1; c <= 16; ++c)
    for (int r = 1; r <= 16; ++r) EXPECT_NEAR(a.SKE()(r, c), b.SKE()(r, c), 1e-12);
  // The listing is read only after unit 56 is closed.
  a.units.close(56);
  EXPECT_NE(read_file((a.dir.path() / "l.lst").string()).find(" GAMA= "), std::string::npos);
}

TEST(OldestElement, RowListsGiveTheElementRows) {
  Old o;
  std::vector<std::int32_t> lstel(9 * 16, -1), idiag(16, 0);
  // On a one-element mesh each of the 16 equations lists element 1, so the first two of its nine
  // words are both 1.
  NODELS(o.units, IMat(lstel.data(), 9, 16), 16, o.NEL(), o.ID(), 4, 4, 1);
  for (int q = 1; q <= 16; ++q) {
    EXPECT_EQ(lstel[9 * (q - 1)], 1);
    EXPECT_EQ(lstel[9 * (q - 1) + 1], 1);
  }
  o.blk.NEQ = 16;
  o.blk.NUMZAD = 1;
  std::vector<double> grow(16), vals;
  std::vector<std::int32_t> ij;
  int nnz = -1, nbrel = 0;
  // The rows come back as coordinate triples: vals[k] with row ij[2k] and column ij[2k+1], nnz of
  // them, and idiag giving the 1-based position of each diagonal.
  ELEM2DROW(o.units, o.blk, IMat(lstel.data(), 9, 16), o.SKE(), grow.data(), o.ueq.data(),
            o.NEL(), o.ID(), o.NZAD(), o.zadvr.data(), RMat(o.cord.data(), 3, 4), o.ueqv.data(),
            o.time, o.tabf.data(), o.itfma.data(), nbrel, 0.25, vals, ij, nnz,
            IVec(idiag.data(), 16));
  EXPECT_EQ(nbrel, 1);
  const auto ref = standard(o, 0.0);
  // Equation q of the row list is local position loc[q] of the element.
  int loc[17];
  for (int n = 1; n <= 4; ++n)
    for (int m = 1; m <= 4; ++m) loc[4 * (n - 1) + m] = (m - 1) * 4 + n;
  int k = 0;
  for (int r = 1; r <= 16; ++r)
    for (int c = 1; c <= 16; ++c) {
      double v = ref[(loc[r] - 1) + 44 * (loc[c] - 1)];
      // The prescribed equation's diagonal is expected to hold 1e35 in place of its tangent value.
      if (r == c && r == 8) v = 1e35;  // field 4 of node 2 is prescribed
      // Entries are expected in row-major order, with magnitudes up to 1e-12 left out; the negated
      // test also skips a NaN.
      if (!(std::fabs(v) > 1e-12)) continue;
      ASSERT_LT(k, nnz);
      EXPECT_EQ(ij[2 * k], r);
      EXPECT_EQ(ij[2 * k + 1], c);
      EXPECT_DOUBLE_EQ(vals[k], v);
      if (r == c) {
        EXPECT_EQ(idiag[r - 1], k + 1);
      }
      ++k;
    }
  EXPECT_EQ(k, nnz);
  // No equations: nothing formed.
  o.blk.NEQ = 0;
  // With NEQ = 0 the same call must bring nnz from its previous count back to 0.
  ELEM2DROW(o.units, o.blk, IMat(lstel.data(), 9, 16), o.SKE(), grow.data(), o.ueq.data(),
            o.NEL(), o.ID(), o.NZAD(), o.zadvr.data(), RMat(o.cord.data(), 3, 4), o.ueqv.data(),
            o.time, o.tabf.data(), o.itfma.data(), nbrel, 0.25, vals, ij, nnz,
            IVec(idiag.data(), 16));
  EXPECT_EQ(nnz, 0);
}

TEST(OldestElement, ListsCountsDiagonalAndDump) {
  Old o;
  // Nine elements around node 1: its equations would list nine elements.
  std::vector<std::int32_t> nel9, id1 = {1, 0, 0, 0};
  for (int e = 0; e < 9; ++e) nel9.insert(nel9.end(), {1, 1, 1, 1, 1});
  std::vector<std::int32_t> lst(9, 0);
  // Nine elements sharing equation 1 do not fit the nine-word list, and NODELS stops with RunStop.
  EXPECT_THROW(NODELS(o.units, IMat(lst.data(), 9, 1), 1, IMat(nel9.data(), 5, 9),
                      IMat(id1.data(), 4, 1), 4, 1, 9),
               RunStop);
  std::vector<std::int32_t> counts = {2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  int sum = -1;
  // The expected 20 equals 4 times 2 + 3, the first words of the two columns; with 0 in place of 2
  // the result is 0.
  ISUMW(IMat(counts.data(), 9, 2), sum, 2, 4);
  EXPECT_EQ(sum, 20);
  ISUMW(IMat(counts.data(), 9, 2), sum, 0, 4);
  EXPECT_EQ(sum, 0);
  std::vector<double> grow = {0, 0, 5};
  // grow has three entries and the only NZAD record names equation 8, so grow must come back
  // unchanged.
  BIGDIA(2, grow.data(), o.NZAD(), o.ID(), 1);  // names equation 8 only
  EXPECT_EQ(grow, (std::vector<double>{0, 0, 5}));

  // A 3x3 profile: (1,1)=1 (1,2)=2 (2,1)=4 (2,2)=5 (2,3)=6 (3,3)=9, (3,2)=1e-12.
  const std::vector<std::int32_t> maxa = {1, 3, 5};
  // Diagonals sit at the maxa positions 1, 3 and 5; au holds the upper entries (1,2) and (2,3),
  // and al holds the lower entries (2,1) and (3,2).
  const std::vector<double> au = {1, 2, 5, 6, 9}, al = {1, 4, 5, 1e-12, 9};
  o.blk.NEQ = 3;
  SKYDMP(o.units, o.blk, au.data(), al.data(), maxa.data());
  o.units.close(56);
  auto rec = [](int i, int j, const char* v) {
    std::string s(12, ' ');
    s += static_cast<char>('0' + i);
    s.append(11, ' ');
    s += static_cast<char>('0' + j);
    s += v;
    s += '\n';
    return s;
  };
  // Each record right-aligns the row in 13 characters and the column in 12, then gives the value
  // in E format; the 1e-12 entry at (3,2) is absent.
  EXPECT_EQ(read_file("l.lst"),
            rec(1, 1, "  1.0000000000000000E+00") + rec(1, 2, "  2.0000000000000000E+00") +
                rec(2, 1, "  4.0000000000000000E+00") + rec(2, 2, "  5.0000000000000000E+00") +
                rec(2, 3, "  6.0000000000000000E+00") + rec(3, 3, "  9.0000000000000000E+00"));
}

}  // namespace
}  // namespace flowfe
