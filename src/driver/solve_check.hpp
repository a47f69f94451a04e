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

#include <functional>
#include <span>
#include <vector>

#include "core/element_context.hpp"
#include "solvers/convergence.hpp"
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

// The facts of the pass that the convergence decision weighs: the penalty
// ratio PENALT / AMI of pass 1 (0 in pass 2 and without a penalty), MAXIT,
// EPSTR, and whether the run judges its floor over the steps (the flow pass
// of a transient).
PassFacts pass_facts(const ElemCtx& c);

// The rounding floor of the current iterate U (GNODE level 2 at the pass's
// equations) with the factors of the pass's last solve, handed to the
// record of c.convergence (ConvergenceRecord::take_floor): the sparse path's
// SparseSystem::measure_floor, the skyline path's skyline_floor.  A system
// that cannot be measured leaves the record without a floor.
void measure_solution_floor(ElemCtx& c);

// The floor of the pass's answer were its PENALT the one given, measured
// by assembling and factorising the pass's system again at the current
// iterate (0: not measured).
using PenaltyTrial = std::function<double(double PENALT)>;

// The PENALT a run names: the largest that brings the estimate of its error
// within the limit, with a margin, found by trials.  The first is the
// estimate's share of the limit times PENALT (a floor proportional to
// PENALT); each trial measures the floor at its PENALT, and one that does
// not pass gives the floor's measured dependence on PENALT (a power of it)
// for the next, up to `trials` in all.  `factor` is the share by which the
// estimate must fall; `floor` the floor at the pass's PENALT.
PenaltyAdvice search_penalty(double PENALT, double floor, double factor,
                             const PenaltyTrial& trial, const DecisionLimits& limits = LIMITS,
                             int trials = 3);

// Acts on the decision `d` of the pass's iteration:
//   - a pass that ends (below the tolerance, settled at the floor or above
//     the limit) keeps what its samples carry to the next step and its
//     accuracy (c.accuracy); with an accuracy above EPSTR it says so, the
//     first time in the run, on the screen and in the listing, with the
//     floor, the rate and the penalty ratio; an answer above the limit says
//     so the first time, as the answers are kept and the run goes on to end
//     with exit status 3, and the run measures the PENALT it names at its
//     end (search_penalty);
//   - a floor out of reach stops the run: the floor (or what a transient's
//     steps built up), the accuracy, EPSTR and the limit, the rate when it
//     multiplies the floor, the cards of PENALT and the viscosity AMI and
//     the largest PENALT that passes, as the trials measured it;
//   - a singular system (a floor out of reach without a penalty) stops as
//     singular, naming the value the rounding's response moves most.
// A pass at the iteration limit (diverging or not) stops there, in the
// driver (stop_at_iteration_limit).
void act_on_decision(ElemCtx& c, Decision d, const PenaltyTrial& trial = {});

// The line of an iteration whose rate (0.5 or more) multiplies the floor of
// its answer by 1 / (1 - rate), on the unit.
void say_floor_rate(ElemCtx& c, int unit, double rate);

// The lines that name the remedy of a penalty system whose estimate is out
// of reach, on the unit: the penalty ratio PENALT / AMI with the deck lines
// of both cards, and what the trials measured (`advice`).
void advise_lower_penalty(ElemCtx& c, int unit, const PenaltyAdvice& advice);

// The line that the iteration limit adds for the record's last decision:
// increments that grew say that the iteration diverges.
void report_limit_decision(const ConvergenceRecord& r, ElemCtx& c, int unit);

// Stops the run as a singular system, before the first solve of a steady
// pass 1, when a velocity field free somewhere in a piece of the mesh
// (elements joined by their nodes) is prescribed at none of its nodes (the
// radial velocity of axisymmetric elements excepted): a uniform value of it
// is a mode that nothing holds, whatever a penalty or a load makes of the
// matrix.  It names the first free value of that field in that piece.
void stop_on_free_piece(ElemCtx& c);

}  // namespace flowfe
