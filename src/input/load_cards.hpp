// Prescribed values, time functions and surface tractions.
//
// A prescribed value sets one field of one node to a value scaled by a
// piecewise-linear time function (core/time_functions.hpp evaluates them).
#pragma once

#include <cstdint>
#include <vector>

#include "core/work.hpp"
#include "input/input_data.hpp"

namespace flowfe {

class Units;

// RDNZST: the count card NUMZAD, NUMST.
void RDNZST(Units& units, int iulaz, int iizlaz, InputData& d);
// RDZAD: the prescribed-value cards into NZAD (d.LNZAD) and ZADVR (d.LZADVR).
// The line of each card is returned in `lines` so that the time-function
// numbers can be checked once NTABFT is known.
void RDZAD(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d,
           std::vector<long>& lines);
// One value for each node and field: a second card of a node and field with
// another value or time function is refused naming both lines (the last card
// would win silently); the same value and function again is a warning.
void check_repeated_prescribed(Units& units, Work& work, const InputData& d,
                               const std::vector<long>& lines);
// Checks the time-function numbers of the prescribed values against NTABFT.
void check_zad_functions(Units& units, Work& work, const InputData& d,
                         const std::vector<long>& lines);
// RDTABF: the time-function cards into TABF (d.LTABF) and ITFMA (d.LITFMA).
void RDTABF(Units& units, Work& work, int iulaz, int iizlaz, InputData& d);
// RDSURF: the traction cards into NGPSI (d.LNGPSI).  A record whose nodes are
// not a side (plane) or a loadable face (solid) of its element is refused, and
// with a transport model (INDLDL not 0) so is a record marked to be loaded by
// time function 4 (word 4 plane, word 6 solid) in a deck with fewer functions.
void RDSURF(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d, int INDLDL = 0);


}  // namespace flowfe
