// The coupling subcommands: interface node matching, the artery-wall
// statistics and the Bezier reshaping of artery walls.
#pragma once

#include "tools/cli/cli.hpp"

namespace flowfe::cli {

extern const Command MATCH_COMMAND;
extern const Command WALL_STATS_COMMAND;
extern const Command BEZIER_COMMAND;

}  // namespace flowfe::cli
