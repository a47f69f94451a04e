// How often a text occurs in another (overlapping occurrences counted):
// the messages a run says once, on the screen or in the listing.
#pragma once

#include <string>

namespace flowfe::testing {

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

}  // namespace flowfe::testing
