#include "driver/solve_check.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "driver/step_errors.hpp"
#include "solvers/convergence.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/skyline_symmetric.hpp"
#include "solvers/skyline_unsymmetric.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

void SolveCheck::keep_rhs(const ElemCtx& c) {
  double s = 0.0;
  for (int i = 1; i <= c.NEQ; ++i) s += c.RHSVEC(i) * c.RHSVEC(i);
  first = reference < 0.0;
  current = std::sqrt(s);
  if (first) reference = current;
  pivot = c.SKIPPV;
  residual = -1.0;
  if (c.SKIPPV != skipped) {
    skipped = c.SKIPPV;
    skipped_since = c.ITER;
  }
  if (c.ZEROPV != undetermined) {
    undetermined = c.ZEROPV;
    undetermined_since = c.ITER;
  }
  if (pivot != 0) rhs.assign(&c.RHSVEC(1), &c.RHSVEC(1) + c.NEQ);
}

void SolveCheck::measure(const ElemCtx& c) {
  if (pivot == 0) return;
  const int n = c.NEQ;
  if (c.ISYMSK() == 1) {
    // Only a zero pivot that something couples to makes the factor wrong;
    // the residual of the values this solve started from is b itself.
    pivot = coupled_zero_pivot_sym(&c.ASKYU(1), &c.MAXA(1), n);
    residual = pivot == 0 ? 0.0 : first ? HUGE_VAL : current;
    return;
  }
  std::vector<double> ax(static_cast<std::size_t>(n));
  unsym_factor_product(&c.ASKYU(1), &c.ASKYL(1), &c.MAXA(1), n, &c.RHSVEC(1), ax.data());
  for (int j : uncoupled_zero_pivots(&c.ASKYU(1), &c.ASKYL(1), &c.MAXA(1), n))
    ax[static_cast<std::size_t>(j - 1)] = rhs[static_cast<std::size_t>(j - 1)];
  double s = 0.0;
  for (std::size_t i = 0; i < ax.size(); ++i) s += (rhs[i] - ax[i]) * (rhs[i] - ax[i]);
  residual = std::sqrt(s);
}

bool SolveCheck::sound() const {
  return residual < 0.0 || residual <= LIMITS.RESIDUAL_LIMIT * std::max(reference, 0.0);
}

SolveSite solve_site(const ElemCtx& c, int since) { return {c.IPASS, since, c.KKORAK()}; }

void stop_as_singular(ElemCtx& c, int since, std::span<const int> equations) {
  const EquationNumbering numbering{{c.ID.data(),
                                     static_cast<std::size_t>(c.ID.dim1() * c.ID.dim2())},
                                    static_cast<int>(c.ID.dim1())};
  stop_singular_system(*c.units, c.IIZLAZ(), solve_site(c, since),
                       first_place(numbering, equations));
}

namespace {

// The values a zero pivot leaves free, the same whichever order the
// equations were eliminated in.  The factors solved for a unit load at the
// pivot's equation give the mode of the system there: with a pivot skipped
// (a unit in its place) A x is zero but at that equation, and with a pivot
// divided by as round-off (or by 1e-15 in its place) the load is divided by
// it and the mode outgrows all else.  The values are those the mode moves
// most (the pivot's own equation when the solve gives nothing finite); the
// sparse solver takes those of its null space the same way.
std::vector<int> free_equations(ElemCtx& c, int pivot) {
  const int n = c.NEQ;
  std::vector<double> mode(static_cast<std::size_t>(n), 0.0);
  mode[static_cast<std::size_t>(pivot - 1)] = 1.0;
  if (c.ISYMSK() == 1)
    SACTCL(&c.ASKYU(1), mode.data(), &c.MAXA(1), n, c.NWK, 2, *c.units, *c.sw);
  else
    UACTCL(&c.ASKYU(1), &c.ASKYL(1), mode.data(), &c.MAXA(1), n, 2, *c.units, *c.sw);
  std::vector<int> moved = mode_equations(mode);
  if (moved.empty()) moved.push_back(pivot);
  return moved;
}

// The first line of both stops: the equation with its field and node, where.
// Returns the field.
int name_pivot(ElemCtx& c, int eq, const char* routine) {
  int node = 0, field = 0;
  equation_owner(c.ID, c.NPT(), eq, 1, 11, node, field);
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit,
                   "(/,' ZERO PIVOT IN EQUATION',I8,' (FIELD',I3,' OF NODE',I8,') IN ITERATION',"
                   "I5,' OF STEP',I6,' (',A,')')",
                   {eq, field, node, c.ITER, c.KKORAK(), routine});
  return field;
}

}  // namespace

void stop_on_lost_pivot(ElemCtx& c, const char* routine) {
  if (c.LOSTPV == 0 || !corner_pressure_element(c.NETIP(), c.NDIM())) return;
  name_pivot(c, c.LOSTPV, routine);
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit,
                   "(' THE PIVOT CANCELS TO ROUND-OFF: THE SOLUTION AT THIS EQUATION IS "
                   "UNDETERMINED (SINGULAR SYSTEM)')",
                   {});
  stop_as_singular(c, c.ITER, free_equations(c, c.LOSTPV));
}

void stop_on_unsound_solve(const SolveCheck& check, ElemCtx& c, const char* routine) {
  if (check.sound()) return;
  const int field = name_pivot(c, check.pivot, routine);
  for (int unit : {SCREEN, c.IIZLAZ()}) {
    if (std::isfinite(check.residual))
      c.units->write(unit,
                     "(' THE SOLUTION LEAVES A RESIDUAL |B - A X| =',1PE10.2,' OF |B| =',1PE10.2,"
                     "': IT SOLVES NO SYSTEM OF THE PASS')",
                     {check.residual, check.reference});
    else
      c.units->write(unit,
                     "(' THE SYMMETRIC SOLVER DIVIDED BY 1E-15 IN ITS PLACE: ITS SOLUTION SOLVES "
                     "NO SYSTEM OF THE PASS')",
                     {});
    // With every pressure numbered after the velocities of its elements the
    // order of elimination is not the cause: the system itself is singular
    // (one layer of 21-node bricks across a duct, a pressure no velocity
    // reaches).
    const bool ordered = c.sw != nullptr && c.sw->MBAND == 1;
    if (field == 4 && ordered)
      c.units->write(unit,
                     "(' (SINGULAR SYSTEM: EVERY PRESSURE IS NUMBERED AFTER THE VELOCITIES OF "
                     "ITS ELEMENTS)')",
                     {});
    else
      c.units->write(unit,
                     "(' (SINGULAR SYSTEM, OR AN EQUATION ELIMINATED BEFORE THOSE THAT MAKE ITS "
                     "PIVOT NONZERO)')",
                     {});
    // The remedies mend the order of elimination of the elements with a
    // stable pressure only: a 4- or 8-node deck whose pressure has modes no
    // velocity sees (a closed box) is singular on those paths as well.
    if (field == 4 && !ordered && corner_pressure_element(c.NETIP(), c.NDIM()))
      c.units->write(unit,
                     "(' NUMBER EACH PRESSURE AFTER THE VELOCITIES OF ITS ELEMENTS (MBAND = 1) "
                     "OR USE THE SPARSE SOLVER (ISPARS = 1).')",
                     {});
  }
  stop_as_singular(c, check.skipped_since, free_equations(c, check.pivot));
}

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

namespace {

// Union-find root of node n over `parent`, halving the path.
int piece_of(std::vector<int>& parent, int n) {
  while (parent[static_cast<std::size_t>(n)] != n) {
    const auto i = static_cast<std::size_t>(n);
    parent[i] = parent[static_cast<std::size_t>(parent[i])];
    n = parent[i];
  }
  return n;
}

}  // namespace

void stop_on_free_piece(ElemCtx& c) {
  if (c.IPASS != 1 || c.NSTAC() != 1 || c.NEQ <= 0) return;
  const int np = c.NPT(), nd = c.NDIM();
  std::vector<int> parent(static_cast<std::size_t>(np) + 1);
  for (int n = 0; n <= np; ++n) parent[static_cast<std::size_t>(n)] = n;
  std::vector<char> used(static_cast<std::size_t>(np) + 1, 0);
  for (int e = 1; e <= c.NET(); ++e) {
    const int first = c.NEL(1, e);
    for (int j = 1; j <= nd; ++j) {
      const int n = c.NEL(j, e);
      if (n < 1 || n > np || first < 1 || first > np) continue;
      used[static_cast<std::size_t>(n)] = 1;
      parent[static_cast<std::size_t>(piece_of(parent, n))] = piece_of(parent, first);
    }
  }
  // Per piece and velocity field: bit 0 a free value, bit 1 a prescribed one.
  std::vector<std::array<unsigned char, 3>> seen(static_cast<std::size_t>(np) + 1);
  for (int n = 1; n <= np; ++n) {
    if (!used[static_cast<std::size_t>(n)]) continue;
    auto& s = seen[static_cast<std::size_t>(piece_of(parent, n))];
    for (int k = 1; k <= 3; ++k) s[static_cast<std::size_t>(k - 1)] |= c.ID(k, n) != 0 ? 1U : 2U;
  }
  // Each velocity field free somewhere in a piece must be prescribed
  // somewhere in it: a uniform value of that field alone is strained by no
  // viscous or penalty term (a mode of the Stokes system; only a flow that
  // already varies couples it, through Newton's convective term).  The
  // radial velocity of axisymmetric elements is held by the elements
  // themselves (the hoop terms v_r / r^2 and the penalty on v_r / r).
  const int radial = c.NETIP() == 2 && c.INDAX() == 1 ? 1 : 0;
  for (int n = 1; n <= np; ++n) {
    if (!used[static_cast<std::size_t>(n)] || piece_of(parent, n) != n) continue;
    const auto& s = seen[static_cast<std::size_t>(n)];
    int unheld = 1;
    while (unheld <= 3 && (unheld == radial || s[static_cast<std::size_t>(unheld - 1)] != 1U))
      ++unheld;
    if (unheld > 3) continue;
    std::vector<int> free;
    for (int m = 1; m <= np; ++m)
      if (used[static_cast<std::size_t>(m)] && piece_of(parent, m) == n && c.ID(unheld, m) > 0)
        free.push_back(c.ID(unheld, m));
    stop_as_singular(c, 0, free);
  }
}

}  // namespace flowfe
