// The convergence decision of the equilibrium iterations.
//
// An iteration of a pass ends in one decision, in three steps the driver
// calls in turn:
//   1. CONVRG, field by field: the norm of the field's increment against its
//      tolerance, the report line on the screen, and the history the record
//      keeps (the norms, the inner products with the two increments before,
//      the linear model of the increment and whether it trends).
//   2. ConvergenceRecord::needs_floor: whether the decision of this iteration
//      needs the rounding floor of the solution, which a pass measures at
//      most once.  The driver then measures it (one solve of SAMPLES
//      right-hand sides with the factors in hand, see solvers/floor_products.hpp)
//      and hands it over with take_floor (and, for the flow pass of a
//      transient step, what the errors of the earlier steps leave in this
//      one, take_carried).
//   3. ConvergenceRecord::decide: the outcome of the iteration.
//
// The outcomes:
//   - below the tolerance: every field's increment is within EPSTR (or
//     EPSTA) of its scale;
//   - settled at the measured floor: every field is below the tolerance or
//     has settled within the noise band of the rounding floor, where no
//     increment falls further: its increments no longer trend (rounding
//     noise takes a new direction, or a new rate, each iteration; a slow
//     iteration keeps them), or what their trend still has to go lies
//     within the floor;
//   - settled above the limit: the pass has ended as above, but the error
//     its answer carries is estimated above both EPSTR and ACCURACY_LIMIT
//     (at most LOST times that): the answer is kept, and the run, which goes
//     on, ends with its own exit status;
//   - not yet: iterate on;
//   - stop, floor out of reach: the estimate is past LOST times the limit
//     as the pass ends, or above the limit at MAXIT in the noise of its
//     floor: no answer is reached;
//   - stop, diverging: MAXIT is reached with increments that grew;
//   - stop, iteration limit: MAXIT is reached otherwise;
//   - stop, singular: an estimate above the limit in a system without a
//     penalty (a mode its equations hardly fix).
//
// The estimate of the error of an answer, relative to its largest velocity,
// is the floor over one minus the rate of the iteration (an iteration that
// converges at rate q on a tangent other than the system's own, IFACT1 = 1
// or a Casson viscosity taken from the previous iterate, adds the rounding
// of each residual up 1 / (1 - q) times); for the flow pass of a transient
// step it is what the errors of all the steps so far come to
// (driver/step_errors.hpp).  The estimate is held against the limit; the
// accuracy a pass states is SAFETY times the estimate plus what a trend
// still had to go when the pass passed its tolerance.  Every threshold of
// the decision is in DecisionLimits; the manual gives the measurements
// that set their values (docs/time-integration.md).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace flowfe {

class Units;

// Every threshold of the decision.
struct DecisionLimits {
  // An increment within this many floors can be rounding noise.
  double NOISE_BAND = 4.0;
  // An increment within the floor at least this share of the one before no
  // longer falls: rounding noise, from the second increment on.
  double NOT_FALLING = 0.9;
  // An increment trends when the linear model of the two before it
  // explains all but this fraction of it, unless its rate differs by more
  // than RATE_AGREE from the rate of the model before while the increments
  // do not fall steadily (rounding noise that a few slow modes shape, whose
  // model gives a new rate each iteration); one that the model leaves
  // unexplained trends only while the increments fall steadily.
  double FIT = 0.5;
  double RATE_AGREE = 0.05;
  // Two increments whose Gram determinant is below this share of the
  // product of their squared norms are parallel: they span one direction.
  double PARALLEL = 1e-6;
  // The estimate of the error of an answer is the floor over (1 - rate),
  // or what a transient's steps carry, times PLANE_ERROR for plane and
  // axisymmetric elements, whose errors spread further above their floor
  // than those of solid elements.  The stated accuracy is SAFETY (solids) or
  // PLANE_SAFETY times the estimate: the largest error over the estimate,
  // with a margin.  The measurements that set the three are on the manual's
  // page (docs/time-integration.md, "Measured").
  double PLANE_ERROR = 1.5;
  double SAFETY = 3.0;
  double PLANE_SAFETY = 5.0;
  // The floor is the root mean square over SAMPLES samples of the rounding
  // (each its own pattern of signs), which a transient's steps carry on.
  int SAMPLES = 4;
  // The rate of an iteration counts at most this (1 / (1 - rate) at most 100).
  double RATE_CAP = 0.99;
  // A fall by a ratio below this share of the field's rate means the
  // iteration sped up (as Newton's does): the ratio is its rate then.
  double SPED_UP = 0.5;
  // A rate from this on is said with the floor it multiplies.
  double RATE_SAID = 0.5;
  // The least accuracy a converged answer may carry, relative to its
  // largest velocity: a pass whose estimate of the error is above both
  // EPSTR and this ends above the limit (the run's exit status says so).
  double ACCURACY_LIMIT = 1e-3;
  // An estimate past this many times the limit is an answer lost: the run
  // stops.
  double LOST = 10.0;
  // A field whose increment is above this fraction of its scale is out of
  // reach of any floor that passes: the floor is not measured for it
  // (unless it stalled).
  double REACH = 4e-3;
  // An increment at least this share of the one two iterations before
  // makes no progress: the floor is measured for it whatever its size.
  double STALLED = 0.5;
  // At the iteration limit, increments this many times their least in the
  // pass have grown: the iteration diverges.
  double GROWN = 10.0;
  // The PENALT a run names is this share of the one that would just pass,
  // rounded down to one digit.
  double ADVICE_MARGIN = 0.8;
  // A floor that falls with less than this power of PENALT, as trials
  // measure it, is not brought within the limit by a lower PENALT.
  double LEAST_POWER = 0.2;
  // A field's reference below this share of the largest reference of all
  // counts as zero; an increment below ROUNDOFF of that largest reference is
  // round-off of the values themselves; a reference below QUIET is not
  // reported when its field converged.
  double TINY = 1e-5;
  double ROUNDOFF = 1e-12;
  double QUIET = 1e-5;
  // A solve on a factor with a zero pivot whose residual is above this share
  // of the pass's first right-hand side solves no system of the pass
  // (driver/singular_checks.hpp).
  double RESIDUAL_LIMIT = 1e-6;
};
inline constexpr DecisionLimits LIMITS{};

enum class Outcome {
  BelowTolerance,
  SettledAtFloor,
  AboveLimit,
  NotYet,
  FloorOutOfReach,
  Diverging,
  IterationLimit,
  Singular,
};

// The name of an outcome, for reports and test names.
const char* outcome_name(Outcome o);

// Whether the pass ends with its answer kept: below the tolerance, settled
// at the floor, or settled above the limit.
bool ends_pass(Outcome o);

// What the decision compares.  EPS is the relative tolerance (EPSTR), EPSA
// > 0 an absolute one (EPSTA).  The first `velocity` fields are the
// components of the velocity: each is judged against the norm of the whole
// velocity, not against its own.
struct ConvergenceRule {
  double EPS = 1e-3;
  double EPSA = 0.0;
  int velocity = 0;
};

// What the pass knows beyond the record: the penalty ratio PENALT /
// viscosity (0: no penalty), the iteration limit and EPSTR.  `carried`: the
// flow pass of a transient step, whose answer carries the errors of the
// steps before it (driver/step_errors.hpp): its first increment is the
// change of the step, and its estimate what the steps carry.
// `error_factor`: the estimate's factor on the floor, 1 or, for plane and
// axisymmetric elements, PLANE_ERROR; `safety`: the factor of the accuracy
// stated over the estimate, SAFETY or PLANE_SAFETY.  `sound`: whether the
// last solve solved the pass's system (a solve on a factor with a zero pivot
// may not, driver/singular_checks.hpp): a pass does not end on one that
// did not.
struct PassFacts {
  double penalty_ratio = 0.0;
  int MAXIT = 15;
  double EPSTR = 1e-3;
  bool carried = false;
  double error_factor = 1.0;
  double safety = LIMITS.SAFETY;
  bool sound = true;
};

// The outcome of an iteration with its figures (relative to the largest
// velocity; 0: no floor measured): the estimate of the error of the answer,
// which is held against the limit, and the accuracy it states, SAFETY times
// the estimate and the rest the iteration still had to go; the floor, the
// rate and the rest they were made of; and past the limit the factor by
// which the estimate must fall to pass (0: no penalty to lower).
struct Decision {
  Outcome outcome = Outcome::NotYet;
  double estimate = 0.0;
  double accuracy = 0.0;
  double floor = 0.0;
  double rate = 0.0;
  double rest = 0.0;
  double penalty_factor = 0.0;
};

// The linear model of a field's increments: the increment d of an
// iteration fitted as a d1 + b d2 of the two before it (d1 alone when there
// is one, or when the two are parallel), as a linear iteration's increments
// follow d(k+1) = G d(k) on the span of its slowest modes.  `fit` is the
// part of d the model leaves unexplained, relative to |d| (rounding noise
// takes a new direction each iteration: near 1); `rate` the largest modulus
// of the roots of l^2 = a l + b (the rate of the iteration); `rest` the norm
// of the increments still to come, sum d(k+j), j >= 1 (infinite when the
// rate is 1 or more).
struct IncrementModel {
  double fit = 2.0;
  double rate = -1.0;
  double rest = -1.0;
  bool plane = false;  // fitted on two increments that span a plane
};

// The decisions of a pass, kept from one iteration to the next.
struct ConvergenceRecord {
  static constexpr int FIELDS = 16;
  // Per field (index k - 1): the iteration of the entry (-1: none), the norm
  // |DU| and those of the two iterations before (-1: none), the scale it was
  // judged against and its tolerance, the least norm of the pass, the inner
  // products of DU with the two increments before it (`dot1`, `dot2`) and
  // that of those two (`dot12`), the model of the iteration and of the one
  // before, the floor (|z| over the field or the whole velocity; 0: none),
  // whether it passed the tolerance and whether it settled at the floor.
  std::array<int, FIELDS> iter{};
  std::array<double, FIELDS> norm{}, previous{}, before{}, scale{}, limit{}, least{};
  std::array<double, FIELDS> dot1{}, dot2{}, dot12{}, floor{}, peak{};
  std::array<IncrementModel, FIELDS> model{}, model_before{};
  // Whether the increment trends (and whether the one before did), and
  // what it still has to go then (-1: no trend; see trends() in
  // convergence.cpp).
  std::array<bool, FIELDS> trend{}, trend_before{};
  std::array<double, FIELDS> rest{};
  std::array<bool, FIELDS> below{}, settled{}, counted{};
  // Per field, each iteration's norm, its ratio to the norm before, the
  // rate of its model and whether it trended: the field's rate is read from
  // them once the floor is known (field_rate).
  struct Step {
    double norm = 0.0, ratio = 0.0, rate = 0.0;
    bool trend = false;
  };
  std::array<std::vector<Step>, FIELDS> history;
  // The increments of the last two iterations, by equation.
  std::vector<double> last, older;
  // The floor of the solution (solvers/floor_products.hpp), measured in
  // iteration `measured_iter` (-1: never), at most once a pass, for the
  // iterate U (`base`, by equation): `spread`, the response to the rounding
  // whose terms round alike, whose size over each field, relative to the
  // field's scale, is the noise of its increments (`floor_share`: it serves
  // the rest of the pass at that share of the scale) and whose largest
  // values name the mode of a singular system; and the samples z_k of the
  // error of the answer (`samples`, `sample_count` of NEQ values side by
  // side), whose size relative to the solution is the floor of the answer
  // (`relative`: the root mean square over the samples of the largest |z_k|
  // of the velocity over its largest value, or of |z_k| / |U| over all
  // equations where larger).
  std::vector<double> samples, base, spread;
  int sample_count = 0;
  int measured_iter = -1;
  double relative = 0.0;
  std::array<double, FIELDS> floor_share{};
  // The velocity equations (0-based) of the floor's iterate, and its
  // largest velocity.
  std::vector<std::int32_t> velocity_equations;
  double velocity_peak = 0.0;
  // For the flow pass of a transient step (empty: none): what each sample of
  // the errors the earlier steps carry leaves in this step, by equation
  // (`sample_count` of NEQ values side by side, the velocity's only), and
  // the largest velocity of those steps (driver/step_errors.hpp).
  std::vector<double> kept;
  double earlier_peak = 0.0;
  // The largest |U| of each field at the floor's iterate (of the whole
  // velocity for its components), and which fields are the velocity's.
  std::array<double, FIELDS> peak_value{};
  std::array<bool, FIELDS> velocity_field{};
  int measurements = 0;    // floors measured in the pass (0 or 1)
  Decision last_decision;  // the outcome of the last iteration decided
  DecisionLimits limits = LIMITS;

  ConvergenceRecord() {
    iter.fill(-1);
    previous.fill(-1.0);
    before.fill(-1.0);
  }

  // Step 2: whether the decision of iteration ITER needs a floor and the
  // pass has measured none: every field above its tolerance lies within
  // reach of a floor that passes, the pass ends, or it reaches MAXIT.
  bool needs_floor(int ITER, const PassFacts& facts) const;
  // The floor measured for iteration ITER: the response to the rounding
  // whose terms round alike and `count` samples z_k side by side (1 + count
  // columns), and U, by equation, over the ID of NP nodes of NDOF words,
  // with the rule's velocity grouping.
  void take_floor(std::vector<double> z, int count, std::vector<double> U, const std::int32_t* ID,
                  int NP, int NDOF, const ConvergenceRule& rule, int ITER);
  // With the floor of the flow pass of a transient step: what the samples of
  // the earlier steps' errors leave in it (`kept`, as the member says) and
  // the largest velocity of those steps.
  void take_carried(std::vector<double> kept_errors, double earlier);
  // The errors the samples carry out of this pass, by equation (the
  // velocity's; `sample_count` of NEQ side by side): what the earlier steps
  // left, the pass's own rounding over (1 - rate), and what the iteration
  // still had to go (`leftover` of the largest velocity, along the last
  // increment), the same in every sample.
  std::vector<double> carried_errors(double rate, double leftover) const;
  // The root mean square over the samples of the largest |E_k| of the
  // velocity (`errors` as carried_errors gives them) over the largest
  // velocity of the steps so far.
  double carried_estimate(const std::vector<double>& errors) const;
  // The estimate of the error of the answer of iteration ITER into d (its
  // rate, floor, rest, estimate and accuracy), once the floor is measured:
  // the rounding, the floor over (1 - rate) (for the flow pass of a
  // transient step, what the steps' errors come to with it), and the rest
  // the iteration still had to go (which the steps carry on with their
  // errors); the accuracy stated is a multiple of it, a bound.  Returns the
  // rounding's share.
  double estimate(int ITER, const PassFacts& facts, Decision& d) const;
  // Step 3: the outcome of iteration ITER; DU (NEQ values) becomes the
  // increment the next iteration's models are made of.  `failed`: the
  // fields whose convergence test (CONVRG, or the routine the driver holds
  // in its place) said they did not converge; one that the record cannot
  // settle keeps the pass going.
  Decision decide(int ITER, const PassFacts& facts, const double* DU, int NEQ,
                  const std::array<bool, FIELDS>& failed = {});
  // The rate of field k (0-based), at most RATE_CAP, from its increments
  // above the noise band of its floor and the first one within it: the rate
  // of the last that trended, unless a later one (or the first within the
  // band) fell by a ratio below half that rate, which is then the rate (an
  // iteration that sped up, as Newton's does); 0 without a trend.
  double field_rate(std::size_t k) const;
  // The rate of the pass: the largest of its fields' rates.
  double pass_rate(int ITER) const;
  // What the iteration still had to go: the largest over the fields that
  // passed their tolerance or settled of max |DU| times the share of the
  // increment still to come (a trend's own rest, or q / (1 - q) at the
  // field's rate q; for a field that settled, at its rate: a plateau keeps
  // the rest of the fall it ended), over the field's largest value.  (In the
  // step of a transient (`carried`), a field below the tolerance in the
  // noise band of its floor has no rest beyond the noise the steps' errors
  // hold.)
  double pass_rest(int ITER, bool carried = false) const;
};

// A value rounded down to one significant digit (0 when not positive and
// finite).
double one_digit_below(double x);

// What the trials of a PENALT found (driver/pass_decision.hpp): the last
// PENALT tried and the floor measured there, the floor's measured power of
// PENALT (1 until measured), and the PENALT named (0: none of the trials
// passed, as the floor hardly falls with PENALT).
struct PenaltyAdvice {
  double tried = 0.0, floor = 0.0;
  double power = 1.0;
  double named = 0.0;
  // The PENALT whose estimate is `factor` times the one measured at
  // `PENALT`, with the measured power: for a transient whose errors grew
  // after the trials.
  double scaled(double PENALT, double factor) const;
};

// The accuracies the passes of a run ended with, step by step: the largest
// stated, with its floor, its step and its pass; the first step whose answer
// ended above the limit, with the factor by which the largest estimate
// above it must fall to pass; and for a transient the rounding errors its
// steps carry from one to the next (driver/step_errors.hpp): E by node
// (SAMPLES samples of the velocity's 3 values a node; empty before the
// first step),
// the largest velocity of the steps, and the accuracy those errors leave
// (the accuracy the flow pass states), the last and the largest with its
// step.
struct RunAccuracy {
  double largest = 0.0, largest_floor = 0.0;
  int largest_step = 0, largest_pass = 0;
  int passes = 0;      // passes kept
  double EPSTR = 0.0;  // EPSTR of the run
  int above_step = 0;  // the first step above the limit (0: none)
  double above_estimate = 0.0, penalty_factor = 0.0;
  double PENALT = 0.0;  // the PENALT of the passes
  // The trials of a PENALT at the first answer above the limit, and the
  // estimate they were made for.
  PenaltyAdvice advice;
  double advice_estimate = 0.0;
  // The PENALT the end of the run names: the trials' own, or for a
  // transient whose errors grew after them, scaled to the largest estimate.
  double named_penalty() const;
  std::vector<double> carried;
  double solution = 0.0;
  double built = 0.0, largest_built = 0.0;
  int built_step = 0;
  void keep(int step, int pass, const Decision& d, double epstr);
  // Whether the run's answers are less accurate than EPSTR: its end says so.
  bool worth_saying() const { return largest > EPSTR; }
  // Whether an answer of the run ended above the limit (exit status 3).
  bool above_limit() const { return above_step > 0; }
};

// The PENALT a run names at first: ADVICE_MARGIN times PENALT times
// `factor` (the factor by which the estimate must fall), rounded down to one
// significant digit; 0 when that is not a positive finite number.
double advised_penalty(double PENALT, double factor, const DecisionLimits& limits = LIMITS);


// The relative size |z| / |U| over the equations e = ID(k, n) != 0 of the
// fields K1..K2 (z and U of NEQ values each, NEQ = z.size()); -1 when there
// is no z or U is zero there.
double measured_accuracy(const double* U, const std::vector<double>& z, const std::int32_t* ID,
                         int NP, int NDOF, int K1, int K2);

// CONVRG(UREF, DU, ICONV, K, ID, ITER, NP, rule, LANG, NDOF) for step KKORAK.
// Takes the Euclidean norms |UREF| and |DU| over e = ID(K, n) != 0,
// n = 1..NP (ID has NDOF words per node).  The scale of field K is the norm
// of its reference, or, for a velocity component (K <= rule.velocity), the
// norm of the reference of all velocity components.  A scale below 1e-5 of
// the largest reference of all fields counts as zero (a field zero in the
// flow, its values round-off): the largest reference is the scale then.
// ICONV = 1 when |DU| is at most EPS times the scale, or EPSA when EPSA > 0,
// or 1e-12 of the largest reference (round-off of the values themselves).
// No absolute limit enters the decision otherwise: the same flow in other
// units converges alike.  `record` (when given) keeps the norms and the
// angle between DU and the record's last increment for the decision of the
// pass (ConvergenceRecord::decide), which may also end the pass on the
// floor of the solution.
//
// A field whose reference norm is below 1e-5 reports only when it has not
// converged (and has a nonzero reference).  The report
//   (/,'      ITERATION = ',I5,5X,'NORM   = ',1P,D12.4,/,
//    '          NORM (',I3,') / NORM ( 0 )  = ',1P,D12.4,I5)
// with ITER, |DU|, ITER, |DU| / scale, K is written on the screen (LANG 1; its
// Serbian twin for LANG 0; nothing for other values).
// A norm that is not finite never converges: the report (when the reference
// norm is not below the limit) is followed by a message on the screen and in
// the listing naming the field, the iteration and the step, and the run stops.
void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, const ConvergenceRule& rule, int LANG, int NDOF, int KKORAK,
            Units& units, ConvergenceRecord* record = nullptr);

// The same with a rule of EPS and EPSA only (no velocity grouping, no record).
void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units,
            double EPSA = 0.0);

// The lines that say, after the iteration limit, which fields of `record` did
// not converge in iteration ITER: the field, its |DU|, the largest |DU| that
// would have passed and the norm it was judged against, on the unit IUNIT.
void report_unconverged(const ConvergenceRecord& record, int ITER, Units& units, int IUNIT);

}  // namespace flowfe
