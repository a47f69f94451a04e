// Card writing of the mesh tools with a check of every field.  A fragment card
// whose value does not fit its field (which the record layer writes as a field
// of asterisks) would paste into a deck as a broken card, so the check refuses
// it: the file is closed and removed, the message names the file, the card and
// the number it belongs to, and the run stops with a failure status.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/record_io.hpp"

namespace flowfe {

class Units;

// Writes the records that `layout` makes of `items` on unit `iunit`; `card`
// and `number` name the card in the message ("node card", 123456).
void write_card(Units& units, int iunit, std::string_view layout,
                std::span<const fio::Item> items, std::string_view card, long number);
inline void write_card(Units& units, int iunit, std::string_view layout,
                       std::initializer_list<fio::Item> items, std::string_view card,
                       long number) {
  write_card(units, iunit, layout, std::span<const fio::Item>(items.begin(), items.size()), card,
             number);
}

// Refuses a mesh that a tool cannot serve whole: prints `what` on the screen
// ("flowfe-tools" and the command line show it) and stops the run with a
// failure status before any file is written.
[[noreturn]] void refuse_mesh(Units& units, const std::string& what);

}  // namespace flowfe
