// What the driver does with the convergence decision of an iteration
// (solvers/convergence.hpp): the facts of the pass it weighs, the rounding
// floor it measures when the decision needs it, and what each outcome does
// to the run: an answer kept (with what its samples carry to the next step
// of a transient), said above EPSTR or above the limit, a stop on a floor
// out of reach with the PENALT that trials measured to pass, a singular
// system, the iteration limit.
#pragma once

#include <functional>

#include "core/element_context.hpp"
#include "solvers/convergence.hpp"

namespace flowfe {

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

}  // namespace flowfe
