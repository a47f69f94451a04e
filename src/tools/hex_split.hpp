// Splits of an 8-node hexahedron into tetrahedra, and the writers that put the
// tetrahedra of a hexahedral mesh into "MERGE.DAT".
//
// Corner positions 1..4 run around one face, 5..8 around the opposite one, and
// position 4+m faces position m.  Tetrahedron m of hexahedron i is element
// 5(i-1)+m or 6(i-1)+m.  The writers neither merge nor renumber: they use the
// corner numbers of NEL as they stand, then close the file and end the run.
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

class Units;

using TetTable5 = std::array<std::array<int, 4>, 5>;
using TetTable6 = std::array<std::array<int, 4>, 6>;

// The five-tetrahedron split: four corner tetrahedra and a central one.
inline constexpr TetTable5 SPLIT5 = {{{1, 3, 8, 4}, {1, 2, 6, 3}, {1, 5, 8, 6}, {1, 3, 6, 8},
                                      {3, 6, 8, 7}}};
// The six-tetrahedron split around the body diagonal 3-5.
inline constexpr TetTable6 SPLIT6 = {{{1, 2, 4, 5}, {2, 3, 4, 5}, {2, 5, 6, 7}, {4, 5, 7, 8},
                                      {2, 3, 5, 7}, {3, 4, 5, 7}}};
// The six-split with the second and third corner of every tetrahedron exchanged
// (the orientation used by the refining converters).
inline constexpr TetTable6 SPLIT6X = {{{1, 4, 2, 5}, {2, 4, 3, 5}, {2, 6, 5, 7}, {4, 7, 5, 8},
                                       {2, 5, 3, 7}, {3, 5, 4, 7}}};

// The writers: NEL(NDIM+1,NET), positions 1..8 of each column read.  NP is read
// by SPL6T5 and SPL5T5 only (their extra nodes are NP+1 onward).  A mesh with
// NDIM below 8 has no eight corners per column: only the comment records are
// written for it.  Each ends the run (end_run) after closing "MERGE.DAT".
[[noreturn]] void SPL5C8(Units& units, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL6T4(Units& units, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL6T5(Units& units, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL5T5(Units& units, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL5T4(Units& units, const IMat& NEL, int NDIM, int NP, int NET);

}  // namespace flowfe
