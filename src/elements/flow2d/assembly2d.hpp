// Element assembly into the skyline layouts, as the quadrilateral element
// routines use it.
//   ADDSTF: unsymmetric profile, upper profile AU by columns and lower profile
//           AL by rows, diagonal last; entry (i,j), i <= j, of AU at
//           MAXA(j) - (j - i), entry (r,c), c < r, of AL at MAXA(r) - (r - c).
//   UTPACK / ADDSYM: symmetric skyline from the packed upper triangle.
//   ADDRHS: the vector alone.
// Positions whose LM entry is 0 are skipped.
#pragma once

#include <cstdint>

#include "control/work.hpp"

namespace flowfe::flow2d {

void ADDSTF(RVec AU, RVec RHS, RVec AL, RMat SKE, const double* RHSE, IVec MAXA,
            const std::int32_t* LM, int ND, int IMAT);
void UTPACK(RMat SKE, double* SP, int ND);
void ADDSYM(RVec A, IVec MAXA, RVec RHS, const double* SP, const double* RHSE,
            const std::int32_t* LM, int ND, int IMAT);
void ADDRHS(RVec RHS, const double* RHSE, const std::int32_t* LM, int ND);

}  // namespace flowfe::flow2d
