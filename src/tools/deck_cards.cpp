/*
 * Collects a tool's deck output as entries that hold a fixed-layout text and, for cards, a
 * free-list text, and chooses between the two when lines are produced. card() formats both forms.
 * A list card that misfits switches to free at once. Column cards switch together in lines() once
 * any of them misfits or free is chosen, and write() then reports the misfits, so every card must
 * be added before lines() or write() is called.
 */
#include "tools/deck_cards.hpp"

#include <algorithm>
#include <vector>

#include "core/units.hpp"

namespace flowfe {

namespace {}  // namespace

bool reads_back(std::string_view layout, double v) {
  const std::string text = fio::format(layout, {v}).front();
  if (text.find('*') != std::string::npos) return false;
  double back = 0.0;
  const fio::Target t(back);
  try {
    fio::read_list_line(text, std::span<const fio::Target>(&t, 1));
  } catch (const fio::FormatError&) {
    return false;
  }
  return back == v;
}

namespace {

// The layout of a free list of these items: a real to ten digits, or to
// seventeen with a three-digit exponent where ten would not give it back.
std::string free_layout(std::span<const fio::Item> items) {
  // Items {7, 2.5} give "(1P,I0,1X,E16.9)": one blank between items, none before the first, and
  // each real choosing its own width.
  std::string layout = "(1P";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) layout += ",1X";
    if (items[i].kind() != fio::Item::Kind::Real)
      layout += ",I0";
    else
      layout += reads_back("(1P,E16.9)", items[i].as_real()) ? ",E16.9" : ",E24.16E3";
  }
  return layout + ")";
}

// The number of blank- or comma-separated words of a record.
std::size_t words(std::string_view rec) {
  std::size_t n = 0;
  bool in_word = false;
  for (char c : rec) {
    const bool sep = c == ' ' || c == ',';
    // A word starts at each non-separator after a separator or the start, so "  12,3 4" counts 3
    // and an all-blank record counts 0.
    if (!sep && !in_word) ++n;
    in_word = !sep;
  }
  return n;
}

}  // namespace

std::string free_card(std::string_view layout, std::span<const fio::Item> items) {
  // The items are split only when the layout needs several records; at 13 values a record, 21
  // items make lines of 13 and 8, each with its own free layout.
  const int nrec = fio::records_needed(layout, static_cast<int>(items.size()));
  const std::size_t per =
      nrec > 1 ? static_cast<std::size_t>(fio::record_values(layout)) : items.size();
  std::string text;
  // The at == 0 test gives an empty item list one pass and one line; the per == 0 break stops a
  // loop that would never advance.
  for (std::size_t at = 0; at < items.size() || at == 0; at += per) {
    const std::span<const fio::Item> part = items.subspan(at, std::min(per, items.size() - at));
    const std::vector<std::string> rec = fio::format(free_layout(part), part);
    if (at > 0) text += '\n';
    if (!rec.empty()) text += rec.front();
    if (per == 0) break;
  }
  return text;
}

void DeckCards::card(std::string_view layout, std::span<const fio::Item> items,
                     std::string_view what, long number, Read read) {
  const std::vector<std::string> recs = fio::format(layout, items);
  Entry e;
  bool fits = true;
  std::size_t nwords = 0;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i > 0) e.fixed += '\n';
    e.fixed += recs[i];
    fits = fits && recs[i].find('*') == std::string::npos;
    nwords += words(recs[i]);
    // A card ends at column 100.
    fits = fits &&
           (recs[i].size() <= 100 || recs[i].find_first_not_of(' ', 100) == std::string::npos);
  }
  // The free form is built for every card, since a column card turns free whenever any other card
  // misfits.
  e.free = free_card(layout, items);
  e.columns = read == Read::Columns;
  const std::string name = std::string(what) + " " + std::to_string(number);
  if (e.columns) {
    if (!fits && first_misfit_.empty())
      first_misfit_ = name + " (\"" + e.fixed + "\" by " + std::string(layout) + ")";
  } else if (!fits || nwords != items.size()) {
    // A list card is read by its words: fields that run together are no card.
    if (list_misfits_++ == 0)
      first_list_misfit_ = name + " (\"" + e.fixed + "\" by " + std::string(layout) + ")";
    // A list card goes free by itself: I2 fields holding 1 and 10 write " 110", one word for two
    // items. Every such card is counted, but only the first is named.
    e.fixed = e.free;
  }
  entries_.push_back(std::move(e));
}

void DeckCards::record(std::string_view layout, std::initializer_list<fio::Item> items) {
  for (std::string& r : fio::format(layout, items)) line(std::move(r));
}

void DeckCards::line(std::string text) { entries_.push_back(Entry{std::move(text), {}, false}); }

void DeckCards::format_card() {
  // The fixed text writes 2 and the free text writes 1 in the same I5 field; as a column entry,
  // lines() writes the 1 exactly when the deck is free.
  const std::vector<std::string> fixed = fio::format("(I5)", {2});
  const std::vector<std::string> free = fio::format("(I5)", {1});
  entries_.push_back(Entry{fixed.front(), free.front(), true});
}

std::vector<std::string> DeckCards::lines() const {
  const bool all_free = free();
  std::vector<std::string> out;
  for (const Entry& e : entries_) {
    const std::string& text = all_free && e.columns ? e.free : e.fixed;
    std::size_t at = 0;
    for (;;) {
      const std::size_t end = text.find('\n', at);
      // At the last piece end is npos, so substr runs to the end of the text; an empty text gives
      // one empty line.
      out.emplace_back(std::string_view(text).substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return out;
}

void DeckCards::write(Units& units, int iunit) const {
  const bool all_free = free();
  for (const std::string& l : lines()) units.write_line(iunit, l);
  // Choosing free alone prints nothing; this message needs a column card that misfits.
  if (all_free && !first_misfit_.empty())
    units.write_line(SCREEN, " " + file_ + ": the " + first_misfit_ +
                                 " does not fit its fixed fields; every card is written as a "
                                 "free list (a deck of these cards needs INDFOR = 1)");
  if (list_misfits_ > 0)
    units.write_line(SCREEN,
                     " " + file_ + ": the " + first_list_misfit_ +
                         " does not fit its fixed fields; " +
                         (list_misfits_ > 1 ? "it and " + std::to_string(list_misfits_ - 1) +
                                                  " more are written as free lists"
                                            : std::string("it is written as a free list")) +
                         " (read as such in every deck)");
}

}  // namespace flowfe
