/*
 * Exact solutions, initial states and nodal printouts of one-dimensional verification runs. The
 * closed forms take (x, t). The setters fill the first velocity component of each node that has an
 * equation twice: in GNODE(2,1,n) and at that equation's place in V. The printers go through Units
 * with fixed layouts.
 */
#include "tools/analytic_cases.hpp"

#include <cmath>

#include "core/units.hpp"

namespace flowfe {

namespace {
constexpr double TWOPI = 6.283185307179586;
constexpr double PI = 3.141592653589793;
constexpr double FOURPI2 = 39.47841760435743;
constexpr double PI2 = 9.869604401089358;
}  // namespace

double UEXADV(double x, double t) { return std::sin(2.0 * (x - t)) * std::exp(-4.0 * t); }

double UEXBRG(double x, double t) {
  // e4 and e1 are the decay factors of the two modes; at t = 0 both are 1, and the value equals
  // the profile INIBRG sets.
  const double e4 = std::exp(-FOURPI2 * t), e1 = std::exp(-PI2 * t);
  return TWOPI * (e4 * std::sin(TWOPI * x) + 0.25 * e1 * std::sin(PI * x)) /
         (1.0 + 0.5 * e4 * std::cos(TWOPI * x) + 0.25 * e1 * std::cos(PI * x));
}

void INIBRG(const RVec& V, const IMat& ID, int NP, const RMat& CORD, const RArr3& GNODE) {
  for (int n = 1; n <= NP; ++n) {
    // A node with ID(1,n) == 0 has no equation for this component; neither GNODE nor V is touched
    // there.
    if (ID(1, n) == 0) continue;
    const double x = CORD(1, n);
    // For example, x = 0.25 gives 2π(1 + 0.1768)/(1 + 0 + 0.1768) = 2π, about 6.283; x = 0 gives
    // 0.
    const double value = TWOPI * (std::sin(TWOPI * x) + 0.25 * std::sin(PI * x)) /
                         (1.0 + 0.5 * std::cos(TWOPI * x) + 0.25 * std::cos(PI * x));
    GNODE(2, 1, n) = value;
    V(ID(1, n)) = value;
  }
}

void INISTP(const RVec& V, const IMat& ID, int NP, const RMat& CORD, const RArr3& GNODE) {
  for (int n = 1; n <= NP; ++n) {
    if (ID(1, n) == 0) continue;
    // A step: every node up to and including x = 0.28 gets 1, every node beyond gets 0.
    const double value = CORD(1, n) <= 0.28 ? 1.0 : 0.0;
    GNODE(2, 1, n) = value;
    V(ID(1, n)) = value;
  }
}

void PRTXU(Units& units, const RMat& CORD, const RArr3& GNODE, int NP, int iunit) {
  // Steps by three: with NP = 7, nodes 1, 4 and 7 are written.
  for (int n = 1; n <= NP; n += 3)
    units.write(iunit, "(3(1P,E13.5))", {CORD(1, n), GNODE(2, 1, n)});
}

void PRTSTA(Units& units, const RMat& CORD, const RVec& V, int NP, const IMat& ID, int iunit,
            double t) {
  // The station heights are single-precision values widened.
  static constexpr double Y[3] = {0.0, 0.0019305000314489007, 0.0037124999798834324};
  units.write_list(iunit, {"TIME(S)= ", t});
  for (int i = 1; i <= 3; ++i) {
    units.write_list(iunit, {"X/XLM= ", i});
    for (int n = 1; n <= NP; ++n) {
      // Nodes count as on a station when their y is within 1e-7 of its height.
      if (std::abs(CORD(2, n) - Y[i - 1]) >= 1e-7) continue;
      // A component with no equation is printed as 0.
      const double vy = ID(2, n) != 0 ? V(ID(2, n)) : 0.0;
      const double vx = ID(1, n) != 0 ? V(ID(1, n)) : 0.0;
      units.write(iunit, "(I5,4(1P,E13.5))", {n, vy, CORD(1, n), vx, CORD(1, n)});
    }
  }
}

void TSTNUL() {}

}  // namespace flowfe
