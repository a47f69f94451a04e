// The inner product of the skyline kernels.
#pragma once

namespace flowfe::solvers {

// Sum of a[i]*b[i] for i = 0..n-1; 0.0 when n < 1.  The sum is formed in
// sixteen interleaved partial sums that are added in a fixed order at the end,
// so the result does not depend on the instruction set chosen at run time and
// repeats exactly from run to run.
double DOT(const double* a, const double* b, long n);

}  // namespace flowfe::solvers
