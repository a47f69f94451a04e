// The numbering of the equations of a pass: which (node, field) pairs get an
// equation and in what order, from the constraint codes.  The input stage
// numbers the deck's equations with it, the iteration driver each pass's, and
// the pass solvers number a mixed system again when its order meets a zero
// pressure pivot (pressure_order.hpp).
#pragma once

#include <span>

#include "core/work.hpp"

namespace flowfe {

// The element connectivity a numbering may follow: NEL(NDIM+1,NET), node
// numbers in rows 1 to NDIM (entries outside 1 to NP are skipped).
struct ElementNodes {
  IMat NEL;
  int NET = 0;
  int NDIM = 0;
};

// Delayed pressure numbering.  Node by node in node order, the fields of
// `fields` (in that order) get the next number after `last` where `SRC` says
// so (with `codes` an entry 0 of SRC, without a positive entry), 0 otherwise;
// only the pressure (field 4) of a node p waits: it is numbered right after
// the fields of node q, the highest node of all elements that hold p (p
// itself when no element does).  Every pressure equation then follows the
// velocity equations of its elements, so the profile factorisation meets the
// pressure diagonal after the velocities that make it nonzero, while the
// profile stays that of the node order.  SRC may be ID itself.  Returns the
// last number given.
int number_delayed(IMat ID, IMat SRC, bool codes, std::span<const int> fields,
                   const ElementNodes& elements, int np, int last = 0);

// The equation numbering of pass `ipass` from the constraint codes: fields of
// the pass with code 0 get the next number, everything else 0, node by node.
// With `delayed` (MBAND = 1) each pressure waits until the velocities of the
// elements that hold its node are numbered (number_delayed).  Returns NEQ.
int number_pass(IMat ICODE, IMat ID, int NP, int ipass, const ElementNodes* delayed = nullptr);

// METOD = 4: fields 1, 2 and 3 numbered again, each field by itself.
void number_per_field(IMat ID, int np);

}  // namespace flowfe
