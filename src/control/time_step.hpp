// One time step (TSTEP) and its memory report (MEMREP).
#pragma once

#include <cstdint>

namespace flowfe {

struct Run;
struct Routines;
class Units;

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

// MEMREP(LMAX, NTOT, IUNIT, KKORAK, NWK): the memory report, at step 1 only.
void MEMREP(Units& units, std::int64_t LMAX, std::int64_t NTOT, int IUNIT, int KKORAK,
            std::int64_t NWK);

}  // namespace flowfe
