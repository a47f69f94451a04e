// The motion routines as the iteration driver calls them: each reads its
// arguments from the element context (the items of the positional calls) and
// runs the routine of the same name.
#pragma once

#include "core/element_context.hpp"

namespace flowfe::motion {

// MOVBND / PULS3D with GNODE, CORD, CCORD, CSTEP, ID, VVREME(), NPT(), WMESH,
// DT, NSTAC(), ZADVR, AMI()/GUSM(), KKORAK(); the prescribed velocities are
// those of the constraint codes ICODE in both passes.  With a motion mode set,
// the first iteration of a step stops the run at an element the motion has
// folded (moved_mesh.hpp).
void MOVBND(ElemCtx& c);
void PULS3D(ElemCtx& c);

// FLWDIR at the end of a preliminary run.  The velocity flags of fields 1 and
// 2 are taken from the constraint codes (free where ICODE is 0), since the
// numbering of the second pass leaves no velocity equation in ID.  The counts
// of the switched numbering go to the pass's NEQ and NWK; the control-block
// NEQF and NWKF keep the sizes of the full problem.  MAXA and MHT are the
// step's when long enough, else new arrays above LMAX.
void FLWDIR(ElemCtx& c);

// WALGRW with FACT = -(DT*PARLDL(16)) and NGAUSS 2 (NDIM 8) or 3 (NDIM 21).
void WALGRW(ElemCtx& c);

// MOVMSH with IDMSH = I4, MAXA = I3, MHT = I1, A = ASKYU and RHSVEC (each
// replaced by an array above LMAX when the mesh problem needs more); the run
// stops at an element that the growth and the mesh solve have folded.
void MOVMSH(ElemCtx& c);

}  // namespace flowfe::motion
