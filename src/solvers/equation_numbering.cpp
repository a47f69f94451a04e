#include "solvers/equation_numbering.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace flowfe {

int number_delayed(IMat ID, IMat SRC, bool codes, std::span<const int> fields,
                   const ElementNodes& elements, int np, int last) {
  // q[p]: the highest node of the elements that hold node p.
  std::vector<int> q(np + 1);
  for (int p = 1; p <= np; ++p) q[p] = p;
  auto valid = [np](int n) { return n >= 1 && n <= np; };
  for (int e = 1; e <= elements.NET; ++e) {
    int top = 0;
    for (int j = 1; j <= elements.NDIM; ++j)
      if (valid(elements.NEL(j, e))) top = std::max(top, elements.NEL(j, e));
    for (int j = 1; j <= elements.NDIM; ++j)
      if (const int p = elements.NEL(j, e); valid(p)) q[p] = std::max(q[p], top);
  }
  // The pressures waiting on each node, in node order (a counting sort by q):
  // node n releases waiting[first[n]] to waiting[first[n+1]-1].
  std::vector<int> first(np + 2, 0), waiting(np);
  for (int p = 1; p <= np; ++p) ++first[q[p] + 1];
  for (int n = 1; n <= np + 1; ++n) first[n] += first[n - 1];
  {
    std::vector<int> fill(first.begin(), first.end() - 1);
    for (int p = 1; p <= np; ++p) waiting[fill[q[p]]++] = p;
  }
  const bool has_pressure = std::find(fields.begin(), fields.end(), 4) != fields.end();
  int n_eq = last;
  auto give = [&](int k, int node) {
    const bool gets = codes ? SRC(k, node) == 0 : SRC(k, node) > 0;
    ID(k, node) = gets ? ++n_eq : 0;
  };
  for (int node = 1; node <= np; ++node) {
    for (int k : fields)
      if (k != 4) give(k, node);
    if (has_pressure)
      for (int w = first[node]; w < first[node + 1]; ++w) give(4, waiting[w]);
  }
  return n_eq;
}

int number_pass(IMat ICODE, IMat ID, int NP, int ipass, const ElementNodes* delayed) {
  if (delayed) {
    static constexpr std::array<int, 5> pass1 = {1, 2, 3, 4, 5};
    static constexpr std::array<int, 6> pass2 = {6, 7, 8, 9, 10, 11};
    for (int n = 1; n <= NP; ++n)
      for (int k = 1; k <= 11; ++k) ID(k, n) = 0;
    return ipass == 1 ? number_delayed(ID, ICODE, true, pass1, *delayed, NP)
                      : number_delayed(ID, ICODE, true, pass2, *delayed, NP);
  }
  int neq = 0;
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 11; ++k) {
      const bool in_pass = ipass == 1 ? k <= 5 : k >= 6;
      const int code = in_pass ? ICODE(k, n) : 1;
      ID(k, n) = code == 0 ? ++neq : 0;
    }
  return neq;
}

void number_per_field(IMat ID, int np) {
  for (int k = 1; k <= 3; ++k) {
    int n = 0;
    for (int node = 1; node <= np; ++node)
      if (ID(k, node) != 0) ID(k, node) = ++n;
  }
}

}  // namespace flowfe
