// Formatted record I/O.
//
// Every listing line, card layout and text file of the program is described by a
// layout string in the classic edit-descriptor notation, for example
//   "(4I10,3E13.5)"  or  "(/,' ITERATION = ',I5,5X,'NORM = ',1P,D12.4)".
// A layout is parsed once (and cached by its text) and then drives both writing
// and card reading.  Nothing else in the program formats a record by hand.
//
// Descriptors (upper or lower case; blanks between them are ignored):
//   Iw, Iw.m  integer, right-aligned in w columns, at least m digits (I0: as wide
//             as needed; the value 0 in Iw.0 is all blanks)
//   Fw.d      fixed point, d decimals ("0." before the point when there is room;
//             F0.d: as wide as needed)
//   Ew.d Dw.d exponent form, mantissa 0.1..1 (kP shifts it), two exponent digits
//             (E0.d, D0.d: as wide as the value needs, as F0.d);
//   Ew.dEe    e exponent digits.  A three-digit exponent keeps its letter when
//             the field has room (0.12345E-100) and otherwise the field is
//             asterisks
//   Gw.d      general: the value is rounded to d significant digits; with 0..d
//             integer digits it is written as F(w-4).(d-s) and 4 blanks (e+2
//             blanks for Gw.dEe), otherwise as Ew.d.  An integer value in G is
//             written as Iw, a text as Aw
//   kP        scale factor for the rest of the layout (1P gives 1.50000E+00; with
//             F the value is multiplied by 10^k; on input a field without an
//             exponent is divided by 10^k).  It stays in force on reversion
//   Aw, A     text, w characters: a longer text is cut to its first w, a shorter
//             one right-aligned (A alone: the whole value)
//   nX, TRn   move n columns right; Tn  move to column n;  TLn  n columns left.
//             Positioning writes nothing by itself: blanks appear only before
//             text written further right (a later T may overwrite columns)
//   'text'    literal ('' is one quote); "text" likewise; nHtext
//   /         ends a record;  n(...) repeat group;  nIw etc. repeat a field
//   :         stop here when no values remain
//   SP, SS, S plus signs on / off;  BN, BZ accepted (blanks are always ignored)
// Writing stops before the first value-taking descriptor that has no value
// (literals and positioning before it are still processed).  When values remain
// at the end of the layout, a new record starts and the layout continues from
// the last top-level group, whose repeat count applies again (or from its
// beginning when there is none).  A value too wide for its field fills it with
// asterisks.  Numbers are rounded half away from zero on the exact decimal value
// of the double (0.125 in F5.2 is " 0.13"); a negative value that rounds to zero
// keeps its sign ("-0.000").  NaN and infinities are written as "NaN", "Inf",
// "Infinity" right-aligned.  An integer value in an F, E or D field is written as
// a real; a real in an I field or a number in an A field is an error
// (FormatError).
//
// Reading (cards): each record is the first 100 characters of a line, padded with
// blanks.  Blanks inside numeric fields are ignored, an all-blank field reads 0,
// a real without a decimal point takes its last d digits as decimals (F10.3 reads
// 12345 as 12.345), and an E or D exponent (or a bare signed exponent, 1.5-3) may
// follow.  Iw reads a signed integer (a real target takes it as a real); Aw reads
// w characters as they stand, blanks included.  X, T and literals skip columns,
// and each '/' or reversion moves to the next record.  As in Fortran, a read goes
// on through the layout after its last value until the next value-taking
// descriptor, so a trailing '/' consumes a record.  A field that does not parse
// throws FormatError naming the 1-based value index and the record.
//
// List-directed reading takes values separated by blanks, commas or line ends,
// accepts r*value repeats and r* null values, a null between two commas (or a
// leading comma) leaves its target unchanged, and a '/' ends the list leaving the
// remaining targets unchanged.  Texts are quoted ('..' or "..") or bare words;
// integer targets take only integers; reals accept D exponents.
//
// List-directed writing starts each line with one blank; text items are written
// as they are, integers as I12 and reals as 1PE24.16 (1PE25.16E3 when the
// exponent needs three digits), with no separators but the fields' own leading
// blanks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace flowfe::fio {

// One value handed to a formatted write.
class Item {
 public:
  enum class Kind { Int, Real, Text };
  Item(int v) : kind_(Kind::Int), i_(v) {}
  Item(long v) : kind_(Kind::Int), i_(v) {}
  Item(long long v) : kind_(Kind::Int), i_(v) {}
  Item(unsigned v) : kind_(Kind::Int), i_(v) {}
  Item(unsigned long v) : kind_(Kind::Int), i_(static_cast<std::int64_t>(v)) {}
  Item(double v) : kind_(Kind::Real), d_(v) {}
  Item(float v) : kind_(Kind::Real), d_(v) {}
  Item(const char* s) : kind_(Kind::Text), s_(s) {}
  Item(std::string_view s) : kind_(Kind::Text), s_(s) {}
  Item(const std::string& s) : kind_(Kind::Text), s_(s) {}

  Kind kind() const { return kind_; }
  std::int64_t as_int() const { return i_; }
  double as_real() const { return d_; }
  std::string_view as_text() const { return s_; }

 private:
  Kind kind_;
  std::int64_t i_ = 0;
  double d_ = 0.0;
  std::string_view s_;
};

// One variable filled by a read.
class Target {
 public:
  enum class Kind { Int, Int64, Real, Text };
  Target(int& v) : kind_(Kind::Int), p_(&v) {}
  Target(std::int64_t& v) : kind_(Kind::Int64), p_(&v) {}
  Target(double& v) : kind_(Kind::Real), p_(&v) {}
  Target(std::string& v) : kind_(Kind::Text), p_(&v) {}

  Kind kind() const { return kind_; }
  int& as_int() const { return *static_cast<int*>(p_); }
  std::int64_t& as_int64() const { return *static_cast<std::int64_t*>(p_); }
  double& as_real() const { return *static_cast<double*>(p_); }
  std::string& as_text() const { return *static_cast<std::string*>(p_); }

 private:
  Kind kind_;
  void* p_;
};

// A parsed layout; obtain it through layout() so that it is parsed once.
class Layout;
const Layout& layout(std::string_view text);

// Raised when a layout string is malformed (a programming error) or when a card
// does not fit its layout.  `field` is the 1-based value index; `record_text` is
// the offending record.
struct FormatError : std::runtime_error {
  FormatError(const std::string& what, int field_index, std::string record)
      : std::runtime_error(what), field(field_index), record_text(std::move(record)) {}
  int field;
  std::string record_text;
  int record_index = 0;  // 0-based record of a multi-record read where it failed
};

// Writes `items` by `layout_text` and returns the records (without line ends).
std::vector<std::string> format(std::string_view layout_text, std::span<const Item> items);
inline std::vector<std::string> format(std::string_view layout_text,
                                       std::initializer_list<Item> items) {
  return format(layout_text, std::span<const Item>(items.begin(), items.size()));
}

// Like format, but reuses the strings of `out` (records past the returned count
// are left as they were); for hot loops.  The Layout overload skips the lookup.
int format_to(std::vector<std::string>& out, std::string_view layout_text,
              std::span<const Item> items);
int format_to(std::vector<std::string>& out, const Layout& layout, std::span<const Item> items);

// Reads the targets from the given records (cards) by the layout.  Each `/` in the
// layout (and each reversion) moves to the next record; a layout needing more
// records than given throws FormatError.  Returns the number of records used.
int read_records(std::string_view layout_text, std::span<const std::string> records,
                 std::span<const Target> targets);

// How many records a read of `ntargets` values by this layout consumes.
int records_needed(std::string_view layout_text, int ntargets);

// How many values the first record of the layout takes: the fields of a
// one-card layout ("(4I5,2F10.2,6I5)" has 12).
int record_values(std::string_view layout_text);

// One card: the first 100 characters of `line`, blank-padded.
std::string card_image(std::string_view line);

// List-directed write of one line group (the result has no line end).
std::string list_write(std::span<const Item> items);
inline std::string list_write(std::initializer_list<Item> items) {
  return list_write(std::span<const Item>(items.begin(), items.size()));
}

// List-directed write into `out` (replacing its contents, reusing its capacity).
void list_write_to(std::string& out, std::span<const Item> items);

// List-directed read of a single line: FormatError when the line holds fewer
// values than targets and no '/'.
void read_list_line(std::string_view line, std::span<const Target> targets);

// State of a list-directed read that may span several lines.
class ListReader {
 public:
  // Feeds the next line; returns true when every target is filled or a '/' ended
  // the list.  Throws FormatError when a value cannot be read into its target.
  ListReader(std::span<const Target> targets);
  bool feed(std::string_view line);
  bool done() const { return done_; }
  int filled() const { return next_; }

 private:
  enum class State { Start, AfterValue, AfterComma };
  std::vector<Target> targets_;  // copied, so a temporary list may be passed
  int next_ = 0;
  bool done_ = false;
  State state_ = State::Start;
};

}  // namespace flowfe::fio
