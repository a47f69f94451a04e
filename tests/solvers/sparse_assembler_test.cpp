// The Sparse Assembler against a dense accumulation with presence flags.
#include "solvers/sparse_assembler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "solver_support.hpp"

namespace flowfe {
namespace {

using IV = std::vector<std::int32_t>;
using RV = std::vector<double>;

struct Extracted {
  IV irn, jcn;
  RV a;
};

Extracted extract(SparseAssembler& sa) {
  std::int32_t nz = -1;
  sa.SA_COUNT(nz);
  Extracted e;
  e.irn.assign(nz + 1, -1);
  e.jcn.assign(nz + 1, -1);
  e.a.assign(nz + 1, -1.0);
  std::int32_t got = -1;
  sa.SA_EXTRACT(got, e.irn.data(), e.jcn.data(), e.a.data());
  EXPECT_EQ(nz, got);
  e.irn.resize(got);
  e.jcn.resize(got);
  e.a.resize(got);
  return e;
}

// Reference: value and presence per (row, column).  A pair is present once an
// element couples it, whatever the value; a set of 0.0 does nothing.
struct DenseRef {
  explicit DenseRef(int n) : val(n + 1, RV(n + 1, 0.0)), on(n + 1, std::vector<char>(n + 1, 0)) {}
  void add(int r, int c, double v) {
    on[r][c] = 1;
    if (v != 0.0) val[r][c] += v;
  }
  void set(int r, int c, double v) {
    if (v == 0.0) return;
    on[r][c] = 1;
    val[r][c] = v;
  }
  void zero() {
    for (RV& row : val) std::fill(row.begin(), row.end(), 0.0);
  }
  Extracted entries() const {
    Extracted e;
    for (std::size_t r = 1; r < val.size(); ++r)
      for (std::size_t c = 1; c < val.size(); ++c)
        if (on[r][c]) {
          e.irn.push_back(static_cast<int>(r));
          e.jcn.push_back(static_cast<int>(c));
          e.a.push_back(val[r][c]);
        }
    return e;
  }
  std::vector<RV> val;
  std::vector<std::vector<char>> on;
};

// Random elements (some with an equation twice) and single entries, with
// cancellations and zeros, against the dense reference; half of them added
// before the pattern is folded, half after.
TEST(SparseAssembler, RandomElementsWithCancellations) {
  std::mt19937 rng(2024);
  const double values[] = {1.0, -1.0, 0.5, -0.5, 0.25, 2.0, 0.0};
  for (int isym : {0, 1}) {
    for (int trial = 0; trial < 15; ++trial) {
      const int n = 1 + rng() % 25;
      test::Console c;
      SparseAssembler sa(c.units);
      sa.SA_INIT(isym);
      sa.SA_ZERO();
      DenseRef ref(n);
      for (int step = 0; step < 40; ++step) {
        if (rng() % 8 == 0) {
          const int r = 1 + rng() % n, col = 1 + rng() % n;
          const double v = values[rng() % 7];
          sa.SA_SETENT(r, col, v);
          ref.set(r, col, v);
          continue;
        }
        if (step == 20) {
          sa.fold();  // a pattern in place before the second half
        }
        const int nd = 1 + rng() % 6;
        IV lm(nd, 0);
        std::vector<int> pool(n);
        for (int q = 0; q < n; ++q) pool[q] = q + 1;
        std::shuffle(pool.begin(), pool.end(), rng);
        for (int k = 0; k < nd && k < n; ++k) lm[k] = rng() % 5 ? pool[k] : 0;
        if (nd > 1 && rng() % 4 == 0) lm[nd - 1] = lm[0];  // an equation twice in one element
        RV ske(nd * nd);
        for (double& x : ske) x = values[rng() % 7];
        sa.SA_ADDELM(nd, lm.data(), ske.data());
        for (int i = 0; i < nd; ++i)
          for (int j = isym ? i : 0; j < nd; ++j)
            if (lm[i] != 0 && lm[j] != 0) ref.add(lm[j], lm[i], ske[j + nd * i]);
      }
      Extracted got = extract(sa), want = ref.entries();
      EXPECT_EQ(want.irn, got.irn);
      EXPECT_EQ(want.jcn, got.jcn);
      EXPECT_EQ(want.a, got.a);
      const auto nonzero =
          std::count_if(want.a.begin(), want.a.end(), [](double v) { return v != 0.0; });
      EXPECT_EQ(nonzero, sa.nonzeros());
      sa.SA_KILL();
    }
  }
}

// A pattern laid out from a connectivity (3-node elements, two fields per
// node, some fixed): elements add over parts of their equations, some in the
// other triangle only, some couple equations of different elements, and
// single entries fall inside and outside the layout; one zeroing comes in
// between.  The pattern extracted is exactly the pairs added to, as when it
// grows entry by entry, with the dense sums; the next assembly on it keeps
// its storage.
TEST(SparseAssembler, LaidOutPatternKeepsThePairsAddedTo) {
  std::mt19937 rng(77);
  const double values[] = {1.0, -1.0, 0.5, 0.0, 2.0};
  for (int isym : {0, 1}) {
    for (int trial = 0; trial < 12; ++trial) {
      const int np = 3 + rng() % 10, ne = 1 + rng() % 8;
      IV id(2 * np, 0);
      int neq = 0;
      for (std::int32_t& q : id) q = rng() % 4 ? ++neq : 0;
      std::shuffle(id.begin(), id.end(), rng);  // numbers in no particular order
      IV nel(4 * ne, 0);
      for (int e = 0; e < ne; ++e) {
        for (int k = 0; k < 3; ++k) nel[4 * e + k] = rng() % 6 ? 1 + rng() % np : 0;
        nel[4 * e + 3] = 99;  // the type word, not a node
      }
      test::Console c;
      SparseAssembler sa(c.units);
      sa.SA_INIT(isym);
      sa.couple(neq, {id, 2, 2, nel, 4, 3});
      const std::int64_t laid_out = sa.generation();
      DenseRef ref(std::max(neq, 1) + 2);
      std::vector<IV> lms;
      for (int e = 0; e < ne; ++e) {
        IV lm;
        for (int k = 0; k < 3; ++k)
          for (int d = 0; d < 2; ++d)
            if (nel[4 * e + k] > 0 && rng() % 5) lm.push_back(id[2 * (nel[4 * e + k] - 1) + d]);
        if (rng() % 5 == 0) lm.push_back(1 + rng() % (neq + 2));  // outside the element
        if (!lm.empty()) lms.push_back(lm);
      }
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
          sa.SA_REUSE();
          ref.zero();
        }
        const double* storage = sa.values();
        const std::int64_t generation = sa.generation();
        for (const IV& lm : lms) {
          const int nd = static_cast<int>(lm.size());
          RV ske(nd * nd);
          for (double& x : ske) x = values[rng() % 5];
          sa.SA_ADDELM(nd, lm.data(), ske.data());
          for (int i = 0; i < nd; ++i)
            for (int j = isym ? i : 0; j < nd; ++j)
              if (lm[i] != 0 && lm[j] != 0) ref.add(lm[j], lm[i], ske[j + nd * i]);
          if (pass == 0 && rng() % 4 == 0) {
            const int r = 1 + rng() % (neq + 2), col = 1 + rng() % (neq + 2);
            sa.SA_SETENT(r, col, 3.0);
            ref.set(r, col, 3.0);
          }
          if (pass == 0 && rng() % 7 == 0) {
            sa.SA_ZERO();
            ref.zero();
          }
        }
        const Extracted got = extract(sa), want = ref.entries();
        EXPECT_EQ(want.irn, got.irn) << "isym " << isym << " trial " << trial;
        EXPECT_EQ(want.jcn, got.jcn);
        EXPECT_EQ(want.a, got.a);
        if (pass == 0) {
          EXPECT_NE(laid_out, sa.generation());
        }
        if (pass == 1) {
          EXPECT_EQ(generation, sa.generation());
          EXPECT_EQ(storage, sa.values());
        }
      }
    }
  }
}

// Assemblies that repeat on a laid-out pattern: the first assembly (whose
// unused pairs are dropped after it), the same elements again, the elements
// in another order with one of them changed, an element outside the pattern
// (which grows it), then the same again.  Every assembly gives the dense
// sums, each element added twice.
TEST(SparseAssembler, RepeatedAssembliesGiveTheDenseSums) {
  std::mt19937 rng(4242);
  const double values[] = {1.0, -1.0, 0.5, 0.0, 2.0, 1e16, -3e-8};
  for (int isym : {0, 1}) {
    for (int trial = 0; trial < 10; ++trial) {
      // A chain of 3-node elements, each sharing two nodes with the next.
      const int np = 6 + rng() % 10, ne = np - 2;
      IV id(2 * np, 0);
      int neq = 0;
      for (std::int32_t& q : id) q = rng() % 4 ? ++neq : 0;
      std::shuffle(id.begin(), id.end(), rng);
      IV nel(3 * ne, 0);
      for (int e = 0; e < ne; ++e)
        for (int k = 0; k < 3; ++k) nel[3 * e + k] = e + k + 1;
      test::Console c;
      SparseAssembler sa(c.units);
      sa.SA_INIT(isym);
      sa.couple(neq, {id, 2, 2, nel, 3, 3});
      std::vector<IV> lms;
      for (int e = 0; e < ne; ++e) {
        IV lm;
        for (int k = 0; k < 3; ++k)
          for (int d = 0; d < 2; ++d) lm.push_back(id[2 * (nel[3 * e + k] - 1) + d]);
        lms.push_back(lm);
      }
      DenseRef ref(neq + 2);  // the pattern keeps the pairs of every pass
      for (int pass = 0; pass < 5; ++pass) {
        if (pass > 0) sa.SA_REUSE();
        ref.zero();
        if (pass == 2) {
          std::rotate(lms.begin(), lms.begin() + 1, lms.end());
          std::reverse(lms[0].begin(), lms[0].end());
        }
        if (pass == 3) lms.push_back({neq + 1, 1});  // outside the pattern
        for (int again = 0; again < 2; ++again)      // each element twice
          for (const IV& lm : lms) {
            const int nd = static_cast<int>(lm.size());
            RV ske(nd * nd);
            for (double& x : ske) x = values[rng() % std::size(values)];
            sa.SA_ADDELM(nd, lm.data(), ske.data());
            for (int i = 0; i < nd; ++i)
              for (int j = isym ? i : 0; j < nd; ++j)
                if (lm[i] != 0 && lm[j] != 0) ref.add(lm[j], lm[i], ske[j + nd * i]);
          }
        const Extracted got = extract(sa), want = ref.entries();
        EXPECT_EQ(want.irn, got.irn) << "isym " << isym << " trial " << trial << " pass " << pass;
        EXPECT_EQ(want.jcn, got.jcn);
        EXPECT_EQ(want.a, got.a) << "isym " << isym << " trial " << trial << " pass " << pass;
      }
    }
  }
}

// A cancelled sum and a zero contribution stay in the pattern as explicit
// zeros, which the count line leaves out; a value that is not a number counts.
TEST(SparseAssembler, EdgeCasesAndMessages) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  IV lm = {2, 1};
  RV one = {0.0, 1.0, 0.0, 0.0};  // SKE(2,1) = 1 -> (1, 2); the rest explicit zeros
  sa.SA_ADDELM(2, lm.data(), one.data());
  RV minus = {0.0, -1.0, 0.0, 0.0};
  sa.SA_ADDELM(2, lm.data(), minus.data());
  std::int32_t nz = -1;
  sa.SA_COUNT(nz);
  EXPECT_EQ(4, nz);  // (1,1), (1,2), (2,1), (2,2), all 0.0
  EXPECT_EQ(0, sa.nonzeros());
  RV withnan = {nan, 0.0, 0.0, 0.0};  // (2, 2)
  sa.SA_ADDELM(2, lm.data(), withnan.data());
  sa.SA_SETENT(2, 1, 3.0);
  sa.SA_SETENT(1, 2, 4.0);
  sa.SA_SETENT(2, 5, 5.0);
  sa.SA_SETENT(1, 7, 6.0);
  sa.SA_SETENT(1, 7, 0.0);   // ignored
  sa.SA_SETENT(3, 3, 0.0);   // creates nothing
  sa.SA_SETENT(1, 2, 1e35);  // overwrites
  Extracted e = extract(sa);
  EXPECT_EQ((IV{1, 1, 1, 2, 2, 2}), e.irn);
  EXPECT_EQ((IV{1, 2, 7, 1, 2, 5}), e.jcn);
  EXPECT_EQ(0.0, e.a[0]);
  EXPECT_EQ(1e35, e.a[1]);
  EXPECT_EQ(6.0, e.a[2]);
  EXPECT_EQ(3.0, e.a[3]);
  EXPECT_TRUE(std::isnan(e.a[4]));
  sa.SA_ZERO();
  e = extract(sa);
  EXPECT_EQ(RV(6, 0.0), e.a);
  sa.SA_KILL();
  EXPECT_EQ(
      "Initializing Sparse Assembler...\nNonzero count: 5\nNonzero count: 0\n"
      "Killing Sparse Assembler...\n",
      c.text());
}

// Two 3-node elements sharing node 2 (two unknowns per node, node 3's second
// unknown fixed): three assemblies, the first with the coupling block zero as
// a first iterate gives it.  The pattern is built by the first assembly and
// kept: the same storage, the explicit zeros in place, and each assembly's
// values those of a dense sum.
TEST(SparseAssembler, PatternBuiltOnceAndValuesScattered) {
  const int n = 5;
  const IV lm1 = {1, 2, 3, 4, 5, 0};  // nodes 1, 2, 3 (u, v each)
  const IV lm2 = {3, 4, 5, 0, 1, 2};  // nodes 2, 3, 1
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  std::int64_t generation = -1;
  const double* storage = nullptr;
  for (int iter = 0; iter < 3; ++iter) {
    if (iter > 0) sa.SA_REUSE();
    std::vector<RV> dense(n + 1, RV(n + 1, 0.0));
    for (const IV* lm : {&lm1, &lm2}) {
      RV ske(36);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          // u-v coupling (odd with even local index) zero in the first iterate
          const bool coupling = (i + j) % 2 == 1;
          ske[j + 6 * i] = coupling && iter == 0 ? 0.0 : 1.0 + i + 10.0 * j + iter;
          if ((*lm)[i] != 0 && (*lm)[j] != 0) dense[(*lm)[j]][(*lm)[i]] += ske[j + 6 * i];
        }
      sa.SA_ADDELM(6, lm->data(), ske.data());
    }
    const Extracted e = extract(sa);
    // Every pair of the two elements: all 25 (rows and columns 1..5).
    ASSERT_EQ(25u, e.a.size());
    for (std::size_t k = 0; k < e.a.size(); ++k)
      EXPECT_EQ(dense[e.irn[k]][e.jcn[k]], e.a[k]) << e.irn[k] << "," << e.jcn[k];
    if (iter == 0) {
      generation = sa.generation();
      storage = sa.values();
      EXPECT_LT(sa.nonzeros(), 25);  // explicit zeros kept
    } else {
      EXPECT_EQ(generation, sa.generation());
      EXPECT_EQ(storage, sa.values());
      EXPECT_EQ(25, sa.nonzeros());
    }
  }
  // A pair outside the pattern grows it, with the right values.
  sa.SA_REUSE();
  const IV far = {1, 5};
  const RV ske = {2.0, 3.0, 4.0, 5.0};  // (1,1) 2, (5,1) 3, (1,5) 4, (5,5) 5
  sa.SA_ADDELM(2, far.data(), ske.data());
  const IV lone = {6};
  const RV six = {7.0};
  sa.SA_ADDELM(1, lone.data(), six.data());
  const Extracted e = extract(sa);
  EXPECT_NE(generation, sa.generation());
  ASSERT_EQ(26u, e.a.size());
  EXPECT_EQ(6, e.irn.back());
  EXPECT_EQ(7.0, e.a.back());
  EXPECT_EQ(4.0, e.a[4]);   // (1, 5)
  EXPECT_EQ(3.0, e.a[20]);  // (5, 1)
  EXPECT_EQ(5, sa.nonzeros());
}

// Symmetric mode takes the local lower triangle: LM = (5, 3), local (2,1) goes
// to global (3,5) and local (1,2) is not taken.
TEST(SparseAssembler, SymmetricModeTakesLocalLowerTriangle) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(1);
  IV lm = {5, 3};
  RV ske = {1.0, 2.0, 3.0, 4.0};  // (1,1) 1, (2,1) 2, (1,2) 3, (2,2) 4
  sa.SA_ADDELM(2, lm.data(), ske.data());
  Extracted e = extract(sa);
  EXPECT_EQ((IV{3, 3, 5}), e.irn);
  EXPECT_EQ((IV{3, 5, 5}), e.jcn);
  EXPECT_EQ((RV{4.0, 2.0, 1.0}), e.a);
}

// SA_INIT over a live tree releases it; an empty tree extracts nothing.
TEST(SparseAssembler, InitReleasesALiveTree) {
  test::Console c;
  SparseAssembler sa(c.units);
  sa.SA_INIT(0);
  sa.SA_SETENT(1, 1, 2.0);
  sa.SA_INIT(0);
  EXPECT_TRUE(sa.live());
  Extracted e = extract(sa);
  EXPECT_TRUE(e.irn.empty());
  EXPECT_EQ(
      "Initializing Sparse Assembler...\nInitializing Sparse Assembler...\nNonzero count: 0\n",
      c.text());
}

}  // namespace
}  // namespace flowfe
