#include "tools/cli/mesh_commands.hpp"

#include <iostream>

namespace flowfe::cli {

namespace {

int pending(Args& args) {
  std::cerr << "flowfe-tools " << args.command() << ": not built\n";
  return 2;
}

}  // namespace

const Command SURFACE_COMMAND{"surface", "surface node cards (OGRANIC.DAT) or faces (3D.DAT)", "", pending};
const Command MERGE_COMMAND{"merge", "merge coincident nodes, write MERGE.DAT", "", pending};
const Command SPLIT_COMMAND{"split", "split hexahedra into tetrahedra, write MERGE.DAT", "", pending};
const Command CONVERT_COMMAND{"convert", "refine hexahedra into 10/5-node tetrahedra or 21-node hexahedra", "", pending};
const Command HALF_COMMAND{"half", "cut the mesh at z = 0, write the half model to OGRANIC.DAT", "", pending};
const Command SHELL_COMMAND{"shell", "write the wall as a shell model to SHELL.DAT", "", pending};
const Command INPUT_CARDS_COMMAND{"input-cards", "node or side card fragments in INPUT.DAT", "", pending};
const Command COORDS_COMMAND{"coords", "coordinate and node tools, deck with the moved nodes", "", pending};
const Command TUBE_COMMAND{"tube", "fill tube cross-sections by transfinite interpolation", "", pending};
const Command PROFILE_COMMAND{"profile", "print the Hagen-Poiseuille profile of a tube", "", pending};

}  // namespace flowfe::cli
