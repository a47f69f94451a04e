// List-directed forms: writing a line of values with their default fields,
// and reading values separated by blanks, commas or line ends, with repeat
// counts, null values and '/' ending the list.
#include "core/record_io.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/record_io_numbers.hpp"

namespace flowfe::fio {

namespace {

bool is_sep(char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; }

}  // namespace

void list_write_to(std::string& out, std::span<const Item> items) {
  out.clear();
  out.push_back(' ');
  Field f;
  for (const Item& it : items) {
    switch (it.kind()) {
      case Item::Kind::Text:
        out.append(it.as_text());
        break;
      case Item::Kind::Int:
        format_int(f, it.as_int(), 12, -1, false);
        out.append(f.b, static_cast<std::size_t>(f.n));
        break;
      case Item::Kind::Real: {
        // 1PE25.16 with its default exponent has three exponent digits exactly
        // when they are needed (it is then 1PE25.16E3); otherwise its first
        // column is blank and the rest is 1PE24.16.
        format_e(f, it.as_real(), 25, 16, 0, 1, 'E', false);
        const char* ep = std::find(f.b, f.b + f.n, 'E');
        if (f.b + f.n - ep != 5 && f.n == 25 && f.b[0] == ' ') {
          std::memmove(f.b, f.b + 1, 24);
          f.n = 24;
        }
        out.append(f.b, static_cast<std::size_t>(f.n));
        break;
      }
    }
  }
}

std::string list_write(std::span<const Item> items) {
  std::string s;
  list_write_to(s, items);
  return s;
}

ListReader::ListReader(std::span<const Target> targets)
    : targets_(targets.begin(), targets.end()) {
  done_ = targets_.empty();
}

namespace {

[[noreturn]] void list_fail(int index, std::string_view token, const char* what,
                            std::string_view line) {
  throw FormatError("CANNOT READ \"" + std::string(token) + "\" AS " + what, index + 1,
                    std::string(line));
}

bool parse_list_real(std::string_view tok, double& v) {
  if (tok.empty() || tok.size() > 200) return false;
  char buf[220];
  int b = 0;
  std::size_t i = 0;
  if (tok[i] == '+' || tok[i] == '-') {
    if (tok[i] == '-') buf[b++] = '-';
    ++i;
  }
  int ndig = 0;
  bool point = false;
  for (; i < tok.size(); ++i) {
    const char c = tok[i];
    if (c >= '0' && c <= '9') {
      buf[b++] = c;
      ++ndig;
    } else if (c == '.' && !point) {
      buf[b++] = c;
      point = true;
    } else {
      break;
    }
  }
  if (ndig == 0) return false;
  if (i < tok.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tok[i])));
    if (c == 'E' || c == 'D' || c == 'Q')
      ++i;
    else if (c != '+' && c != '-')
      return false;
    buf[b++] = 'e';
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) buf[b++] = tok[i++];
    if (i >= tok.size()) return false;
    for (; i < tok.size(); ++i) {
      if (tok[i] < '0' || tok[i] > '9') return false;
      buf[b++] = tok[i];
    }
  }
  auto r = std::from_chars(buf, buf + b, v);
  if (r.ec == std::errc::result_out_of_range) {
    std::string tmp(buf, static_cast<std::size_t>(b));
    v = std::strtod(tmp.c_str(), nullptr);
    return !std::isinf(v);
  }
  return r.ec == std::errc() && r.ptr == buf + b;
}

// A repeat count r* at line[i]: moves i past the '*' and returns r (at most
// ntargets); 1, with i unmoved, when the value has none.
int repeat_count(std::string_view line, std::size_t& i, int index, int ntargets) {
  const std::size_t n = line.size();
  std::size_t j = i;
  while (j < n && line[j] >= '0' && line[j] <= '9') ++j;
  if (j == i || j >= n || line[j] != '*') return 1;
  std::int64_t r = 0;
  parse_int(line.substr(i, j - i), r);
  if (r <= 0) list_fail(index, line.substr(i, j + 1 - i), "A REPEAT COUNT", line);
  i = j + 1;
  return static_cast<int>(std::min<std::int64_t>(r, ntargets));
}

// True when nothing follows a repeat count r*: r null values.
bool nulls_only(std::string_view line, std::size_t i) {
  return i >= line.size() || is_sep(line[i]) || line[i] == '\r';
}

// The text of the value at line[i], i moved past it: a quoted text (a doubled
// quote reads as one, the text kept in `quoted`) or the run of characters up
// to the next separator.
std::string_view value_text(std::string_view line, std::size_t& i, std::string& quoted,
                            bool& is_quoted) {
  const std::size_t n = line.size();
  is_quoted = line[i] == '\'' || line[i] == '"';
  if (!is_quoted) {
    const std::size_t s = i;
    while (i < n && !is_sep(line[i]) && line[i] != '\r') ++i;
    return line.substr(s, i - s);
  }
  const char q = line[i++];
  quoted.clear();
  while (i < n) {
    if (line[i] == q) {
      if (i + 1 < n && line[i + 1] == q) {
        quoted.push_back(q);
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    quoted.push_back(line[i++]);
  }
  return quoted;
}

// Stores the value `tok` into target t (value `index` of the list): an
// integer within the target's range, a real, or a text.
void store_value(const Target& t, std::string_view tok, bool is_quoted, int index,
                 std::string_view line) {
  switch (t.kind()) {
    case Target::Kind::Int:
    case Target::Kind::Int64: {
      std::int64_t v = 0;
      if (is_quoted || !parse_int(tok, v)) list_fail(index, tok, "AN INTEGER", line);
      if (t.kind() == Target::Kind::Int64) {
        t.as_int64() = v;
        break;
      }
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        list_fail(index, tok, "AN INTEGER", line);
      t.as_int() = static_cast<int>(v);
      break;
    }
    case Target::Kind::Real: {
      double v = 0.0;
      if (is_quoted || !parse_list_real(tok, v)) list_fail(index, tok, "A REAL", line);
      t.as_real() = v;
      break;
    }
    case Target::Kind::Text:
      t.as_text().assign(tok);
      break;
  }
}

}  // namespace

bool ListReader::feed(std::string_view line) {
  if (done_) return true;
  const std::size_t n = line.size();
  std::size_t i = 0;
  const int ntargets = static_cast<int>(targets_.size());
  std::string quoted;
  while (i < n && next_ < ntargets) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '/') {
      done_ = true;
      return true;
    }
    if (c == ',') {
      if (state_ != State::AfterValue) ++next_;  // null value
      state_ = State::AfterComma;
      ++i;
      continue;
    }
    // A value, possibly with a repeat count r*; r* alone is r null values.
    const std::size_t start = i;
    const int repeat = repeat_count(line, i, next_, ntargets);
    if (i != start && nulls_only(line, i)) {
      next_ = std::min(ntargets, next_ + repeat);
      state_ = State::AfterValue;
      continue;
    }
    bool is_quoted = false;
    const std::string_view tok = value_text(line, i, quoted, is_quoted);
    for (int r = 0; r < repeat && next_ < ntargets; ++r, ++next_)
      store_value(targets_[static_cast<std::size_t>(next_)], tok, is_quoted, next_, line);
    state_ = State::AfterValue;
  }
  if (next_ >= ntargets) done_ = true;
  return done_;
}

void read_list_line(std::string_view line, std::span<const Target> targets) {
  ListReader rd(targets);
  if (!rd.feed(line))
    throw FormatError("END OF RECORD: " + std::to_string(rd.filled()) + " OF " +
                          std::to_string(targets.size()) + " VALUES READ",
                      rd.filled() + 1, std::string(line));
}

}  // namespace flowfe::fio
