// Compact per-step records of all nodes on the graphics file, for the print
// steps of the window KSCBEG..KSCEND with increment KSCINC (INDSC = 1).
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// True when step KKORAK belongs to the window.  An increment of 0 or less
// counts as 1.
bool step_selected(int KKORAK, int KSCBEG, int KSCEND, int KSCINC);

// Appends the record of step KKORAK to IUNIT when the step is selected.
// Switches read: KSCBEG, KSCEND, KSCINC, IMOTN.  A KSCINC of 0 or less is
// taken as 1 with a warning on the listing (IIZLAZ).
void WRSTPN(Units& units, const Switches& sw, RArr3 GNODE, int NP, RMat CCORD, RMat CORD,
            int KKORAK, int IUNIT, RMat WSS);

}  // namespace flowfe
