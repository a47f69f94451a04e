// Writers of the graphics file on a large mesh: the wall-face dataset that
// pairs every surface record with its element.
//
// NET tetrahedra and MAXSIL surface records (FLOWFE_BENCH_NET, default
// 200000, and a quarter as many records), the records in a shuffled element
// order, every second one a wall face.  The records go to a scratch file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "output/mesh_records.hpp"

namespace flowfe {
namespace {

int element_count() {
  const char* s = std::getenv("FLOWFE_BENCH_NET");
  const int n = s ? std::atoi(s) : 200000;
  return n > 0 ? n : 200000;
}

void BM_TGRWAL(benchmark::State& state) {
  const int NET = element_count(), MAXSIL = NET / 4;
  std::vector<int> owner(static_cast<std::size_t>(MAXSIL));
  std::iota(owner.begin(), owner.end(), 1);
  std::shuffle(owner.begin(), owner.end(), std::mt19937(7));
  std::vector<std::int32_t> NGPSI(8 * static_cast<std::size_t>(MAXSIL), 0);
  for (int j = 0; j < MAXSIL; ++j) {
    std::int32_t* r = &NGPSI[8 * static_cast<std::size_t>(j)];
    r[0] = owner[static_cast<std::size_t>(j)] * 4 - 3;
    r[1] = j + 1, r[2] = j + 2, r[3] = j + 3;
    r[5] = j % 2 == 0 ? 2 : 1;
  }
  const std::string name = "flowfe_bench_walls.unv";
  Units units;
  for (auto _ : state) {
    units.open(59, name);
    TGRWAL(units, 10, NET, 59, NGPSI.data(), MAXSIL);
    units.close(59);
  }
  std::remove(name.c_str());
  state.SetItemsProcessed(state.iterations() * MAXSIL);
}
BENCHMARK(BM_TGRWAL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace flowfe

BENCHMARK_MAIN();
