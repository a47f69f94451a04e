// Runs the whole program (start-up, input stage and, when the deck asks for
// it, an empty time loop) on a deck in a fresh scratch directory, answering
// the console prompts from a string.
#pragma once

#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "core/deck_cards_support.hpp"
#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "driver/run.hpp"
#include "input/input.hpp"
#include "input/input_data.hpp"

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

// Replaces the lines of `deck` that `lines` names (1-based), from the last
// up, so that a replacement by several lines leaves the numbers of the
// others as they were.
inline std::string with_lines(std::string deck, const std::map<int, std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    deck = with_line(deck, it->first, it->second);
  return deck;
}

// `lines` with the restart card of line `restart_line` set to IREST = irest
// (the card "    0    0" when `lines` leaves it as it is).
inline std::map<int, std::string> with_restart(std::map<int, std::string> lines, int restart_line,
                                               int irest) {
  std::string& card = lines.try_emplace(restart_line, "    0    0").first->second;
  card.replace(0, 5, irest == 1 ? "    1" : "    0");
  return lines;
}

// A deck fragment on unit 57, read in fixed columns or as free lists, and a
// listing on unit 56, in a scratch directory: the card readers' fixture.
struct Cards {
  TempDir dir;
  Units units;
  Switches sw;
  InputData d;
  Work work{4000};
  std::ostringstream screen;
  std::istringstream keys;
  explicit Cards(const std::string& deck, bool free = false) {
    units.set_console(&screen, &keys);
    write_file("d.dat", deck);
    units.open_read(57, "d.dat");
    units.set_free_cards(57, free);
    units.open(56, "l.lst");
    sw.LANG = 1;
  }
  std::string listing() {
    units.flush_all();
    return read_file("l.lst");
  }
};

// Two four-node quadrilaterals (6 nodes, mixed formulation) over two periods
// of 2 and 3 steps with one time function, in fixed columns: the deck's
// prescribed-value cards (their count card first) and its surface cards are
// the caller's.
inline std::string two_quads_deck(const std::string& prescribed,
                                  const std::string& surface = "") {
  std::ostringstream tail;
  testing::material_cards(tail, 1.0, 0, 0);
  testing::gravity_card(tail, "%10.2f", 0.0, 0.0, 0.0, 0.01);
  tail << prescribed;
  testing::initial_values_card(tail, "%10.2f");
  testing::time_function_cards(tail, {{0.0, 0.0}, {1.0, 1.0}, {9.0, 1.0}},
                               [](double v) { return testing::fmt("%10.3f", v); });
  return "TWO FOUR-NODE QUADRILATERALS\n"
         "    2\n"
         "         6    1    1    0    2    0    1    0    0    0    0\n"
         "    0    0    0   15      0.00     0.001    1    0    0    0    0\n"
         "    1    0\n"
         "    2     0.100\n"
         "    3     0.500\n"
         "  1 1 1 1 0 1 1 1 1 1 1 1   0.000  0.000  0.000\n"
         "  2 0 0 1 0 1 1 1 1 1 1 1   1.000  0.000  0.000\n"
         "  3 0 0 1 0 1 1 1 1 1 1 1   2.000  0.000  0.000\n"
         "  4 1 1 1 0 1 1 1 1 1 1 1   0.000  1.000  0.000\n"
         "  5 0 0 1 0 1 1 1 1 1 1 1   1.000  1.000  0.000\n"
         "  6 0 0 1 0 1 1 1 1 1 1 1   2.000  1.000  0.000\n"
         "    2         2    0    0    0\n"
         "    1    1    4 0.000D+00\n"
         "         1         1         2         5         4         1\n"
         "         2         2         3         6         5         2\n" +
         tail.str() + surface + "STOP\n";
}

}  // namespace flowfe
