// The one stop of a singular system, whichever solver found it.
//
// A system is singular when some value of its solution is not fixed by its
// equations: a pressure level that no boundary holds, a pressure mode that
// no velocity sees, a value that no element term reaches.  The skyline
// solvers find it as a zero pivot (skipped, or cancelled to round-off), the
// sparse solver as a null pivot or an empty row; each may first print lines
// of its own (which pivot, the residual its solve left, remedies), and then
// every path ends here with the same message, so that one deck stops with
// the same words on every solver path.
//
// The equations of one deck are numbered differently on the paths (the
// delayed numbering puts each pressure after its velocities; the sparse
// solver pivots in its own order), so the message names the value by its
// node and field, not by its equation number.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace flowfe {

class Units;

// Where the singular system was met: the pass, the iteration of the pass
// from which its systems had the undetermined value, and the time step.
struct SolveSite {
  int pass = 0;
  int iteration = 0;
  int step = 0;
};

// The node and field that own an equation (0 and 0: none does).
struct EquationPlace {
  int node = 0;
  int field = 0;
};

// The numbering of a pass: ID holds LDID equation numbers per node, node by
// node (0: no equation).
struct EquationNumbering {
  std::span<const std::int32_t> ID;
  int LDID = 1;
};

// Of the equations listed, the one whose node comes first (then its field):
// the same value whatever order a solver met them in.  0 and 0 for an empty
// list or equations that no node owns.
EquationPlace first_place(const EquationNumbering& numbering, std::span<const int> equations);

// The values that modes of the system move most: `modes` holds vectors of
// n values one after another (solutions of A x = 0, or a factor's solution
// for a unit load at a pivot that was zero).  Each equation weighs the
// length of its row of an orthonormal basis of the space they span (the
// largest share of a unit mode it can take, the same for every basis of
// the space: two solvers that find different bases of one null space name
// the same values); the equations whose weight is at least half the
// largest, in order.  With one mode: where it is at least half its largest
// magnitude.  Empty when the modes are zero or not finite.
std::vector<int> mode_equations(std::span<const double> modes, std::size_t n);
inline std::vector<int> mode_equations(std::span<const double> mode) {
  return mode_equations(mode, mode.size());
}

// Writes the message of a singular system on the screen and, when it is
// open, in the listing (unit `listing`), and stops the run:
//   " SINGULAR SYSTEM: THE SOLUTION AT FIELD  4 OF NODE      25 IS
//    UNDETERMINED BY ITS EQUATIONS"
//   " IN PASS  1 FROM ITERATION    0 OF STEP     1"
//   " STOPPING CALCULATION"
[[noreturn]] void stop_singular_system(Units& units, int listing, const SolveSite& where,
                                       const EquationPlace& place);

}  // namespace flowfe
