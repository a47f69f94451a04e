// Card reading: the reader walks a layout over fixed-column card images,
// reading integers, reals (with implied decimals and exponents) and texts
// from their columns, and moving to the next card at each '/' and reversion.
#include "core/record_io.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/record_io_layout.hpp"
#include "core/record_io_numbers.hpp"

namespace flowfe::fio {

namespace {

std::string trimmed(std::string_view s) {
  std::size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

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
    if (r >= records.size()) fail(vi, "NOT ENOUGH RECORDS FOR LAYOUT " + L.text);
    const std::string& rec = records[r];
    const std::size_t p = pos;
    pos += static_cast<std::size_t>(w);
    if (p >= rec.size()) return {};
    return std::string_view(rec).substr(p, static_cast<std::size_t>(w));
  }

  static std::string describe(std::string_view field, const Node& n) {
    std::string s = "CANNOT READ \"" + std::string(field) + "\" BY ";
    s += "IFEDGA"[static_cast<int>(n.op)];
    return s;
  }

  std::int64_t read_int(std::string_view field, const Node& n, int vi) {
    char buf[kMaxNumericWidth + 2];
    int k = 0;
    for (char c : field)
      if (c != ' ' && c != '\t') buf[k++] = c;
    if (k == 0) return 0;
    std::int64_t v = 0;
    if (!parse_int(std::string_view(buf, static_cast<std::size_t>(k)), v))
      fail(vi, describe(field, n));
    return v;
  }

  // A real field's text normalised for from_chars: sign, mantissa digits,
  // 'e', exponent (the point is taken into the exponent).
  struct RealText {
    char buf[kMaxNumericWidth + 32];
    int b = 0;
    int ndig = 0;   // mantissa digits
    int nfrac = 0;  // of them after the point
    bool point = false;
  };

  // Copies the sign and the mantissa of src[0..k) into t; returns the index
  // of the first character after the mantissa.
  static int copy_mantissa(const char* src, int k, RealText& t) {
    int i = 0;
    if (src[i] == '+' || src[i] == '-') {
      if (src[i] == '-') t.buf[t.b++] = '-';
      ++i;
    }
    for (; i < k; ++i) {
      const char c = src[i];
      if (c >= '0' && c <= '9') {
        t.buf[t.b++] = c;
        ++t.ndig;
        if (t.point) ++t.nfrac;
      } else if (c == '.' && !t.point) {
        t.point = true;
      } else {
        break;
      }
    }
    return i;
  }

  // The exponent in src[i..k): a letter E, D or Q (or a sign alone) and its
  // digits; its magnitude is held below 100000 plus a digit, far past any
  // double.
  long read_exponent(const char* src, int k, int i, std::string_view field, const Node& n,
                     int vi) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(src[i])));
    if (c == 'E' || c == 'D' || c == 'Q')
      ++i;
    else if (c != '+' && c != '-')
      fail(vi, describe(field, n));
    bool eneg = false;
    if (i < k && (src[i] == '+' || src[i] == '-')) {
      eneg = src[i] == '-';
      ++i;
    }
    if (i >= k) fail(vi, describe(field, n));
    long ex = 0;
    for (; i < k; ++i) {
      if (src[i] < '0' || src[i] > '9') fail(vi, describe(field, n));
      if (ex < 100000) ex = ex * 10 + (src[i] - '0');
    }
    return eneg ? -ex : ex;
  }

  // The value of t with decimal exponent `total`: underflow reads as the
  // nearest representable value, overflow fails.
  double real_value(RealText& t, long total, std::string_view field, const Node& n, int vi) {
    t.buf[t.b++] = 'e';
    auto rr = std::to_chars(t.buf + t.b, t.buf + sizeof t.buf, total);
    const char* end = rr.ptr;
    double v = 0.0;
    auto res = std::from_chars(t.buf, end, v);
    if (res.ec == std::errc::result_out_of_range) {
      std::string tmp(static_cast<const char*>(t.buf), end);
      v = std::strtod(tmp.c_str(), nullptr);
      if (std::isinf(v)) fail(vi, describe(field, n) + ": OUT OF RANGE");
    } else if (res.ec != std::errc() || res.ptr != end) {
      fail(vi, describe(field, n));
    }
    return v;
  }

  // A real by Fw.d, Ew.d, Dw.d or Gw.d: blanks ignored, d implied decimals
  // when the field has no point, the scale factor applied when it has no
  // exponent.
  double read_real(std::string_view field, const Node& n, int vi) {
    char src[kMaxNumericWidth + 2];
    int k = 0;
    for (char c : field)
      if (c != ' ' && c != '\t') src[k++] = c;
    if (k == 0) return 0.0;
    RealText t;
    const int i = copy_mantissa(src, k, t);
    if (t.ndig == 0) {
      // A lone sign or point reads as zero, as the common compilers do.
      if (i == k) return 0.0;
      fail(vi, describe(field, n));
    }
    const bool has_exp = i < k;
    const long ex = has_exp ? read_exponent(src, k, i, field, n, vi) : 0;
    const int nfrac = t.point ? t.nfrac : n.d;
    return real_value(t, ex - nfrac - (has_exp ? 0 : scale), field, n, vi);
  }

  void value(const Node& n, int vi) {
    const Target& t = targets[static_cast<std::size_t>(vi)];
    if (n.op == Op::A) {
      std::string_view field;
      if (n.w < 0) {
        if (r >= records.size()) fail(vi, "NOT ENOUGH RECORDS FOR LAYOUT " + L.text);
        const std::string& rec = records[r];
        field = pos < rec.size() ? std::string_view(rec).substr(pos) : std::string_view();
        pos = std::max(pos, rec.size());
      } else {
        field = take(n.w, vi);
      }
      if (t.kind() != Target::Kind::Text) fail(vi, "A TEXT FIELD FOR A NUMBER");
      std::string& s = t.as_text();
      s.assign(field);
      if (n.w > 0 && static_cast<int>(s.size()) < n.w)
        s.resize(static_cast<std::size_t>(n.w), ' ');
      return;
    }
    std::string_view field = take(n.w, vi);
    const bool int_field =
        n.op == Op::I ||
        (n.op == Op::G && (t.kind() == Target::Kind::Int || t.kind() == Target::Kind::Int64));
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
        t.as_real() =
            int_field ? static_cast<double>(read_int(field, n, vi)) : read_real(field, n, vi);
        break;
      case Target::Kind::Text:
        fail(vi, "A NUMERIC FIELD FOR A TEXT");
    }
  }
};

}  // namespace

int read_records(std::string_view layout_text, std::span<const std::string> records,
                 std::span<const Target> targets) {
  const Layout& L = layout(layout_text);
  Reader rd{L, records, targets};
  walk(L, static_cast<int>(targets.size()), rd);
  if (rd.r >= records.size()) {
    FormatError e("NOT ENOUGH RECORDS FOR LAYOUT " + L.text, static_cast<int>(targets.size()),
                  "");
    e.record_index = static_cast<int>(rd.r);
    throw e;
  }
  return static_cast<int>(rd.r) + 1;
}

std::string card_image(std::string_view line) {
  std::string s(line.substr(0, 100));
  s.resize(100, ' ');
  return s;
}

}  // namespace flowfe::fio
