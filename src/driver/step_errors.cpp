#include "driver/step_errors.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/tet_kernels.hpp"
#include "elements/geometry/tet_rules.hpp"

namespace flowfe {

namespace {

// The index of velocity component k (1-based) of node n (1-based) in a
// vector of the velocity, 3 values a node.
std::size_t at_node(int n, int k) {
  return 3 * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(k - 1);
}

// The values of one sample by node: the velocity's 3 a node.
std::size_t node_values(const ElemCtx& c) { return 3 * static_cast<std::size_t>(c.NPT()); }

// The consistent mass of one element, int N_i N_j dV (plane area in two
// dimensions), from its shape functions: Gauss points in each direction of a
// quadrilateral or hexahedron (2 for the linear, 3 for the quadratic
// elements, exact for parallelepipeds), the degree-4 rule of a tetrahedron
// and the exact mass of its bubble element.
struct ElementMass {
  static constexpr int MAXN = 21;
  int N = 0;
  std::array<double, MAXN * MAXN> m{};
  double& at(int i, int j) {
    return m[static_cast<std::size_t>(i) * MAXN + static_cast<std::size_t>(j)];
  }
};

// Adds w N_i N_j to the element's mass.
void add_point(ElementMass& em, const double* SHF, double w) {
  for (int i = 0; i < em.N; ++i)
    for (int j = 0; j < em.N; ++j) em.at(i, j) += w * SHF[i] * SHF[j];
}

// |det J| of the map with reference derivatives DSH(i,k) (d entries a node,
// d = 2 or 3) of the element's nodes X(k, node).
double jacobian(const ElemCtx& c, int e, int d, int N, const double* DSH) {
  std::array<double, 9> J{};
  for (int k = 0; k < N; ++k) {
    const int n = c.NEL(k + 1, e);
    for (int i = 0; i < d; ++i)
      for (int x = 0; x < d; ++x)
        J[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(x)] +=
            DSH[i + d * k] * c.CCORD(x + 1, n);
  }
  if (d == 2) return std::fabs(J[0] * J[4] - J[1] * J[3]);
  return std::fabs(J[0] * (J[4] * J[8] - J[5] * J[7]) - J[1] * (J[3] * J[8] - J[5] * J[6]) +
                   J[2] * (J[3] * J[7] - J[4] * J[6]));
}

void quadrilateral_mass(const ElemCtx& c, int e, ElementMass& em) {
  std::array<double, 9> SHF{}, DSR{}, DSS{};
  std::array<double, 18> DSH{};
  const int ng = em.N > 4 ? 3 : 2;
  for (int a = 1; a <= ng; ++a)
    for (int b = 1; b <= ng; ++b) {
      quad_shape(XGQ(ng, a), XGQ(ng, b), em.N, SHF.data(), DSR.data(), DSS.data());
      for (int k = 0; k < em.N; ++k) {
        DSH[2 * static_cast<std::size_t>(k)] = DSR[static_cast<std::size_t>(k)];
        DSH[2 * static_cast<std::size_t>(k) + 1] = DSS[static_cast<std::size_t>(k)];
      }
      add_point(em, SHF.data(), WGQ(ng, a) * WGQ(ng, b) * jacobian(c, e, 2, em.N, DSH.data()));
    }
}

void hexahedron_mass(const ElemCtx& c, int e, ElementMass& em) {
  std::array<double, 21> SHF{};
  std::array<double, 3 * 21> DSH{};
  const int ng = em.N > 8 ? 3 : 2;
  for (int a = 1; a <= ng; ++a)
    for (int b = 1; b <= ng; ++b)
      for (int t = 1; t <= ng; ++t) {
        hex_shape(gauss_x(ng, a), gauss_x(ng, b), gauss_x(ng, t), em.N, SHF, DSH);
        const double w = gauss_w(ng, a) * gauss_w(ng, b) * gauss_w(ng, t);
        add_point(em, SHF.data(), w * jacobian(c, e, 3, em.N, DSH.data()));
      }
}

void tetrahedron_mass(const ElemCtx& c, int e, ElementMass& em) {
  std::array<double, MAXNT + 1> SHF{};
  std::array<double, 3 * MAXNT> DSH{};
  if (em.N == 5) {
    tet_shape(0.25, 0.25, 0.25, 4, SHF.data(), DSH.data());
    const double volume = jacobian(c, e, 3, 4, DSH.data()) / 6.0;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) em.at(i, j) = volume * tet_bubble_mass(i + 1, j + 1);
    return;
  }
  for (int ip = 1; ip <= TET_DEGREE4_POINTS; ++ip) {
    double r = 0.0, s = 0.0, t = 0.0, w = 0.0;
    tet_degree4_point(r, s, t, w, ip);
    tet_shape(r, s, t, em.N, SHF.data(), DSH.data());
    add_point(em, SHF.data(), w * jacobian(c, e, 3, em.N, DSH.data()) / 6.0);
  }
}

// M v for the velocity of v (samples of 3 values a node side by side), M
// the consistent mass of the mesh times the density.
std::vector<double> mass_times(const ElemCtx& c, const std::vector<double>& v) {
  std::vector<double> out(v.size(), 0.0);
  const std::size_t size = node_values(c);
  ElementMass em;
  em.N = c.NDIM();
  if (em.N > ElementMass::MAXN || size == 0) return out;
  const bool plane = c.NETIP() == 2, hexahedron = c.NDIM() == 8 || c.NDIM() == 21;
  for (int e = 1; e <= c.NET(); ++e) {
    em.m.fill(0.0);
    if (plane)
      quadrilateral_mass(c, e, em);
    else if (hexahedron)
      hexahedron_mass(c, e, em);
    else
      tetrahedron_mass(c, e, em);
    for (int i = 0; i < em.N; ++i) {
      const int ni = c.NEL(i + 1, e);
      for (int j = 0; j < em.N; ++j) {
        const int nj = c.NEL(j + 1, e);
        const double mij = c.GUSM() * em.at(i, j);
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
