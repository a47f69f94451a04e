// The rounding errors a transient run carries from step to step.
//
// Each step's answer carries the rounding of its own system, the floor z of
// its flow pass (times 1 / (1 - rate) of a slow iteration, as the pass's
// accuracy has it: solvers/convergence.hpp), and what is left of the errors
// of the steps before.  The previous level enters a step through its mass
// and the old share of its operator, so that with the step's matrix
// A = M / dt + theta K + P (P the penalty, which the divergence-free errors
// do not see) an error E(n-1) of the previous level leaves
//   E(n) = A^-1 M E(n-1) / (theta dt) - ((1 - theta) / theta) E(n-1) + z(n) / (1 - rate).
// Slow modes keep what they are given (A^-1 M / dt near 1), fast ones lose
// it or, under Crank-Nicolson, swap its sign, so that the same rounding made
// step after step adds up toward the floor of the steady operator when the
// steps are short against the slowest decay of the flow, and no further.  M
// is the consistent mass of the velocity (the density times int N_i N_j,
// the mass the elements assemble: a lumped one overstates the mass of the
// fine modes that the rounding excites, and with it what they keep);
// A^-1 M E(n-1) rides the floor's own solve as a second right-hand side.  The run states SAFETY |E(n)| over the largest velocity
// norm of its steps as the accuracy its steps have built up, and stops when
// that passes both EPSTR and the accuracy limit.
#pragma once

#include <vector>

#include "core/element_context.hpp"
#include "solvers/convergence.hpp"

namespace flowfe {

// Whether the pass carries its errors to the next step: the flow pass of a
// transient run, not the preliminary run of a step.
bool carries_step_errors(const ElemCtx& c);

// M E(n-1) at the velocity equations of the pass (NEQ values), for the
// floor's solve; empty when the pass carries nothing (a steady run, pass 2,
// the first step, the preliminary run of a step).
std::vector<double> carried_load(const ElemCtx& c);

// After the flow pass of a transient step has ended on decision `d`: the
// errors E(n) into c.accuracy and the accuracy they leave.  Past both EPSTR
// and the accuracy limit the run stops, naming the step and, for a penalty
// system (whose floor is proportional to PENALT), the largest PENALT that
// keeps the steps within the limit.
void carry_step_errors(ElemCtx& c, const Decision& d);

}  // namespace flowfe
