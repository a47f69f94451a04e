// Runs the whole program (start-up, input stage and, when the deck asks for
// it, an empty time loop) on a deck in a fresh scratch directory, answering
// the console prompts from a string.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "driver/run.hpp"
#include "input/input.hpp"
#include "core/test_dir_support.hpp"

namespace flowfe {

struct DeckRun {
  int status = -1;
  std::string screen, listing, graphics;
};

inline std::string data_file(const std::string& name) {
  return read_file(std::string(FLOWFE_SOURCE_DIR) + "/tests/input/data/" + name);
}

// Writes `deck` as "deck.dat" in the current directory and runs the program on
// it with the given console answers; `run` keeps WORK for inspection.
// With `whole_program` the program's own stages run (input, option check and
// the time steps); otherwise only the input stage and an empty time loop.
inline DeckRun run_deck(Run& run, const std::string& deck,
                        const std::string& answers = "deck.dat\n\n\n",
                        bool whole_program = false) {
  write_file("deck.dat", deck);
  std::ostringstream screen;
  std::istringstream keys(answers);
  run.units.set_console(&screen, &keys);
  Stages stages;
  if (whole_program)
    stages = default_stages();
  else
    stages.input = INPUT;
  DeckRun r;
  r.status = MAINPR(run, stages);
  r.screen = screen.str();
  r.listing = read_file("deck.lst");
  r.graphics = read_file("deck.unv");
  run.units.set_console(&std::cout, &std::cin);
  return r;
}

// Replaces line `line_no` (1-based) of `deck`.
inline std::string with_line(const std::string& deck, int line_no, const std::string& text) {
  std::istringstream in(deck);
  std::ostringstream out;
  std::string line;
  for (int i = 1; std::getline(in, line); ++i) out << (i == line_no ? text : line) << '\n';
  return out.str();
}

}  // namespace flowfe
