// The rounding errors a transient run carries from step to step.
//
// Each step's answer carries the rounding of its own system and what is left
// of the errors of the steps before.  The previous level enters a step
// through its mass and the old share of its operator, so that with the
// step's matrix A = M / dt + theta K + P (P the penalty, which the
// divergence-free errors do not see) an error E(n-1) of the previous level
// leaves
//   E(n) = A^-1 M E(n-1) / (theta dt) - ((1 - theta) / theta) E(n-1) + e(n),
// e(n) the error of step n's own answer.  Slow modes keep what they are
// given (A^-1 M / dt near 1), fast ones lose it or, under Crank-Nicolson,
// keep it with its sign swapped, so that the recursion follows the damping
// the scheme gives each mode: errors level off once the flow has forgotten
// them.  The rounding of one step is no copy of the rounding of the step
// before: the errors add up as random errors do, as the square root of their
// number in the modes that keep them.  The run follows them with the SAMPLES
// samples of the floor (solvers/convergence.hpp), each its own pattern of
// signs every step: e_k(n) = z_k / (1 - rate), z_k = A^-1 (s_k u r) the
// sample's rounding of the step (solvers/floor_products.hpp) and 1 / (1 - rate)
// the share a slow iteration adds, plus what the iteration still had to go,
// along its last increment, the same in every sample (a leftover that the
// steps carry on coherently).  M is the consistent mass of the velocity (the
// density times int N_i N_j, the mass the elements assemble); the samples'
// loads M E_k(n-1) ride the floor's own solve as further right-hand sides.
//
// What the steps have built up, the root mean square over the samples of
// their largest |E_k| of the velocity over the largest velocity of the steps
// so far, is the estimate of the error of the flow pass of the step: the
// decision holds it against the limit as it holds a steady pass's floor.
#pragma once

#include <vector>

#include "core/element_context.hpp"
#include "solvers/convergence.hpp"
#include "solvers/floor_products.hpp"

namespace flowfe {

// Whether the pass carries its errors to the next step: the flow pass of a
// transient run, not the preliminary run of a step.
bool carries_step_errors(const ElemCtx& c);

// M E_k(n-1) of each sample at the velocity equations of the pass (SAMPLES
// x NEQ values side by side), for the floor's solve; empty when the pass
// carries nothing (a steady run, pass 2, the first step, the preliminary
// run of a step).
std::vector<double> carried_load(const ElemCtx& c);

// The right-hand sides of the floor's solve of the pass: the samples of its
// rounding, with the patterns of signs of the step, and their carried
// `load` (carried_load; none when empty).
FloorSamples floor_samples(const ElemCtx& c, const std::vector<double>& load);

// After the floor's solve of a pass that carries errors: what the samples of
// the earlier steps' errors leave in this step, from `w`, A^-1 of their
// carried loads, into the record (ConvergenceRecord::take_carried).
void take_step_errors(ElemCtx& c, const std::vector<double>& w);

// After the flow pass of a transient step has ended on decision `d`: the
// errors E_k(n) into c.accuracy, with the largest velocity of the steps and
// the estimate the errors came to.
void commit_step_errors(ElemCtx& c, const Decision& d);

}  // namespace flowfe
