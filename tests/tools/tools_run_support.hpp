// Runs of the flowfe-tools program from the tests: the command runs in the
// current (scratch) directory with its standard input from a string; its exit
// status, standard output and standard error come back.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/test_dir_support.hpp"

namespace flowfe::testing {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// `args` is appended to the program path as it stands (quote where needed).
inline ToolRun run_tools(const std::string& args, const std::string& input = "") {
  write_file("tools-stdin.txt", input);
  const std::string cmd = std::string("'") + FLOWFE_TOOLS_BINARY + "' " + args +
                          " < tools-stdin.txt > tools-stdout.txt 2> tools-stderr.txt";
  const int st = std::system(cmd.c_str());
  ToolRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = read_file("tools-stdout.txt");
  r.err = read_file("tools-stderr.txt");
  return r;
}

}  // namespace flowfe::testing
