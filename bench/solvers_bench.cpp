// Skyline factorisations, the sparse direct solve and sparse assembly on the
// matrix of a box of 8-node hexahedra with 4 unknowns per node.
//
// The box has N x N x N elements, N from FLOWFE_BENCH_N (default 10; 20 is the
// full-size case, which needs a few GB and minutes per factorisation).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <vector>

#include "core/dot.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "solvers/assembly.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/skyline_symmetric.hpp"
#include "solvers/skyline_unsymmetric.hpp"
#include "solvers/sparse_assembler.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {
namespace {

constexpr int NDOF = 4, NNODE = 8, ND = NNODE * NDOF;

int box_size() {
  const char* s = std::getenv("FLOWFE_BENCH_N");
  const int n = s ? std::atoi(s) : 10;
  return n > 0 ? n : 10;
}

// The mesh, its numbering and one element matrix per element.
struct Box {
  int n, NP, NE, NEQ;
  std::vector<std::int32_t> ID, NEL;  // ID(4, NP); NEL(9, NE)
  std::vector<double> SKE;            // ND*ND per element, unsymmetric
  std::vector<double> SYM;            // ND*ND per element, symmetric

  explicit Box(int n_) : n(n_) {
    const int m = n + 1;
    NP = m * m * m;
    NE = n * n * n;
    NEQ = NP * NDOF;
    ID.resize(NEQ);
    for (int q = 0; q < NEQ; ++q) ID[q] = q + 1;
    NEL.assign(static_cast<std::size_t>(NE) * (NNODE + 1), 1);
    auto node = [m](int i, int j, int k) { return 1 + i + m * (j + m * k); };
    int e = 0;
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i, ++e) {
          std::int32_t* row = &NEL[static_cast<std::size_t>(e) * (NNODE + 1)];
          const int c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
          for (int a = 0; a < 8; ++a) row[a] = node(i + c[a][0], j + c[a][1], k + c[a][2]);
        }
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    SKE.resize(static_cast<std::size_t>(NE) * ND * ND);
    SYM.resize(SKE.size());
    for (int el = 0; el < NE; ++el) {
      double* s = &SKE[static_cast<std::size_t>(el) * ND * ND];
      double* y = &SYM[static_cast<std::size_t>(el) * ND * ND];
      for (int jc = 0; jc < ND; ++jc)
        for (int ir = 0; ir < ND; ++ir) s[ir + ND * jc] = u(rng);
      for (int jc = 0; jc < ND; ++jc)
        for (int ir = 0; ir <= jc; ++ir)
          y[ir + ND * jc] = y[jc + ND * ir] = 0.5 * (s[ir + ND * jc] + s[jc + ND * ir]);
      for (int d = 0; d < ND; ++d) s[d + ND * d] = y[d + ND * d] = 2.0 * ND;
    }
  }

  void lm(int el, std::int32_t* LM) const {
    const std::int32_t* row = &NEL[static_cast<std::size_t>(el) * (NNODE + 1)];
    for (int a = 0; a < NNODE; ++a)
      for (int d = 0; d < NDOF; ++d) LM[a * NDOF + d] = ID[(row[a] - 1) * NDOF + d];
  }
};

const Box& box() {
  static const Box b(box_size());
  return b;
}

struct Quiet {
  Quiet() { units.set_console(&null, nullptr); }
  std::ostream null{nullptr};
  Units units;
  Switches sw;
};

// The assembled profile system (SKYPRF) and its flop count.
struct ProfileSystem {
  std::vector<std::int32_t> MAXA, MHT;
  std::int64_t NWK = 0;
  std::vector<double> AU, AL, R;
  double flops_factor = 0, flops_solve = 0;

  explicit ProfileSystem(const Box& b) : MAXA(b.NEQ + 1), MHT(b.NEQ) {
    Quiet q;
    MAXATE(MAXA.data(), MHT.data(), b.ID.data(), b.NEL.data(), b.NE, NNODE, b.NEQ, NWK, NDOF,
           NNODE + 1, q.units, q.sw);
    AU.assign(NWK, 0.0);
    AL.assign(NWK, 0.0);
    R.assign(b.NEQ, 1.0);
    std::vector<double> rhse(ND, 1.0), scratch(b.NEQ, 0.0);
    std::int32_t LM[ND];
    for (int el = 0; el < b.NE; ++el) {
      b.lm(el, LM);
      ADDSTF(AU.data(), scratch.data(), AL.data(), &b.SKE[static_cast<std::size_t>(el) * ND * ND],
             rhse.data(), MAXA.data(), LM, ND, 1, q.units, q.sw);
    }
    // Flops of the loops of the factorisation: two dot products of length t
    // per profile entry, one division, and the pivot's dot product.
    auto h = [this](long j) { return static_cast<long>(MHT[j - 1]); };
    for (long j = 1; j <= b.NEQ; ++j) {
      const long f = j - h(j);
      for (long r = f; r < j; ++r) flops_factor += 4.0 * std::min(h(r), r - f) + 1;
      flops_factor += 2.0 * h(j);
      flops_solve += 4.0 * h(j) + 1;
    }
  }
};

// The assembled symmetric system (SKYSYM) and its flop count.
struct SymmetricSystem {
  std::vector<std::int32_t> MAXA, MHT;
  std::int64_t NWK = 0;
  std::vector<double> A;
  double flops_factor = 0, flops_solve = 0;

  explicit SymmetricSystem(const Box& b) : MAXA(b.NEQ + 1), MHT(b.NEQ) {
    MAXASY(MAXA.data(), MHT.data(), b.ID.data(), b.NEL.data(), b.NE, NNODE, b.NEQ, NWK, NDOF);
    A.assign(NWK, 0.0);
    std::vector<double> rhse(ND, 1.0), scratch(b.NEQ, 0.0), SP(ND * (ND + 1) / 2);
    std::int32_t LM[ND];
    for (int el = 0; el < b.NE; ++el) {
      b.lm(el, LM);
      UTPACK(&b.SYM[static_cast<std::size_t>(el) * ND * ND], SP.data(), ND);
      ADDSYM(A.data(), MAXA.data(), scratch.data(), SP.data(), rhse.data(), LM, ND, 1);
    }
    // Step 1: a dot product of length min(IC, ND) per column entry; step 2:
    // three operations per entry.
    for (long N = 1; N <= b.NEQ; ++N) {
      const long KH = MHT[N - 1] - 1;
      long K = N - KH;
      for (long IC = 1; IC <= KH; ++IC, ++K) flops_factor += 2.0 * std::min(IC, long{MHT[K - 1]});
      flops_factor += 3.0 * MHT[N - 1] + 1;
      flops_solve += 4.0 * MHT[N - 1] + 1;
    }
  }
};

void BM_UACTCL(benchmark::State& state) {
  const Box& b = box();
  static const ProfileSystem sys(b);
  Quiet q;
  std::vector<double> AU, AL, V;
  for (auto _ : state) {
    state.PauseTiming();
    AU = sys.AU;
    AL = sys.AL;
    V = sys.R;
    state.ResumeTiming();
    UACTCL(AU.data(), AL.data(), V.data(), sys.MAXA.data(), b.NEQ, 1, q.units, q.sw);
    UACTCL(AU.data(), AL.data(), V.data(), sys.MAXA.data(), b.NEQ, 2, q.units, q.sw);
    benchmark::DoNotOptimize(V.data());
  }
  state.counters["NEQ"] = b.NEQ;
  state.counters["NWK"] = static_cast<double>(sys.NWK);
  state.counters["flops"] = benchmark::Counter(sys.flops_factor + sys.flops_solve,
                                               benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UACTCL)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SACTCL(benchmark::State& state) {
  const Box& b = box();
  static const SymmetricSystem sys(b);
  Quiet q;
  q.sw.LANG = 1;
  std::vector<double> A, V;
  for (auto _ : state) {
    state.PauseTiming();
    A = sys.A;
    V.assign(b.NEQ, 1.0);
    state.ResumeTiming();
    SACTCL(A.data(), V.data(), sys.MAXA.data(), b.NEQ, sys.NWK, 1, q.units, q.sw);
    SACTCL(A.data(), V.data(), sys.MAXA.data(), b.NEQ, sys.NWK, 2, q.units, q.sw);
    benchmark::DoNotOptimize(V.data());
  }
  state.counters["NEQ"] = b.NEQ;
  state.counters["NWK"] = static_cast<double>(sys.NWK);
  state.counters["flops"] = benchmark::Counter(sys.flops_factor + sys.flops_solve,
                                               benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SACTCL)->Unit(benchmark::kMillisecond)->UseRealTime();

// Adds every element matrix of the box into a fresh assembler.
void assemble_sparse(const Box& b, SparseAssembler& sa) {
  std::int32_t LM[ND];
  for (int el = 0; el < b.NE; ++el) {
    b.lm(el, LM);
    sa.SA_ADDELM(ND, LM, &b.SKE[static_cast<std::size_t>(el) * ND * ND]);
  }
}

void BM_SA_ADDELM(benchmark::State& state) {
  const Box& b = box();
  Quiet q;
  SparseAssembler sa(q.units);
  for (auto _ : state) {
    // A first assembly as a pass makes it: the pattern laid out from the
    // connectivity, then the additions.
    sa.SA_INIT(0);
    sa.couple(b.NEQ, {b.ID, NDOF, NDOF, b.NEL, NNODE + 1, NNODE});
    assemble_sparse(b, sa);
    sa.fold();
    state.PauseTiming();
    sa.SA_KILL();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.NE) * ND * ND);
}
BENCHMARK(BM_SA_ADDELM)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same additions into the pattern of the first assembly, as the
// iterations after the first make them.
void BM_SA_REUSE(benchmark::State& state) {
  const Box& b = box();
  Quiet q;
  SparseAssembler sa(q.units);
  sa.SA_INIT(0);
  assemble_sparse(b, sa);
  for (auto _ : state) {
    sa.SA_REUSE();
    assemble_sparse(b, sa);
    sa.fold();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.NE) * ND * ND);
}
BENCHMARK(BM_SA_REUSE)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SPSOLV(benchmark::State& state) {
  const Box& b = box();
  Quiet q;
  SparseAssembler sa(q.units);
  std::vector<double> V;
  for (auto _ : state) {
    state.PauseTiming();
    sa.SA_INIT(0);
    assemble_sparse(b, sa);
    V.assign(b.NEQ, 1.0);
    state.ResumeTiming();
    SPSOLV(V.data(), b.NEQ, 0, sa, q.units);
    benchmark::DoNotOptimize(V.data());
  }
  state.counters["NEQ"] = b.NEQ;
}
BENCHMARK(BM_SPSOLV)->Unit(benchmark::kMillisecond)->UseRealTime();

double scalar_dot(const double* a, const double* c, long n) {
  double s = 0;
  for (long i = 0; i < n; ++i) s += a[i] * c[i];
  return s;
}

template <double (*F)(const double*, const double*, long)>
void BM_DOT(benchmark::State& state) {
  const long n = state.range(0);
  std::vector<double> a(n, 1.000001), c(n, 0.999999);
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(a.data(), c.data(), n));
  }
  state.counters["flops"] =
      benchmark::Counter(2.0 * n, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_TEMPLATE(BM_DOT, solvers::DOT)->Arg(64)->Arg(1000)->Arg(100000);
BENCHMARK_TEMPLATE(BM_DOT, scalar_dot)->Arg(64)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace flowfe

BENCHMARK_MAIN();
