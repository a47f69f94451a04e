#include "driver/pass_decision.hpp"
#include "driver/singular_checks.hpp"

#include <algorithm>
#include <cmath>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "driver/step_errors.hpp"
#include "solvers/convergence.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

namespace {

double penalty_ratio(const ElemCtx& c) {
  return c.PENALT() > 1.0 && c.AMI() > 0.0 ? c.PENALT() / c.AMI() : 0.0;
}

// The lines of a floor out of reach: a steady pass's floor, or what the
// errors of a transient's steps have built up.
void say_floor_out_of_reach(ElemCtx& c, int unit, const Decision& d, bool carried) {
  if (carried)
    c.units->write(
        unit,
        "(/,' THE ROUNDING ERRORS OF THE STEPS LEAVE THE ANSWER OF STEP',I6,' ACCURATE "
        "TO ABOUT',1PE10.2,/,' OF THE LARGEST SOLUTION OF THE RUN, ABOVE EPSTR =',"
        "1PE10.2,' AND ABOVE',1PE10.2,' (THE FLOOR OF THE STEP:',1PE10.2,')')",
        {c.KKORAK(), d.accuracy, c.EPSTR(), c.convergence->limits.ACCURACY_LIMIT, d.floor});
  else
    c.units->write(unit,
                   "(/,' THE SOLVE OF PASS',I2,' IN ITERATION',I5,' OF STEP',I6,' MEASURES ITS "
                   "ROUNDING FLOOR AT',1PE10.2,' OF THE SOLUTION:',/,' ITS ANSWER IS ACCURATE TO "
                   "ABOUT',1PE10.2,', ABOVE EPSTR =',1PE10.2,' AND ABOVE',1PE10.2,/,' NO "
                   "ITERATION CAN REACH THE REQUESTED ACCURACY')",
                   {c.IPASS, c.ITER, c.KKORAK(), d.floor, d.accuracy, c.EPSTR(),
                    c.convergence->limits.ACCURACY_LIMIT});
}

[[noreturn]] void stop_on_floor(ElemCtx& c, const Decision& d, const PenaltyTrial& trial) {
  const double ratio = c.IPASS == 1 ? penalty_ratio(c) : 0.0;
  const bool penalty = d.outcome == Outcome::FloorOutOfReach && ratio > 0.0;
  const bool carried = carries_step_errors(c);
  const PenaltyAdvice advice = penalty ? search_penalty(c.PENALT(), d.floor, d.penalty_factor,
                                                        trial, c.convergence->limits)
                                       : PenaltyAdvice{};
  for (int unit : {SCREEN, c.IIZLAZ()}) {
    say_floor_out_of_reach(c, unit, d, carried);
    say_floor_rate(c, unit, d.rate);
    if (penalty) {
      advise_lower_penalty(c, unit, advice);
      c.units->write(unit, "(' STOPPING CALCULATION')", {});
    }
  }
  if (penalty)
    stop_run(carried ? "rounding errors of the steps" : "rounding floor of the penalty");
  // Without a penalty a floor that high is a system with a mode its
  // equations hardly fix: the rounding's response z (the spread) is that
  // mode, and names the value it moves most.  The mode belongs to the
  // pattern of the pass's elements and numbering, the same in every
  // iteration: the pass had it from its first system, where the sparse
  // path's null pivots find it.
  stop_as_singular(c, 0, mode_equations(c.convergence->spread));
}

}  // namespace

PassFacts pass_facts(const ElemCtx& c) {
  PassFacts f;
  f.penalty_ratio = c.IPASS == 1 ? penalty_ratio(c) : 0.0;
  f.MAXIT = c.MAXIT();
  f.EPSTR = c.EPSTR();
  f.carried = carries_step_errors(c);
  const DecisionLimits& L = c.convergence->limits;
  const bool plane = c.NETIP() == 2;
  f.error_factor = plane ? L.PLANE_ERROR : 1.0;
  f.safety = plane ? L.PLANE_SAFETY : L.SAFETY;
  return f;
}

void say_floor_rate(ElemCtx& c, int unit, double rate) {
  if (rate < c.convergence->limits.RATE_SAID) return;
  c.units->write(unit,
                 "(' THE ITERATIONS CONVERGE AT A RATE OF',F6.3,' AN ITERATION: THE ROUNDING OF "
                 "EACH RESIDUAL',/,' ADDS UP TO',1PE10.2,' TIMES THE FLOOR IN THE ANSWER')",
                 {rate, 1.0 / (1.0 - rate)});
}

PenaltyAdvice search_penalty(double PENALT, double floor, double factor,
                             const PenaltyTrial& trial, const DecisionLimits& limits,
                             int trials) {
  PenaltyAdvice a;
  a.named = advised_penalty(PENALT, factor, limits);
  if (!trial || !(a.named > 0.0) || !(floor > 0.0)) return a;
  // Each trial must bring the floor down by the factor the estimate must
  // fall by (the margin apart, which the named PENALT keeps).
  double from = PENALT, at_from = floor;
  for (int k = 0; k < trials && a.named > 0.0 && a.named < PENALT; ++k) {
    a.tried = a.named;
    a.floor = trial(a.tried);
    if (a.floor > 0.0 && a.floor <= factor * floor) return a;
    // The floor's measured power of PENALT, from the two last floors.
    const double power = std::log(at_from / a.floor) / std::log(from / a.tried);
    if (!(a.floor > 0.0) || !(power >= limits.LEAST_POWER)) break;
    a.power = power;
    from = a.tried;
    at_from = a.floor;
    a.named = one_digit_below(
        a.tried * std::pow(limits.ADVICE_MARGIN * factor * floor / a.floor, 1.0 / power));
  }
  a.named = 0.0;
  return a;
}

void advise_lower_penalty(ElemCtx& c, int unit, const PenaltyAdvice& advice) {
  c.units->write(
      unit,
      "(' THE PENALTY RATIO PENALT / VISCOSITY IS',1PE10.2,': LOWER PENALT (FIELD 4 OF "
      "THE SECOND ELEMENT GROUP CARD, LINE',I6,')',/,' OR RAISE THE VISCOSITY AMI "
      "(FIELD 4 OF THE GRAVITY AND VISCOSITY CARD, LINE',I6,')')",
      {penalty_ratio(c), c.sw->penalty_line, c.sw->viscosity_line});
  if (advice.named > 0.0)
    c.units->write(unit,
                   "(' THE FLOOR, MEASURED AGAIN AT PENALT',1PE10.2,', IS',1PE10.2,': THE "
                   "LARGEST PENALT THAT WOULD PASS IS',1PE10.2)",
                   {advice.tried, advice.floor, advice.named});
  else
    c.units->write(unit,
                   "(' THE FLOOR, MEASURED AGAIN AT PENALT',1PE10.2,', IS',1PE10.2,': A LOWER "
                   "PENALT DOES NOT BRING IT WITHIN THE LIMIT')",
                   {advice.tried, advice.floor});
}

void measure_solution_floor(ElemCtx& c) {
  ConvergenceRecord& r = *c.convergence;
  if (c.NEQ <= 0) return;
  std::vector<double> u(static_cast<std::size_t>(c.NEQ), 0.0);
  for (int n = 1; n <= c.NPT(); ++n)
    for (int k = 1; k <= 11; ++k)
      if (const int e = c.ID(k, n); e > 0 && e <= c.NEQ)
        u[static_cast<std::size_t>(e - 1)] = c.GNODE(2, k, n);
  const std::vector<double> load = carried_load(c);
  const FloorSamples f = floor_samples(c, load);
  std::vector<double> z, w;
  if (c.ISPARS() == 1) {
    if (c.SPASSES == nullptr || c.SPASSES->current == nullptr) return;
    SparseSystem& s = *c.SPASSES->current;
    s.measure_floor(u.data(), c.NEQ, f);
    z = s.samples();
    w = s.carried();
  } else if (!skyline_floor(c, u.data(), f, z, &w)) {
    return;
  }
  ConvergenceRule rule;
  rule.velocity = 3;
  r.take_floor(std::move(z), f.samples, std::move(u), c.ID.data(), c.NPT(), 11, rule, c.ITER);
  take_step_errors(c, w);
}

namespace {

// The lines of an answer kept above the limit, the first time in the run.
void say_above_limit(ElemCtx& c, const Decision& d) {
  const double allowed = std::max(c.EPSTR(), c.convergence->limits.ACCURACY_LIMIT);
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit,
                   "(/,' THE ANSWER OF STEP',I6,' (PASS',I2,') IS ACCURATE TO ABOUT',1PE10.2,"
                   "', ITS ERROR ESTIMATED AT',1PE10.2,/,' ABOVE THE LIMIT',1PE10.2,': THE "
                   "ANSWERS ARE KEPT AND THE RUN GOES ON; IT ENDS WITH EXIT STATUS 3')",
                   {c.KKORAK(), c.IPASS, d.accuracy, d.estimate, allowed});
}

}  // namespace

void act_on_decision(ElemCtx& c, Decision d, const PenaltyTrial& trial) {
  if (d.outcome == Outcome::FloorOutOfReach || d.outcome == Outcome::Singular)
    stop_on_floor(c, d, trial);
  if (!ends_pass(d.outcome)) return;
  commit_step_errors(c, d);
  const bool first_above =
      d.outcome == Outcome::AboveLimit && c.accuracy != nullptr && !c.accuracy->above_limit();
  if (c.accuracy != nullptr) {
    c.accuracy->keep(c.KKORAK(), c.IPASS, d, c.EPSTR());
    if (c.IPASS == 1) c.accuracy->PENALT = c.PENALT();
  }
  if (first_above) {
    say_above_limit(c, d);
    // The PENALT the run will name, measured now while the system is in
    // hand (the steps to come scale it by the measured power).
    c.accuracy->advice =
        search_penalty(c.PENALT(), d.floor, d.penalty_factor, trial, c.convergence->limits);
    c.accuracy->advice_estimate = d.estimate;
  }
  if (!(d.accuracy > c.EPSTR()) || c.sw->IFLORP != 0) return;
  c.sw->IFLORP = 1;
  const double ratio = c.IPASS == 1 ? penalty_ratio(c) : 0.0;
  for (int unit : {SCREEN, c.IIZLAZ()}) {
    c.units->write(unit,
                   "(/,' THE SOLVE OF PASS',I2,' OF STEP',I6,' MEASURES ITS ROUNDING FLOOR AT',"
                   "1PE10.2,' OF THE SOLUTION (PENALT / VISCOSITY =',1PE10.2,')',/,' THE "
                   "ITERATIONS CONVERGE AT THAT FLOOR: THE ANSWER IS ACCURATE TO ABOUT',1PE10.2,"
                   "', ABOVE EPSTR =',1PE10.2)",
                   {c.IPASS, c.KKORAK(), d.floor, ratio, d.accuracy, c.EPSTR()});
    say_floor_rate(c, unit, d.rate);
  }
}

void report_limit_decision(const ConvergenceRecord& r, ElemCtx& c, int unit) {
  if (r.last_decision.outcome != Outcome::Diverging) return;
  c.units->write(unit,
                 "(' THE INCREMENTS GREW TO',I4,' TIMES THEIR LEAST OF THE PASS OR MORE: THE "
                 "ITERATION DIVERGES',/,' (SEE THE NORMS OF THE ITERATIONS ABOVE)')",
                 {static_cast<int>(r.limits.GROWN)});
}

}  // namespace flowfe
