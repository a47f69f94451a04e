// The skyline solvers on the system of a pass held in the element context:
// ctx.ASKYU (ctx.ASKYL), ctx.RHSVEC, ctx.MAXA, ctx.NEQ (and ctx.NWK).  The
// routine table hands them to the iteration driver, and the fractional step
// solves its pressure system with the unsymmetric one.
#pragma once

#include <vector>

#include "core/element_context.hpp"
#include "solvers/floor_products.hpp"

namespace flowfe {

// The assembled matrix of the factor in use on the skyline path, kept for
// the rounding floor of the solution (solvers/floor_products.hpp), which the pass
// measures only when a decision needs it.  The solvers factorise the
// assembled matrix in place, so its nonzeros are kept before the
// factorisation (not the whole profile: ProfileNonzeros).  A factor with a
// skipped zero pivot solves another matrix than the assembled one
// (driver/singular_checks.hpp): it is left unmeasured.
struct KeptMatrix {
  ProfileNonzeros matrix;  // the assembled matrix of the factor in use
  bool kept = false;       // `matrix` holds the matrix of the factor

  // Before the factorisation.
  void keep(const ElemCtx& c);
};

// The floor of the solution U (NEQ values by equation) on the skyline path:
// A^-1 of the roundings of `f` (solvers/floor_products.hpp, 1 + f.samples
// columns) side by side in z, with the kept matrix and the factors in the
// context, and for a transient step A^-1 of the samples' carried loads into
// *w (left empty when not asked).  Returns false (z empty) when the factor is no factor of the
// kept matrix or nothing was kept.
bool skyline_floor(ElemCtx& c, const double* U, const FloorSamples& f, std::vector<double>& z,
                   std::vector<double>* w = nullptr);

// Whether elements of type NETIP with NDIM nodes pair a pressure at their
// corners with their velocities stably (the mixed elements: 9-node
// quadrilaterals, 21-node hexahedra, 5- and 10-node tetrahedra); the 4- and
// 8-node elements do not.
bool corner_pressure_element(int NETIP, int NDIM);

// KKK = 1 factorises and reports the first zero pivot of the run
// (report_zero_pivot), and keeps in the context the first equation left
// undetermined (ZEROPV, first_undetermined), the first zero pivot (SKIPPV)
// and the first pivot that cancelled to round-off (LOSTPV); KKK = 2 reduces
// and back-substitutes RHSVEC.  The report of a zero pressure pivot names
// the remedies of another order only for elements with a stable pressure
// (corner_pressure_element): a 4- or 8-node deck whose pressure has modes no
// velocity sees is singular on every path.  With c.kept_matrix the
// factorisation keeps the assembled matrix.
void pass_unsym_solve(ElemCtx& c, int KKK);
void pass_sym_solve(ElemCtx& c, int KKK);

// The first of the pass's equations `open` (zero pivots with nothing coupled
// to them, in order) whose value the run would keep: a nodal pressure of a
// penalty run (field 4 with PENALT > 1 and element pressures) is replaced by
// the pressure recovery after the passes, and is left out.  0 when there is
// none.
int first_undetermined(const ElemCtx& c, const std::vector<int>& open);

}  // namespace flowfe
