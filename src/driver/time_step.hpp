// One time step (TSTEP, and TSTEP2 with the control blocks handed in), its
// memory report (MEMREP) and the older step heading of the listing (HDRPRT).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/work.hpp"
#include "solvers/equation_numbering.hpp"

namespace flowfe {

struct Run;
struct Routines;
class Units;
struct Switches;

// TSTEP(WORK, LHEAD, NNPER, LMAX, TIME, KKORAK): finds the problem through the
// control blocks at the start of WORK, stamps the step number and the time,
// carves the step's slices above LMAX (the input stage's top, odd; not
// changed), creates the step's global arrays, writes the memory report at the
// first step, runs the passes and iterations and the work after them, and
// releases the global arrays.  With IBOUND = 1 the step runs twice, the first
// run a preliminary one.  The first form uses the program's routines.
void TSTEP(Run& run, int NNPER, std::int64_t LMAX, double TIME, int KKORAK);
void TSTEP(Run& run, const Routines& routines, int NNPER, std::int64_t LMAX, double TIME,
           int KKORAK);

// TSTEP2: the same step with the heading, WORK, ICTRL and RCTRL handed in
// instead of being found through the header at the start of WORK.  TSTEP is
// this routine after finding them.
void TSTEP2(Run& run, Work& WORK, const std::string& TITLE, IVec ICTRL, RVec RCTRL, int NNPER,
            std::int64_t LMAX, double TIME, int KKORAK);
void TSTEP2(Run& run, const Routines& routines, Work& WORK, const std::string& TITLE, IVec ICTRL,
            RVec RCTRL, int NNPER, std::int64_t LMAX, double TIME, int KKORAK);

// The constraint codes of the real run of a step with IBOUND = 1: ICODE(11,NP)
// with the velocities (fields 1 and 2) that the flow-direction switching left
// free (ID nonzero) or fixed (ID 0) at the end of the preliminary run.  A
// velocity the switching fixes that the node cards left free is set to zero
// at both levels of GNODE.
void switched_codes(IMat ICODE, IMat ID, int np, std::vector<std::int32_t>& codes, RArr3 GNODE);

// The equations and skyline terms pass 1 needs when it numbers from `codes`
// (the delayed pressure numbering with MBAND = 1, the skyline layout of
// ISYMSK); a real run whose switched codes need more than the input stage's
// NEQF and NWKF gets arrays of this size.
struct PassRoom {
  int NEQ = 0;
  std::int64_t NWK = 0;
};
PassRoom switched_room(IMat codes, const ElementNodes& elements, int np, Units& units,
                       const Switches& sw);

// HDRPRT(NNPER, NSTEP, TIME, LANG, IUNIT): the period number, step number and
// time as three listing lines (LANG 1 English, 0 Serbian, other values none).
void HDRPRT(Units& units, int NNPER, int NSTEP, double TIME, int LANG, int IUNIT);

// MEMREP(LMAX, NTOT, IUNIT, KKORAK, NWK): the memory report, at step 1 only.
void MEMREP(Units& units, std::int64_t LMAX, std::int64_t NTOT, int IUNIT, int KKORAK,
            std::int64_t NWK);

}  // namespace flowfe
