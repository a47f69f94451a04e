// Layout strings: the parser that turns a layout's text into nodes, the cache
// that parses each text once, and the record and field counts derived from a
// layout.
#include "core/record_io_layout.hpp"

#include <cctype>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace flowfe::fio {

namespace {

[[noreturn]] void bad_layout(std::string_view text, const std::string& why) {
  throw FormatError("BAD LAYOUT " + std::string(text) + ": " + why, 0, std::string(text));
}

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view text) : s_(text) {}

  std::unique_ptr<Layout> parse() {
    auto L = std::make_unique<Layout>();
    L->text = std::string(s_);
    lay_ = L.get();
    skip_blanks();
    // The outer parentheses are optional.
    if (pos_ < s_.size() && s_[pos_] == '(') {
      std::size_t end = s_.find_last_not_of(" \t");
      if (end != std::string_view::npos && s_[end] == ')') {
        ++pos_;
        s_ = s_.substr(0, end);
      }
    }
    parse_list(0);
    Node end;
    end.op = Op::End;
    L->nodes.push_back(end);
    // Reversion must reach a value-taking descriptor, or it would loop forever.
    for (std::size_t i = static_cast<std::size_t>(L->reversion); i < L->nodes.size(); ++i)
      if (takes_value(L->nodes[i].op)) L->has_values = true;
    return L;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  Layout* lay_ = nullptr;

  void skip_blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  char peek() {
    skip_blanks();
    return pos_ < s_.size()
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_])))
               : '\0';
  }
  bool digit_next() {
    skip_blanks();
    return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9';
  }
  // Reads an unsigned number (blanks inside are ignored); -1 when none.
  int number() {
    if (!digit_next()) return -1;
    long v = 0;
    while (digit_next()) {
      v = v * 10 + (s_[pos_++] - '0');
      if (v > 100000000) bad_layout(lay_->text, "number too large");
    }
    return static_cast<int>(v);
  }
  [[noreturn]] void fail(const std::string& why) { bad_layout(lay_->text, why); }

  void add(const Node& n) { lay_->nodes.push_back(n); }

  void literal(char quote, int rep) {
    if (rep != -1) fail("repeat count before a literal");
    ++pos_;  // opening quote
    Node n;
    n.op = Op::Lit;
    n.lit_off = static_cast<std::uint32_t>(lay_->literals.size());
    for (;;) {
      if (pos_ >= s_.size()) fail("unterminated literal");
      char c = s_[pos_++];
      if (c == quote) {
        if (pos_ < s_.size() && s_[pos_] == quote) {
          lay_->literals.push_back(quote);
          ++pos_;
          continue;
        }
        break;
      }
      lay_->literals.push_back(c);
    }
    n.lit_len = static_cast<std::uint32_t>(lay_->literals.size()) - n.lit_off;
    add(n);
  }

  // Parses items up to the closing parenthesis of the current level (or the end).
  void parse_list(int depth) {
    for (;;) {
      char c = peek();
      if (c == '\0') {
        if (depth > 0) fail("missing ')'");
        return;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') {
        if (depth == 0) fail("unbalanced ')'");
        return;
      }
      int sign = 1;
      if (c == '-' || c == '+') {
        sign = c == '-' ? -1 : 1;
        ++pos_;
        if (!digit_next()) fail("sign without a scale factor");
      }
      int rep = number();
      c = peek();
      if (sign < 0 && c != 'P') fail("negative count");
      if (c == '\0') fail("count without a descriptor");
      if (c == '\'' || c == '"') {
        literal(s_[pos_], rep);
        continue;
      }
      if (rep == 0 && c != 'P' && c != 'X') fail("zero repeat count");
      ++pos_;
      Node n;
      n.rep = rep < 0 ? 1 : rep;
      switch (c) {
        case '(': {
          if (depth + 1 >= kMaxDepth) fail("groups nested too deeply");
          n.op = Op::Open;
          const int open = static_cast<int>(lay_->nodes.size());
          add(n);
          if (depth == 0) lay_->reversion = open;
          parse_list(depth + 1);
          ++pos_;  // ')'
          Node close;
          close.op = Op::Close;
          close.link = open;
          lay_->nodes[static_cast<std::size_t>(open)].link = static_cast<int>(lay_->nodes.size());
          add(close);
          break;
        }
        case '/':
          n.op = Op::Slash;
          add(n);
          break;
        case ':':
          if (rep != -1) fail("count before ':'");
          n.op = Op::Colon;
          add(n);
          break;
        case 'P':
          if (rep < 0) fail("P without a scale factor");
          if (rep > 100) fail("scale factor too large");
          n.op = Op::P;
          n.rep = 1;
          n.w = sign * rep;
          add(n);
          break;
        case 'X':
          n.op = Op::X;
          n.w = rep < 0 ? 1 : rep;
          n.rep = 1;
          add(n);
          break;
        case 'H': {
          if (rep <= 0) fail("H without a count");
          if (pos_ + static_cast<std::size_t>(rep) > s_.size()) fail("H text runs past the end");
          n.op = Op::Lit;
          n.rep = 1;
          n.lit_off = static_cast<std::uint32_t>(lay_->literals.size());
          n.lit_len = static_cast<std::uint32_t>(rep);
          lay_->literals.append(s_.substr(pos_, static_cast<std::size_t>(rep)));
          pos_ += static_cast<std::size_t>(rep);
          add(n);
          break;
        }
        case 'T': {
          if (rep != -1) fail("count before T");
          n.op = Op::T;
          char t = peek();
          if (t == 'L' || t == 'R') {
            n.op = t == 'L' ? Op::TL : Op::TR;
            ++pos_;
          }
          n.w = number();
          if (n.w < (n.op == Op::T ? 1 : 0)) fail("T needs a column");
          add(n);
          break;
        }
        case 'S': {
          if (rep != -1) fail("count before S");
          char t = peek();
          n.op = Op::SS;
          if (t == 'P') {
            n.op = Op::SP;
            ++pos_;
          } else if (t == 'S') {
            ++pos_;
          }
          add(n);
          break;
        }
        case 'B': {
          // BN / BZ: blanks in numeric input fields are always ignored here.
          char t = peek();
          if (t != 'N' && t != 'Z') fail("unknown descriptor B");
          ++pos_;
          break;
        }
        case 'I':
          n.op = Op::I;
          n.w = number();
          n.e = -1;
          if (n.w < 0) fail("I without a width");
          if (peek() == '.') {
            ++pos_;
            n.e = number();
            if (n.e < 0) fail("I.m without m");
          }
          if (n.w > kMaxNumericWidth) fail("field too wide");
          add(n);
          break;
        case 'F':
        case 'E':
        case 'D':
        case 'G': {
          n.op = c == 'F' ? Op::F : c == 'E' ? Op::E : c == 'D' ? Op::D : Op::G;
          n.w = number();
          if (n.w < 0) fail(std::string(1, c) + " without a width");
          if (peek() != '.') fail(std::string(1, c) + " without decimals");
          ++pos_;
          n.d = number();
          if (n.d < 0) fail(std::string(1, c) + " without decimals");
          if ((n.op == Op::E || n.op == Op::G) && peek() == 'E') {
            ++pos_;
            n.e = number();
            if (n.e <= 0) fail("exponent width missing");
          }
          if (n.w > kMaxNumericWidth || n.d > kMaxNumericWidth) fail("field too wide");
          if (n.w == 0 && n.op != Op::F) fail("zero width");
          add(n);
          break;
        }
        case 'A':
          n.op = Op::A;
          n.w = number();
          if (n.w == 0) fail("A0");
          add(n);
          break;
        default:
          fail(std::string("unknown descriptor ") + c);
      }
    }
  }
};

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct LayoutCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Layout>, StringHash, std::equal_to<>> map;
};

LayoutCache& cache() {
  static LayoutCache c;
  return c;
}

struct Counter {
  int records = 1;
  void new_record() { ++records; }
  void other(const Node&) {}
  void value(const Node&, int) {}
};

// Counts the values of the first record (a card's fields).
struct FirstRecord {
  int records = 1;
  int values = 0;
  void new_record() { ++records; }
  void other(const Node&) {}
  void value(const Node&, int) {
    if (records == 1) ++values;
  }
};

}  // namespace

const Layout& layout(std::string_view text) {
  LayoutCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.map.find(text);
  if (it != c.map.end()) return *it->second;
  auto parsed = LayoutParser(text).parse();
  if (parsed->has_values) {
    // A card has at most 100 fields; the walk goes on just past them.
    FirstRecord fr;
    walk(*parsed, 101, fr);
    parsed->first_record_values = fr.values;
  }
  const Layout& ref = *parsed;
  c.map.emplace(std::string(text), std::move(parsed));
  return ref;
}

int records_needed(std::string_view layout_text, int ntargets) {
  const Layout& L = layout(layout_text);
  Counter c;
  walk(L, ntargets, c);
  return c.records;
}

int record_values(std::string_view layout_text) {
  return layout(layout_text).first_record_values;
}

}  // namespace flowfe::fio
