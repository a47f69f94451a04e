// The refusal of a deck that selects an option whose routines are not in the
// routine table.
#pragma once

namespace flowfe {

struct Run;
struct Routines;

// Stops a deck that selects an option whose routines are not in this build:
// prints on the screen and the listing a line naming the switch and its value,
// saying that the option is not in this build and naming the deck card and
// line the switch was read from (Run::option_lines), then stops the run.  The
// input stage calls it once the switches and the control blocks are set.
void check_supported_options(Run& run);
void check_supported_options(Run& run, const Routines& routines);

}  // namespace flowfe
