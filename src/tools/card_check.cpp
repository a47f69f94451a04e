/*
 * Writes records only when every field fits, and ends the run with a screen message when one does
 * not or when a mesh is refused.
 */
#include "tools/card_check.hpp"

#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

void write_card(Units& units, int iunit, std::string_view layout,
                std::span<const fio::Item> items, std::string_view card, long number) {
  // The buffer is reused from call to call in each thread; format_to returns how many records it
  // holds.
  thread_local std::vector<std::string> records;
  const int nrec = fio::format_to(records, layout, items);
  for (int i = 0; i < nrec; ++i) {
    const std::string& rec = records[static_cast<std::size_t>(i)];
    // An asterisk marks a field too narrow for its value; every record is checked before any is
    // written, so the file gets no partial card.
    if (rec.find('*') == std::string::npos) continue;
    const std::string file = units.final_name(iunit);
    // The unit is closed before the run stops, with its name taken first for the message.
    units.close(iunit, true);
    const std::string msg = file + ": the " + std::string(card) + " " + std::to_string(number) +
                            " has a value too wide for its field in the layout " +
                            std::string(layout) + " (\"" + rec + "\"); nothing was written";
    units.write_line(SCREEN, msg);
    stop_run(msg);
  }
  for (int i = 0; i < nrec; ++i) units.write_line(iunit, records[static_cast<std::size_t>(i)]);
}

void refuse_mesh(Units& units, const std::string& what) {
  units.write_line(SCREEN, what);
  stop_run(what);
}

}  // namespace flowfe
