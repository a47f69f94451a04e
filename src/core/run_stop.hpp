// The one way a run ends early or normally.
//
// A fatal condition prints its own message (screen and/or listing, as the
// routine that detects it says) and then throws RunStop.  `main` catches it,
// flushes and closes every open unit and exits with `status`: 0 for a normal
// end (the end lines, a check-only deck) and nonzero for a failure.
#pragma once

#include <stdexcept>
#include <string>

namespace flowfe {

struct RunStop : std::runtime_error {
  explicit RunStop(int exit_status, const std::string& why = "")
      : std::runtime_error(why), status(exit_status) {}
  int status;
};

// Ends the run with a failure status; the message has been printed already.
[[noreturn]] inline void stop_run(const std::string& why = "") { throw RunStop(1, why); }
// Ends the run normally.
[[noreturn]] inline void end_run() { throw RunStop(0); }

}  // namespace flowfe
