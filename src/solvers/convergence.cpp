// The convergence decision of the equilibrium iterations.
#include "solvers/convergence.hpp"

#include <algorithm>
#include <cmath>

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

// The norms of one field's decision.
struct FieldNorms {
  double own = 0.0;    // |UREF| of the field
  double scale = 0.0;  // the norm it is judged against
  double all = 0.0;    // the largest |UREF| of all fields
  double norm = 0.0;   // |DU| of the field
  double peak = 0.0;   // the largest |DU| of the field
  double dot1 = 0.0;   // DU . (the record's last increment) over the field
  double dot2 = 0.0;   // DU . (the increment before it)
  bool velocity = false;
  bool equations = false;  // the field has equations
};

// The decision takes Euclidean norms and no absolute limit, so the same flow
// written in other units converges in the same iterations.  A velocity
// component is judged against the whole velocity: a transverse component far
// smaller than the axial one would otherwise need its increments, at the
// rounding floor of the velocity, to be small against itself.  A scale below
// TINY times the largest reference of all counts as zero: the field (zero in
// the flow, or its values round-off) converges once its increment is small
// against that largest reference, never merely because its own reference is
// small.
FieldNorms field_norms(const double* UREF, const double* DU, int K, const std::int32_t* ID,
                       int NP, const ConvergenceRule& rule, int NDOF,
                       const ConvergenceRecord* record, const DecisionLimits& L) {
  std::array<double, ConvergenceRecord::FIELDS> su{};
  double SD = 0.0, dot1 = 0.0, dot2 = 0.0, peak = 0.0;
  const int nf = std::min(NDOF, static_cast<int>(su.size()));
  const std::vector<double>* last = record != nullptr ? &record->last : nullptr;
  const std::vector<double>* older = record != nullptr ? &record->older : nullptr;
  const auto nlast = last != nullptr ? static_cast<std::int32_t>(last->size()) : 0;
  const auto nolder = older != nullptr ? static_cast<std::int32_t>(older->size()) : 0;
  bool equations = false;
  for (long n = 1; n <= NP; ++n) {
    const std::int32_t* idn = ID + static_cast<long>(NDOF) * (n - 1);
    for (int k = 1; k <= nf; ++k) {
      const std::int32_t e = idn[k - 1];
      if (e != 0) su[k - 1] += UREF[e - 1] * UREF[e - 1];
    }
    const std::int32_t e = idn[K - 1];
    if (e == 0) continue;
    equations = true;
    SD += DU[e - 1] * DU[e - 1];
    peak = std::max(peak, std::fabs(DU[e - 1]));
    if (e > 0 && e <= nlast) dot1 += DU[e - 1] * (*last)[static_cast<std::size_t>(e - 1)];
    if (e > 0 && e <= nolder) dot2 += DU[e - 1] * (*older)[static_cast<std::size_t>(e - 1)];
  }
  FieldNorms f;
  f.own = std::sqrt(su[K - 1]);
  f.norm = std::sqrt(SD);
  f.dot1 = dot1;
  f.dot2 = dot2;
  f.peak = peak;
  f.equations = equations;
  f.velocity = K <= std::min(rule.velocity, nf);
  f.scale = f.own;
  if (f.velocity) {
    double sv = 0.0;
    for (int k = 1; k <= std::min(rule.velocity, nf); ++k) sv += su[k - 1];
    f.scale = std::sqrt(sv);
  }
  for (int k = 1; k <= nf; ++k) f.all = std::max(f.all, std::sqrt(su[k - 1]));
  if (f.scale <= L.TINY * f.all) f.scale = f.all;
  return f;
}

// |z| over the equations e = ID(k, n) of the fields K1..K2 that z holds.
double equations_norm(const std::vector<double>& z, const std::int32_t* ID, int NP, int NDOF,
                      int K1, int K2) {
  double s = 0.0;
  const auto neq = static_cast<std::int32_t>(z.size());
  for (long n = 1; n <= NP; ++n)
    for (int k = K1; k <= K2 && k <= NDOF; ++k) {
      const std::int32_t e = ID[static_cast<long>(NDOF) * (n - 1) + k - 1];
      if (e > 0 && e <= neq)
        s += z[static_cast<std::size_t>(e - 1)] * z[static_cast<std::size_t>(e - 1)];
    }
  return std::sqrt(s);
}

// The linear model of an increment of norm n from its inner products h1,
// h2 with the two increments before it (norms n1, n2, their own inner
// product h12; n2 < 0: none).
IncrementModel increment_model(double n, double h1, double h2, double n1, double n2, double h12,
                               const DecisionLimits& L) {
  IncrementModel m;
  if (!(n > 0.0) || !(n1 > 0.0)) return m;
  const double g11 = n1 * n1;
  double a = h1 / g11, b = 0.0;
  double explained = a * h1;
  if (n2 > 0.0) {
    const double g22 = n2 * n2, det = g11 * g22 - h12 * h12;
    // Two increments that are (anti)parallel span one direction only.
    if (det > L.PARALLEL * g11 * g22) {
      m.plane = true;
      a = (h1 * g22 - h2 * h12) / det;
      b = (h2 * g11 - h1 * h12) / det;
      explained = a * h1 + b * h2;
    }
  }
  m.fit = std::sqrt(std::max(n * n - explained, 0.0)) / n;
  // The roots of l^2 = a l + b: complex ones have the modulus sqrt(-b).
  const double disc = a * a + 4.0 * b;
  m.rate = disc >= 0.0 ? 0.5 * (std::fabs(a) + std::sqrt(disc)) : std::sqrt(-b);
  if (m.rate >= 1.0) {
    m.rest = HUGE_VAL;
    return m;
  }
  // The rest S = sum d(k+j), j >= 1, of d(k+1) = a d(k) + b d(k-1):
  // S (1 - a - b) = (a + b) d + b d1.
  const double c = a + b, den = 1.0 - a - b;
  const double s2 = c * c * n * n + 2.0 * c * b * h1 + b * b * g11;
  m.rest = std::sqrt(std::max(s2, 0.0)) / std::fabs(den);
  // A fall at rate q has at most q / (1 - q) of its increment to go; a
  // model of noise whose roots sum near 1 says more (1 - a - b near 0).
  const double q = std::min(m.rate, L.RATE_CAP);
  m.rest = std::min(m.rest, n * q / (1.0 - q));
  return m;
}

// Whether the model of field k (0-based) explains its increment, with a
// rate that agrees with that of the model before, both fitted alike.
bool confirmed(const ConvergenceRecord& r, std::size_t k) {
  const IncrementModel &m = r.model[k], &mb = r.model_before[k];
  return m.fit <= r.limits.FIT && m.rate >= 0.0 && mb.rate >= 0.0 && mb.plane == m.plane &&
         std::fabs(m.rate - mb.rate) <= r.limits.RATE_AGREE;
}

// Whether the increment of field k (0-based) trends, and what it still has
// to go then (`rest`).  An increment that its model explains trends unless
// its rate disagrees with the model's before while the increments do not
// fall steadily (rounding noise that a few slow modes shape, whose model
// gives a new rate each time); its rest is the model's.  One that the
// model leaves unexplained trends only while the increments fall steadily,
// two falls in a row, with a linear iteration's rest at the larger of the
// two ratios.
bool trends(const ConvergenceRecord& r, std::size_t k, double& rest) {
  const IncrementModel &m = r.model[k], &mb = r.model_before[k];
  const double n = r.norm[k], p = r.previous[k], b = r.before[k];
  const bool steady = p > 0.0 && b > 0.0 && n < p && p < b;
  if (m.fit <= r.limits.FIT && m.rate >= 0.0) {
    rest = m.rest;
    const bool comparable = mb.rate >= 0.0 && mb.plane == m.plane;
    return !comparable || steady || confirmed(r, k);
  }
  if (!steady) return false;
  const double q = std::min(std::max(n / p, p / b), r.limits.RATE_CAP);
  rest = n * q / (1.0 - q);
  return true;
}

// Keeps field K's norms of iteration ITER in the record: the history of its
// norms, the model of its increment and, when the increment trends, the
// rate of its model.
void keep_norms(ConvergenceRecord& r, int K, int ITER, const FieldNorms& f, double limit,
                bool below) {
  if (K > ConvergenceRecord::FIELDS) return;
  const auto k = static_cast<std::size_t>(K - 1);
  const bool follows = r.iter[k] == ITER - 1 && ITER > 0;
  const bool two = follows && r.previous[k] >= 0.0;
  r.before[k] = two ? r.previous[k] : -1.0;
  r.previous[k] = follows ? r.norm[k] : -1.0;
  r.dot12[k] = two ? r.dot1[k] : 0.0;
  r.model_before[k] = follows ? r.model[k] : IncrementModel{};
  r.trend_before[k] = follows && r.trend[k];
  r.iter[k] = ITER;
  r.norm[k] = f.norm;
  r.peak[k] = f.peak;
  r.dot1[k] = follows ? f.dot1 : 0.0;
  r.dot2[k] = two ? f.dot2 : 0.0;
  r.scale[k] = f.scale;
  r.limit[k] = limit;
  r.below[k] = below;
  r.settled[k] = false;
  r.counted[k] = f.equations;
  r.least[k] = ITER == 0 || r.least[k] <= 0.0 ? f.norm : std::min(r.least[k], f.norm);
  if (!follows) r.history[k].clear();
  r.model[k] = follows ? increment_model(f.norm, r.dot1[k], r.dot2[k], r.previous[k], r.before[k],
                                         r.dot12[k], r.limits)
                       : IncrementModel{};
  double rest = -1.0;
  r.trend[k] = trends(r, k, rest);
  r.rest[k] = r.trend[k] ? rest : -1.0;
  if (follows && r.previous[k] > 0.0)
    r.history[k].push_back({f.norm, f.norm / r.previous[k], r.model[k].rate, confirmed(r, k)});
}

// The report shows the quantities compared: |DU| and its ratio to the
// scale.  A field whose own reference is below QUIET reports only when it
// has not converged.
void report_norm(Units& units, int LANG, int ITER, int K, const FieldNorms& f, bool converged,
                 bool finite, const DecisionLimits& L) {
  const bool quiet = f.own < L.QUIET && (converged || !finite);
  if (quiet || f.own == 0.0) return;
  const double ratio = f.scale > 0.0 ? f.norm / f.scale : f.norm / f.own;
  if (LANG == 1)
    units.write(SCREEN,
                "(/,'      ITERATION = ',I5,5X,'NORM   = ',1P,D12.4,/,"
                "'          NORM (',I3,') / NORM ( 0 )  = ',1P,D12.4,I5)",
                {ITER, f.norm, ITER, ratio, K});
  else if (LANG == 0)
    units.write(SCREEN,
                "(/,'      ITERACIJA = ',I5,5X,'NORMA  = ',1P,D12.4,/,"
                "'          NORMA (',I3,') / NORMA ( 0 ) = ',1P,D12.4,I5)",
                {ITER, f.norm, ITER, ratio, K});
}

// Whether field k (0-based) of iteration ITER has settled within its floor
// f, its increment within the noise band of the floor:
//   - it fell onto the floor: at the ratio q of its fall, a linear iteration
//     has the increment over (1 - q) still to go, this increment included,
//     and that lies within the floor;
//   - it trends, and the increment and what its trend still has to go lie
//     within the floor together (a model's rest, fitted on three
//     increments, is no surer than the increment that ends it: a modified
//     Newton iteration whose ratio rises, 0.21, 0.30, 0.35, has more to go
//     than the model of its turns says; for a steady fall at rate q this is
//     the fall onto the floor above);
//   - it lies within the floor itself and no longer falls, unless it trends
//     at a rate below 1;
//   - it does not trend (rounding noise), from the third increment of the
//     pass on: the first is no evidence of noise or trend, and the second,
//     whose model has one increment to go by, none of noise (a slow
//     iteration that turns in a plane needs two);
//   - the second increment of a pass fell so far that a linear iteration at
//     its ratio q has q / (1 - q) of it to go, within the floor (Newton's
//     fall onto its floor).  In the flow pass of a transient step the first
//     increment is the change of the step, not of the iteration, so that
//     the ratio of the second to it says nothing of the iteration's rate.
bool settles(const ConvergenceRecord& r, std::size_t k, int ITER, const DecisionLimits& L,
             const PassFacts& facts) {
  const double n = r.norm[k], f = r.floor[k], p = r.previous[k];
  if (ITER < 1 || f <= 0.0 || n > L.NOISE_BAND * f) return false;
  const bool falls = p > 0.0 && n < p;
  if (falls && n / (1.0 - n / p) <= f) return true;
  // Within the floor and no longer falling, unless it trends at a rate
  // below 1 (a slow fall keeps falling, 32 floors to go at rate 0.97).
  const bool slow_fall = r.trend[k] && r.model[k].rate < 1.0;
  if (!slow_fall && n <= f && p > 0.0 && n >= L.NOT_FALLING * p) return true;
  if (r.trend[k]) return r.rest[k] >= 0.0 && n + r.rest[k] <= f;
  if (ITER >= 2) return true;
  if (facts.carried || !falls) return false;
  const double q = n / p;
  return n * q / (1.0 - q) <= f;
}

// The root mean square over the `count` samples of z (NEQ values each) of
// the largest |z_k| over the equations `at` (0-based).
double samples_peak(const std::vector<double>& z, int count,
                    const std::vector<std::int32_t>& at) {
  if (count <= 0) return 0.0;
  const std::size_t n = z.size() / static_cast<std::size_t>(count);
  double s2 = 0.0;
  for (std::size_t base = 0; base + n <= z.size() && n > 0; base += n) {
    double m = 0.0;
    for (std::int32_t e : at) m = std::max(m, std::fabs(z[base + static_cast<std::size_t>(e)]));
    s2 += m * m;
  }
  return std::sqrt(s2 / count);
}

}  // namespace

const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::BelowTolerance:
      return "below the tolerance";
    case Outcome::SettledAtFloor:
      return "settled at the measured floor";
    case Outcome::AboveLimit:
      return "settled above the limit";
    case Outcome::NotYet:
      return "not yet";
    case Outcome::FloorOutOfReach:
      return "stop: floor out of reach";
    case Outcome::Diverging:
      return "stop: diverging";
    case Outcome::IterationLimit:
      return "stop: iteration limit";
    case Outcome::Singular:
      return "stop: singular";
  }
  return "";
}

bool ends_pass(Outcome o) {
  return o == Outcome::BelowTolerance || o == Outcome::SettledAtFloor || o == Outcome::AboveLimit;
}

double ConvergenceRecord::field_rate(std::size_t k) const {
  double rate = 0.0;
  for (const Step& s : history[k]) {
    const bool within = s.norm <= limits.NOISE_BAND * floor[k];
    if (s.trend && !within)
      rate = s.rate;
    else if (s.ratio < limits.SPED_UP * rate)
      rate = s.ratio;
    if (within) break;
  }
  return std::min(rate, limits.RATE_CAP);
}

double ConvergenceRecord::pass_rate(int ITER) const {
  double rate = 0.0;
  for (std::size_t k = 0; k < iter.size(); ++k)
    if (iter[k] == ITER && counted[k]) rate = std::max(rate, field_rate(k));
  return rate;
}

double ConvergenceRecord::pass_rest(int ITER, bool carried) const {
  // The accuracy a pass states is its velocity's, where it has one: the
  // other fields' rests, relative to their own largest values (a pressure
  // that is rounding noise in a flow without a pressure gradient), say
  // nothing of it.
  const bool velocity =
      std::find(velocity_field.begin(), velocity_field.end(), true) != velocity_field.end();
  double most = 0.0;
  for (std::size_t k = 0; k < iter.size(); ++k) {
    if (iter[k] != ITER || !counted[k] || !(peak_value[k] > 0.0) || !(norm[k] > 0.0)) continue;
    if (velocity && !velocity_field[k]) continue;
    if (!settled[k] && !below[k]) continue;
    // A field that settled at its floor after a slow fall (a plateau: a
    // Casson viscosity, modified Newton) still has the rest of that fall,
    // which the noise hides: an increment's worth at the field's rate.  A
    // Newton iteration (rate 0) has nothing left beyond its floor.
    if (settled[k]) {
      const double q = field_rate(k);
      most = std::max(most, peak[k] * (q / (1.0 - q)) / peak_value[k]);
      continue;
    }
    // A field that passed its tolerance may have more to go.
    // The step of a transient settles in the noise only: a field below
    // the tolerance in the noise band of its floor has no rest beyond the
    // noise that the steps' errors hold.
    if (carried && norm[k] <= limits.NOISE_BAND * floor[k]) continue;
    // A trend's own rest, as a share of its increment; otherwise that of a
    // linear iteration at the field's rate, or at the rate of the model of
    // this increment when the increment lies above the noise band and the
    // model explains it (a slower mode that takes over as the faster ones
    // die out).
    double share = 0.0;
    if (trend[k] && rest[k] >= 0.0 && std::isfinite(rest[k])) {
      share = rest[k] / norm[k];
    } else {
      double q = field_rate(k);
      const IncrementModel& m = model[k];
      if (norm[k] > limits.NOISE_BAND * floor[k] && m.fit <= limits.FIT && m.rate < 1.0)
        q = std::max(q, std::min(m.rate, limits.RATE_CAP));
      share = q / (1.0 - q);
    }
    most = std::max(most, peak[k] * share / peak_value[k]);
  }
  return most;
}

bool ConvergenceRecord::needs_floor(int ITER, const PassFacts& facts) const {
  if (measurements > 0) return false;
  if (ITER >= facts.MAXIT) return true;
  // Each field that has not passed its tolerance must be one the floor can
  // decide: from the second iteration on, an increment within reach of a
  // floor that passes (a small one without a trend, or whose rest at its
  // model's rate is within the accuracy limit), or, from the third on, one
  // that makes no progress at any size (it did not fall by the factor
  // STALLED in two iterations: a mode its equations hardly fix wanders in
  // the noise of its floor).  With every field below the tolerance the pass
  // ends, and its accuracy needs the floor.
  const DecisionLimits& L = limits;
  for (std::size_t k = 0; k < iter.size(); ++k) {
    if (iter[k] != ITER || !counted[k] || below[k]) continue;
    if (ITER < 1) return false;
    const double n = norm[k], s = scale[k];
    const bool small_rest = trend[k] && rest[k] >= 0.0 && rest[k] <= L.ACCURACY_LIMIT * s;
    // A trend whose rate is 1 or more does not fall: noise that happened to
    // keep its direction, or a stall, which the floor tells apart.
    const bool falling = trend[k] && model[k].rate < 1.0;
    const bool reach = n <= L.REACH * s && (!falling || small_rest);
    const bool stalled = ITER >= 2 && before[k] > 0.0 && n >= L.STALLED * before[k];
    if (!reach && !stalled) return false;
  }
  return true;
}

void ConvergenceRecord::take_floor(std::vector<double> z, int count, std::vector<double> U,
                                   const std::int32_t* ID, int NP, int NDOF,
                                   const ConvergenceRule& rule, int ITER) {
  base = std::move(U);
  sample_count = std::max(count, 0);
  measured_iter = ITER;
  ++measurements;
  relative = 0.0;
  velocity_peak = 0.0;
  floor_share.fill(0.0);
  peak_value.fill(0.0);
  velocity_equations.clear();
  kept.clear();
  samples.clear();
  spread.clear();
  const std::size_t n = base.size();
  if (n == 0 || z.size() != n * static_cast<std::size_t>(1 + sample_count)) return;
  const auto split = static_cast<std::ptrdiff_t>(n);
  spread.assign(z.begin(), z.begin() + split);
  samples.assign(z.begin() + split, z.end());
  const int nv = std::min(rule.velocity, NDOF);
  const int nf = std::min(NDOF, FIELDS);
  const auto neq = static_cast<std::int32_t>(n);
  // The largest |U| of each field, the velocity's components taken together.
  for (long node = 1; node <= NP; ++node)
    for (int k = 1; k <= nf; ++k) {
      const std::int32_t e = ID[static_cast<long>(NDOF) * (node - 1) + k - 1];
      if (e <= 0 || e > neq) continue;
      const auto g = static_cast<std::size_t>(k <= nv ? 0 : k - 1);
      peak_value[g] = std::max(peak_value[g], std::fabs(base[static_cast<std::size_t>(e - 1)]));
      if (k <= nv) velocity_equations.push_back(e - 1);
    }
  velocity_field.fill(false);
  for (int k = 1; k <= std::min(nv, nf); ++k)
    velocity_field[static_cast<std::size_t>(k - 1)] = true;
  // Each field's share of the noise of the increments: |z| of the rounding
  // whose terms round alike, over the field (the whole velocity for its
  // components), over the field's scale.
  for (int k = 1; k <= nf; ++k) {
    const bool v = k <= nv;
    const auto i = static_cast<std::size_t>(k - 1);
    floor_share[i] = scale[i] > 0.0
                         ? equations_norm(spread, ID, NP, NDOF, v ? 1 : k, v ? nv : k) / scale[i]
                         : 0.0;
    if (v && k > 1) peak_value[i] = peak_value[0];
  }
  if (sample_count == 0) return;
  // The floor of the answer: the root mean square over the samples of the
  // velocity's largest |z_k| over its largest |U| (the accuracy of its
  // largest value), or of |z_k| / |U| over all the pass's equations where
  // that is larger (a mode of another field that its equations hardly fix,
  // or a pass without a velocity).
  velocity_peak = peak_value[0];
  if (nv > 0 && velocity_peak > 0.0)
    relative = samples_peak(samples, sample_count, velocity_equations) / velocity_peak;
  double all2 = 0.0;
  std::vector<double> one(n);
  for (int s = 0; s < sample_count; ++s) {
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(s) * split, n, one.begin());
    const double a = std::max(measured_accuracy(base.data(), one, ID, NP, NDOF, 1, nf), 0.0);
    all2 += a * a;
  }
  relative = std::max(relative, std::sqrt(all2 / sample_count));
}

void ConvergenceRecord::take_carried(std::vector<double> kept_errors, double earlier) {
  kept = std::move(kept_errors);
  earlier_peak = earlier;
  if (kept.size() != samples.size()) kept.clear();
}

std::vector<double> ConvergenceRecord::carried_errors(double rate, double leftover) const {
  std::vector<double> E(samples.size(), 0.0);
  if (sample_count == 0 || base.empty()) return E;
  const std::size_t n = base.size();
  const double amplified = 1.0 / (1.0 - std::min(rate, limits.RATE_CAP));
  // The iteration's leftover, along its last increment: the same error in
  // every sample, which the steps carry on coherently.
  double dmax = 0.0;
  if (leftover > 0.0 && last.size() == n)
    for (std::int32_t e : velocity_equations)
      dmax = std::max(dmax, std::fabs(last[static_cast<std::size_t>(e)]));
  const double along = dmax > 0.0 ? leftover * velocity_peak / dmax : 0.0;
  for (std::size_t s = 0; s < static_cast<std::size_t>(sample_count); ++s)
    for (std::int32_t e : velocity_equations) {
      const std::size_t i = s * n + static_cast<std::size_t>(e);
      E[i] = amplified * samples[i] + (kept.empty() ? 0.0 : kept[i]) +
             (along > 0.0 ? along * last[static_cast<std::size_t>(e)] : 0.0);
    }
  return E;
}

double ConvergenceRecord::carried_estimate(const std::vector<double>& errors) const {
  const double peak = std::max(earlier_peak, velocity_peak);
  if (!(peak > 0.0)) return 0.0;
  return samples_peak(errors, sample_count, velocity_equations) / peak;
}

namespace {

// Where the fields of iteration ITER stand: every one below its tolerance,
// every one below it or settled at the floor, and one whose increments grew
// to GROWN times their least of the pass.
struct FieldsState {
  bool all_below = true, all_done = true, grown = false;
};

// Settles the fields of iteration ITER that have not passed their tolerance
// (the floor, once measured, serves the rest of the pass at its size
// relative to each field's scale).  `failed`: fields whose own test said
// they did not converge.
FieldsState settle_fields(ConvergenceRecord& r, int ITER, const PassFacts& facts,
                          const std::array<bool, ConvergenceRecord::FIELDS>& failed,
                          bool measured) {
  const DecisionLimits& L = r.limits;
  for (std::size_t k = 0; k < r.iter.size(); ++k)
    r.floor[k] = measured ? r.floor_share[k] * r.scale[k] : 0.0;
  FieldsState f;
  for (std::size_t k = 0; k < r.iter.size(); ++k) {
    const bool kept_field = r.iter[k] == ITER && r.counted[k];
    if (failed[k] && !(kept_field && !r.below[k])) f.all_below = f.all_done = false;
    if (!kept_field || r.below[k]) continue;
    f.all_below = false;
    r.settled[k] = measured && settles(r, k, ITER, L, facts);
    if (!r.settled[k]) f.all_done = false;
    if (r.least[k] > 0.0 && r.norm[k] >= L.GROWN * r.least[k]) f.grown = true;
  }
  return f;
}

// Whether a field of iteration ITER still falls: it trends at a rate below 1.
bool still_falls(const ConvergenceRecord& r, int ITER) {
  for (std::size_t k = 0; k < r.iter.size(); ++k)
    if (r.iter[k] == ITER && r.counted[k] && r.trend[k] && r.model[k].rate < 1.0) return true;
  return false;
}

// Whether every field of iteration ITER above its tolerance lies within the
// noise band of its floor.
bool in_noise(const ConvergenceRecord& r, int ITER) {
  for (std::size_t k = 0; k < r.iter.size(); ++k)
    if (r.iter[k] == ITER && r.counted[k] && !r.below[k] &&
        r.norm[k] > r.limits.NOISE_BAND * r.floor[k])
      return false;
  return true;
}

// The outcome of an estimate above the limit: kept (settled above the
// limit), or lost past LOST times it; without a penalty, a mode the
// system's equations hardly fix.
Outcome above_limit(const DecisionLimits& L, const PassFacts& facts, double estimate,
                    double allowed) {
  if (!(facts.penalty_ratio > 0.0)) return Outcome::Singular;
  return estimate <= L.LOST * allowed ? Outcome::AboveLimit : Outcome::FloorOutOfReach;
}

}  // namespace

double ConvergenceRecord::estimate(int ITER, const PassFacts& facts, Decision& d) const {
  const double C = facts.error_factor;
  d.rate = pass_rate(ITER);
  d.floor = relative;
  d.rest = pass_rest(ITER, facts.carried);
  double rounding = C * relative / (1.0 - d.rate);
  if (facts.carried) {
    rounding = std::max(rounding, C * carried_estimate(carried_errors(d.rate, 0.0)));
    d.estimate = std::max(rounding, C * carried_estimate(carried_errors(d.rate, d.rest)));
  } else {
    d.estimate = rounding + C * d.rest;
  }
  d.accuracy = facts.safety * d.estimate;
  return rounding;
}

Decision ConvergenceRecord::decide(int ITER, const PassFacts& facts, const double* DU, int NEQ,
                                   const std::array<bool, FIELDS>& failed) {
  const DecisionLimits& L = limits;
  const bool measured = measurements > 0 && !spread.empty();
  const FieldsState f = settle_fields(*this, ITER, facts, failed, measured);
  older.swap(last);
  last.assign(DU, DU + std::max(NEQ, 0));
  Decision d;
  const double rounding = measured ? estimate(ITER, facts, d) : 0.0;
  const double allowed = std::max(facts.EPSTR, L.ACCURACY_LIMIT);
  const bool above = d.estimate > allowed;
  if (facts.penalty_ratio > 0.0 && above) d.penalty_factor = allowed / d.estimate;
  if (f.all_done && facts.sound) {
    d.outcome = f.all_below ? Outcome::BelowTolerance : Outcome::SettledAtFloor;
    // Past the limit an iteration whose rest carries it there, and that
    // still falls, goes on; otherwise the answer is kept unless the estimate
    // shows it lost.
    if (above && rounding <= allowed && still_falls(*this, ITER) && ITER < facts.MAXIT)
      d.outcome = Outcome::NotYet;
    else if (above)
      d.outcome = above_limit(L, facts, d.estimate, allowed);
  } else if (ITER >= facts.MAXIT) {
    // The last iteration the limit allows: why the pass has not converged.
    // Increments within the noise of a floor out of reach are its noise,
    // however they wander; otherwise increments that grew diverge.
    if (measured && in_noise(*this, ITER) && above)
      d.outcome = facts.penalty_ratio > 0.0 ? Outcome::FloorOutOfReach : Outcome::Singular;
    else
      d.outcome = f.grown ? Outcome::Diverging : Outcome::IterationLimit;
  }
  last_decision = d;
  return d;
}

void RunAccuracy::keep(int step, int pass, const Decision& d, double epstr) {
  ++passes;
  EPSTR = epstr;
  if (d.outcome == Outcome::AboveLimit) {
    if (above_step == 0) above_step = step;
    if (d.estimate > above_estimate) {
      above_estimate = d.estimate;
      penalty_factor = d.penalty_factor;
    }
  }
  if (d.accuracy <= largest) return;
  largest = d.accuracy;
  largest_floor = d.floor;
  largest_step = step;
  largest_pass = pass;
}

double one_digit_below(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) return 0.0;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  return std::max(1.0, std::floor(x / p)) * p;
}

double advised_penalty(double PENALT, double factor, const DecisionLimits& limits) {
  return one_digit_below(limits.ADVICE_MARGIN * PENALT * factor);
}

double PenaltyAdvice::scaled(double PENALT, double factor) const {
  if (!(named > 0.0) || !(factor > 0.0) || !(power > 0.0)) return 0.0;
  return one_digit_below(PENALT * std::pow(factor, 1.0 / power));
}

double RunAccuracy::named_penalty() const {
  if (!(advice.named > 0.0) || !(above_estimate > advice_estimate)) return advice.named;
  // The errors grew after the trials: the named PENALT falls with them, by
  // the floor's measured power of PENALT.
  return std::min(advice.named, advice.scaled(advice.named, advice_estimate / above_estimate));
}

double measured_accuracy(const double* U, const std::vector<double>& z, const std::int32_t* ID,
                         int NP, int NDOF, int K1, int K2) {
  double sd = 0.0, sx = 0.0;
  const auto neq = static_cast<std::int32_t>(z.size());
  for (long n = 1; n <= NP; ++n)
    for (int k = K1; k <= K2 && k <= NDOF; ++k) {
      const std::int32_t e = ID[static_cast<long>(NDOF) * (n - 1) + k - 1];
      if (e <= 0 || e > neq) continue;
      sd += z[static_cast<std::size_t>(e - 1)] * z[static_cast<std::size_t>(e - 1)];
      sx += U[e - 1] * U[e - 1];
    }
  if (z.empty() || !(sx > 0.0)) return -1.0;
  return std::sqrt(sd / sx);
}

void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, const ConvergenceRule& rule, int LANG, int NDOF, int KKORAK,
            Units& units, ConvergenceRecord* record) {
  const DecisionLimits& L = record != nullptr ? record->limits : LIMITS;
  const FieldNorms f = field_norms(UREF, DU, K, ID, NP, rule, NDOF, record, L);
  const bool finite = std::isfinite(f.own) && std::isfinite(f.norm) && std::isfinite(f.scale);
  const double limit =
      std::max({rule.EPS * f.scale, L.ROUNDOFF * f.all, rule.EPSA > 0.0 ? rule.EPSA : 0.0});
  const bool converged = finite && f.norm <= limit;
  ICONV = converged ? 1 : 0;
  if (record != nullptr) keep_norms(*record, K, ITER, f, limit, converged);
  report_norm(units, LANG, ITER, K, f, converged, finite, L);
  if (!finite) {
    static constexpr const char* layout =
        "(/,' ','NORM OF FIELD',I3,' IS NOT FINITE IN ITERATION',I5,' OF STEP',I6,"
        "/,' ','STOPPING CALCULATION')";
    units.write(SCREEN, layout, {K, ITER, KKORAK});
    units.write(IIZLAZ, layout, {K, ITER, KKORAK});
    stop_run("norm not finite");
  }
}

void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units,
            double EPSA) {
  ConvergenceRule rule;
  rule.EPS = EPS;
  rule.EPSA = EPSA;
  CONVRG(UREF, DU, ICONV, K, ID, ITER, NP, rule, LANG, NDOF, KKORAK, units);
}

void report_unconverged(const ConvergenceRecord& record, int ITER, Units& units, int IUNIT) {
  static constexpr const char* layout =
      "(' FIELD',I3,' NOT CONVERGED IN ITERATION',I5,': NORM',1P,D12.4,' ABOVE THE LIMIT',"
      "D12.4,' (SCALE',D12.4,')')";
  for (int k = 1; k <= ConvergenceRecord::FIELDS; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (record.iter[i] != ITER || record.below[i] || record.settled[i]) continue;
    units.write(IUNIT, layout, {k, ITER, record.norm[i], record.limit[i], record.scale[i]});
  }
}

}  // namespace flowfe
