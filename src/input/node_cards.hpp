// Node cards and the equation numbering of the input stage.
//
// Each node card gives the node number, eleven constraint codes and three
// coordinates as a free list.  Some codes are forced (temperature, wall
// pressure and wall LDL are always fixed; the pressure with a penalty
// formulation; fields 1-4 for heat-only runs), the codes are kept in ICODE and
// the free fields are numbered in card order.  A node without a card is fully
// constrained, with a warning on the listing.
#pragma once

#include <cstdint>
#include <span>

#include "core/work.hpp"
#include "input/input_data.hpp"
#include "solvers/equation_numbering.hpp"

namespace flowfe {

class Units;
struct Switches;

// The forced codes of one node (row `codes` of 11 values, 1-based view).
void force_codes(std::int32_t* codes, int ipenal, int indfl);
// Numbers the free fields of one node from `neq` + 1 on (fields 5, 9, 11 never).
void number_node(std::int32_t* id, int& neq);

// A run of fields numbered together, `first` to `last` ascending.
struct FieldBlock {
  int first, last;
};
// Numbers ID block by block: for each block in turn, the nodes 1 to np and
// within a node the block's fields.  With `codes` an entry 0 (free) gets the
// next number and any other entry 0; without, a positive entry gets the next
// number and any other 0.  Numbers follow `last`; returns the last one given.
int number_blocks(IMat ID, int np, std::span<const FieldBlock> blocks, bool codes, int last = 0);

// RDNODE: the NP node cards, their numbering and echo; fills ID (d.LID), CORD
// (d.LCORD), ICODE (d.LICODE) and d.NEQF.
void RDNODE(Units& units, Work& work, int iulaz, int iizlaz, const Switches& sw, InputData& d);


// The first node whose free pressure (ICODE(4,p) = 0) the node-order
// numbering of a pass would put before every free velocity (fields 1 to 3)
// of the elements that hold it, while some of them has one; 0 when there is
// none.  The profile factorisation meets a zero pivot at such a pressure:
// nothing eliminated before it reaches its zero diagonal.
int pressure_before_velocities(IMat ICODE, int np, const ElementNodes& elements);

// NUMPRL (MBAND = 1): the equations of ID (positive entries) numbered again
// with every pressure delayed after the velocity equations of its elements
// (number_delayed over the fields 1, 2, 3, 4, 6, 7, 8, 10); NEQF the count.
// With PENALT > 0 the pressure of every node is numbered too.
void NUMPRL(IMat ID, int& neqf, int np, double penalt, const ElementNodes& elements);
// Older numberings of ID(11,NP) holding constraint codes (0 free), each
// returning the count in NEQF.  With PENALT > 0 a field is fixed first (NUMEQ1
// and NUMEQ2: field 3 for NETIP 2, field 4 for NETIP 3; NUMEQ3: field 4).
// NUMEQ1: NETIP 2 node by node over fields 1-4; NETIP 3 fields 1-3, then 4.
// NUMEQ2, NUMEQ3: NETIP 2 fields 1-2, then 4, then 3; NETIP 3 fields 1-3, then 4.
// Fields outside these blocks (and every field for any other NETIP) hold
// codes, not numbers, and are set to 0: they get no equation.
void NUMEQ1(IMat ID, int& NEQF, int NP, double PENALT, int NETIP);
void NUMEQ2(IMat ID, int& NEQF, int NP, double PENALT, int NETIP);
void NUMEQ3(IMat ID, int& NEQF, int NP, double PENALT, int NETIP);

// RDNOD0: the older node cards, NP cards (I5,1X,3(I2),2X,3F10.6,I5) with the
// node number, NDOF codes (the layout carries one I2 field per code) and the
// coordinates; the free codes of each card are numbered at once in card order
// (NEQ the count) and the nodes echoed in the same layout after the heading.
// A node number outside 1 to NP ends the run naming the card.
void RDNOD0(Units& units, IMat ID, RMat CORD, int NP, int IULAZ, int IIZLAZ, int NDOF, int& NEQ);

// SCATND: A(field,node) = V(i) for the N (node, field) pairs of PAIRS(2,N).
// Pairs naming a field or node outside A are skipped, and N is bounded by the
// lengths of V and PAIRS.
void SCATND(RMat A, RVec V, IMat PAIRS, int N);

// IDPRCD: the number of element pressure values kept per element.
int IDPRCD(double penalt, int netip, int ndim);

}  // namespace flowfe
