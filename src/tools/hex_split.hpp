// Splits of an 8-node hexahedron into tetrahedra, and the writers that put the
// tetrahedra of a hexahedral mesh into "MERGE.DAT".
//
// Corner positions 1..4 run around one face, 5..8 around the opposite one, and
// position 4+m faces position m.  Tetrahedron m of hexahedron i is element
// 5(i-1)+m or 6(i-1)+m.  The writers neither merge nor renumber: they use the
// corner numbers of NEL as they stand, then close the file and end the run.
// Neighbouring hexahedra are split so that their tetrahedra meet face to face
// (see conforming_turns).  Every tetrahedron is written with a positive
// volume (tet_volume6).
#pragma once

#include <array>
#include <vector>

#include "core/work.hpp"

namespace flowfe {

class Units;

using TetTable5 = std::array<std::array<int, 4>, 5>;
using TetTable6 = std::array<std::array<int, 4>, 6>;

// The five-tetrahedron split: four corner tetrahedra and a central one.
inline constexpr TetTable5 SPLIT5 = {
    {{1, 3, 8, 4}, {1, 2, 6, 3}, {1, 5, 8, 6}, {1, 3, 6, 8}, {3, 6, 8, 7}}};
// The six-tetrahedron split around the body diagonal 3-5.
inline constexpr TetTable6 SPLIT6 = {
    {{1, 2, 4, 5}, {2, 3, 4, 5}, {2, 5, 6, 7}, {4, 5, 7, 8}, {2, 3, 5, 7}, {3, 4, 5, 7}}};
// The six-split with the second and third corner of every tetrahedron exchanged
// (the orientation used by the refining converters).
inline constexpr TetTable6 SPLIT6X = {
    {{1, 4, 2, 5}, {2, 4, 3, 5}, {2, 6, 5, 7}, {4, 7, 5, 8}, {2, 5, 3, 7}, {3, 5, 4, 7}}};

// A quarter turn of the corner positions about the axis through the faces
// 1-2-3-4 and 5-6-7-8: position p of a turned hexahedron is position
// QUARTER_TURN[p-1] of its column.  The turn exchanges the two classes of
// corners {1,3,6,8} and {2,4,5,7}.
inline constexpr std::array<int, 8> QUARTER_TURN = {2, 3, 4, 1, 6, 7, 8, 5};

// Every face diagonal of the five-split joins two corners of {1,3,6,8}, every
// face diagonal of the six-splits two corners of {2,4,5,7}.  Two neighbours
// split their shared face alike when their diagonals join the same two nodes.
// The nodes are coloured in two colours so that the two ends of every
// hexahedron edge differ (on a structured grid, the parity of i+j+k), the
// first hexahedron of every connected part keeping its corners; a hexahedron
// whose position 1 has the other colour is turned a quarter.  Then every
// face diagonal of every split joins nodes of one colour and the tetrahedra
// of neighbouring hexahedra meet face to face.
//
// Returns the turns (1 turned, 0 not) of the NET hexahedra.  A mesh whose
// edges close a cycle of odd length cannot be coloured so; the run is then
// stopped with a message naming a hexahedron on such a cycle.  A node number
// outside 1..NP is refused the same way.
std::vector<char> conforming_turns(Units& units, const IMat& NEL, int NP, int NET);
// Corner position p of hexahedron i, taking the turn into account.
inline int corner(const IMat& NEL, const std::vector<char>& turn, int i, int p) {
  return NEL(turn[static_cast<std::size_t>(i - 1)] ? QUARTER_TURN[p - 1] : p, i);
}

// Six times the signed volume of the tetrahedron of nodes a, b, c, d of
// X(3,*): positive when d lies on the side of the face a-b-c that the right
// hand's thumb points to, the sense the analysis element takes.
double tet_volume6(const RMat& X, int a, int b, int c, int d);

// The writers: NEL(NDIM+1,NET), positions 1..8 of each column read, each
// hexahedron split after its conforming turn.  SPL6T5 and SPL5T5 number their
// extra nodes NP+1 onward and place each at the centroid of its tetrahedron
// (the place of the bubble node), from the coordinates X(3,NP).  A mesh with
// NDIM below 8 has no eight corners per column and is refused before the file
// is opened.  Each ends the run (end_run) after closing "MERGE.DAT"; a card
// that overflows its layout removes the file and stops with a failure.
[[noreturn]] void SPL5C8(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL6T4(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL6T5(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL5T5(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET);
[[noreturn]] void SPL5T4(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET);

}  // namespace flowfe
