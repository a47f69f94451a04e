// Relative norm test of the latest increment of one field.
#include "solvers/convergence.hpp"

#include <algorithm>
#include <cmath>

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

// Size, relative to the largest reference of all, below which a field's
// reference counts as zero.
constexpr double TINY = 1e-5;
// An increment below this fraction of the largest reference is round-off of
// the values themselves.
constexpr double ROUNDOFF = 1e-12;
// A reference norm below this is not reported when its field converged.
constexpr double QUIET = 1e-5;

// The norms of one field's decision.
struct FieldNorms {
  double own = 0.0;    // |UREF| of the field
  double scale = 0.0;  // the norm it is judged against
  double all = 0.0;    // the largest |UREF| of all fields
  double norm = 0.0;   // |DU| of the field
  bool velocity = false;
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
                       int NP, const ConvergenceRule& rule, int NDOF) {
  std::array<double, ConvergenceRecord::FIELDS> su{};
  double SD = 0.0;
  const int nf = std::min(NDOF, static_cast<int>(su.size()));
  for (long n = 1; n <= NP; ++n) {
    const std::int32_t* idn = ID + static_cast<long>(NDOF) * (n - 1);
    for (int k = 1; k <= nf; ++k) {
      const std::int32_t e = idn[k - 1];
      if (e != 0) su[k - 1] += UREF[e - 1] * UREF[e - 1];
    }
    const std::int32_t e = idn[K - 1];
    if (e != 0) SD += DU[e - 1] * DU[e - 1];
  }
  FieldNorms f;
  f.own = std::sqrt(su[K - 1]);
  f.norm = std::sqrt(SD);
  f.velocity = K <= std::min(rule.velocity, nf);
  f.scale = f.own;
  if (f.velocity) {
    double sv = 0.0;
    for (int k = 1; k <= std::min(rule.velocity, nf); ++k) sv += su[k - 1];
    f.scale = std::sqrt(sv);
  }
  for (int k = 1; k <= nf; ++k) f.all = std::max(f.all, std::sqrt(su[k - 1]));
  if (f.scale <= TINY * f.all) f.scale = f.all;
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

// The previous iteration's |DU| of field K in `record`, -1 when it has none.
double previous_norm(const ConvergenceRecord* record, int K, int ITER) {
  if (record == nullptr || ITER < 1 || K > ConvergenceRecord::FIELDS) return -1.0;
  const auto k = static_cast<std::size_t>(K - 1);
  return record->iter[k] == ITER - 1 ? record->norm[k] : -1.0;
}

// The floor of field K's increment: |z| of the floor of the solution over
// the field (or the whole velocity); 0 when nothing was measured.  It is
// measured only where it can decide: an increment above the limit, from
// the second iteration on, that fell by less than the factor MEASURE_RATE or
// lies below MEASURE_BELOW of its scale.
double measured_floor(int K, const std::int32_t* ID, int NP, int NDOF, int ITER,
                      const ConvergenceRule& rule, const FieldNorms& f, double limit,
                      ConvergenceRecord* record) {
  if (record == nullptr) return 0.0;
  const double previous = previous_norm(record, K, ITER);
  const bool near = f.norm >= MEASURE_RATE * previous || f.norm <= MEASURE_BELOW * f.scale;
  if (f.norm > limit && previous > 0.0 && near) record->measure_floor(ITER);
  if (record->measured_iter != ITER || record->spread.size() != record->spread_base.size())
    return 0.0;
  const int k1 = f.velocity ? 1 : K, k2 = f.velocity ? rule.velocity : K;
  return equations_norm(record->spread, ID, NP, NDOF, k1, k2);
}

// Whether the iteration has settled within the measured floor: with q the
// ratio of this increment to the previous one, a linear iteration at rate q
// has norm * q / (1 - q) still to go; with this increment that is within
// the floor.  An increment within the floor that no longer falls (by the
// factor NO_DECREASE) is the rounding noise of the solution: settled too.
bool settled_at_floor(double norm, double previous, double floor) {
  if (floor <= 0.0 || previous <= 0.0) return false;
  // Within the floor and no longer falling: rounding noise of the solution.
  if (norm <= AT_FLOOR * floor && norm >= NO_DECREASE * previous) return true;
  if (norm >= previous) return false;
  const double q = norm / previous;
  return norm <= AT_FLOOR * floor * (1.0 - q);
}

// Whether the increment stalled at the measured floor: within STALL floors,
// after two iterations in a row whose ratio lay near 1 (within the factor
// NO_DECREASE either way).
bool stalled_at_floor(const ConvergenceRecord* record, int K, int ITER, double norm,
                      double floor) {
  const double previous = previous_norm(record, K, ITER);
  if (floor <= 0.0 || ITER < 2 || previous < 0.0) return false;
  const double before = record->before[static_cast<std::size_t>(K - 1)];
  if (before < 0.0) return false;
  const auto near_one = [](double now, double then) {
    return now >= NO_DECREASE * then && NO_DECREASE * now <= then;
  };
  return norm <= STALL * floor && near_one(norm, previous) && near_one(previous, before);
}

void keep_decision(ConvergenceRecord* record, int K, int ITER, const FieldNorms& f, double floor,
                   double limit, bool converged) {
  if (record == nullptr || K > ConvergenceRecord::FIELDS) return;
  const auto k = static_cast<std::size_t>(K - 1);
  record->before[k] = record->iter[k] == ITER - 1 ? record->norm[k] : -1.0;
  record->iter[k] = ITER;
  record->norm[k] = f.norm;
  record->scale[k] = f.scale;
  record->floor[k] = floor;
  record->limit[k] = limit;
  record->passed[k] = converged;
}

// The report shows the quantities compared: |DU| and its ratio to the
// scale.  A field whose own reference is below QUIET reports only when it
// has not converged.
void report_norm(Units& units, int LANG, int ITER, int K, const FieldNorms& f, bool converged,
                 bool finite) {
  const bool quiet = f.own < QUIET && (converged || !finite);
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

}  // namespace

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
  const FieldNorms f = field_norms(UREF, DU, K, ID, NP, rule, NDOF);
  const bool finite = std::isfinite(f.own) && std::isfinite(f.norm) && std::isfinite(f.scale);
  const double limit =
      std::max({rule.EPS * f.scale, ROUNDOFF * f.all, rule.EPSA > 0.0 ? rule.EPSA : 0.0});
  // The floor of the solution: an iteration that has settled within it has
  // converged whatever the tolerance, from the second iteration on (the
  // first increment of a pass is no evidence that the iterations converge);
  // so has one near it that stopped changing.
  const double floor = measured_floor(K, ID, NP, NDOF, ITER, rule, f, limit, record);
  const bool at_floor = settled_at_floor(f.norm, previous_norm(record, K, ITER), floor) ||
                        stalled_at_floor(record, K, ITER, f.norm, floor);
  const bool converged = finite && (f.norm <= limit || at_floor);
  ICONV = converged ? 1 : 0;
  keep_decision(record, K, ITER, f, floor, limit, converged);
  report_norm(units, LANG, ITER, K, f, converged, finite);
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
    if (record.iter[i] != ITER || record.passed[i]) continue;
    units.write(IUNIT, layout, {k, ITER, record.norm[i], record.limit[i], record.scale[i]});
  }
}

}  // namespace flowfe
