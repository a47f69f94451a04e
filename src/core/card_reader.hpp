// Card reader of the input deck.
//
// The deck is a text file of card images.  RDCARD fetches the next card that
// is not a comment ("C ", "C*" or "C-" in columns 1-2) and keeps its line
// number, so that every card-group reader can parse its fields out of the card
// by the card's layout or as a free list, and name the card and its line when a
// value is refused.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/record_io.hpp"

namespace flowfe {

class Units;

struct Card {
  std::string text;  // 100 characters, blank-padded
  long line = 0;     // line number in the deck
};

// True for a comment card.
bool is_comment(std::string_view line);
// RDCARD: the next card of `iunit` that is not a comment.  End of file ends the
// run with the message of the unit table.
Card RDCARD(Units& units, int iunit);

// Reads the targets out of the card by a fixed-column layout.  A field that does
// not fit its layout ends the run naming the file, line and field.
void parse_card(Units& units, int iunit, const Card& card, std::string_view layout,
                std::span<const fio::Target> targets);
inline void parse_card(Units& units, int iunit, const Card& card, std::string_view layout,
                       std::initializer_list<fio::Target> targets) {
  parse_card(units, iunit, card, layout,
             std::span<const fio::Target>(targets.begin(), targets.size()));
}

// Reads the targets out of the card as a free (list-directed) list.  The list
// must be complete within the card or be ended by a slash; otherwise, or when a
// value is not a number, the run ends with a message naming `card_name`.
void parse_list(Units& units, int iunit, const Card& card, std::span<const fio::Target> targets,
                std::string_view card_name);
inline void parse_list(Units& units, int iunit, const Card& card,
                       std::initializer_list<fio::Target> targets, std::string_view card_name) {
  parse_list(units, iunit, card, std::span<const fio::Target>(targets.begin(), targets.size()),
             card_name);
}

// A refused input value: one line on the screen and, when it is open, on the
// listing (56), naming the card and its line; then the run stops.
[[noreturn]] void input_fault(Units& units, std::string_view card_name, long line,
                              const std::string& text);

// "n IS OUTSIDE lo TO hi" for the messages of input_fault.
std::string outside(std::string_view what, long long value, long long lo, long long hi);

}  // namespace flowfe
