// Runs of the flowfe-tools program from the tests: the command runs in the
// current (scratch) directory with its standard input from a string; its exit
// status, standard output and standard error come back.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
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

// Deck node n's position, from the node cards of a deck's text (the gmsh
// importer's: number, eleven codes, x, y, z).
inline std::map<int, std::array<double, 3>> node_positions(const std::string& deck) {
  std::map<int, std::array<double, 3>> X;
  std::istringstream in(deck.substr(deck.find("C  NODES")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind("C  NETIP", 0) != 0) {
    std::istringstream w(line);
    int n = 0, code = 0;
    std::array<double, 3> x{};
    w >> n;
    for (int k = 0; k < 11; ++k) w >> code;
    w >> x[0] >> x[1] >> x[2];
    X[n] = x;
  }
  return X;
}

}  // namespace flowfe::testing
