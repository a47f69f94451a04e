// Writers of deck fragments from a mesh in memory:
//   SHELLW  the wall of a hexahedral flow mesh as a shell model ("SHELL.DAT",
//           unit 49): wall nodes (no velocity equation, no prescribed value)
//           and the element faces whose four nodes are all wall nodes;
//   INPNOD  node cards with five constraint codes and field-5 prescribed-value
//           cards on the plane x = 0.005062 ("INPUT.DAT", unit 45);
//   INPSUR  side cards of the quadrilateral sides lying on 33 small circles
//           ("INPUT.DAT", unit 45).
// INPNOD and INPSUR end the run (end_run) after closing their file; INPSUR
// with no side to write writes no file and stops with a failure.  A card
// value too wide for its field removes the file and stops the run with a
// message (card_check.hpp).
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

inline constexpr int IUSHEL = 49;
inline constexpr int IUINP = 45;

// Faces are written for 8-node hexahedra only; with another NDIM the element
// group holds only the comment records.
void SHELLW(Units& units, const RMat& CORD, const IMat& NEL, int NDIM, int NP, int NET,
            const IMat& ID, const IMat& NZAD, int NUMZAD);

[[noreturn]] void INPNOD(Units& units, const RMat& CORD, int NP, const IMat& ID);

// Reads the elements 1 .. 13200 that the mesh has (NET bounds the scan); a
// mesh of more elements is refused before the file is opened.
[[noreturn]] void INPSUR(Units& units, const RMat& CORD, const IMat& NEL, int NDIM, int NET);

}  // namespace flowfe
