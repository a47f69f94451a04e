// Variants of the pseudo-elastic mesh solve that stand beside the analysis:
// no routine of the run calls them.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;
struct Switches;
struct MovmshArgs;

// MOVMSH on the fluid elements only (type word 1; wall elements decide the
// roles of the nodes and add no stiffness), with E = 1e14, always on the
// symmetric skyline path, without the "neq=" line, and with IDMSH cleared
// before the roles are marked.
void MOVMS1(Units& units, const Switches& sw, MovmshArgs& a);

// A second name of the mesh-problem sizing MAXAMS.
void MAXAM2(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* IDMSH,
            const std::int32_t* NEL, int NET, int NDIM, int NEQ, std::int64_t& NWK, int NDOF);

// Full symmetric S (leading dimension LDS) from the packed rows SP: row i
// holds the columns i .. M.  With M = N and LDS = N it is UTUNPK.
void UTUNPL(const double* SP, double* S, int N, int M, int LDS);

}  // namespace flowfe
