// Older two-dimensional flow-heat element routines, kept beside the standard
// element: the same velocity, pressure and temperature formulation (the
// blocks of flow2d::integrate_main / integrate_reduced / fill_elem2d) plus a
// fourth nodal field F that obeys Laplace's equation.
//
// Element layout (N = 4 or 9), 4N + 4 positions:
//   vx 1..N, vy N+1..2N, corner p 2N+1..2N+4, T 2N+5..3N+4, F 3N+5..4N+4,
// F taking its equation numbers from row 9 of ID and its current values from
// field 11 of GNODE (it has no previous-step value, no time term, no load).
//
// Side records of NGPSI load the velocity rows with the traction of the
// current solution, AMI dv/dn - p n, taken from the older kernel SHPQ9V, with
// words 4 and 5 as integer factors of its x and y components (word 4 = 3 adds
// nothing); the side weight carries no radius.
//
// ELEM2DMR chooses GUSM, CC, AKT and the conductivity SIG of F element by
// element from the range table MATRNG and lets the gradient of F heat the
// temperature (source SIG |grad F|^2).  The per-element values stay local: the
// control block's GUSM, CC and AKT are not changed.
//
// Nothing in the analysis calls these routines.
#pragma once

#include "elements/flow2d/elem2d.hpp"

namespace flowfe {

// The material ranges by element number IEL (NMAX the upper element number of
// the last range); outside every range A1..A4 are left as they were.
void MATRNG(double& A1, double& A2, double& A3, double& A4, int IEL, int NMAX);

namespace flow2d {

// Gathers element iel with the F positions (ID row 9, GNODE field 11).
void gather_older(const ElemCtx& ctx, int iel, Elem2DLocal& e, bool zero_corner_pressure);
// Adds the F positions to an element gathered by gather_elem2d.
void gather_field_f(const ElemCtx& ctx, Elem2DLocal& e);

// The older routines' own blocks of one element, refilled by older_finish:
// the Laplace block of F and the heating block of T by grad F.
struct OlderBlocks {
  Blk AKL, AKJH;
};

// The steps of one element: the standard volume and reduced blocks; the
// traction of one side record into b.tx, b.ty (false, adding nothing, when its
// nodes are not the end corners of one side); SKE and RHSE from the blocks
// with the F block SIG*AKL and, with `heating`, the heating of T by grad F.
void older_begin(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                 const KernelMsg& msg);
bool traction_side(const Flow2DParams& p, const Elem2DLocal& e, const SideRec& rec,
                   Flow2DBlocks& b, const KernelMsg& msg);
void older_finish(const Flow2DParams& p, const Elem2DLocal& e, const Flow2DBlocks& b, double SIG,
                  bool heating, RMat SKE, double* RHSE, int NDES, OlderBlocks& o,
                  const KernelMsg& msg);

// The element matrix and vector of one element of the older routines (the
// element loops run it on every element): the standard flow and heat blocks, the side tractions of the given records,
// the F block SIG*AKL and, with `heating`, the heating of T by grad F.
void older_element(const Flow2DParams& p, const Elem2DLocal& e, const SideRec* sides, int nsides,
                   double SIG, bool heating, RMat SKE, double* RHSE, int NDES,
                   Flow2DBlocks& scratch, OlderBlocks& older, const KernelMsg& msg);

}  // namespace flow2d

// The element loops.  NBREL ends at NET + 1 (1 when NET < 1).
void ELEM2DM2X(ElemCtx& ctx);
void ELEM2DMR(ElemCtx& ctx);

}  // namespace flowfe
