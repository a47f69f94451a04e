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
  explicit RunStop(int exit_status, const std::string& why = "", bool normal = false)
      : std::runtime_error(why), status(exit_status), normal_end(normal) {}
  int status;
  // The run came to its normal end, every file written: its files are
  // complete whatever the status says of it.
  bool normal_end;
};

// Ends the run with a failure status; the message has been printed already.
[[noreturn]] inline void stop_run(const std::string& why = "") { throw RunStop(1, why); }
// Ends the run normally, with the exit status `status` (0 unless the end has
// more to say than that the run is whole).
[[noreturn]] inline void end_run(int status = 0) { throw RunStop(status, "", true); }

}  // namespace flowfe
