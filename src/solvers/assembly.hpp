// Adding element matrices and vectors into the skyline arrays.
//
// LM(ND) maps the element's local unknowns to global equations (0: none).
// SKE(ND, ND) is the element matrix by columns with leading dimension ND,
// SKE(i, j) coupling local equation i to local unknown j; RHSE(ND) the element
// vector.  Pointers address the first element; the formulas read them 1-based.
// MAXA gives the diagonal addresses of the layout (solvers/skyline_layout.hpp).
// With IMAT = 0 only the vector is added.
//
// Debug builds (FLOWFE_CHECKS) check every matrix address written against the
// column it belongs to and abort naming the routine, the entry and the column.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;
struct Switches;

// Profile layout SKYPRF: each pair is visited from the side of the larger
// equation number; entry (II, JJ), II <= JJ, goes to AU(MAXA(JJ) - (JJ - II))
// and its transpose to AL at the same address (the diagonal into both).
// Trace " ADDSTF" on the screen when sw.IDEBUG > 0.
void ADDSTF(double* AU, double* RHSVEC, double* AL, const double* SKE, const double* RHSE,
            const std::int32_t* MAXA, const std::int32_t* LM, int ND, int IMAT, Units& units,
            const Switches& sw);

// Packs the upper triangle of SKE row by row from the diagonal into
// SP(ND*(ND+1)/2): SKE(1,1..ND), SKE(2,2..ND), ..., SKE(ND,ND).
void UTPACK(const double* SKE, double* SP, int ND);

// Symmetric layout SKYSYM: adds the packed SP at ASYM(MAXA(JJ) + JJ - II),
// JJ the larger and II the smaller equation of the pair.
void ADDSYM(double* ASYM, const std::int32_t* MAXA, double* RHSVEC, const double* SP,
            const double* RHSE, const std::int32_t* LM, int ND, int IMAT);

// RHSVEC(LM(k)) += RHSE(k) for every LM(k) > 0.
void ADDRHS(double* RHSVEC, const double* RHSE, const std::int32_t* LM, int ND);

}  // namespace flowfe
