// Deck cards written by the tools, fixed when they fit and free when not.
//
// A tool that writes deck cards (a whole deck or a fragment to paste into one)
// collects them in a DeckCards and writes them on a unit it has opened.  Each
// card is formatted by its fixed layout.  When a value of a card that decks
// read by columns does not fit its field (the record layer would write
// asterisks), every card of the file is written as a free list instead: the
// same values in the same order, separated by blanks, integers whole and reals
// to ten digits (to seventeen, with a three-digit exponent, where ten would not
// give the value back).  A deck that takes such cards needs INDFOR = 1 on its
// card-format card; the screen says so, naming the first card that did not
// fit.  Node and prescribed-value cards are free lists in every deck: one whose
// fixed form does not fit, runs two fields together or passes column 100 is
// written free by itself, and the rest of the file stays as it is.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record_io.hpp"

namespace flowfe {

class Units;

class DeckCards {
 public:
  // How a deck reads the card: by the columns of its layout (unless the whole
  // deck is free), or as a free list whatever the deck's format.
  enum class Read { Columns, List };

  // `file` names the file in the screen message.
  explicit DeckCards(std::string file) : file_(std::move(file)) {}

  // One card by its fixed layout; `what` and `number` name it in the message
  // ("node card of node", 123456).
  void card(std::string_view layout, std::span<const fio::Item> items, std::string_view what,
            long number, Read read = Read::Columns);
  void card(std::string_view layout, std::initializer_list<fio::Item> items,
            std::string_view what, long number, Read read = Read::Columns) {
    card(layout, std::span<const fio::Item>(items.begin(), items.size()), what, number, read);
  }
  // A node or prescribed-value card (Read::List).
  void list_card(std::string_view layout, std::span<const fio::Item> items, std::string_view what,
                 long number) {
    card(layout, items, what, number, Read::List);
  }
  void list_card(std::string_view layout, std::initializer_list<fio::Item> items,
                 std::string_view what, long number) {
    card(layout, items, what, number, Read::List);
  }
  // A record that is not a card (a comment), by its layout, or a line as it is.
  void record(std::string_view layout, std::initializer_list<fio::Item> items);
  void line(std::string text);
  // The card-format card of a whole deck: INDFOR = 2 (fixed columns), or 1
  // when the cards are written free.  It is read fixed in every deck.
  void format_card();

  // The lines as write() writes them.
  std::vector<std::string> lines() const;

  // Whether the cards read by columns are written free.
  bool free() const { return chosen_free_ || !first_misfit_.empty(); }
  // Writes the cards read by columns free whether or not they fit (a free
  // deck asked for); the screen then says nothing of fields.
  void choose_free() { chosen_free_ = true; }

  // Writes every line on unit `iunit` (open for writing) and, when cards are
  // written free, says so on the screen.
  void write(Units& units, int iunit) const;

 private:
  struct Entry {
    std::string fixed;  // the record(s) of the fixed layout, or the line
    std::string free;   // the free list; empty for a line
    bool columns = false;
  };
  std::string file_;
  std::vector<Entry> entries_;
  std::string first_misfit_;  // the first card read by columns that does not fit
  std::string first_list_misfit_;
  long list_misfits_ = 0;
  bool chosen_free_ = false;
};

// The free list of `items`: integers whole, reals to ten significant digits
// (1PE16.9) or, where these do not read back as the value, to seventeen
// (1PE24.16E3), separated by blanks; one line for each record that `layout`
// makes of them (a card of thirteen fields and its continuation), joined by
// line ends.
std::string free_card(std::string_view layout, std::span<const fio::Item> items);

// Whether the real `v` written by the one-field `layout` ("(1P,E10.3)") reads
// back as the same value (no rounding, no asterisks).
bool reads_back(std::string_view layout, double v);

}  // namespace flowfe
