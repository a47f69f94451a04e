// Number formatting for the record I/O module: exact decimal rounding of a
// double (to significant digits or to a fixed number of decimals) and the I,
// F, E/D and G field forms, including NaN, infinities and asterisks; and the
// integer parsing the card and list readers share.
#include "core/record_io_numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace flowfe::fio {

namespace {

// Decimal digits of a rounded magnitude.
struct Digits {
  char d[800];
  int n = 0;    // number of digits in d
  int exp = 0;  // sig mode: value = d[0].d[1]... x 10^exp
};

// True when |x| (finite, nonzero) lies exactly halfway between two multiples of
// 10^p, that is when x / 10^p has a fractional part of exactly one half.
bool is_tie(double ax, int p) {
  int e2;
  double m = std::frexp(ax, &e2);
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
    emit(dd);
    if (ax != 0.0 && is_tie(ax, -dd)) {
      emit(dd + 1);
      out.n -= 1;
      if (increment(out.d, out.n) && out.n < static_cast<int>(sizeof out.d)) out.d[out.n++] = '0';
    }
  } else {
    // Rounding to tens, hundreds...: the integer part is exact, so the first
    // dropped digit decides.
    double t = std::trunc(ax);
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

void stars(Field& f, int w) {
  f.n = 0;
  f.fill('*', w);
}

// Right-aligns the body of f (f.b[0..f.n)) in w columns, or asterisks.
void right_align(Field& f, int w) {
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

// NaN and infinities, as the common compilers write them.
void format_special(Field& f, double x, int w, bool plus) {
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
  if (neg)
    f.put('-');
  else if (plus)
    f.put('+');
}

}  // namespace

bool parse_int(std::string_view tok, std::int64_t& v) {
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
  if (mag >
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (neg ? 1u : 0u))
    return false;
  v = neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
  return true;
}

void format_int(Field& f, std::int64_t v, int w, int m, bool plus) {
  f.n = 0;
  const bool neg = v < 0;
  const std::uint64_t mag =
      neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char dig[24];
  int nd = 0;
  if (!(m == 0 && mag == 0)) {
    auto r = std::to_chars(dig, dig + sizeof dig, mag);
    nd = static_cast<int>(r.ptr - dig);
  }
  if (neg)
    f.put('-');
  else if (plus)
    f.put('+');
  if (m > nd) f.fill('0', std::min(m, kMaxNumericWidth) - nd);
  f.put(dig, nd);
  right_align(f, w);
}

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

void format_e(Field& f, double x, int w, int d, int e, int k, char letter, bool plus) {
  if (!std::isfinite(x)) return format_special(f, x, w, plus);
  const double ax = std::fabs(x);
  const bool neg = std::signbit(x);
  // Significant digits shown and digits before the point.
  int nsig, nbefore;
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
    ex = g.exp + 1 - k;
  }
  const int aex = ex < 0 ? -ex : ex;
  int edig = e > 0 ? e : (aex > 99 ? 3 : 2);
  if (aex > 999) return stars(f, w);
  if (e > 0 && e < 3 && aex >= (e == 1 ? 10 : 100)) return stars(f, w);
  // Length: sign, [0] before point, point, decimals, letter, exponent sign, digits.
  const int ndec = k <= 0 ? d : d - k + 1;
  int len = (neg || plus ? 1 : 0) + nbefore + 1 + ndec + 2 + edig;
  const bool with_zero = k <= 0 && len + 1 <= w;
  if (with_zero) ++len;
  f.n = 0;
  if (w > 0 && len > w) return stars(f, w);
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

void format_g(Field& f, double x, int w, int d, int e, int k, bool plus) {
  if (!std::isfinite(x)) return format_special(f, x, w, plus);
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

}  // namespace flowfe::fio
