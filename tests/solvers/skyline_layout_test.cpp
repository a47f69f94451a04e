// Sizing of the two skyline layouts: worked cases and a brute-force comparison
// on random meshes with unused nodes, fixed fields and zero node slots.
#include "solvers/skyline_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {
namespace {

using IV = std::vector<std::int32_t>;

// Checks how the two skyline layouts are sized: the profile sizing, MAXATE over all fields or
// MAXAT1 over one field, and the symmetric sizing MAXASY. The profile and symmetric helpers call
// them on fresh Units and Switches and return the heights MHT, the pointers MAXA and the storage
// size NWK in Sized. The tests check these against hand-worked meshes, empty and one-equation
// systems, and random meshes. For the random meshes, brute_heights works out the expected heights
// from a dense table of which equations share an element. NWK starts at -7 and the arrays at -5,
// so any value a routine leaves unwritten fails the comparisons.
struct Sized {
  IV MAXA, MHT;
  std::int64_t NWK = -7;
};

// K of zero sizes over every field with MAXATE; a nonzero K sizes only field K with MAXAT1. MHT
// keeps at least one slot so its data pointer stays usable when NEQ is 0.
Sized profile(const IV& ID, const IV& NEL, int NE, int NNODE, int NEQ, int NDOF, int NELSTR,
              int K = 0) {
  Units units;
  Switches sw;
  Sized s;
  s.MAXA.assign(NEQ + 1, -5);
  s.MHT.assign(std::max(NEQ, 1), -5);
  if (K == 0)
    MAXATE(s.MAXA.data(), s.MHT.data(), ID.data(), NEL.data(), NE, NNODE, NEQ, s.NWK, NDOF,
           NELSTR, units, sw);
  else
    MAXAT1(s.MAXA.data(), s.MHT.data(), ID.data(), NEL.data(), NE, NNODE, NEQ, s.NWK, NDOF,
           NELSTR, K, units, sw);
  return s;
}

Sized symmetric(const IV& ID, const IV& NEL, int NE, int NNODE, int NEQ, int NDOF) {
  Sized s;
  // MAXA gets at least two slots, so a system with no equations still has MAXA(1) and MAXA(2) to
  // check.
  s.MAXA.assign(std::max(NEQ + 1, 2), -5);
  s.MHT.assign(std::max(NEQ, 1), -5);
  MAXASY(s.MAXA.data(), s.MHT.data(), ID.data(), NEL.data(), NE, NNODE, NEQ, s.NWK, NDOF);
  return s;
}

// Two one-node elements {1,3} and {2,3}: each node carries two fields.
TEST(SkylineLayout, WorkedExample) {
  // Nodes: 1 -> eq (1, 0), 2 -> eq (3, 0), 3 -> eq (2, 0); elements (1,2), (3,2).
  IV ID = {1, 0, 3, 0, 2, 0};
  IV NEL = {1, 2, 1, 3, 2, 1};  // NNODE 2 plus a type word
  Sized p = profile(ID, NEL, 2, 2, 3, 2, 3);
  // Equation 3 (node 2) shares element 1 with equation 1, so its height is 3 - 1 = 2. Profile MAXA
  // is the running sum of height + 1: 1, 2, 5, and NWK is 5. Symmetric MAXA starts at 1 and points
  // one past each column: 1, 2, 3, 6, with NWK 6 - 1 = 5.
  EXPECT_EQ((IV{0, 0, 2}), IV(p.MHT.begin(), p.MHT.begin() + 3));
  EXPECT_EQ(1, p.MAXA[0]);
  EXPECT_EQ(2, p.MAXA[1]);
  EXPECT_EQ(5, p.MAXA[2]);
  EXPECT_EQ(5, p.NWK);
  Sized s = symmetric(ID, NEL, 2, 2, 3, 2);
  EXPECT_EQ((IV{0, 0, 2}), s.MHT);
  EXPECT_EQ((IV{1, 2, 3, 6}), s.MAXA);
  EXPECT_EQ(5, s.NWK);
}

TEST(SkylineLayout, EmptyAndOneEquation) {
  IV ID = {0, 0};
  IV NEL = {1, 2, 1};
  Sized p = profile(ID, NEL, 1, 2, 0, 1, 3);
  EXPECT_EQ(1, p.MAXA[0]);
  EXPECT_EQ(0, p.NWK);
  Sized s = symmetric(ID, NEL, 1, 2, 0, 1);
  EXPECT_EQ(1, s.MAXA[0]);
  EXPECT_EQ(2, s.MAXA[1]);
  EXPECT_EQ(0, s.NWK);

  IV ID1 = {0, 1};
  Sized p1 = profile(ID1, NEL, 1, 2, 1, 1, 3);
  EXPECT_EQ(1, p1.NWK);
  EXPECT_EQ(0, p1.MHT[0]);
  Sized s1 = symmetric(ID1, NEL, 1, 2, 1, 1);
  EXPECT_EQ(1, s1.NWK);
  EXPECT_EQ((IV{1, 2}), s1.MAXA);
}

// Nodes share only node 2, whose field 1 is fixed: field 1 does not couple,
// field 2 does.
TEST(SkylineLayout, OneFieldIgnoresOtherFields) {
  // ID(2, 3): node1 (1, 4), node2 (0, 5), node3 (2, 6)
  IV ID = {1, 4, 0, 5, 2, 6};
  IV NEL = {1, 2, 0, 2, 3, 0};  // two 2-node elements, NELSTR 3
  // In field 1 node 2 is fixed, so equations 1 (node 1) and 2 (node 3) never meet in an element:
  // both heights are 0 and NWK is 2.
  Sized f1 = profile(ID, NEL, 2, 2, 2, 2, 3, 1);
  EXPECT_EQ(0, f1.MHT[0]);
  EXPECT_EQ(0, f1.MHT[1]);
  EXPECT_EQ(2, f1.NWK);
  Sized all = profile(ID, NEL, 2, 2, 6, 2, 3);
  EXPECT_EQ(4, all.MHT[4]);  // eq 5 meets eq 1 in element 1
  EXPECT_EQ(4, all.MHT[5]);  // eq 6 meets eq 2 in element 2
}

TEST(SkylineLayout, TraceWhenDebugging) {
  Units units;
  std::ostringstream out;
  units.set_console(&out, nullptr);
  Switches sw;
  sw.IDEBUG = 1;
  IV ID = {1};
  IV NEL = {1, 1};
  IV MAXA(2), MHT(1);
  std::int64_t NWK = 0;
  // The arguments are NE 1, NNODE 1, NEQ 1, NDOF 1, NELSTR 2 and field 1; the expected trace line
  // reads MAXATE.
  MAXAT1(MAXA.data(), MHT.data(), ID.data(), NEL.data(), 1, 1, 1, NWK, 1, 2, 1, units, sw);
  EXPECT_EQ(" MAXATE\n", out.str());
}

// Dense coupling reference: MHT(j) = j - min{i : i and j share an element}.
IV brute_heights(const IV& ID, const IV& NEL, int NE, int NNODE, int NEQ, int NDOF, int NELSTR,
                 int K) {
  // C is 1-based and marks every ordered pair in a common element, the equation with itself
  // included. An equation in no element therefore keeps height 0.
  std::vector<std::vector<char>> C(NEQ + 1, std::vector<char>(NEQ + 1, 0));
  for (int e = 0; e < NE; ++e) {
    std::vector<int> eqs;
    for (int k = 0; k < NNODE; ++k) {
      int n = NEL[e * NELSTR + k];
      if (n == 0) continue;
      for (int d = 1; d <= NDOF; ++d) {
        if (K != 0 && d != K) continue;
        int q = ID[(n - 1) * NDOF + d - 1];
        if (q > 0) eqs.push_back(q);
      }
    }
    for (int a : eqs)
      for (int b : eqs) C[a][b] = 1;
  }
  IV mht(NEQ, 0);
  // Scanning i upward from 1 finds the smallest coupled equation first, so the break leaves the
  // full height.
  for (int j = 1; j <= NEQ; ++j)
    for (int i = 1; i <= j; ++i)
      if (C[i][j]) {
        mht[j - 1] = j - i;
        break;
      }
  return mht;
}

TEST(SkylineLayout, RandomMeshesAgainstDenseCoupling) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 60; ++trial) {
    const int NP = 2 + rng() % 30, NDOF = 1 + rng() % 11, NNODE = 1 + rng() % 8;
    // NE may be 0, and each element has one or two words past its nodes.
    const int NE = rng() % 25, NELSTR = NNODE + 1 + rng() % 2;
    // Random numbering with fixed fields; equations numbered in a shuffled order.
    IV ID(NP * NDOF, 0);
    std::vector<int> free;
    for (int i = 0; i < NP * NDOF; ++i)
      if (rng() % 4 != 0) free.push_back(i);
    std::shuffle(free.begin(), free.end(), rng);
    for (std::size_t q = 0; q < free.size(); ++q) ID[free[q]] = static_cast<int>(q) + 1;
    const int NEQ = static_cast<int>(free.size());
    IV NEL(std::max(NE, 1) * NELSTR, 0);
    for (int e = 0; e < NE; ++e)
      for (int k = 0; k < NELSTR; ++k)
        NEL[e * NELSTR + k] = (k < NNODE && rng() % 5 != 0) ? 1 + rng() % NP : 0;
    const int K = 1 + rng() % NDOF;

    IV want = brute_heights(ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR, 0);
    Sized p = profile(ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR);
    ASSERT_EQ(want, IV(p.MHT.begin(), p.MHT.begin() + NEQ)) << "trial " << trial;
    std::int64_t sum = 0;
    for (int j = 1; j <= NEQ; ++j) {
      sum += want[j - 1] + 1;
      ASSERT_EQ(sum, p.MAXA[j - 1]);
    }
    EXPECT_EQ(sum, p.NWK);

    IV want1 = brute_heights(ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR, K);
    Sized p1 = profile(ID, NEL, NE, NNODE, NEQ, NDOF, NELSTR, K);
    ASSERT_EQ(want1, IV(p1.MHT.begin(), p1.MHT.begin() + NEQ)) << "trial " << trial;

    // MAXASY takes no NELSTR, so it is compared only on meshes stored at NNODE + 1 words an
    // element.
    if (NELSTR == NNODE + 1) {
      Sized s = symmetric(ID, NEL, NE, NNODE, NEQ, NDOF);
      ASSERT_EQ(want, IV(s.MHT.begin(), s.MHT.begin() + NEQ));
      std::int64_t a = 1;
      for (int j = 1; j <= NEQ; ++j) {
        // Symmetric MAXA(j) is 1 plus height + 1 of every earlier column, so NWK is the last
        // pointer less one.
        ASSERT_EQ(a, s.MAXA[j - 1]);
        a += want[j - 1] + 1;
      }
      EXPECT_EQ(a - 1, s.NWK);
    }
  }
}

// A 21-node element with 11 fields per node carries 231 equations.
TEST(SkylineLayout, LargeElementHasNoListLimit) {
  const int NNODE = 21, NDOF = 11, NEQ = NNODE * NDOF;
  IV ID(NEQ);
  for (int i = 0; i < NEQ; ++i) ID[i] = i + 1;
  IV NEL(NNODE + 1, 0);
  for (int k = 0; k < NNODE; ++k) NEL[k] = k + 1;
  Sized p = profile(ID, NEL, 1, NNODE, NEQ, NDOF, NNODE + 1);
  // All 231 equations share the one element, so the last height is 230 and NWK is 231 * 232 / 2 =
  // 26796 in both layouts.
  EXPECT_EQ(NEQ - 1, p.MHT[NEQ - 1]);
  EXPECT_EQ(static_cast<std::int64_t>(NEQ) * (NEQ + 1) / 2, p.NWK);
  Sized s = symmetric(ID, NEL, 1, NNODE, NEQ, NDOF);
  EXPECT_EQ(p.NWK, s.NWK);
}

}  // namespace
}  // namespace flowfe
