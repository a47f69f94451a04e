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

#include "control/input_data.hpp"
#include "control/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// The forced codes of one node (row `codes` of 11 values, 1-based view).
void force_codes(std::int32_t* codes, int ipenal, int indfl);
// Numbers the free fields of one node from `neq` + 1 on (fields 5, 9, 11 never).
void number_node(std::int32_t* id, int& neq);
// METOD = 4: fields 1, 2 and 3 numbered again, each field by itself.
void number_per_field(IMat ID, int np);

// RDNODE: the NP node cards, their numbering and echo; fills ID (d.LID), CORD
// (d.LCORD), ICODE (d.LICODE) and d.NEQF.
void RDNODE(Units& units, Work& work, int iulaz, int iizlaz, const Switches& sw, InputData& d);

// NUMPRL (MBAND = 1, two-dimensional elements): velocities first, then the
// temperature, the pressures and last the transport-model fields.
void NUMPRL(IMat ID, int& neqf, int np, double penalt, int netip);
// IDPRCD: the number of element pressure values kept per element.
int IDPRCD(double penalt, int netip, int ndim);

}  // namespace flowfe
