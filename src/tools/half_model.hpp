// HALFZ: cuts a mesh of 8-node hexahedra at the plane z = 0 and writes the half
// with z >= 0 as a deck fragment of the older card layout into "OGRANIC.DAT"
// (unit 100): node cards, element cards and prescribed-velocity cards, each
// group followed by a free-format record with its count.  Nodes of cut
// elements that lie below the plane are pulled onto it (an element with five
// to seven of its nodes on or above it); elements that the plane cuts through
// their middle (fewer above, some below) are refused, naming the layer, before
// anything is written.  Nodes on the plane get the third velocity component
// fixed.  "On the plane" and "above it" are judged in parts of the size of the
// elements at the node, whatever the unit of length.  A card value too wide for its field
// removes the file and stops the run with a message (card_check.hpp).
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

class Units;

// The constraint codes of the last node card: a negative equation number keeps
// the code of the card before, so the codes carry from card to card and from
// one call to the next.  Owned by the caller; zero at start.
struct HalfzCodes {
  std::array<int, 5> code{};
};

// X(3,NP) and ID(11,NP) are changed for the pulled nodes (z = 0, x and y the
// means of the neighbouring nodes in the element's row, ID(1..2) = 1).  The
// row is taken as closed: the node before position 1 is position NDIM and the
// node after position NDIM is position 1.  IWNUM(2,NP) is work space: state
// (0 dropped, 1 retained, 2 pulled) and new number of every node.
void HALFZ(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
           const IMat& ID, const IMat& IWNUM, const IMat& NZAD, const RVec& ZADVR, int NUMZAD,
           HalfzCodes& carried);

}  // namespace flowfe
