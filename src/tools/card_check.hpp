// Refusals of the mesh tools.  (Their cards are written through DeckCards,
// deck_cards.hpp, which turns to free cards where fixed fields are too narrow.)
#pragma once

#include <string>
#include <string_view>

namespace flowfe {

class Units;

// Refuses a mesh that a tool cannot serve whole: prints `what` on the screen
// ("flowfe-tools" and the command line show it) and stops the run with a
// failure status before any file is written.
[[noreturn]] void refuse_mesh(Units& units, const std::string& what);

}  // namespace flowfe
