/*
 * Moves the heading between a string and 80 integer words; reading keeps only each word's low
 * byte.
 */
#include "core/run_state.hpp"

namespace flowfe {

std::string TTLGET(const std::int32_t* iw) {
  std::string t(80, ' ');
  for (int i = 0; i < 80; ++i) t[i] = static_cast<char>(iw[i] & 0xFF);
  return t;
}

void TTLPUT(std::int32_t* iw, const std::string& title) {
  for (int i = 0; i < 80; ++i) {
    // Titles past 80 characters are cut and shorter ones padded with blanks; unsigned char keeps
    // high codes nonnegative.
    const unsigned char c = i < static_cast<int>(title.size()) ? title[i] : ' ';
    iw[i] = c;
  }
}

}  // namespace flowfe
