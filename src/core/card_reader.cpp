#include "core/card_reader.hpp"

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

bool is_comment(std::string_view line) {
  if (line.size() < 2 || line[0] != 'C') return false;
  // A card of a single "C" followed by the end of the line reads as "C " (the
  // card image is padded with blanks).
  return line[1] == ' ' || line[1] == '*' || line[1] == '-';
}

Card RDCARD(Units& units, int iunit) {
  for (;;) {
    std::string line = units.read_line(iunit);
    std::string image = fio::card_image(line);
    if (!is_comment(image)) return Card{std::move(image), units.line_number(iunit)};
  }
}

void parse_card(Units& units, int iunit, const Card& card, std::string_view layout,
                std::span<const fio::Target> targets) {
  units.parse_card(iunit, card.line, card.text, layout, targets);
}

void parse_list(Units& units, int iunit, const Card& card, std::span<const fio::Target> targets,
                std::string_view card_name) {
  fio::ListReader reader(targets);
  bool done = false;
  try {
    done = reader.feed(card.text);
  } catch (const fio::FormatError& e) {
    input_fault(units, card_name, card.line,
                "VALUE " + std::to_string(e.field) + " IS NOT A NUMBER: " + e.what());
  }
  (void)iunit;
  if (!done)
    input_fault(units, card_name, card.line,
                "THE CARD HOLDS " + std::to_string(reader.filled()) + " OF " +
                    std::to_string(targets.size()) + " VALUES");
}

void input_fault(Units& units, std::string_view card_name, long line, const std::string& text) {
  const std::string msg = "INPUT ERROR: " + std::string(card_name) + " CARD AT LINE " +
                          std::to_string(line) + ": " + text;
  units.write_list(SCREEN, {msg});
  if (units.is_open(56)) units.write_list(56, {msg});
  stop_run(msg);
}

std::string outside(std::string_view what, long long value, long long lo, long long hi) {
  return std::string(what) + " " + std::to_string(value) + " IS OUTSIDE " + std::to_string(lo) +
         " TO " + std::to_string(hi);
}

}  // namespace flowfe
