// Formatted writing: the writer walks a layout over the values, placing
// literals, positioning and formatted fields into records, and starts a new
// record at each '/' and each reversion.
#include "core/record_io.hpp"

#include <algorithm>

#include "core/record_io_layout.hpp"
#include "core/record_io_numbers.hpp"

namespace flowfe::fio {

namespace {

[[noreturn]] void wrong_kind(const Layout& L, int vi, const char* want) {
  throw FormatError("VALUE " + std::to_string(vi + 1) + " IS NOT " + want + " FOR LAYOUT " +
                        L.text,
                    vi + 1, L.text);
}

struct Writer {
  const Layout& L;
  std::span<const Item> items;
  std::vector<std::string>& out;
  std::size_t nrec = 0;
  // Re-taken after every start_record, because emplace_back on `out` may move the strings it
  // holds.
  std::string* rec;
  std::size_t pos = 0;
  int scale = 0;
  bool plus = false;
  Field field;

  Writer(const Layout& l, std::span<const Item> it, std::vector<std::string>& o)
      : L(l), items(it), out(o) {
    rec = &start_record();
  }

  // Reuses a string already in `out` when there is one, clearing it but keeping its storage;
  // entries past nrec are left untouched.
  std::string& start_record() {
    if (nrec < out.size()) {
      out[nrec].clear();
    } else {
      out.emplace_back();
    }
    return out[nrec++];
  }

  // Writes at column pos and overwrites any text already there. Blanks pad the gap when pos has
  // moved past the record's end. For example, with "ABCDE" and pos 3, putting "xyz" replaces "DE"
  // and gives "ABCxyz".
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

  // Every later put and blanks goes to the new string, starting at column 0.
  void new_record() {
    rec = &start_record();
    pos = 0;
  }

  // Scale and sign settings persist across every following value until another P, SP or SS changes
  // them.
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
    if (it.kind() == Item::Kind::Real) return it.as_real();
    if (it.kind() == Item::Kind::Int) return static_cast<double>(it.as_int());
    wrong_kind(L, vi, "A NUMBER");
  }

  // Like put, but with n blanks, overwriting existing characters where the record already reaches.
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
    // A negative w (A with no width) writes the whole text. For example, A5 with "AB" gives three
    // blanks then "AB", and A2 with "ABCD" gives "AB".
    if (w >= 0 && static_cast<int>(s.size()) > w) s = s.substr(0, static_cast<std::size_t>(w));
    if (w > static_cast<int>(s.size())) blanks(static_cast<std::size_t>(w) - s.size());
    put(s.data(), s.size());
  }

  void value(const Node& n, int vi) {
    const Item& it = items[static_cast<std::size_t>(vi)];
    switch (n.op) {
      case Op::I:
        if (it.kind() != Item::Kind::Int) wrong_kind(L, vi, "AN INTEGER");
        // The node's e field serves as the minimum digit count m of Iw.m.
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
        // Under G, an integer is written as Iw and a text as Aw; only a real uses the G number
        // form.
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
      // Other descriptors write nothing for a value.
      default:
        return;
    }
    put(field.b, static_cast<std::size_t>(field.n));
  }
};

}  // namespace

// The result counts the records written for this call. `out` may still hold later, stale entries
// from an earlier, longer use.
int format_to(std::vector<std::string>& out, const Layout& L, std::span<const Item> items) {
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

}  // namespace flowfe::fio
