// The gmsh importer: a gmsh mesh file made into a flow deck.
#pragma once

#include "tools/cli/cli.hpp"

namespace flowfe::cli {

extern const Command GMSH_COMMAND;

}  // namespace flowfe::cli
