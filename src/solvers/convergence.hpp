// Convergence test of the equilibrium iterations for one field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace flowfe {

class Units;

// What the decision of a pass compares.  EPS is the relative tolerance
// (EPSTR), EPSA > 0 an absolute one (EPSTA).  The first `velocity` fields
// are the components of the velocity: each is judged against the norm of the
// whole velocity, not against its own.
struct ConvergenceRule {
  double EPS = 1e-3;
  double EPSA = 0.0;
  int velocity = 0;
};

// The last decisions of every field of a pass, kept from one iteration to the
// next: they tell a stalled increment from a decreasing one, and name the
// field that did not converge when the iteration limit ends a run.  It also
// holds the rounding floor of the solution (solvers/refinement.hpp), taken
// only when a decision needs it: z = A^-1 (s u |A| |U|) for the current
// iterate U and the system just factorised, the spread of U under the
// rounding of that system's data, below which no increment can fall.
struct ConvergenceRecord {
  static constexpr int FIELDS = 16;
  std::array<int, FIELDS> iter{};       // iteration of the entry (-1: none)
  std::array<double, FIELDS> norm{};    // |DU| of the field
  std::array<double, FIELDS> before{};  // |DU| of the iteration before (-1: none)
  std::array<double, FIELDS> scale{};   // the norm it was judged against
  std::array<double, FIELDS> floor{};   // the floor of the field's increment (0: none)
  std::array<double, FIELDS> limit{};   // the largest |DU| that passed
  std::array<bool, FIELDS> passed{};    // the decision
  // The floor of the solution: z (`spread`) and the iterate U it is of
  // (`spread_base`), by equation, measured in iteration `measured_iter`
  // (-1: never); empty when the system could not be measured.
  std::vector<double> spread, spread_base;
  int measured_iter = -1;
  // Measures the floor of the current iterate into spread and spread_base
  // (the pass's solver, with the factors of its last solve) and sets
  // measured_iter.  Empty: the pass has no floor to measure.
  std::function<void()> measure;
  ConvergenceRecord() {
    iter.fill(-1);
    before.fill(-1.0);
  }
  // The floor of iteration ITER, measured now unless it already was.
  void measure_floor(int ITER) {
    if (measured_iter == ITER || !measure) return;
    measure();
    measured_iter = ITER;
  }
};

// The relative size |z| / |U| over the equations e = ID(k, n) != 0 of the
// fields K1..K2 (z and U of NEQ values each, NEQ = z.size()); -1 when there
// is no z or U is zero there.
double measured_accuracy(const double* U, const std::vector<double>& z, const std::int32_t* ID,
                         int NP, int NDOF, int K1, int K2);

// An iteration has settled at the measured floor when its increment and the
// rest that a linear iteration at the increment's last rate still has to go
// lie within AT_FLOOR floors.  (The floor is the spread of the solution
// under rounding; the increments of a converging iteration fall to it, and
// below it only by chance.)  A stall needs two iterations in a row in which
// the increment neither fell nor grew by more than the factor NO_DECREASE,
// within STALL times the floor.  The floor is measured only when one of
// these can decide: from the second iteration on, for an increment above
// the tolerance that fell by less than the factor MEASURE_RATE (settling,
// stalled or growing) or lies below MEASURE_BELOW of its scale (where a
// floor that lets a pass converge could hold it).
inline constexpr double AT_FLOOR = 1.0;
inline constexpr double STALL = 16.0;
inline constexpr double NO_DECREASE = 0.9;
inline constexpr double MEASURE_RATE = 0.25;
inline constexpr double MEASURE_BELOW = 1e-3;

// CONVRG(UREF, DU, ICONV, K, ID, ITER, NP, rule, LANG, NDOF) for step KKORAK.
// Takes the Euclidean norms |UREF| and |DU| over e = ID(K, n) != 0,
// n = 1..NP (ID has NDOF words per node).  The scale of field K is the norm
// of its reference, or, for a velocity component (K <= rule.velocity), the
// norm of the reference of all velocity components.  A scale below 1e-5 of
// the largest reference of all fields counts as zero (a field zero in the
// flow, its values round-off): the largest reference is the scale then.
// ICONV = 1 when
//   - |DU| is at most EPS times the scale, or EPSA when EPSA > 0, or 1e-12
//     of the largest reference (round-off of the values themselves);
//   - or, from the second iteration of a pass on, the iteration has settled
//     at the floor of the solution: |z| over the field (or over the whole
//     velocity) in record->spread, measured (record->measure_floor) when
//     the increment is above the first limit and fell by less than the
//     factor MEASURE_RATE or lies below MEASURE_BELOW of the scale.  With q = |DU| over the previous iteration's
//     |DU| < 1, |DU| / (1 - q) is at most AT_FLOOR floors; or |DU| is within
//     AT_FLOOR floors and q is at least NO_DECREASE (rounding noise);
//   - or it stalled at that floor: from the third iteration on, at most
//     STALL floors, after two iterations in which |DU| changed by a ratio
//     near 1 (between NO_DECREASE and its inverse; from `record`).
// An increment that keeps falling at a steady rate runs on until its rest
// lies within the floor; one that grows is never converged on the floor.
// Without a measured floor (no record, or nothing measured) only the first
// rule applies.  No absolute limit enters the decision: the same flow
// in other units converges alike.  `record` (when given) receives the
// decision.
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

// The same with a rule of EPS and EPSA only (no velocity grouping, no penalty).
void CONVRG(const double* UREF, const double* DU, int& ICONV, int K, const std::int32_t* ID,
            int ITER, int NP, double EPS, int LANG, int NDOF, int KKORAK, Units& units,
            double EPSA = 0.0);

// The lines that say, after the iteration limit, which fields of `record` did
// not converge in iteration ITER: the field, its |DU|, the largest |DU| that
// would have passed and the norm it was judged against, on the unit IUNIT.
void report_unconverged(const ConvergenceRecord& record, int ITER, Units& units, int IUNIT);

}  // namespace flowfe
