// The parsed form of a layout and the walk over it: internal to the record
// I/O module (callers include core/record_io.hpp).  The layout parser, the
// writer, the card reader and the record counters all drive the same walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record_io.hpp"

namespace flowfe::fio {

// ---------------------------------------------------------------------------
// Parsed layout
// ---------------------------------------------------------------------------

enum class Op : std::uint8_t {
  I,
  F,
  E,
  D,
  G,
  A,  // value-taking descriptors
  X,
  T,
  TL,
  TR,
  Lit,  // positioning and literal text
  Slash,
  Colon,
  P,
  SP,
  SS,  // record end, stop, scale, sign control
  Open,
  Close,
  End  // groups and the end of the layout
};

struct Node {
  Op op = Op::End;
  int rep = 1;   // repeat count (fields, slashes, groups)
  int w = 0;     // width; -1 for A without width
  int d = 0;     // decimals / significant digits
  int e = 0;     // exponent digits (0: default); I: minimum digits (-1: none)
  int link = 0;  // Open: index of its Close; Close: index of its Open
  std::uint32_t lit_off = 0, lit_len = 0;  // Lit: text in Layout::literals
};

class Layout {
 public:
  std::string text;
  std::vector<Node> nodes;  // ends with an End node
  std::string literals;
  int reversion = 0;            // node where a new record resumes when values remain
  bool has_values = false;      // the part from `reversion` on takes a value
  int first_record_values = 0;  // values the first record takes
};

inline constexpr int kMaxDepth = 32;
inline constexpr int kMaxNumericWidth = 256;

inline bool takes_value(Op op) { return op <= Op::A; }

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

// Moves a record position by a positioning descriptor (nX, TRn, Tn, TLn) and
// returns true; any other node leaves pos as it is and returns false.
inline bool move_position(const Node& n, std::size_t& pos) {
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

}  // namespace flowfe::fio
