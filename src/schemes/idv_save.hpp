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
