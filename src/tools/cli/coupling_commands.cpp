/*
 * Table rows for the coupling subcommands whose help says they are not built; running any of them
 * prints that on standard error.
 */
#include "tools/cli/coupling_commands.hpp"

#include <iostream>

namespace flowfe::cli {

namespace {

int not_built(Args& args) {
  std::cerr << "flowfe-tools " << args.command() << ": not built\n";
  // Status 2 is also what main gives a refused command.
  return 2;
}

}  // namespace

const Command MATCH_COMMAND{"match", "match structural and fluid interface nodes (not built)",
                            "Not built yet.\n", not_built};
const Command WALL_STATS_COMMAND{"wall-stats", "artery-wall statistics of a result (not built)",
                                 "Not built yet.\n", not_built};
const Command BEZIER_COMMAND{"bezier", "reshape artery walls along Bezier curves (not built)",
                             "Not built yet.\n", not_built};

}  // namespace flowfe::cli
