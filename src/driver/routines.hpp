// The table of routines the time step dispatches to.
//
// Every element family, scheme, motion mode, writer and solver reaches the
// driver through this table, so a family that is not in this build is simply
// an empty entry: check_supported_options() (driver/supported_options.hpp)
// refuses a deck that selects it, and tests put recording fakes in place of
// the real routines.
//
// program_routines() is the program's own table; each subsystem registers its
// routines in src/driver/routines.cpp (one line per routine).
#pragma once

#include <functional>

#include "core/element_context.hpp"

namespace flowfe {

struct Routines {
  // Element routines (NETIP 2 and 3).
  CtxRoutine ELEM2D, ELEM2DM1, ELEM2DM2, ELEM2DALE;
  CtxRoutine ELEM3D, ELEM3DM1, ELEM3DTET, ELEM3DALE;
  // Schemes: fractional step (METOD 2) and segregated projection (METOD 4).
  CtxRoutine FRSTEP2D, FRSTEP3D, SEGPRJ2D;
  // Boundary and mesh motion, run before the element routine; flow-direction
  // switching at the end of a preliminary run; wall growth and the mesh solve.
  CtxRoutine MOVBND, PULS3D, FLWDIR, WALGRW, MOVMSH;
  // Nodal fluid forces (NETIP 22, 33).
  CtxRoutine FFORC2, FFORC3;
  // Interface exchange (runs only when NFSI > 0).
  CtxRoutine RDSOLD, WRZFLU;
  // Penalty pressure recovery.
  CtxRoutine PRES2D, PRES3D;
  // Prescribed values at level 2 for the time VVREME (ZADVAL).
  CtxRoutine ZADVAL;
  // Listing tables and result files.
  CtxRoutine PRNODV, STAGP1, WRSTPN, WRPOSV;

  // Skyline sizing of the pass for ctx.ID / ctx.NEQ: sets MAXA, MHT and ctx.NWK.
  CtxRoutine MAXATE, MAXASY;
  // Skyline solvers on ctx.ASKYU (ctx.ASKYL), ctx.RHSVEC, ctx.MAXA, ctx.NEQ
  // (and ctx.NWK); KKK = 1 factorises, 2 reduces and back-substitutes.
  std::function<void(ElemCtx&, int KKK)> UACTCL, SACTCL;
  // Starts an assembly of the pass's sparse system (unsymmetric) and makes it
  // the one ctx.sparse adds into.
  CtxRoutine SA_START;
  // Solves the pass's assembled sparse system with RHSVEC, leaving the
  // solution in RHSVEC.
  CtxRoutine SPSOLV;
  // CONVRG(TT1, RHSVEC, ICONV, K, ID, ITER, NPT, EPSTR, LANG, 11): returns ICONV.
  std::function<int(ElemCtx&, int K)> CONVRG;
};

// The program's own table (built once).
const Routines& program_routines();

}  // namespace flowfe
