// The state a run owns: the unit table, the work array and the shared switches.
// Routines take the pieces they need; the run hands them out.
#pragma once

#include <cstdint>

#include "control/switches.hpp"
#include "control/units.hpp"
#include "control/work.hpp"

namespace flowfe {

inline constexpr int IULAZ = 57;   // input deck
inline constexpr int IIZLAZ = 56;  // listing
inline constexpr int IGRAF = 59;   // graphics file

struct Run {
  explicit Run(std::int64_t ntot = NTOT_DEFAULT) : work(ntot) {}
  Units units;
  Work work;
  Switches sw;
};

// Program entry: sets the floating-point mode, runs the input stage and the time
// loop, and maps the way the run ended to the exit status.
int run_main();

}  // namespace flowfe
