// Element assembly against a dense reference accumulated in the same order,
// so every stored entry must agree bit for bit.
#include "solvers/assembly.hpp"

#include <gtest/gtest.h>

#include <random>

#include "solver_support.hpp"
#include "solvers/skyline_layout.hpp"

namespace flowfe {
namespace {

using IV = std::vector<std::int32_t>;
using RV = std::vector<double>;

// Random elements over NEQ equations: each element an LM list with zeros and
// distinct equation numbers, a random matrix and vector.
struct Elements {
  int NEQ, ND, NE;
  std::vector<IV> LM;
  std::vector<RV> SKE, RHSE;
  // Connectivity for the sizing: "node" k of element e is the 1-based slot whose
  // ID(1, slot) is LM(k) (or 0).
  IV ID, NEL;

  // Each LM takes the first ND numbers of a shuffled 1..NEQ, so its nonzero equations are
  // distinct; each slot is zeroed with chance 1/4, and slots past NEQ stay 0.
  Elements(int neq, int nd, int ne, std::mt19937& rng) : NEQ(neq), ND(nd), NE(ne) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int e = 0; e < NE; ++e) {
      IV lm(ND, 0);
      std::vector<int> pool(NEQ);
      for (int q = 0; q < NEQ; ++q) pool[q] = q + 1;
      std::shuffle(pool.begin(), pool.end(), rng);
      for (int k = 0; k < ND && k < NEQ; ++k) lm[k] = rng() % 4 ? pool[k] : 0;
      LM.push_back(lm);
      RV ske(ND * ND), rhse(ND);
      for (double& x : ske) x = u(rng);
      for (double& x : rhse) x = u(rng);
      SKE.push_back(ske);
      RHSE.push_back(rhse);
    }
    // Slot e*ND+k+1 (1-based) gets the equation LM[e][k]; each NEL row of ND+1 lists one element's
    // slots, and its last entry stays 0.
    ID.assign(NE * ND + 1, 0);
    NEL.assign(NE * (ND + 1), 0);
    for (int e = 0; e < NE; ++e)
      for (int k = 0; k < ND; ++k) {
        ID[e * ND + k] = LM[e][k];
        NEL[e * (ND + 1) + k] = e * ND + k + 1;
      }
  }
};

TEST(Assembly, ProfileMatchesDenseBitForBit) {
  std::mt19937 rng(99);
  test::Console c;
  for (int trial = 0; trial < 20; ++trial) {
    // NEQ runs 1 to 30, ND 1 to 9 and NE 0 to 11, so some trials assemble nothing and some
    // elements are wider than the system.
    Elements E(1 + rng() % 30, 1 + rng() % 9, rng() % 12, rng);
    IV MAXA(E.NEQ + 1), MHT(E.NEQ);
    std::int64_t NWK = 0;
    // MHT[j-1] comes back as column j's height above the diagonal, MAXA[j-1] as the 1-based
    // address of its diagonal and NWK as the stored count.
    MAXATE(MAXA.data(), MHT.data(), E.ID.data(), E.NEL.data(), E.NE, E.ND, E.NEQ, NWK, 1,
           E.ND + 1, c.units, c.sw);
    RV AU(NWK, 0.0), AL(NWK, 0.0), R(E.NEQ, 0.0);
    // The dense reference is indexed by 1-based equation numbers and adds each term in ADDSTF's
    // element order, so the sums round alike.
    test::Dense K(E.NEQ + 1, RV(E.NEQ + 1, 0.0));
    RV Rref(E.NEQ + 1, 0.0);
    for (int e = 0; e < E.NE; ++e) {
      ADDSTF(AU.data(), R.data(), AL.data(), E.SKE[e].data(), E.RHSE[e].data(), MAXA.data(),
             E.LM[e].data(), E.ND, 1, c.units, c.sw);
      for (int i = 0; i < E.ND; ++i) {
        if (E.LM[e][i] == 0) continue;
        Rref[E.LM[e][i]] += E.RHSE[e][i];
        for (int j = 0; j < E.ND; ++j)
          if (E.LM[e][j] != 0) K[E.LM[e][j]][E.LM[e][i]] += E.SKE[e][j + E.ND * i];
      }
    }
    for (int jj = 1; jj <= E.NEQ; ++jj) {
      ASSERT_EQ(Rref[jj], R[jj - 1]);
      // AU holds column jj top-down, ending at its diagonal; AL holds row jj of the lower triangle
      // at the same addresses.
      for (int ii = jj - MHT[jj - 1]; ii <= jj; ++ii) {
        const long k = MAXA[jj - 1] - (jj - ii);
        ASSERT_EQ(K[ii][jj], AU[k - 1]) << ii << "," << jj;
        ASSERT_EQ(K[jj][ii], AL[k - 1]) << jj << "," << ii;
      }
      // Above the skyline the dense sums must be zero, so MAXATE's heights cover every coupling
      // the elements make.
      for (int ii = 1; ii < jj - MHT[jj - 1]; ++ii) {
        ASSERT_EQ(0.0, K[ii][jj]);
        ASSERT_EQ(0.0, K[jj][ii]);
      }
    }
  }
  EXPECT_EQ("", c.text());
}

TEST(Assembly, SymmetricPackedMatchesDenseBitForBit) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 20; ++trial) {
    Elements E(1 + rng() % 30, 1 + rng() % 9, rng() % 12, rng);
    // The symmetric layout stores each column from its diagonal upward: K(ii,jj) lies at
    // MAXA[jj-1]+(jj-ii).
    IV MAXA(E.NEQ + 2), MHT(E.NEQ + 1);
    std::int64_t NWK = 0;
    MAXASY(MAXA.data(), MHT.data(), E.ID.data(), E.NEL.data(), E.NE, E.ND, E.NEQ, NWK, 1);
    RV A(NWK, 0.0), R(E.NEQ, 0.0), SP(E.ND * (E.ND + 1) / 2);
    test::Dense K(E.NEQ + 1, RV(E.NEQ + 1, 0.0));
    RV Rref(E.NEQ + 1, 0.0);
    for (int e = 0; e < E.NE; ++e) {
      UTPACK(E.SKE[e].data(), SP.data(), E.ND);
      ADDSYM(A.data(), MAXA.data(), R.data(), SP.data(), E.RHSE[e].data(), E.LM[e].data(), E.ND,
             1);
      for (int i = 0; i < E.ND; ++i) {
        const int li = E.LM[e][i];
        if (li == 0) continue;
        Rref[li] += E.RHSE[e][i];
        for (int j = i; j < E.ND; ++j) {
          const int lj = E.LM[e][j];
          // Only SKE(i,j) with j >= i is packed, so the reference folds the upper triangle onto
          // K(min, max).
          if (lj != 0) K[std::min(li, lj)][std::max(li, lj)] += E.SKE[e][i + E.ND * j];
        }
      }
    }
    for (int jj = 1; jj <= E.NEQ; ++jj) {
      ASSERT_EQ(Rref[jj], R[jj - 1]);
      for (int ii = jj - MHT[jj - 1]; ii <= jj; ++ii)
        ASSERT_EQ(K[ii][jj], A[MAXA[jj - 1] + (jj - ii) - 1]);
    }
  }
}

TEST(Assembly, PackingOrder) {
  // SKE(i,j) = 10*i + j by columns.
  RV SKE(9);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) SKE[(i - 1) + 3 * (j - 1)] = 10 * i + j;
  RV SP(6, -1.0);
  UTPACK(SKE.data(), SP.data(), 3);
  EXPECT_EQ((RV{11, 12, 13, 22, 23, 33}), SP);
  // With ND 0 nothing is written, so SP keeps the 11 of the previous packing.
  UTPACK(SKE.data(), SP.data(), 0);
  EXPECT_EQ(11, SP[0]);
}

// LM = (3, 1) into a full 3-equation profile.
TEST(Assembly, WorkedProfileExample) {
  test::Console c;
  // Column 1 has its diagonal at 1, column 2 at 3 with (1,2) at 2, column 3 at 6 with (1,3) at 4
  // and (2,3) at 5.
  IV MAXA = {1, 3, 6, 0};
  RV AU(6, 0.0), AL(6, 0.0), R(3, 0.0);
  IV LM = {3, 1};
  RV SKE = {11, 21, 12, 22};  // SKE(1,1) 11, SKE(2,1) 21, SKE(1,2) 12, SKE(2,2) 22
  RV RHSE = {7, 8};
  ADDSTF(AU.data(), R.data(), AL.data(), SKE.data(), RHSE.data(), MAXA.data(), LM.data(), 2, 1,
         c.units, c.sw);
  // SKE(2,1) = 21 lands on K(1,3) in AU and SKE(1,2) = 12 on K(3,1) in AL, both at address 4.
  EXPECT_EQ((RV{22, 0, 0, 21, 0, 11}), AU);
  EXPECT_EQ((RV{22, 0, 0, 12, 0, 11}), AL);
  EXPECT_EQ((RV{8, 0, 7}), R);
  // IMAT = 0 and ADDRHS add the vector only.
  RV R2(3, 0.0), AU2(6, 0.0), AL2(6, 0.0), R3(3, 0.0);
  ADDSTF(AU2.data(), R2.data(), AL2.data(), SKE.data(), RHSE.data(), MAXA.data(), LM.data(), 2, 0,
         c.units, c.sw);
  ADDRHS(R3.data(), RHSE.data(), LM.data(), 2);
  EXPECT_EQ(R, R2);
  EXPECT_EQ(R, R3);
  EXPECT_EQ(RV(6, 0.0), AU2);
  // A zero row consumes its packed values in ADDSYM.
  IV SM = {1, 2, 4, 7};
  RV A(6, 0.0), RS(3, 0.0);
  IV LM3 = {0, 2, 3};
  RV SP = {1, 2, 3, 4, 5, 6};  // (1,1) (1,2) (1,3) (2,2) (2,3) (3,3)
  RV RHSE3 = {9, 8, 7};
  // The packed 1, 2 and 3 of the zeroed first row are passed over, so 4 lands on (2,2), 5 on (2,3)
  // and 6 on (3,3).
  ADDSYM(A.data(), SM.data(), RS.data(), SP.data(), RHSE3.data(), LM3.data(), 3, 1);
  EXPECT_EQ((RV{0, 4, 0, 6, 5, 0}), A);
  EXPECT_EQ((RV{0, 8, 7}), RS);
}

TEST(Assembly, ProfileTraceWhenDebugging) {
  test::Console c;
  c.sw.IDEBUG = 1;
  IV MAXA = {1}, LM = {1};
  RV AU(1, 0.0), AL(1, 0.0), R(1, 0.0), SKE = {2.0}, RHSE = {3.0};
  ADDSTF(AU.data(), R.data(), AL.data(), SKE.data(), RHSE.data(), MAXA.data(), LM.data(), 1, 1,
         c.units, c.sw);
  EXPECT_EQ("  ADDSTF\n", c.text());
  EXPECT_EQ(2.0, AU[0]);
  EXPECT_EQ(3.0, R[0]);
}

#ifdef FLOWFE_CHECKS
TEST(AssemblyDeathTest, AddressOutsideTheColumnAborts) {
  test::Console c;
  // Both layouts read these addresses as one diagonal per column with no slot for (1,2), so the
  // element's coupling must abort under FLOWFE_CHECKS.
  IV MAXA = {1, 2, 3};  // no coupling between 1 and 2
  RV AU(3, 0.0), AL(3, 0.0), R(2, 0.0), SKE(4, 1.0), RHSE(2, 0.0);
  IV LM = {1, 2};
  EXPECT_DEATH(ADDSTF(AU.data(), R.data(), AL.data(), SKE.data(), RHSE.data(), MAXA.data(),
                      LM.data(), 2, 1, c.units, c.sw),
               "ADDSTF: ENTRY \\(1,2\\)");
  RV SP(3, 1.0);
  EXPECT_DEATH(ADDSYM(AU.data(), MAXA.data(), R.data(), SP.data(), RHSE.data(), LM.data(), 2, 1),
               "ADDSYM: ENTRY \\(1,2\\)");
}
#endif

}  // namespace
}  // namespace flowfe
