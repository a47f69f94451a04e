// Refusal of data that a standalone motion tool cannot serve (a mesh too small
// for the node numbers it addresses, a table too short for what it is asked to
// hold): the message on the screen, then the stop.
#pragma once

#include <string>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

[[noreturn]] inline void refuse_data(Units& units, const std::string& text) {
  units.write(SCREEN, "(' ',A)", {text});
  stop_run(text);
}

// Stops unless the array of `have` nodes reaches node `need`.
inline void need_nodes(Units& units, const char* routine, long have, long need) {
  if (have < need)
    refuse_data(units, std::string(routine) + ": THE MESH HAS " + std::to_string(have) +
                           " NODES, NODE " + std::to_string(need) + " IS NEEDED");
}

}  // namespace flowfe
