// The mesh subcommands: surface cards, merge, split, refining converters, half
// model, shell model, input-card fragments, coordinate and node tools, tube
// generator, and the analytic profile to compare a run against.
#pragma once

#include "tools/cli/cli.hpp"

namespace flowfe::cli {

extern const Command SURFACE_COMMAND;
extern const Command MERGE_COMMAND;
extern const Command SPLIT_COMMAND;
extern const Command CONVERT_COMMAND;
extern const Command HALF_COMMAND;
extern const Command SHELL_COMMAND;
extern const Command INPUT_CARDS_COMMAND;
extern const Command COORDS_COMMAND;
extern const Command TUBE_COMMAND;
extern const Command PROFILE_COMMAND;

}  // namespace flowfe::cli
