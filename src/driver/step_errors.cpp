#include "driver/step_errors.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "elements/geometry/element_mass.hpp"

namespace flowfe {

namespace {

// The index of velocity component k (1-based) of node n (1-based) in a
// vector of the velocity, 3 values a node.
std::size_t at_node(int n, int k) {
  return 3 * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(k - 1);
}

// The values of one sample by node: the velocity's 3 a node.
std::size_t node_values(const ElemCtx& c) { return 3 * static_cast<std::size_t>(c.NPT()); }

// M v for the velocity of v (samples of 3 values a node side by side), M
// the consistent mass of the mesh times the density.
std::vector<double> mass_times(const ElemCtx& c, const std::vector<double>& v) {
  std::vector<double> out(v.size(), 0.0);
  const std::size_t size = node_values(c);
  const int N = c.NDIM();
  if (N > ElementMass::MAXN || size == 0) return out;
  ElementMass em;
  std::array<double, 3 * ElementMass::MAXN> XYZ{};
  const int dims = c.NETIP() == 2 ? 2 : 3;
  for (int e = 1; e <= c.NET(); ++e) {
    for (int k = 0; k < N; ++k)
      for (int x = 0; x < dims; ++x) {
        const std::size_t at =
            static_cast<std::size_t>(k) +
            static_cast<std::size_t>(ElementMass::MAXN) * static_cast<std::size_t>(x);
        XYZ[at] = c.CCORD(x + 1, c.NEL(k + 1, e));
      }
    element_mass(*c.units, c.NETIP(), N, XYZ.data(), c.GUSM(), e, em);
    for (int i = 0; i < N; ++i) {
      const int ni = c.NEL(i + 1, e);
      for (int j = 0; j < N; ++j) {
        const int nj = c.NEL(j + 1, e);
        const double mij = em.at(i, j);
        for (std::size_t s = 0; s + size <= v.size(); s += size)
          for (int k = 0; k < 3; ++k)
            out[s + at_node(ni, k + 1)] += mij * v[s + at_node(nj, k + 1)];
      }
    }
  }
  return out;
}

// The preliminary run of a step that switches constraints by the flow
// direction (IBOUND = 1): its answer is put back.
bool preliminary(const ElemCtx& c) { return c.IPRELM == 1 && c.sw->IBOUND == 1; }

}  // namespace

bool carries_step_errors(const ElemCtx& c) {
  return c.accuracy != nullptr && c.NSTAC() == 0 && c.IPASS == 1 && !preliminary(c);
}

std::vector<double> carried_load(const ElemCtx& c) {
  const RunAccuracy* a = c.accuracy;
  const auto samples = static_cast<std::size_t>(c.convergence->limits.SAMPLES);
  const std::size_t size = node_values(c);
  if (!carries_step_errors(c) || c.NEQ <= 0 || a->carried.size() != samples * size) return {};
  const std::vector<double> m = mass_times(c, a->carried);
  const auto neq = static_cast<std::size_t>(c.NEQ);
  std::vector<double> load(samples * neq, 0.0);
  for (std::size_t s = 0; s < samples; ++s)
    for (int n = 1; n <= c.NPT(); ++n)
      for (int k = 1; k <= 3; ++k)
        if (const int e = c.ID(k, n); e > 0 && e <= c.NEQ)
          load[s * neq + static_cast<std::size_t>(e - 1)] = m[s * size + at_node(n, k)];
  return load;
}

FloorSamples floor_samples(const ElemCtx& c, const std::vector<double>& load) {
  FloorSamples f;
  f.samples = c.convergence->limits.SAMPLES;
  // Each step of a transient its own patterns of signs, every sample its
  // own; a steady pass the first patterns.
  const bool carried = carries_step_errors(c);
  f.pattern = 1 + static_cast<std::uint64_t>(carried ? std::max(c.KKORAK(), 1) - 1 : 0) *
                      static_cast<std::uint64_t>(f.samples);
  f.carried = load.empty() ? nullptr : load.data();
  return f;
}

void take_step_errors(ElemCtx& c, const std::vector<double>& w) {
  RunAccuracy* a = c.accuracy;
  ConvergenceRecord& r = *c.convergence;
  if (!carries_step_errors(c)) return;
  const auto neq = static_cast<std::size_t>(c.NEQ);
  const auto samples = static_cast<std::size_t>(r.sample_count);
  const std::size_t size = node_values(c);
  std::vector<double> kept;
  if (a->carried.size() == samples * size && w.size() == samples * neq) {
    // What the errors E_k(n - 1) of the previous level leave in this step:
    // A^-1 M E / (theta dt) - ((1 - theta) / theta) E.
    const double theta = c.ALFA > 0.0 ? c.ALFA : 1.0;
    kept.assign(samples * neq, 0.0);
    for (int n = 1; n <= c.NPT(); ++n)
      for (int k = 1; k <= 3; ++k) {
        const int e = c.ID(k, n);
        if (e <= 0 || e > c.NEQ) continue;
        for (std::size_t s = 0; s < samples; ++s) {
          const std::size_t q = s * neq + static_cast<std::size_t>(e - 1);
          kept[q] = w[q] / (theta * c.DT) -
                    (1.0 - theta) / theta * a->carried[s * size + at_node(n, k)];
        }
      }
  }
  r.take_carried(std::move(kept), a->solution);
}

void commit_step_errors(ElemCtx& c, const Decision& d) {
  RunAccuracy* a = c.accuracy;
  const ConvergenceRecord& r = *c.convergence;
  if (!carries_step_errors(c) || r.sample_count == 0 ||
      r.base.size() != static_cast<std::size_t>(c.NEQ))
    return;
  const auto neq = static_cast<std::size_t>(c.NEQ);
  const auto samples = static_cast<std::size_t>(r.sample_count);
  const std::size_t size = node_values(c);
  const std::vector<double> E = r.carried_errors(d.rate, d.rest);
  a->carried.assign(samples * size, 0.0);
  for (int n = 1; n <= c.NPT(); ++n)
    for (int k = 1; k <= 3; ++k) {
      const int e = c.ID(k, n);
      if (e <= 0 || e > c.NEQ) continue;
      for (std::size_t s = 0; s < samples; ++s)
        a->carried[s * size + at_node(n, k)] = E[s * neq + static_cast<std::size_t>(e - 1)];
    }
  a->solution = std::max(a->solution, r.velocity_peak);
  a->built = d.accuracy;
  if (a->built > a->largest_built) {
    a->largest_built = a->built;
    a->built_step = c.KKORAK();
  }
}

}  // namespace flowfe
