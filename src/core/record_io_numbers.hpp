// Number formatting for the record I/O module (internal; callers include
// core/record_io.hpp): one integer or real written into a field of w columns
// by Iw, Fw.d, Ew.d/Dw.d and Gw.d, with rounding half away from zero and
// asterisks when the value does not fit; and the integer parsing that the
// card and list readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/record_io_layout.hpp"

namespace flowfe::fio {

// Output field buffer.
struct Field {
  char b[kMaxNumericWidth + 700];
  int n = 0;
  void put(char c) { b[n++] = c; }
  void put(const char* s, int len) {
    std::memcpy(b + n, s, static_cast<std::size_t>(len));
    n += len;
  }
  void fill(char c, int len) {
    std::memset(b + n, c, static_cast<std::size_t>(len));
    n += len;
  }
};

// A signed decimal integer that is the whole of `tok` (no blanks): false when
// it is not one or lies outside the 64-bit range (`v` is then left as it was).
bool parse_int(std::string_view tok, std::int64_t& v);

// Iw.m (m < 0: no minimum digit count); SP when `plus`.
void format_int(Field& f, std::int64_t v, int w, int m, bool plus);

// Fw.d with scale factor k (the value is multiplied by 10^k).
void format_f(Field& f, double x, int w, int d, int k, bool plus);

// Ew.d / Dw.d (letter), exponent digits e (0: two, three when needed), scale k.
void format_e(Field& f, double x, int w, int d, int e, int k, char letter, bool plus);

// Gw.d[Ee]: fixed form when the rounded magnitude has 0..d integer digits.
void format_g(Field& f, double x, int w, int d, int e, int k, bool plus);

}  // namespace flowfe::fio
