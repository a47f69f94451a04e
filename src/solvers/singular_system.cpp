#include "solvers/singular_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

EquationPlace first_place(const EquationNumbering& numbering, std::span<const int> equations) {
  const int ld = std::max(numbering.LDID, 1);
  const std::span<const std::int32_t> ID = numbering.ID;
  // The numbering is node by node: the first entry of ID that is one of the
  // equations is the first node, and within it the first field.
  std::vector<char> listed;
  for (int eq : equations)
    if (eq > 0) {
      if (static_cast<std::size_t>(eq) >= listed.size()) listed.resize(eq + 1, 0);
      listed[static_cast<std::size_t>(eq)] = 1;
    }
  for (std::size_t k = 0; k < ID.size(); ++k) {
    const std::int32_t eq = ID[k];
    if (eq > 0 && static_cast<std::size_t>(eq) < listed.size() && listed[eq] != 0)
      return {static_cast<int>(k) / ld + 1, static_cast<int>(k) % ld + 1};
  }
  return {};
}

namespace {

// Makes the m vectors of n values in `q` (one after another) orthonormal in
// place (modified Gram-Schmidt, twice over), dropping a vector that its
// predecessors span to round-off; returns how many are kept.
std::size_t orthonormalise(std::vector<double>& q, std::size_t n, std::size_t m) {
  const auto dot = [&](std::size_t a, std::size_t b) {
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += q[a * n + i] * q[b * n + i];
    return s;
  };
  std::size_t kept = 0;
  for (std::size_t v = 0; v < m; ++v) {
    if (v != kept) std::copy_n(q.data() + v * n, n, q.data() + kept * n);
    const double before = std::sqrt(dot(kept, kept));
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t u = 0; u < kept; ++u) {
        const double r = dot(u, kept);
        for (std::size_t i = 0; i < n; ++i) q[kept * n + i] -= r * q[u * n + i];
      }
    const double after = std::sqrt(dot(kept, kept));
    // What the projections leave of a vector in the span of the others is
    // their rounding, about n units of the last place of its norm.
    const double rounding = static_cast<double>(n) * std::numeric_limits<double>::epsilon();
    if (!(after > rounding * before)) continue;
    for (std::size_t i = 0; i < n; ++i) q[kept * n + i] /= after;
    ++kept;
  }
  return kept;
}

}  // namespace

std::vector<int> mode_equations(std::span<const double> modes, std::size_t n) {
  std::vector<int> out;
  if (n == 0 || modes.size() % n != 0) return out;
  for (double x : modes)
    if (!std::isfinite(x)) return out;
  std::vector<double> q(modes.begin(), modes.end());
  const std::size_t m = orthonormalise(q, n, modes.size() / n);
  // The weight of each equation in the space: the squared length of its row
  // of the orthonormal basis, the same for every basis of the space.
  std::vector<double> weight(n, 0.0);
  for (std::size_t v = 0; v < m; ++v)
    for (std::size_t i = 0; i < n; ++i) weight[i] += q[v * n + i] * q[v * n + i];
  const double largest = m == 0 ? 0.0 : *std::max_element(weight.begin(), weight.end());
  if (!(largest > 0.0)) return out;
  // At least half the largest in length: a quarter in squared length.
  for (std::size_t i = 0; i < n; ++i)
    if (weight[i] >= 0.25 * largest) out.push_back(static_cast<int>(i) + 1);
  return out;
}

void stop_singular_system(Units& units, int listing, const SolveSite& where,
                          const EquationPlace& place) {
  constexpr const char* layout =
      "(' SINGULAR SYSTEM: THE SOLUTION AT FIELD',I3,' OF NODE',I8,' IS UNDETERMINED BY ITS "
      "EQUATIONS',/,' IN PASS',I3,' FROM ITERATION',I5,' OF STEP',I6,/,' STOPPING CALCULATION')";
  units.write(SCREEN, layout, {place.field, place.node, where.pass, where.iteration, where.step});
  if (listing != SCREEN && units.is_open(listing))
    units.write(listing, layout,
                {place.field, place.node, where.pass, where.iteration, where.step});
  stop_run("singular system");
}

}  // namespace flowfe
