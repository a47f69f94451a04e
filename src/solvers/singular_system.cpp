#include "solvers/singular_system.hpp"

#include <algorithm>
#include <cmath>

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

std::vector<int> mode_equations(std::span<const double> mode) {
  double largest = 0.0;
  bool finite = true;
  for (double x : mode) {
    finite = finite && std::isfinite(x);
    largest = std::max(largest, std::fabs(x));
  }
  std::vector<int> out;
  if (!finite || !(largest > 0.0)) return out;
  for (std::size_t i = 0; i < mode.size(); ++i)
    if (std::fabs(mode[i]) >= 0.5 * largest) out.push_back(static_cast<int>(i) + 1);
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
