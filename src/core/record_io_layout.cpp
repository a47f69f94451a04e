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
      const char c = peek();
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
      parse_item(depth);
    }
  }

  // One descriptor as it stands in the text: its letter (upper case), the
  // count before it (-1 when none), the sign of that count (P alone may be
  // negative) and the group depth it stands at.
  struct Item {
    char letter;
    int rep;
    int sign;
    int depth;
  };
  using DescriptorReader = void (LayoutParser::*)(const Item&);
  struct Descriptor {
    char letter;
    DescriptorReader read;
  };

  // An optional sign before a count: -1 for '-', +1 otherwise.
  int count_sign() {
    const char c = peek();
    if (c != '-' && c != '+') return 1;
    ++pos_;
    if (!digit_next()) fail("sign without a scale factor");
    return c == '-' ? -1 : 1;
  }

  // A count and what follows it: a literal, or a descriptor read by the
  // routine the table gives for its letter.
  void parse_item(int depth) {
    const int sign = count_sign();
    const int rep = number();
    const char c = peek();
    if (sign < 0 && c != 'P') fail("negative count");
    if (c == '\0') fail("count without a descriptor");
    if (c == '\'' || c == '"') {
      literal(s_[pos_], rep);
      return;
    }
    if (rep == 0 && c != 'P' && c != 'X') fail("zero repeat count");
    const DescriptorReader read = reader_for(c);
    if (read == nullptr) fail(std::string("unknown descriptor ") + c);
    ++pos_;
    (this->*read)(Item{c, rep, sign, depth});
  }

  static DescriptorReader reader_for(char letter);

  // A node for the item, repeated by its count (once when it has none).
  static Node counted(const Item& it, Op op) {
    Node n;
    n.op = op;
    n.rep = it.rep < 0 ? 1 : it.rep;
    return n;
  }

  // A width after the letter; `what` names a missing one.
  int width(const std::string& what) {
    const int w = number();
    if (w < 0) fail(what);
    return w;
  }

  // (...): a group, its items, and the link between its two ends.  The last
  // group at the outer level is where reversion resumes.
  void group(const Item& it) {
    if (it.depth + 1 >= kMaxDepth) fail("groups nested too deeply");
    const int open = static_cast<int>(lay_->nodes.size());
    add(counted(it, Op::Open));
    if (it.depth == 0) lay_->reversion = open;
    parse_list(it.depth + 1);
    ++pos_;  // ')'
    Node close;
    close.op = Op::Close;
    close.link = open;
    lay_->nodes[static_cast<std::size_t>(open)].link = static_cast<int>(lay_->nodes.size());
    add(close);
  }

  // n/: the end of a record, n times.
  void slash(const Item& it) { add(counted(it, Op::Slash)); }

  // ':' stops the walk when no value remains.
  void colon(const Item& it) {
    if (it.rep != -1) fail("count before ':'");
    add(counted(it, Op::Colon));
  }

  // kP: the scale factor of the fields after it.
  void scale(const Item& it) {
    if (it.rep < 0) fail("P without a scale factor");
    if (it.rep > 100) fail("scale factor too large");
    Node n = counted(it, Op::P);
    n.rep = 1;
    n.w = it.sign * it.rep;
    add(n);
  }

  // nX: n columns skipped (one without a count).
  void skip(const Item& it) {
    Node n = counted(it, Op::X);
    n.w = it.rep < 0 ? 1 : it.rep;
    n.rep = 1;
    add(n);
  }

  // nH: the next n characters as a literal.
  void hollerith(const Item& it) {
    if (it.rep <= 0) fail("H without a count");
    const auto len = static_cast<std::size_t>(it.rep);
    if (pos_ + len > s_.size()) fail("H text runs past the end");
    Node n = counted(it, Op::Lit);
    n.rep = 1;
    n.lit_off = static_cast<std::uint32_t>(lay_->literals.size());
    n.lit_len = static_cast<std::uint32_t>(len);
    lay_->literals.append(s_.substr(pos_, len));
    pos_ += len;
    add(n);
  }

  // Tn, TLn, TRn: to column n, n columns left, n columns right.
  void tab(const Item& it) {
    if (it.rep != -1) fail("count before T");
    Node n = counted(it, Op::T);
    const char t = peek();
    if (t == 'L' || t == 'R') {
      n.op = t == 'L' ? Op::TL : Op::TR;
      ++pos_;
    }
    n.w = number();
    if (n.w < (n.op == Op::T ? 1 : 0)) fail("T needs a column");
    add(n);
  }

  // S, SS, SP: the plus sign of the fields after it left out or written.
  void sign_mode(const Item& it) {
    if (it.rep != -1) fail("count before S");
    Node n = counted(it, Op::SS);
    const char t = peek();
    if (t == 'P') {
      n.op = Op::SP;
      ++pos_;
    } else if (t == 'S') {
      ++pos_;
    }
    add(n);
  }

  // BN / BZ: blanks in numeric input fields are always ignored here, so
  // they leave no node.
  void blank_mode(const Item& /*it*/) {
    const char t = peek();
    if (t != 'N' && t != 'Z') fail("unknown descriptor B");
    ++pos_;
  }

  // Iw and Iw.m: an integer in w columns, at least m digits.
  void integer(const Item& it) {
    Node n = counted(it, Op::I);
    n.w = width("I without a width");
    n.e = -1;
    if (peek() == '.') {
      ++pos_;
      n.e = number();
      if (n.e < 0) fail("I.m without m");
    }
    if (n.w > kMaxNumericWidth) fail("field too wide");
    add(n);
  }

  // Fw.d, Ew.d[Ee], Dw.d, Gw.d[Ee]: a real in w columns with d decimals
  // (significant digits for G) and, for E and G, e exponent digits.
  void real(const Item& it) {
    const char c = it.letter;
    Node n = counted(it, c == 'F' ? Op::F : c == 'E' ? Op::E : c == 'D' ? Op::D : Op::G);
    n.w = width(std::string(1, c) + " without a width");
    if (peek() != '.') fail(std::string(1, c) + " without decimals");
    ++pos_;
    n.d = width(std::string(1, c) + " without decimals");
    if ((n.op == Op::E || n.op == Op::G) && peek() == 'E') {
      ++pos_;
      n.e = number();
      if (n.e <= 0) fail("exponent width missing");
    }
    if (n.w > kMaxNumericWidth || n.d > kMaxNumericWidth) fail("field too wide");
    if (n.w == 0 && n.op == Op::G) fail("zero width");
    add(n);
  }

  // Aw, A: a text of w columns, or of the rest of the record.
  void text(const Item& it) {
    Node n = counted(it, Op::A);
    n.w = number();
    if (n.w == 0) fail("A0");
    add(n);
  }

  // The descriptors by letter.  A letter that is not here is refused.
  static constexpr Descriptor kDescriptors[] = {
      {'(', &LayoutParser::group},      {'/', &LayoutParser::slash},
      {':', &LayoutParser::colon},      {'P', &LayoutParser::scale},
      {'X', &LayoutParser::skip},       {'H', &LayoutParser::hollerith},
      {'T', &LayoutParser::tab},        {'S', &LayoutParser::sign_mode},
      {'B', &LayoutParser::blank_mode}, {'I', &LayoutParser::integer},
      {'F', &LayoutParser::real},       {'E', &LayoutParser::real},
      {'D', &LayoutParser::real},       {'G', &LayoutParser::real},
      {'A', &LayoutParser::text},
  };
};

LayoutParser::DescriptorReader LayoutParser::reader_for(char letter) {
  for (const Descriptor& d : kDescriptors)
    if (d.letter == letter) return d.read;
  return nullptr;
}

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
