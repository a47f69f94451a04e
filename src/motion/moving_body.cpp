// The flow-direction switch of a circular body moving through a 2-D mesh.
#include <cmath>

#include "core/units.hpp"
#include "motion/flow_direction.hpp"

namespace flowfe {

void MVBODY(Units& units, const Switches& sw, FlwdirArgs& a, RMat X, double t, int IUNIT) {
  const double xc = 30.0 + t;
  const double yc = 15.0 * std::sin(0.06283185307179587 * t);
  if (a.NPT >= 202) {
    for (int i = 102; i <= a.NPT - 100; ++i) {
      const double x = X(1, i), y = X(2, i);
      if (x < 1e-5) continue;
      if (a.ID(1, i) == 0) units.write_list(IUNIT, {"STARI POLOZAJ= ", i});
      a.ID(1, i) = -1;
      a.ID(2, i) = -1;
      if (std::sqrt((x - xc) * (x - xc) + (y - yc) * (y - yc)) < 10.0) {
        units.write_list(IUNIT, {"MOVING BODY = ", i});
        a.ID(1, i) = 0;
        a.ID(2, i) = 0;
      }
    }
  }
  // The renumbering and the sizing of FLWDIR; the sizing sees fields 1 and 2,
  // the only ones renumbered.
  FLWNUM(units, sw, a);
}

}  // namespace flowfe
