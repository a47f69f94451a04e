#include "output/selected_nodes.hpp"

#include <cmath>

#include "core/run_state.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

bool step_selected(int KKORAK, int KSCBEG, int KSCEND, int KSCINC) {
  if (KKORAK < KSCBEG || KKORAK > KSCEND) return false;
  const int inc = KSCINC > 0 ? KSCINC : 1;
  return (KKORAK - KSCBEG) % inc == 0;
}

void WRSTPN(Units& units, const Switches& sw, RArr3 GNODE, int NP, RMat CCORD, RMat CORD,
            int KKORAK, int IUNIT, RMat WSS) {
  if (!step_selected(KKORAK, sw.KSCBEG, sw.KSCEND, sw.KSCINC)) return;
  if (sw.KSCINC <= 0)
    units.write(IIZLAZ, "(/,' WARNING: STEP INCREMENT KSCINC =',I10,' TAKEN AS 1')", {sw.KSCINC});
  const bool shear = sw.motion.IMOTN == 4;
  units.write(IUNIT, "(2I6)", {-1, KKORAK});
  for (int n = 1; n <= NP; ++n) {
    const double dx = CCORD(1, n) - CORD(1, n), dy = CCORD(2, n) - CORD(2, n);
    if (shear)
      units.write(IUNIT, "(8(1P,E13.5))",
                  {dx, dy, GNODE(2, 1, n), GNODE(2, 2, n), GNODE(2, 4, n), GNODE(2, 11, n),
                   std::sqrt(WSS(1, n) * WSS(1, n) + WSS(2, n) * WSS(2, n))});
    else
      units.write(IUNIT, "(8(1P,E13.5))",
                  {dx, dy, GNODE(2, 1, n), GNODE(2, 2, n), GNODE(2, 4, n), GNODE(2, 11, n)});
  }
  units.write(IUNIT, "(2I6)", {-1});
}

}  // namespace flowfe
