// Formatted record I/O: layout parsing, writing, card reading and the
// list-directed forms.  See record_io.hpp for the notation.
#include "core/record_io.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace flowfe::fio {

// ---------------------------------------------------------------------------
// Parsed layout
// ---------------------------------------------------------------------------

enum class Op : std::uint8_t {
  // The order matters: takes_value counts every op up to A as taking a value, and Reader::describe
  // picks the descriptor letter from "IFEDGA" by the op's number, so I, F, E, D, G, A must stay
  // first and in this order.
  I, F, E, D, G, A,          // value-taking descriptors
  X, T, TL, TR, Lit,         // positioning and literal text
  Slash, Colon, P, SP, SS,   // record end, stop, scale, sign control
  Open, Close, End           // groups and the end of the layout
};

// Several fields change meaning with op: P keeps its signed scale factor in w, X its column count
// in w, T the 1-based column and TL/TR the shift in w, Iw.m its m in e, and a literal its text as
// a slice of the shared literals string.
struct Node {
  Op op = Op::End;
  int rep = 1;     // repeat count (fields, slashes, groups)
  int w = 0;       // width; -1 for A without width
  int d = 0;       // decimals / significant digits
  int e = 0;       // exponent digits (0: default); I: minimum digits (-1: none)
  int link = 0;    // Open: index of its Close; Close: index of its Open
  std::uint32_t lit_off = 0, lit_len = 0;  // Lit: text in Layout::literals
};

class Layout {
 public:
  std::string text;
  std::vector<Node> nodes;  // ends with an End node
  std::string literals;
  // The parser sets this to the Open node of the last top-level group, since each group at depth 0
  // overwrites it; with no group it stays 0, the start. For "I5,2(F8.2)" it is the Open of
  // 2(F8.2), so extra values repeat that group, its count included.
  int reversion = 0;        // node where a new record resumes when values remain
  bool has_values = false;  // the part from `reversion` on takes a value
  // Filled by layout(), not by the parser; stays 0 when the layout takes no value.
  int first_record_values = 0;  // values the first record takes
};

namespace {

// The parser refuses a group once depth+1 reaches this, so the walk's fixed stack of kMaxDepth
// frames cannot overflow.
constexpr int kMaxDepth = 32;
// Caps w and d of numeric fields; the fixed buffers of Field, read_int and read_real are sized
// from it.
constexpr int kMaxNumericWidth = 256;

bool takes_value(Op op) { return op <= Op::A; }

[[noreturn]] void bad_layout(std::string_view text, const std::string& why) {
  // The value index is 0: a layout error belongs to no value.
  throw FormatError("BAD LAYOUT " + std::string(text) + ": " + why, 0, std::string(text));
}

class LayoutParser {
 public:
  explicit LayoutParser(std::string_view text) : s_(text) {}

  // One pass: optional outer parentheses, the item list, a closing End node, then the check
  // whether the reverted part takes a value. Any error throws FormatError and no layout is
  // returned.
  std::unique_ptr<Layout> parse() {
    auto L = std::make_unique<Layout>();
    L->text = std::string(s_);
    lay_ = L.get();
    skip_blanks();
    // The outer parentheses are optional.
    if (pos_ < s_.size() && s_[pos_] == '(') {
      // The outer pair is dropped only when the text both starts with '(' and ends, before
      // trailing blanks, with ')'; s_ is cut before that ')', so parse_list at depth 0 stops at
      // the end of the text. Otherwise the first '(' is parsed as an ordinary group.
      std::size_t end = s_.find_last_not_of(" \t");
      if (end != std::string_view::npos && s_[end] == ')') {
        ++pos_;
        s_ = s_.substr(0, end);
      }
    }
    parse_list(0);
    // The walk relies on this End node to stop, or to start a new record by reversion.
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
  // Skips blanks and upper-cases, so descriptors read in either case and with blanks between their
  // parts.
  char peek() {
    skip_blanks();
    return pos_ < s_.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_])))
                            : '\0';
  }
  bool digit_next() {
    skip_blanks();
    return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9';
  }
  // Reads an unsigned number (blanks inside are ignored); -1 when none.
  int number() {
    // Because digit_next skips blanks, "1 2" reads as 12; a value past 100000000 throws instead of
    // overflowing the int.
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

  // Called at the opening quote; a doubled quote inside yields one quote, so "'IT''S'" stores IT'S
  // with length 4 in the shared pool. A count before a literal is refused.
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
    // Recurses once per group; at depth 0 it ends at the end of the text, deeper at its ')', which
    // it leaves for the caller to consume. Commas are optional and skipped.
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
      // A sign is only valid as the start of a scale factor such as -2P; the check after number()
      // refuses it before any other descriptor.
      int sign = 1;
      if (c == '-' || c == '+') {
        sign = c == '-' ? -1 : 1;
        ++pos_;
        if (!digit_next()) fail("sign without a scale factor");
      }
      // -1 when no count was written, so the checks below can tell a missing count from an
      // explicit 0 or 1.
      int rep = number();
      c = peek();
      if (sign < 0 && c != 'P') fail("negative count");
      if (c == '\0') fail("count without a descriptor");
      if (c == '\'' || c == '"') {
        literal(s_[pos_], rep);
        continue;
      }
      // 0P (scale zero) and 0X (no move) are the only places a zero count is accepted.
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
          // Overwritten by every top-level group, so reversion ends at the last one.
          if (depth == 0) lay_->reversion = open;
          parse_list(depth + 1);
          // parse_list returns here only at a ')', since the end of text at depth > 0 fails, so
          // this consumes exactly that parenthesis.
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
        // The count is the scale factor itself, kept signed in w with rep reset to 1, and limited
        // to 100 either way.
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
        // Hollerith text: exactly rep characters after the H are taken verbatim, blanks included,
        // without peek's blank skipping, so "3HA B" stores "A B".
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
        // T needs column 1 or more because the writer turns it into position w-1; TL and TR accept
        // 0 as no move. peek skips blanks, so "T L5" reads as TL5.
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
        // S and SS both become SS (no plus signs); SP turns plus signs on for later fields.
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
        // e holds m of Iw.m, -1 when absent; the walk hands it to format_int as the minimum digit
        // count.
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
        // All four need w.d; only E and G accept an exponent width Ee, which must be positive.
        // Width 0 is allowed for F alone, where the value takes as many columns as it needs.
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
        // number() gives -1 without a width, which the writer and reader treat as the whole text
        // or the rest of the record; an explicit 0 is refused.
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

// Transparent hashing, with the map's std::equal_to<>, lets the cache look up a string_view
// without building a std::string first.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Layouts are held by unique_ptr, so a rehash moves only pointers and every reference layout()
// handed out stays valid; entries are never erased.
struct LayoutCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<Layout>, StringHash, std::equal_to<>> map;
};

LayoutCache& cache() {
  static LayoutCache c;
  return c;
}

// ---------------------------------------------------------------------------
// Layout traversal shared by writing, reading and record counting
// ---------------------------------------------------------------------------

// Walks the layout for `nvalues` values.  The handler receives
//   value(node, index)   for each value-taking descriptor occurrence,
//   other(node)          for positioning, literals, P, SP/SS,
//   new_record()         for each '/' and each reversion.
// The walk stops before the first value-taking descriptor without a value, at
// ':' when no value remains, and at the end of the layout when none remains.
template <class H>
void walk(const Layout& L, int nvalues, H& h) {
  // open is the index of the group's Open node, left the repeats still to run.
  struct Frame {
    int open;
    int left;
  };
  Frame stack[kMaxDepth];
  int depth = 0;
  int vi = 0;
  int i = 0;
  const Node* nodes = L.nodes.data();
  for (;;) {
    const Node& n = nodes[i];
    switch (n.op) {
      case Op::I:
      case Op::F:
      case Op::E:
      case Op::D:
      case Op::G:
      case Op::A:
        // Values can run out inside a repeat: with "3I5" and two values only two fields are
        // visited and the walk ends there.
        for (int r = 0; r < n.rep; ++r) {
          if (vi >= nvalues) return;
          h.value(n, vi++);
        }
        ++i;
        break;
      case Op::Open:
        stack[depth++] = Frame{i, n.rep};
        ++i;
        break;
      // While left stays above zero the walk jumps back to the first node inside the group, so the
      // body of 2(I3) runs twice.
      case Op::Close: {
        Frame& f = stack[depth - 1];
        if (--f.left > 0) {
          i = f.open + 1;
        } else {
          --depth;
          ++i;
        }
        break;
      }
      case Op::Colon:
        if (vi >= nvalues) return;
        ++i;
        break;
      case Op::Slash:
        for (int r = 0; r < n.rep; ++r) h.new_record();
        ++i;
        break;
      // With values left, the record ends and the walk resumes at the reversion node with the
      // group stack emptied; that node is an Open, so its repeat count applies again. "I5,2(F8.2)"
      // with five values gives I5 and two F8.2 in the first record, then two F8.2 in the second.
      case Op::End:
        if (vi >= nvalues) return;
        if (!L.has_values)
          throw FormatError("LAYOUT " + L.text + " HAS NO FIELD FOR A VALUE", vi + 1, L.text);
        h.new_record();
        i = L.reversion;
        depth = 0;
        break;
      default:
        h.other(n);
        ++i;
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Number formatting
// ---------------------------------------------------------------------------

// Decimal digits of a rounded magnitude.
struct Digits {
  // Digits only, without point or sign; callers track the point through exp or through the decimal
  // count.
  char d[800];
  int n = 0;  // number of digits in d
  int exp = 0;  // sig mode: value = d[0].d[1]... x 10^exp
};

// True when |x| (finite, nonzero) lies exactly halfway between two multiples of
// 10^p, that is when x / 10^p has a fractional part of exactly one half.
bool is_tie(double ax, int p) {
  // Writes ax as an odd integer M times 2^E. A tie means ax = (2j+1)·5^p·2^(p-1), so E must equal
  // p-1 and, for p > 0, M must be divisible by 5^p. 2.5 = 5·2^-1 is a tie for p = 0; 0.125 =
  // 1·2^-3 is one for p = -2. Above p = 22, 5^p exceeds every 53-bit M.
  int e2;
  double m = std::frexp(ax, &e2);
  // m lies in [0.5, 1), so scaling by 2^53 gives the exact integer mantissa.
  auto M = static_cast<std::uint64_t>(std::ldexp(m, 53));
  int E = e2 - 53;
  while ((M & 1u) == 0) {
    M >>= 1;
    ++E;
  }
  if (E != p - 1) return false;
  if (p <= 0) return true;
  if (p > 22) return false;
  std::uint64_t f = 1;
  for (int k = 0; k < p; ++k) f *= 5;
  return M % f == 0;
}

// Adds one unit in the last place of the digit string; returns true when it
// carried out of the first digit (the string became 1000...).
bool increment(char* d, int n) {
  // "1299" becomes "1300"; "999" becomes "100" and returns true, and the caller then raises the
  // exponent or appends a zero.
  for (int k = n - 1; k >= 0; --k) {
    if (d[k] == '9') {
      d[k] = '0';
    } else {
      ++d[k];
      return false;
    }
  }
  if (n > 0) d[0] = '1';
  return true;
}

// Rounds ax > 0 to n significant digits, halves away from zero.
void round_sig(double ax, int n, Digits& out) {
  // std::to_chars rounds exact halves to even, so a tie gets a second pass: 0.125 to two digits
  // first gives "12" with exp -1; the last kept digit stands for 10^-2, is_tie holds, and the
  // three-digit pass "125" is cut to "12" and raised to "13".
  char buf[800];
  auto parse = [&](int ndig) {
    auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, ndig - 1);
    const char* p = buf;
    int k = 0;
    while (p < r.ptr && *p != 'e') {
      if (*p != '.') out.d[k++] = *p;
      ++p;
    }
    out.n = k;
    int ex = 0;
    // from_chars takes no leading '+', so one after the 'e' is stepped over.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, ex);
    out.exp = ex;
  };
  parse(n);
  if (is_tie(ax, out.exp - n + 1)) {
    // Exactly halfway: the digits and a final 5 are exact; round away from zero.
    parse(n + 1);
    out.n = n;
    if (increment(out.d, n)) ++out.exp;
  }
}

// Rounds ax >= 0 to a multiple of 10^-dd, halves away from zero, and returns
// the digits of the integer ax * 10^dd (at least one digit).
void round_fixed(double ax, int dd, Digits& out) {
  char buf[800];
  if (dd >= 0) {
    auto emit = [&](int prec) {
      auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, prec);
      int k = 0;
      for (const char* p = buf; p < r.ptr; ++p)
        if (*p != '.') out.d[k++] = *p;
      out.n = k;
    };
    // For dd ≥ 0 the fixed text without its point is the integer wanted. 0.125 with dd 2 gives
    // "0.12", digits "012"; the tie pass gives "0125", cut to "012" and raised to "013", which the
    // zero stripping below makes "13".
    emit(dd);
    if (ax != 0.0 && is_tie(ax, -dd)) {
      emit(dd + 1);
      out.n -= 1;
      // A carry out of the first digit makes the string one longer: 9.5 with dd 0 goes "9" to
      // "10".
      if (increment(out.d, out.n) && out.n < static_cast<int>(sizeof out.d)) out.d[out.n++] = '0';
    }
  } else {
    // Rounding to tens, hundreds...: the integer part is exact, so the first
    // dropped digit decides.
    double t = std::trunc(ax);
    // Negative dd comes from a negative scale factor; keep counts the integer digits that survive.
    // 1250 with dd -2 keeps "12" and the dropped '5' raises it to "13", meaning 1300. keep below 0
    // (ax under a tenth of the unit) gives 0; keep 0 decides by the first digit, so 50 to hundreds
    // is "1" and 40 is "0".
    auto r = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 0);
    int len = static_cast<int>(r.ptr - buf);
    int keep = len + dd;
    if (keep < 0) {
      out.d[0] = '0';
      out.n = 1;
      return;
    }
    bool up = keep < len && buf[keep] >= '5';
    if (keep == 0) {
      out.d[0] = up ? '1' : '0';
      out.n = 1;
      return;
    }
    std::memcpy(out.d, buf, static_cast<std::size_t>(keep));
    out.n = keep;
    if (up && increment(out.d, out.n) && out.n < static_cast<int>(sizeof out.d))
      out.d[out.n++] = '0';
  }
  // Strip leading zeros, keeping one digit.
  int lead = 0;
  while (lead < out.n - 1 && out.d[lead] == '0') ++lead;
  if (lead) {
    std::memmove(out.d, out.d + lead, static_cast<std::size_t>(out.n - lead));
    out.n -= lead;
  }
}

// Output field buffer.
struct Field {
  // Wider than any field, so a body longer than its w can be built before right_align turns it
  // into asterisks.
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

void stars(Field& f, int w) {
  // Discards whatever was built; w 0 leaves the field empty.
  f.n = 0;
  f.fill('*', w);
}

// Right-aligns the body of f (f.b[0..f.n)) in w columns, or asterisks.
void right_align(Field& f, int w) {
  // w 0 is a free-width field (F0.d, or I0): the body stays as built.
  if (w == 0) return;
  if (f.n > w) {
    stars(f, w);
    return;
  }
  if (f.n < w) {
    std::memmove(f.b + (w - f.n), f.b, static_cast<std::size_t>(f.n));
    std::memset(f.b, ' ', static_cast<std::size_t>(w - f.n));
    f.n = w;
  }
}

void format_int(Field& f, std::int64_t v, int w, int m, bool plus) {
  // The unsigned negation lets INT64_MIN through without overflow. Iw.0 of zero writes no digit,
  // only blanks; I6.4 of -7 gives "-0007", right-aligned as " -0007"; m -1 means no minimum.
  f.n = 0;
  const bool neg = v < 0;
  const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char dig[24];
  int nd = 0;
  if (!(m == 0 && mag == 0)) {
    auto r = std::to_chars(dig, dig + sizeof dig, mag);
    nd = static_cast<int>(r.ptr - dig);
  }
  if (neg) f.put('-');
  else if (plus) f.put('+');
  if (m > nd) f.fill('0', std::min(m, kMaxNumericWidth) - nd);
  f.put(dig, nd);
  right_align(f, w);
}

// NaN and infinities, as the common compilers write them.
void format_special(Field& f, double x, int w, bool plus) {
  // NaN never takes a sign. An infinity is spelled out when the field is free-width or holds the
  // sign and word; -inf in 8 columns becomes "-Inf", and in 3 columns right_align writes
  // asterisks.
  f.n = 0;
  if (std::isnan(x)) {
    f.put("NaN", 3);
  } else {
    const bool sign = x < 0 || plus;
    const char s = x < 0 ? '-' : '+';
    if (w == 0 || w >= 8 + (sign ? 1 : 0)) {
      if (sign) f.put(s);
      f.put("Infinity", 8);
    } else {
      if (sign) f.put(s);
      f.put("Inf", 3);
    }
  }
  right_align(f, w);
}

void put_sign(Field& f, bool neg, bool plus) {
  if (neg) f.put('-');
  else if (plus) f.put('+');
}

// Fw.d with scale factor k (the value is multiplied by 10^k).
void format_f(Field& f, double x, int w, int d, int k, bool plus) {
  if (!std::isfinite(x)) return format_special(f, x, w, plus);
  const double ax = std::fabs(x);
  const bool neg = std::signbit(x);
  // A magnitude with more integer digits than the field has columns cannot fit.
  if (w > 0 && ax != 0.0 && std::log10(ax) + k > w + 1) return stars(f, w);
  Digits g;
  round_fixed(ax, d + k, g);
  // g holds round(ax * 10^(d+k)); the last d digits are the decimals.
  const int nint = g.n - d;  // may be <= 0
  const char* intp = g.d;
  int intlen = nint > 0 ? nint : 0;
  if (intlen == 1 && intp[0] == '0') intlen = 0;  // a zero integer part is optional
  int len = (neg || plus ? 1 : 0) + intlen + 1 + d;
  // With no decimals a zero integer part is written anyway, or the field would be a bare point:
  // F5.0 of 0.3 gives "   0.".
  const bool zero_needed = intlen == 0 && d == 0;
  const bool with_zero = intlen == 0 && (zero_needed || (w > 0 && len + 1 <= w));
  if (with_zero) ++len;
  f.n = 0;
  if (w > 0 && len > w) return stars(f, w);
  put_sign(f, neg, plus);
  if (with_zero) f.put('0');
  f.put(intp, intlen);
  f.put('.');
  if (nint >= 0) {
    f.put(g.d + nint, d);
  } else {
    f.fill('0', -nint);
    f.put(g.d, g.n);
  }
  right_align(f, w);
}

// Ew.d / Dw.d (letter), exponent digits e (0: two, three when needed), scale k.
void format_e(Field& f, double x, int w, int d, int e, int k, char letter, bool plus) {
  if (!std::isfinite(x)) return format_special(f, x, w, plus);
  const double ax = std::fabs(x);
  const bool neg = std::signbit(x);
  // Significant digits shown and digits before the point.
  int nsig, nbefore;
  // k ≤ 0 gives 0.ddd with -k zeros after the point and d+k significant digits; k > 0 gives k
  // digits before the point and d-k+1 after. Scale factors outside -d < k < d+2 leave no digit to
  // show and give asterisks.
  if (k <= 0) {
    if (k <= -d) return stars(f, w);
    nsig = d + k;
    nbefore = 0;
  } else {
    if (k >= d + 2) return stars(f, w);
    nsig = d + 1;
    nbefore = k;
  }
  Digits g;
  int ex;  // exponent shown
  if (ax == 0.0) {
    std::memset(g.d, '0', static_cast<std::size_t>(nsig));
    g.n = nsig;
    ex = 0;
  } else {
    round_sig(ax, nsig, g);
    // round_sig's exponent is for d.ddd form; the shown mantissa has k digits before the point, so
    // the exponent shifts by 1-k. E10.3 of 1234.5: digits "123", g.exp 3, shown as " 0.123E+04".
    ex = g.exp + 1 - k;
  }
  const int aex = ex < 0 ? -ex : ex;
  // Without Ee the exponent takes two digits, three once |ex| reaches 100, with the letter kept
  // and the field one column longer; above 999 nothing fits. An explicit E1 or E2 too small for
  // the exponent gives asterisks.
  int edig = e > 0 ? e : (aex > 99 ? 3 : 2);
  if (aex > 999) return stars(f, w);
  if (e > 0 && e < 3 && aex >= (e == 1 ? 10 : 100)) return stars(f, w);
  // Length: sign, [0] before point, point, decimals, letter, exponent sign, digits.
  const int ndec = k <= 0 ? d : d - k + 1;
  // 1PE12.4 of 1234.5: digits "12345", ex 3, length 1+1+4+2+2 = 10, written "  1.2345E+03".
  int len = (neg || plus ? 1 : 0) + nbefore + 1 + ndec + 2 + edig;
  const bool with_zero = k <= 0 && len + 1 <= w;
  if (with_zero) ++len;
  f.n = 0;
  if (len > w) return stars(f, w);
  put_sign(f, neg, plus);
  if (with_zero) f.put('0');
  if (k <= 0) {
    f.put('.');
    f.fill('0', -k);
    f.put(g.d, nsig);
  } else {
    f.put(g.d, k);
    f.put('.');
    f.put(g.d + k, nsig - k);
  }
  f.put(letter);
  f.put(ex < 0 ? '-' : '+');
  char eb[12];
  auto r = std::to_chars(eb, eb + sizeof eb, aex);
  const int nd = static_cast<int>(r.ptr - eb);
  f.fill('0', edig - nd);
  f.put(eb, nd);
  right_align(f, w);
}

// Gw.d[Ee]: fixed form when the rounded magnitude has 0..d integer digits.
void format_g(Field& f, double x, int w, int d, int e, int k, bool plus) {
  if (!std::isfinite(x)) return format_special(f, x, w, plus);
  // nblank is the room the exponent part would take. Values that round to d significant digits
  // with 0 to d integer digits, from 0.1 up to below 10^d, go out in F form with d-s decimals in
  // w-nblank columns plus nblank blanks, the scale factor ignored; others, and any nonzero value
  // with d 0, use E form. G12.4 of 12.5 gives "   12.50" and four blanks.
  const int nblank = e > 0 ? e + 2 : 4;
  const double ax = std::fabs(x);
  int s;  // integer digits of the rounded value
  if (ax == 0.0) {
    s = 1;
  } else {
    if (d == 0) return format_e(f, x, w, d, e, k, 'E', plus);
    Digits g;
    round_sig(ax, d, g);
    s = g.exp + 1;
    if (s < 0 || s > d) return format_e(f, x, w, d, e, k, 'E', plus);
  }
  if (w - nblank <= 0) return stars(f, w);
  format_f(f, x, w - nblank, d - s, 0, plus);
  f.fill(' ', nblank);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

[[noreturn]] void wrong_kind(const Layout& L, int vi, const char* want) {
  // vi+1 makes the value number 1-based in the message.
  throw FormatError("VALUE " + std::to_string(vi + 1) + " IS NOT " + want + " FOR LAYOUT " + L.text,
                    vi + 1, L.text);
}

// Moves a record position by a positioning descriptor (nX, TRn, Tn, TLn) and
// returns true; any other node leaves pos as it is and returns false.
bool move_position(const Node& n, std::size_t& pos) {
  // T columns count from 1, so T10 sets position 9; TL stops at column 1; X and TR may move past
  // the record's end, the gap becoming blanks only when something is written there.
  const auto w = static_cast<std::size_t>(n.w);
  switch (n.op) {
    case Op::X:
    case Op::TR:
      pos += w;
      return true;
    case Op::T:
      pos = static_cast<std::size_t>(n.w - 1);
      return true;
    case Op::TL:
      pos = pos > w ? pos - w : 0;
      return true;
    default:
      return false;
  }
}

// out's strings are reused, not shrunk: each record is cleared and refilled, and elements past the
// count format_to returns keep what they held. rec is refreshed on every new record, since
// emplace_back can move the strings.
struct Writer {
  const Layout& L;
  std::span<const Item> items;
  std::vector<std::string>& out;
  std::size_t nrec = 0;
  std::string* rec;
  std::size_t pos = 0;
  int scale = 0;
  bool plus = false;
  Field field;

  Writer(const Layout& l, std::span<const Item> it, std::vector<std::string>& o)
      : L(l), items(it), out(o) {
    // The first record opens at once, so with no items the literals up to the first value
    // descriptor still fill one record.
    rec = &start_record();
  }

  std::string& start_record() {
    if (nrec < out.size()) {
      out[nrec].clear();
    } else {
      out.emplace_back();
    }
    return out[nrec++];
  }

  // Pads with blanks when a move went past the end and overwrites when T or TL moved back: record
  // "ABCDE" with T2 and "xy" becomes "AxyDE"; text running past the record's end extends it.
  void put(const char* s, std::size_t n) {
    std::string& r = *rec;
    if (pos > r.size()) r.append(pos - r.size(), ' ');
    if (pos == r.size()) {
      r.append(s, n);
    } else {
      const std::size_t over = std::min(n, r.size() - pos);
      r.replace(pos, over, s, n);
    }
    pos += n;
  }

  void new_record() {
    rec = &start_record();
    pos = 0;
  }

  // Scale and sign control stay in force for the rest of the call, across new records and
  // reversion, until another P, SP or SS.
  void other(const Node& n) {
    if (move_position(n, pos)) return;
    switch (n.op) {
      case Op::Lit:
        put(L.literals.data() + n.lit_off, n.lit_len);
        break;
      case Op::P:
        scale = n.w;
        break;
      case Op::SP:
        plus = true;
        break;
      case Op::SS:
        plus = false;
        break;
      default:
        break;
    }
  }

  double real_of(const Item& it, int vi) const {
    // F, E and D take an integer item as its double; a text item fails.
    if (it.kind() == Item::Kind::Real) return it.as_real();
    if (it.kind() == Item::Kind::Int) return static_cast<double>(it.as_int());
    wrong_kind(L, vi, "A NUMBER");
  }

  void blanks(std::size_t n) {
    std::string& r = *rec;
    if (pos > r.size()) r.append(pos - r.size(), ' ');
    const std::size_t over = std::min(n, r.size() - pos);
    std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(pos), over, ' ');
    r.append(n - over, ' ');
    pos += n;
  }

  // Aw: the first w characters, or the text right-aligned after blanks.
  void text(std::string_view s, int w) {
    // w -1 (A without width) writes the whole text. Longer text keeps its first w characters;
    // shorter goes right-aligned, so A6 of "AB" is "    AB" and A2 of "ABCD" is "AB".
    if (w >= 0 && static_cast<int>(s.size()) > w) s = s.substr(0, static_cast<std::size_t>(w));
    if (w > static_cast<int>(s.size())) blanks(static_cast<std::size_t>(w) - s.size());
    put(s.data(), s.size());
  }

  void value(const Node& n, int vi) {
    const Item& it = items[static_cast<std::size_t>(vi)];
    switch (n.op) {
      case Op::I:
        if (it.kind() != Item::Kind::Int) wrong_kind(L, vi, "AN INTEGER");
        format_int(field, it.as_int(), n.w, n.e, plus);
        break;
      case Op::F:
        format_f(field, real_of(it, vi), n.w, n.d, scale, plus);
        break;
      case Op::E:
      case Op::D:
        format_e(field, real_of(it, vi), n.w, n.d, n.e, scale, n.op == Op::E ? 'E' : 'D', plus);
        break;
      case Op::G:
        if (it.kind() == Item::Kind::Int) {
          format_int(field, it.as_int(), n.w, -1, plus);
        } else if (it.kind() == Item::Kind::Text) {
          text(it.as_text(), n.w);
          return;
        } else {
          format_g(field, it.as_real(), n.w, n.d, n.e, scale, plus);
        }
        break;
      case Op::A:
        if (it.kind() != Item::Kind::Text) wrong_kind(L, vi, "A TEXT");
        text(it.as_text(), n.w);
        return;
      default:
        return;
    }
    // Text fields returned early; every numeric form lands here from the Field buffer.
    put(field.b, static_cast<std::size_t>(field.n));
  }
};

// ---------------------------------------------------------------------------
// Card reading
// ---------------------------------------------------------------------------

std::string trimmed(std::string_view s) {
  // Used for error messages: the record without its trailing blanks.
  std::size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

// r is the current record and pos its column; new records only advance r, and a missing record is
// reported when a field is taken from it. scale from P applies to fields read without an exponent.
struct Reader {
  const Layout& L;
  std::span<const std::string> records;
  std::span<const Target> targets;
  std::size_t r = 0;
  std::size_t pos = 0;
  int scale = 0;

  [[noreturn]] void fail(int vi, const std::string& why) const {
    std::string_view rec = r < records.size() ? std::string_view(records[r]) : std::string_view();
    FormatError e(why, vi + 1, trimmed(rec));
    e.record_index = static_cast<int>(r);
    throw e;
  }

  void new_record() {
    ++r;
    pos = 0;
  }

  void other(const Node& n) {
    if (move_position(n, pos)) return;
    switch (n.op) {
      case Op::Lit:
        pos += n.lit_len;
        break;
      case Op::P:
        scale = n.w;
        break;
      default:
        break;
    }
  }

  // The w columns at the current position (blanks beyond the record's end).
  std::string_view take(int w, int vi) {
    // A record shorter than pos + w yields a shorter or empty view; missing columns count as
    // blanks, so an empty field reads 0.
    if (r >= records.size()) fail(vi, "NOT ENOUGH RECORDS FOR LAYOUT " + L.text);
    const std::string& rec = records[r];
    const std::size_t p = pos;
    pos += static_cast<std::size_t>(w);
    if (p >= rec.size()) return {};
    return std::string_view(rec).substr(p, static_cast<std::size_t>(w));
  }

  static std::string describe(std::string_view field, const Node& n) {
    std::string s = "CANNOT READ \"" + std::string(field) + "\" BY ";
    // Indexing "IFEDGA" by op relies on the enum order.
    s += "IFEDGA"[static_cast<int>(n.op)];
    return s;
  }

  // Blanks and tabs anywhere are dropped, so " 1 2" reads 12 and an all-blank field 0. The
  // magnitude may reach INT64_MAX, one more when negative, so INT64_MIN reads.
  std::int64_t read_int(std::string_view field, const Node& n, int vi) {
    char buf[kMaxNumericWidth + 2];
    int k = 0;
    for (char c : field)
      if (c != ' ' && c != '\t') buf[k++] = c;
    if (k == 0) return 0;
    const char* p = buf;
    bool neg = false;
    if (*p == '+' || *p == '-') {
      neg = *p == '-';
      ++p;
    }
    std::uint64_t mag = 0;
    auto res = std::from_chars(p, buf + k, mag);
    if (res.ec != std::errc() || res.ptr != buf + k || p == buf + k ||
        mag > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (neg ? 1u : 0u))
      fail(vi, describe(field, n));
    return neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
  }

  // Builds "digits e exponent" for from_chars. Without a point the last d digits are decimals, and
  // without an exponent the scale factor divides too: F8.2 reading "    1234" gives "1234e-2",
  // 12.34; with 1P, "12.5" gives "125e-2", 1.25. A written exponent overrides the scale factor.
  double read_real(std::string_view field, const Node& n, int vi) {
    char src[kMaxNumericWidth + 2];
    int k = 0;
    for (char c : field)
      if (c != ' ' && c != '\t') src[k++] = c;
    if (k == 0) return 0.0;
    // Normalised copy: sign, mantissa digits, 'e', exponent.
    char buf[kMaxNumericWidth + 32];
    int b = 0;
    int i = 0;
    if (src[i] == '+' || src[i] == '-') {
      if (src[i] == '-') buf[b++] = '-';
      ++i;
    }
    int ndig = 0, nfrac = 0;
    bool point = false;
    for (; i < k; ++i) {
      const char c = src[i];
      if (c >= '0' && c <= '9') {
        buf[b++] = c;
        ++ndig;
        if (point) ++nfrac;
      } else if (c == '.' && !point) {
        point = true;
      } else {
        break;
      }
    }
    if (ndig == 0) {
      // A lone sign or point reads as zero, as the common compilers do.
      if (i == k) return 0.0;
      fail(vi, describe(field, n));
    }
    long ex = 0;
    bool has_exp = false;
    // An exponent starts with E, D or Q, or with a bare sign: "1.5+3" reads 1500.
    if (i < k) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(src[i])));
      if (c == 'E' || c == 'D' || c == 'Q') ++i;
      else if (c != '+' && c != '-') fail(vi, describe(field, n));
      bool eneg = false;
      if (i < k && (src[i] == '+' || src[i] == '-')) {
        eneg = src[i] == '-';
        ++i;
      }
      if (i >= k) fail(vi, describe(field, n));
      for (; i < k; ++i) {
        if (src[i] < '0' || src[i] > '9') fail(vi, describe(field, n));
        // Growth stops past 100000, so an absurd exponent gives an out-of-range value instead of
        // overflowing long.
        if (ex < 100000) ex = ex * 10 + (src[i] - '0');
      }
      if (eneg) ex = -ex;
      has_exp = true;
    }
    if (!point) nfrac = n.d;
    long total = ex - nfrac - (has_exp ? 0 : scale);
    buf[b++] = 'e';
    auto rr = std::to_chars(buf + b, buf + sizeof buf, total);
    const char* end = rr.ptr;
    double v = 0.0;
    auto res = std::from_chars(buf, end, v);
    // from_chars reports underflow and overflow alike; strtod then gives a tiny value or 0 for
    // underflow and infinity for overflow.
    if (res.ec == std::errc::result_out_of_range) {
      // Underflow reads as the nearest representable value; overflow fails.
      std::string tmp(static_cast<const char*>(buf), end);
      v = std::strtod(tmp.c_str(), nullptr);
      if (std::isinf(v)) fail(vi, describe(field, n) + ": OUT OF RANGE");
    } else if (res.ec != std::errc() || res.ptr != end) {
      fail(vi, describe(field, n));
    }
    return v;
  }

  void value(const Node& n, int vi) {
    const Target& t = targets[static_cast<std::size_t>(vi)];
    if (n.op == Op::A) {
      std::string_view field;
      if (n.w < 0) {
        if (r >= records.size()) fail(vi, "NOT ENOUGH RECORDS FOR LAYOUT " + L.text);
        const std::string& rec = records[r];
        field = pos < rec.size() ? std::string_view(rec).substr(pos) : std::string_view();
        // max keeps pos where it is when a T or X already moved past the end.
        pos = std::max(pos, rec.size());
      } else {
        field = take(n.w, vi);
      }
      if (t.kind() != Target::Kind::Text) fail(vi, "A TEXT FIELD FOR A NUMBER");
      std::string& s = t.as_text();
      s.assign(field);
      if (n.w > 0 && static_cast<int>(s.size()) < n.w) s.resize(static_cast<std::size_t>(n.w), ' ');
      return;
    }
    std::string_view field = take(n.w, vi);
    const bool int_field =
        n.op == Op::I || (n.op == Op::G && (t.kind() == Target::Kind::Int ||
                                            t.kind() == Target::Kind::Int64));
    switch (t.kind()) {
      case Target::Kind::Int: {
        if (!int_field) fail(vi, "A REAL FIELD FOR AN INTEGER");
        std::int64_t v = read_int(field, n, vi);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
          fail(vi, describe(field, n) + ": OUT OF RANGE");
        t.as_int() = static_cast<int>(v);
        break;
      }
      case Target::Kind::Int64:
        if (!int_field) fail(vi, "A REAL FIELD FOR AN INTEGER");
        t.as_int64() = read_int(field, n, vi);
        break;
      case Target::Kind::Real:
        t.as_real() = int_field ? static_cast<double>(read_int(field, n, vi))
                                : read_real(field, n, vi);
        break;
      case Target::Kind::Text:
        fail(vi, "A NUMERIC FIELD FOR A TEXT");
    }
  }
};

// Starts at 1 for the first record; each '/' and each reversion opens one more, so "I5/I5" for two
// values needs 2.
struct Counter {
  int records = 1;
  void new_record() { ++records; }
  void other(const Node&) {}
  void value(const Node&, int) {}
};

// Counts the values of the first record (a card's fields).
struct FirstRecord {
  // Values after the first '/' or reversion are not counted.
  int records = 1;
  int values = 0;
  void new_record() { ++records; }
  void other(const Node&) {}
  void value(const Node&, int) {
    if (records == 1) ++values;
  }
};

// ---------------------------------------------------------------------------
// List-directed forms
// ---------------------------------------------------------------------------

bool is_sep(char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; }

}  // namespace

// ---------------------------------------------------------------------------
// Public interface
// ---------------------------------------------------------------------------

const Layout& layout(std::string_view text) {
  // The lock is held through parsing, so each text is parsed once even when threads ask together;
  // a text that fails throws and is not cached, so it fails again on every call.
  LayoutCache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.map.find(text);
  if (it != c.map.end()) return *it->second;
  auto parsed = LayoutParser(text).parse();
  // "3I5/2F10.3" gives 3, the slash ending the first record. Without values the walk is skipped,
  // as it would throw at the end, and the count stays 0.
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

int format_to(std::vector<std::string>& out, const Layout& L, std::span<const Item> items) {
  // The return value is the count of records written; out may hold more strings left from before.
  Writer w(L, items, out);
  walk(L, static_cast<int>(items.size()), w);
  return static_cast<int>(w.nrec);
}

int format_to(std::vector<std::string>& out, std::string_view layout_text,
              std::span<const Item> items) {
  return format_to(out, layout(layout_text), items);
}

std::vector<std::string> format(std::string_view layout_text, std::span<const Item> items) {
  std::vector<std::string> out;
  format_to(out, layout(layout_text), items);
  return out;
}

int read_records(std::string_view layout_text, std::span<const std::string> records,
                 std::span<const Target> targets) {
  const Layout& L = layout(layout_text);
  Reader rd{L, records, targets};
  walk(L, static_cast<int>(targets.size()), rd);
  // A walk ending past the last record, as after a trailing '/' ("I5/" with one target and one
  // record), throws with record_index set; otherwise the records consumed are returned.
  if (rd.r >= records.size()) {
    FormatError e("NOT ENOUGH RECORDS FOR LAYOUT " + L.text, static_cast<int>(targets.size()), "");
    e.record_index = static_cast<int>(rd.r);
    throw e;
  }
  return static_cast<int>(rd.r) + 1;
}

int records_needed(std::string_view layout_text, int ntargets) {
  // The count read_records would consume for ntargets values, without reading any record.
  const Layout& L = layout(layout_text);
  Counter c;
  walk(L, ntargets, c);
  return c.records;
}

int record_values(std::string_view layout_text) { return layout(layout_text).first_record_values; }

std::string card_image(std::string_view line) {
  // A line becomes exactly 100 columns: cut, or padded with blanks.
  std::string s(line.substr(0, 100));
  s.resize(100, ' ');
  return s;
}

void list_write_to(std::string& out, std::span<const Item> items) {
  // One leading blank; items follow with no separator of their own: texts as they are, integers
  // right-aligned in 12 columns, reals as below.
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
        // f.b+f.n - ep is 5 exactly for "E+ddd". With two exponent digits the blank first column
        // is dropped: 1.0 is "1.0000000000000000E+00", 22 characters, written in 24 columns.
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

// ---------------------------------------------------------------------------
// List-directed reading
// ---------------------------------------------------------------------------

ListReader::ListReader(std::span<const Target> targets)
    : targets_(targets.begin(), targets.end()) {
  // With no targets the reader is done at once and feed accepts every line.
  done_ = targets_.empty();
}

namespace {

[[noreturn]] void list_fail(int index, std::string_view token, const char* what,
                            std::string_view line) {
  throw FormatError("CANNOT READ \"" + std::string(token) + "\" AS " + what, index + 1,
                    std::string(line));
}

bool parse_list_int(std::string_view tok, std::int64_t& v) {
  // An optional sign then digits only; a lone sign, a blank or a point make it false.
  const char* p = tok.data();
  const char* end = p + tok.size();
  bool neg = false;
  if (p < end && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    ++p;
  }
  if (p == end) return false;
  std::uint64_t mag = 0;
  auto r = std::from_chars(p, end, mag);
  if (r.ec != std::errc() || r.ptr != end) return false;
  if (mag > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (neg ? 1u : 0u))
    return false;
  v = neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
  return true;
}

bool parse_list_real(std::string_view tok, double& v) {
  // Unlike the formatted read, the point stays in the text and a token without digits, such as "."
  // or "-", is refused. "1.5D3" and "1.5+3" both give 1500.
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
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return false;
    buf[b++] = 'e';
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) buf[b++] = tok[i++];
    if (i >= tok.size()) return false;
    for (; i < tok.size(); ++i) {
      if (tok[i] < '0' || tok[i] > '9') return false;
      buf[b++] = tok[i];
    }
  }
  auto r = std::from_chars(buf, buf + b, v);
  // As in read_real: underflow is accepted, overflow fails.
  if (r.ec == std::errc::result_out_of_range) {
    std::string tmp(buf, static_cast<std::size_t>(b));
    v = std::strtod(tmp.c_str(), nullptr);
    return !std::isinf(v);
  }
  return r.ec == std::errc() && r.ptr == buf + b;
}

}  // namespace

// Can be called line after line: next_ and state_ carry over, so values continue on the next line
// until every target is filled or a '/' ends the input, leaving the rest untouched. Returns
// whether reading is done.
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
      // A comma not after a value is a null: "1,,3" fills the first and third targets and leaves
      // the second as it was.
      if (state_ != State::AfterValue) ++next_;  // null value
      state_ = State::AfterComma;
      ++i;
      continue;
    }
    // A value, possibly with a repeat count r*.
    int repeat = 1;
    std::size_t j = i;
    while (j < n && line[j] >= '0' && line[j] <= '9') ++j;
    // r* before a value repeats it, so "3*0.5" fills three targets; the count is capped at the
    // target count, and a count of 0 or one too large to parse fails.
    if (j > i && j < n && line[j] == '*') {
      std::int64_t r = 0;
      parse_list_int(line.substr(i, j - i), r);
      if (r <= 0) list_fail(next_, line.substr(i, j + 1 - i), "A REPEAT COUNT", line);
      repeat = static_cast<int>(std::min<std::int64_t>(r, ntargets));
      i = j + 1;
      // r* followed by a separator or the line's end is r nulls: "2*,7" skips two targets and puts
      // 7 in the third.
      if (i >= n || is_sep(line[i]) || line[i] == '\r') {
        // r* : r null values.
        next_ = std::min(ntargets, next_ + repeat);
        state_ = State::AfterValue;
        continue;
      }
    }
    // The value text.
    std::string_view tok;
    bool is_quoted = false;
    // A quoted value may hold separators; a doubled quote gives one quote, and a missing closing
    // quote takes the rest of the line. Quoted values fill only text targets.
    if (line[i] == '\'' || line[i] == '"') {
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
      tok = quoted;
      is_quoted = true;
    } else {
      const std::size_t s = i;
      while (i < n && !is_sep(line[i]) && line[i] != '\r') ++i;
      tok = line.substr(s, i - s);
    }
    // The same token is converted for each repeated target, so it must suit every target it
    // reaches.
    for (int r = 0; r < repeat && next_ < ntargets; ++r) {
      const Target& t = targets_[static_cast<std::size_t>(next_)];
      switch (t.kind()) {
        case Target::Kind::Int:
        case Target::Kind::Int64: {
          std::int64_t v = 0;
          if (is_quoted || !parse_list_int(tok, v)) list_fail(next_, tok, "AN INTEGER", line);
          if (t.kind() == Target::Kind::Int) {
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
              list_fail(next_, tok, "AN INTEGER", line);
            t.as_int() = static_cast<int>(v);
          } else {
            t.as_int64() = v;
          }
          break;
        }
        case Target::Kind::Real: {
          double v = 0.0;
          if (is_quoted || !parse_list_real(tok, v)) list_fail(next_, tok, "A REAL", line);
          t.as_real() = v;
          break;
        }
        case Target::Kind::Text:
          t.as_text().assign(tok);
          break;
      }
      ++next_;
    }
    state_ = State::AfterValue;
  }
  if (next_ >= ntargets) done_ = true;
  return done_;
}

void read_list_line(std::string_view line, std::span<const Target> targets) {
  // One line must fill every target unless a '/' ends it; otherwise the error tells how many were
  // read.
  ListReader rd(targets);
  if (!rd.feed(line))
    throw FormatError("END OF RECORD: " + std::to_string(rd.filled()) + " OF " +
                          std::to_string(targets.size()) + " VALUES READ",
                      rd.filled() + 1, std::string(line));
}

}  // namespace flowfe::fio
