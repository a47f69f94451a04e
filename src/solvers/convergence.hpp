// Convergence test of the equilibrium iterations for one field.
#pragma once

#include <array>
#include <cstdint>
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
// field that did not converge when the iteration limit ends a run.  The
// solves of the pass leave here the correction of one step of iterative
// refinement and the system's rounding floor (solvers/refinement.hpp): the
// larger of the two is the floor below which the increments cannot fall.
struct ConvergenceRecord {
  static constexpr int FIELDS = 16;
  std::array<int, FIELDS> iter{};       // iteration of the entry (-1: none)
  std::array<double, FIELDS> norm{};    // |DU| of the field
  std::array<double, FIELDS> before{};  // |DU| of the iteration before (-1: none)
  std::array<double, FIELDS> scale{};   // the norm it was judged against
  std::array<double, FIELDS> floor{};   // the measured floor of the increment (0: none)
  std::array<double, FIELDS> limit{};   // the largest |DU| that passed
  std::array<bool, FIELDS> passed{};    // the decision
  // d of the last solve, by equation (empty: not measured).
  std::vector<double> correction;
  // The system's rounding floor (solvers/refinement.hpp): z of the last
  // factorisation measured, and the solution x it is relative to, by
  // equation (empty: not measured).  `fresh` while nothing but the solve
  // that measured it has used it.
  std::vector<double> spread, spread_base;
  bool fresh_spread = false;
  // The rounding floor of the pass's first factorisation (-1: none yet).
  double first_floor = -1.0;
  ConvergenceRecord() {
    iter.fill(-1);
    before.fill(-1.0);
  }
};

// The relative accuracy that the last solve measured on the fields K1..K2:
// |d| / |DU| over their equations e = ID(k, n) != 0, with d the refinement
// correction of that solve (NEQ values).  -1 when there is no correction or
// the increment is zero there.
double measured_accuracy(const double* DU, const std::vector<double>& correction,
                         const std::int32_t* ID, int NP, int NDOF, int K1, int K2);

// An iteration has settled at the measured floor when its increment and the
// rest that a linear iteration at the increment's last rate still has to go
// lie within AT_FLOOR floors.  (The floor is the error of one solve; the
// iterations refine their answer below it, as a refinement step does, so
// the increments of a converging iteration fall through it.)  A stall needs
// two iterations in a row in which the increment neither fell nor grew by
// more than the factor NO_DECREASE, within STALL times the floor.
inline constexpr double AT_FLOOR = 1.0;
inline constexpr double STALL = 16.0;
inline constexpr double NO_DECREASE = 0.9;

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
//     at the measured floor: the accuracy the last solve measured
//     (measured_accuracy over the field, or over the whole velocity) times
//     the scale.  With q = |DU| over the previous iteration's |DU| < 1,
//     |DU| / (1 - q) is at most AT_FLOOR floors;
//   - or it stalled at that floor: from the third iteration on, at most
//     STALL floors, after two iterations in which |DU| changed by a ratio
//     near 1 (between NO_DECREASE and its inverse; from `record`).
// An increment that keeps falling at a steady rate runs on until its rest
// lies within the floor; one that grows is never converged on the floor.
// Without a measured floor (no record, or no correction in it) only the
// first rule applies.  No absolute limit enters the decision: the same flow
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
