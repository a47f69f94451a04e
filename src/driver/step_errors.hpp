// The rounding errors a transient run carries from step to step.
//
// Each step's answer carries the rounding of its own system and what is
// left of the errors of the steps before.  The previous level enters a step
// through its mass and the old share of its operator, so that with the
// step's matrix A = M / dt + theta K + P (P the penalty, which the
// divergence-free errors do not see) an error E(n-1) of the previous level
// leaves
//   E(n) = A^-1 M E(n-1) / (theta dt) - ((1 - theta) / theta) E(n-1) + e(n),
// e(n) the rounding of step n.  Slow modes keep what they are given
// (A^-1 M / dt near 1), fast ones lose it or, under Crank-Nicolson, keep it
// with its sign swapped.  The rounding of one step is no copy of the
// rounding of the step before: the errors add up as random errors do, as
// the square root of their number in the modes that keep them, and no mode
// sees the same error twice.  The run follows them with SAMPLES samples of
// the recursion above, each driven by a rounding of its own, a new pattern
// of signs each step: e_k(n) = A^-1 (s_k(n) u r) / (1 - rate), r(i) =
// sqrt(sum_j (A(i, j) U(j))^2) the size of the rounding of row i when its
// terms round independently (solvers/refinement.hpp), 1 / (1 - rate) the
// share a slow iteration adds (solvers/convergence.hpp).  M is the
// consistent mass of the velocity (the density times int N_i N_j, the mass
// the elements assemble); A^-1 M E_k(n-1) and e_k(n) ride the floor's own
// solve as further right-hand sides.
//
// The accuracy the steps have built up is CARRY_SAFETY times the root mean
// square over the samples of their largest |E_k| of the velocity, over the
// largest velocity of the steps so far; it is the accuracy the flow pass of
// the step states, and the run stops when it passes both EPSTR and the
// accuracy limit.
#pragma once

#include <vector>

#include "core/element_context.hpp"
#include "solvers/convergence.hpp"
#include "solvers/refinement.hpp"

namespace flowfe {

// Whether the pass carries its errors to the next step: the flow pass of a
// transient run, not the preliminary run of a step.
bool carries_step_errors(const ElemCtx& c);

// The steps of the run after the current one.
int steps_after(const ElemCtx& c);

// M E_k(n-1) of each sample at the velocity equations of the pass (SAMPLES
// x NEQ values side by side), for the floor's solve; empty when the pass
// carries nothing (a steady run, pass 2, the first step, the preliminary
// run of a step).
std::vector<double> carried_load(const ElemCtx& c);

// What the floor's solve of the pass gives for the samples: their carried
// `load` (carried_load) and their own rounding of the step, with the
// patterns of signs of the step (none when the pass carries nothing).
StepRounding step_rounding(const ElemCtx& c, const std::vector<double>& load);

// After the flow pass of a transient step has ended on decision `d`: the
// errors E_k(n) into c.accuracy, and the accuracy they leave, plus SAFETY
// times the rest the iteration still had, as the accuracy of the pass
// (d.accuracy).  Past both EPSTR and the accuracy limit the run stops,
// naming the step and, for a penalty system (whose rounding is
// proportional to PENALT), the largest PENALT that keeps the steps within
// the limit.
void carry_step_errors(ElemCtx& c, Decision& d);

}  // namespace flowfe
