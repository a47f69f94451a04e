// flowfe-tools: the mesh preprocessors, converters and coupling tools of flowfe
// as subcommands of one program.  Each subcommand reads a flow deck through the
// input stage (no analysis), runs its tool and writes the tool's files into the
// current folder or the folder of -o.

#include <iostream>
#include <string>
#include <vector>

#include "core/run_guards.hpp"
#include "core/run_stop.hpp"
#include "tools/cli/cli.hpp"
#include "tools/cli/coupling_commands.hpp"
#include "tools/cli/gmsh_command.hpp"
#include "tools/cli/mesh_commands.hpp"

namespace {

using flowfe::cli::Command;
namespace cli = flowfe::cli;

// The subcommands, in the order of `flowfe-tools --help`.
const Command* const COMMANDS[] = {
    &cli::SURFACE_COMMAND,     &cli::MERGE_COMMAND,  &cli::SPLIT_COMMAND,
    &cli::CONVERT_COMMAND,     &cli::HALF_COMMAND,   &cli::SHELL_COMMAND,
    &cli::INPUT_CARDS_COMMAND, &cli::COORDS_COMMAND, &cli::TUBE_COMMAND,
    &cli::PROFILE_COMMAND,     &cli::MATCH_COMMAND,  &cli::WALL_STATS_COMMAND,
    &cli::BEZIER_COMMAND,      &cli::GMSH_COMMAND,
};

void list_commands() {
  std::cout << "usage: flowfe-tools <subcommand> [deck] [options]\n"
               "       flowfe-tools <subcommand> --help\n\n"
               "Each subcommand reads a flow deck (input stage only, no analysis) and writes\n"
               "its files into the current folder, or into the folder of -o DIR.\n\n"
               "subcommands:\n";
  for (const Command* c : COMMANDS) {
    std::string name(c->name);
    name.resize(13, ' ');
    std::cout << "  " << name << c->summary << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit fails as one to a full disk does: the
  // tool removes its staged file, says which file, and exits nonzero.
  flowfe::ignore_file_size_signal();
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    list_commands();
    return words.empty() ? 2 : 0;
  }
  const Command* cmd = nullptr;
  for (const Command* c : COMMANDS)
    if (c->name == words[0]) cmd = c;
  if (cmd == nullptr) {
    std::cerr << "flowfe-tools: unknown subcommand '" << words[0]
              << "' (flowfe-tools --help lists them)\n";
    return 2;
  }
  const std::string name(cmd->name);
  try {
    flowfe::cli::Args args(name, std::vector<std::string>(words.begin() + 1, words.end()));
    if (args.help()) {
      std::cout << "flowfe-tools " << name << ": " << cmd->summary << "\n\n" << cmd->help;
      return 0;
    }
    return cmd->run(args);
  } catch (const flowfe::cli::Error& e) {
    std::cout.flush();
    std::cerr << "flowfe-tools " << name << ": " << e.what() << '\n';
    return 2;
  } catch (const flowfe::RunStop& stop) {
    // The routine that stopped has printed its message.
    std::cout.flush();
    if (stop.status == 0) return 0;
    std::cerr << "flowfe-tools " << name << ": stopped with status " << stop.status << '\n';
    return stop.status;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "flowfe-tools " << name << ": " << e.what() << '\n';
    return 1;
  }
}
