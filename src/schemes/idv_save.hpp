// IDVSAV: keeps the velocity equation numbers of the explicit-implicit scheme
// and numbers the pressure and temperature fields again.
#pragma once

#include <cstdint>

namespace flowfe {

// For every node: IDV(1..3,node) = ID(1..3,node), ID(1..3,node) = 0; then fields
// 4 and 5 are numbered again from 1 in node order (a field keeps an equation
// when its ID was nonzero).  NEQ returns the count of the new numbers.
void IDVSAV(std::int32_t* IDV, std::int32_t* ID, int NP, int& NEQ);

}  // namespace flowfe

namespace flowfe {

// FIXP6: pins the pressure of every sixth node (6, 12, ...) that has a free
// pressure in a pressure system of the profile layout: in the sub-steps
// ISTEP = 1 and 4 its diagonal A(MAXA(ID(4,n))) becomes 1.0e35 and its
// right-hand side V(ID(4,n)) 0, so its pressure comes out (practically) 0.
// Other sub-steps change nothing.  A and V are 1-based arrays passed by their
// first element; ID is (11, NP).  No routine of the analysis calls it.
void FIXP6(double* A, const std::int32_t* ID, double* V, const std::int32_t* MAXA, int ISTEP,
           int NP);

}  // namespace flowfe
