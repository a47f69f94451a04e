// Zero pivots of the skyline solvers that the program cannot leave to the
// iterations: a pivot that cancelled to round-off, and a solve on a factor
// with a skipped zero pivot whose solution is no solution of the system.
//
// A pivot that cancels to round-off (LOST_PIVOT of the magnitudes it was
// formed from) is the zero pivot of a singular matrix: whatever the division
// gives at its equation is noise, as the sparse solver's null pivots are.
// A zero pivot that the unsymmetric solver goes on past (skyline_unsymmetric
// .hpp) leaves factors of the matrix with a unit pivot in its place, so that
// each solve answers a matrix that differs from the assembled one at that
// equation; the symmetric solver divides by 1e-15 in its place, and its
// factor is noise wherever such a pivot reaches, so that only the next
// right-hand side of the iterations tells how far a solve was off.
// Newton iterations on such a factor still reach the solution when the zero
// comes only from the order of elimination, and a single solve can be right
// when the differing equation is a free level of a consistent system; but
// the iterations can also stall with small increments far from the solution,
// and a singular system has none.  The residual |b - A x| of the solve, with
// A from the factors themselves, tells these apart: the pass converges only
// when the last residual is small against the right-hand side of its first
// solve (the residual of the pass's starting values; the later right-hand
// sides shrink as the iterations converge, or grow as they diverge), and a
// pass that ends otherwise stops the run.
#pragma once

#include <span>
#include <vector>

#include "core/element_context.hpp"
#include "solvers/singular_system.hpp"

namespace flowfe {

struct SolveCheck {
  std::vector<double> rhs;  // b of the last solve, kept while the factor has a zero pivot
  double reference = -1.0;  // |b| of the pass's first solve (-1: none yet)
  double current = 0.0;     // |b| of the last solve
  bool first = true;        // the last solve is the pass's first
  // |b - A x| of the last solve; -1: its factor has no zero pivot.  With the
  // symmetric factor (which leaves no product to trust) the residual of the
  // values the solve started from, |b| itself, and infinite at the first
  // solve of the pass.
  double residual = -1.0;
  int pivot = 0;  // the first zero pivot of that factor
  // The zero pivot of the factors (SKIPPV) and their undetermined equation
  // (ZEROPV), each with the iteration of the pass since which the factors
  // have had it: the iteration a singular stop names, the same as the
  // sparse solver's, which stops at the first factor.
  int skipped = 0, skipped_since = 0;
  int undetermined = 0, undetermined_since = 0;

  // Before the solve (the factor is made): the norm of the first b of the
  // pass, and b itself when the factor has a zero pivot.
  void keep_rhs(const ElemCtx& c);
  // After the solve: the residual of the solution in RHSVEC, over the
  // equations that something couples to (an equation nothing couples to is
  // the concern of the zero-pivot stop of the driver).
  void measure(const ElemCtx& c);
  // Whether the last solve leaves no doubt: a factor without a zero pivot, or
  // a residual at most RESIDUAL_LIMIT (solvers/convergence.hpp) of the
  // reference.
  bool sound() const;
};

// Where the pass of `c` stands, with the iteration `since` from which its
// systems had the value a singular stop names.
SolveSite solve_site(const ElemCtx& c, int since);

// Stops the run as a singular system (stop_singular_system) from iteration
// `since` of the pass, naming the first, by node and field, of `equations`
// in the pass's numbering (all of them free values of the system: for one
// free mode, mode_equations of it).  Every singular stop of the iterations
// ends here.
[[noreturn]] void stop_as_singular(ElemCtx& c, int since, std::span<const int> equations);

// Stops the run when the factor just made has a pivot that cancelled to
// round-off (c.LOSTPV), naming its equation, node and field, the iteration,
// the step and the routine, on the screen and in the listing, and then the
// message of a singular system (stop_singular_system).  Only for the
// elements with a stable pressure (corner_pressure_element): the pressure
// of the 4- and 8-node elements has modes that the velocities do not see,
// and a consistent system solves for the velocities all the same.
void stop_on_lost_pivot(ElemCtx& c, const char* routine);

// Stops the run when the last solve of the pass was not sound, naming the
// first zero pivot of its factor the same way, with the residual; a pressure
// equation also names the remedies of a pressure numbered before its
// velocities; then the message of a singular system.
void stop_on_unsound_solve(const SolveCheck& check, ElemCtx& c, const char* routine);

// Stops the run as a singular system, before the first solve of pass 1 of a
// steady step or of a transient one without density (no mass term), when a
// velocity field free somewhere in a region of the mesh
// (elements joined by their nodes) is prescribed at none of its nodes (the
// radial velocity of axisymmetric elements excepted): a uniform value of it
// is a mode that nothing holds, whatever a penalty or a load makes of the
// matrix.  It names the first free value of that field in that region.
void stop_on_free_region(ElemCtx& c);

}  // namespace flowfe
