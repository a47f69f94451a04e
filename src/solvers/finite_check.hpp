// The stop at the first value of a step that is not a number.
//
// A scheme that blows up (an explicit step too large, an overflow in the
// element terms, a division by a zero pivot) fills its nodal values with
// infinities and NaN within an iteration or two.  Every scheme checks the
// values it has just computed with these routines, so that the run stops at
// the first of them, before a listing table or a result file receives one,
// with a message on the screen and in the listing that names the quantity,
// the node, the iteration, the step and the scheme stage:
//
//    FIELD  1 AT NODE      12 IS NOT FINITE (NaN) IN ITERATION    0 OF STEP    14
//    IN SUB-STEP 3 OF FRSTEP2D
//    STOPPING CALCULATION
//
// The run then ends through the program's one fatal path (RunStop), which
// closes every file and drops the per-step files not yet complete.
#pragma once

#include <cmath>
#include <string_view>

#include "core/work.hpp"

namespace flowfe {

class Units;

// Where the checked values were computed, for the message: "IN PASS 1 OF
// ELEM2D", "IN SUB-STEP 3 OF FRSTEP2D", or "IN MOVMSH" without a stage.
struct FinitePlace {
  int KKORAK = 0;            // the step
  int ITER = 0;              // the iteration of the pass
  std::string_view routine;  // the element routine or scheme driver
  std::string_view stage;    // "PASS", "SUB-STEP", "STAGE"; empty: none
  int stage_number = 0;
};

// The stop itself: "<quantity> <index> AT <owner> <number> IS NOT FINITE ..."
// on the screen and on unit IIZLAZ (when it is not the screen), then the run
// ends with a failure status.
[[noreturn]] void stop_not_finite(Units& units, int IIZLAZ, const FinitePlace& at,
                                  std::string_view quantity, int index, std::string_view owner,
                                  int number, double value);

// One value: stops the run when it is not finite.
inline void check_finite_value(Units& units, int IIZLAZ, const FinitePlace& at,
                               std::string_view quantity, int index, std::string_view owner,
                               int number, double value) {
  if (!std::isfinite(value))
    stop_not_finite(units, IIZLAZ, at, quantity, index, owner, number, value);
}

// Whether level 2 (the current iterate) of the nodal fields K1..K2 of
// GNODE(2,11,NP) is finite at every node.
bool fields_finite(const RArr3& GNODE, int NP, int K1, int K2);

// The same check, node by node: the first value that is not finite stops the
// run.
void check_finite_fields(Units& units, int IIZLAZ, const FinitePlace& at, const RArr3& GNODE,
                         int NP, int K1, int K2);

// Coordinates 1..NC of the nodes of CCORD(3,NP).
void check_finite_coordinates(Units& units, int IIZLAZ, const FinitePlace& at, const RMat& CCORD,
                              int NP, int NC);

// Element pressures EPRES(IDPRIT,NET).
void check_finite_element_pressures(Units& units, int IIZLAZ, const FinitePlace& at,
                                    const RMat& EPRES, int IDPRIT, int NET);

}  // namespace flowfe
