/*
 * Reads the node cards, checks each one, applies the forced codes and numbers the free fields into
 * equations, then echoes the node table to the listing. The code rows of ID become equation
 * numbers (0 means no equation). ICODE keeps a copy of the forced codes taken before that
 * numbering. Alternative paths renumber ID: older code-based numberings in fixed field blocks, a
 * pressure-delayed numbering, and a fixed-layout reader that numbers each card as it is read.
 * Helpers also scatter values into a field-by-node matrix and give the count of element pressure
 * values.
 */
#include "input/node_cards.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "core/card_reader.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

// Heading of the node echo.
constexpr const char* NODE_HEADING =
    "(6X,'D A T A   F O R   N O D A L   P O I N T   D A T A',/,6X,49('-'),/,/,/,6X,"
    "'NUM. OF NODE,   NUM. OF EQUATIONS,  COORD. OF NODES',/)";

// Whether a card that should be a node card is the element-group card that
// follows the node cards: it is not a whole node list, and reads as a group
// card with a known element type.
bool reads_as_element_group(const Card& card) {
  // A card that also reads as a whole node list of 12 integers and 3 reals is kept as a node card,
  // even when its first fields look like a group header.
  if (reads_as_list(card, 12, 3)) return false;
  int netip = 0, net = 0;
  const std::array<fio::Target, 2> group{fio::Target(netip), fio::Target(net)};
  // Only the fixed layout of the group card is tried; the remaining integer fields have no
  // targets.
  if (!reads_as(card, "(I5,I10,7I5)", group)) return false;
  return (netip == 2 || netip == 3 || netip == 22 || netip == 33) && net >= 0;
}

// A node card's node given once, codes of 0 (free) and 1 (prescribed) only,
// and field 5 prescribed: no element builds an equation for it, the field of
// the temperature and of the lumen species, whose values come from the
// prescribed values and the initial state.
void check_node_card(Units& units, const Card& card, int n, const std::array<int, 11>& codes,
                     const InputData& d) {
  // node_lines holds the deck line of each node already read, and 0 before its card, so a nonzero
  // entry marks a repeated node.
  const long given = d.node_lines[static_cast<std::size_t>(n)];
  if (given != 0)
    input_fault(units, card,
                "NODE " + std::to_string(n) + " IS ALREADY GIVEN AT LINE " +
                    std::to_string(given));
  for (int k = 1; k <= 11; ++k) {
    const int c = codes[static_cast<std::size_t>(k - 1)];
    if (c != 0 && c != 1)
      input_fault(units, card,
                  "NODE " + std::to_string(n) + ": CODE " + std::to_string(c) + " OF FIELD " +
                      std::to_string(k) + " IS NOT 0 (FREE) OR 1 (PRESCRIBED)");
  }
  // Index 4 is field 5, since the array is 0-based.
  if (codes[4] == 0)
    input_fault(units, card,
                "NODE " + std::to_string(n) +
                    " FIELD 5 IS FREE (CODE 0), BUT FIELD 5 IS A PRESCRIBED FIELD ONLY: NO "
                    "ELEMENT BUILDS AN EQUATION FOR IT (INDFL = " +
                    std::to_string(d.INDFL) + "); GIVE IT CODE 1");
}

}  // namespace

// The indices are 0-based: codes[k] is field k + 1. Forcing to 1 prescribes the field, so it gets
// no equation.
void force_codes(std::int32_t* codes, int ipenal, int indfl) {
  codes[8] = 1;   // field 9
  codes[10] = 1;  // field 11
  if (ipenal == 1) codes[3] = 1;
  codes[4] = 1;  // field 5
  if (indfl == 2)
    for (int k = 0; k < 4; ++k) codes[k] = 1;
}

// On entry id holds codes (0 free, 1 prescribed). On return it holds equation numbers. For
// example, fields 1 to 4 with codes 0, 0, 1, 0 and neq = 10 become 11, 12, 0, 13, and neq ends at
// 13.
void number_node(std::int32_t* id, int& neq) {
  // Fields 5, 9 and 11 are cleared first, so they never take an equation, whatever their code.
  id[4] = 0;
  id[8] = 0;
  id[10] = 0;
  static constexpr std::array<int, 8> fields = {1, 2, 3, 4, 6, 7, 8, 10};
  for (int k : fields) id[k - 1] = id[k - 1] == 0 ? ++neq : 0;
}

void RDNODE(Units& units, Work& work, int iulaz, int iizlaz, const Switches& sw, InputData& d) {
  const int np = d.NP;
  IMat ID = imat(work, d.LID, 11, np);
  IMat ICODE = imat(work, d.LICODE, 11, np);
  RMat CORD = rmat(work, d.LCORD, 3, np);
  // Indexed 1 to NP, with entry 0 unused. A 0 marks a node without a card so far.
  d.node_lines.assign(static_cast<std::size_t>(np) + 1, 0);
  int neq = 0;
  for (int card_no = 1; card_no <= np; ++card_no) {
    Card card = RDCARD(units, iulaz, {"NODE", "NP", card_no, np});
    // The node number comes first and selects the row the rest of the list fills;
    // values after a slash keep what the row holds.
    int n = 0;
    {
      // The node number is read alone first because it selects the row whose current values the
      // full list starts from.
      fio::ListReader first(std::array<fio::Target, 1>{fio::Target(n)});
      try {
        first.feed(card.text);
      } catch (const fio::FormatError&) {
        count_fault(units, card, "THE NODE NUMBER IS NOT A NUMBER");
      }
    }
    // This check runs after the number is read, so a number that is not a number is reported
    // first.
    if (reads_as_element_group(card)) count_fault(units, card, "", "AN ELEMENT-GROUP CARD");
    if (n < 1 || n > np) input_fault(units, "NODE", card.line, outside("NODE NUMBER", n, 1, np));
    std::array<int, 11> codes{};
    std::array<double, 3> xyz{};
    // The targets are preset from the node's row, so values skipped after a slash keep what the
    // row already holds.
    for (int k = 0; k < 11; ++k) codes[k] = ID(k + 1, n);
    for (int k = 0; k < 3; ++k) xyz[k] = CORD(k + 1, n);
    std::vector<fio::Target> targets;
    targets.reserve(15);
    targets.emplace_back(n);
    for (int& c : codes) targets.emplace_back(c);
    for (double& x : xyz) targets.emplace_back(x);
    const int n_read = n;
    parse_list(units, iulaz, card, targets, "NODE");
    // The row stays the one chosen by the first read, whatever the full list put in the node
    // number target.
    n = n_read;
    // The card is refused before anything is written, so a repeated node cannot overwrite the
    // earlier card's values.
    check_node_card(units, card, n, codes, d);
    std::int32_t* id = ID.col(n);
    for (int k = 0; k < 11; ++k) id[k] = codes[k];
    for (int k = 0; k < 3; ++k) CORD(k + 1, n) = xyz[k];
    force_codes(id, d.IPENAL, d.INDFL);
    // ICODE is copied after forcing but before number_node, because number_node replaces the codes
    // in id with equation numbers.
    for (int k = 1; k <= 11; ++k) ICODE(k, n) = id[k - 1];
    number_node(id, neq);
    // The line is recorded only after the checks pass, so the next card for the same node is
    // refused as a repeat.
    d.node_lines[static_cast<std::size_t>(n)] = card.line;
  }
  if (sw.flags.METOD == 4) number_per_field(ID, np);
  d.NEQF = neq;
  // NP cards of distinct nodes 1 to NP (a repeated node is refused) leave
  // none without a card.

  units.write(iizlaz, NODE_HEADING);
  for (int i = 1; i <= np; ++i) {
    std::vector<fio::Item> items;
    items.reserve(15);
    items.emplace_back(i);
    for (int k = 1; k <= 11; ++k) items.emplace_back(ID(k, i));
    for (int k = 1; k <= 3; ++k) items.emplace_back(CORD(k, i));
    units.write(iizlaz, "(I5,11(1X,I2),3F10.6)", items);
  }
}

int pressure_before_velocities(IMat ICODE, int np, const ElementNodes& elements) {
  auto valid = [np](int n) { return n >= 1 && n <= np; };
  auto free_velocity = [&](int n) {
    return ICODE(1, n) == 0 || ICODE(2, n) == 0 || ICODE(3, n) == 0;
  };
  // lowest[p]: the lowest node with a free velocity in the elements that hold p.
  constexpr int NONE = std::numeric_limits<int>::max();
  // Nodes in no element, or in elements without a free velocity, stay NONE and are never reported.
  std::vector<int> lowest(static_cast<std::size_t>(np) + 1, NONE);
  for (int e = 1; e <= elements.NET; ++e) {
    int low = NONE;
    for (int j = 1; j <= elements.NDIM; ++j)
      if (const int n = elements.NEL(j, e); valid(n) && free_velocity(n)) low = std::min(low, n);
    for (int j = 1; j <= elements.NDIM; ++j)
      if (const int n = elements.NEL(j, e); valid(n))
        lowest[static_cast<std::size_t>(n)] = std::min(lowest[static_cast<std::size_t>(n)], low);
  }
  for (int p = 1; p <= np; ++p) {
    const int low = lowest[static_cast<std::size_t>(p)];
    // Example: an element of nodes 3, 5 and 7 with free velocities only at 5 and 7 gives lowest[3]
    // = 5. If node 3's pressure is free, the function returns 3.
    if (ICODE(4, p) == 0 && low != NONE && low > p) return p;
  }
  return 0;
}

void NUMPRL(IMat ID, int& neqf, int np, double penalt, const ElementNodes& elements) {
  // With a penalty every pressure entry becomes positive, so the delayed numbering gives each one
  // an equation.
  if (penalt > 0.0)
    for (int node = 1; node <= np; ++node) ID(4, node) = 1;
  static constexpr std::array<int, 8> fields = {1, 2, 3, 4, 6, 7, 8, 10};
  neqf = number_delayed(ID, ID, false, fields, elements, np);
}

int number_blocks(IMat ID, int np, std::span<const FieldBlock> blocks, bool codes, int last) {
  int n = last;
  for (const FieldBlock& b : blocks)
    for (int node = 1; node <= np; ++node)
      for (int k = b.first; k <= b.last; ++k) {
        // In code mode only 0 (free) is numbered. Otherwise any positive entry, such as an earlier
        // equation number, is numbered.
        const bool gets = codes ? ID(k, node) == 0 : ID(k, node) > 0;
        // For blocks {1,2} and {4,4} over two nodes, the order is node 1 fields 1 and 2, node 2
        // fields 1 and 2, then node 1 field 4 and node 2 field 4. Fields outside the blocks are
        // left untouched.
        ID(k, node) = gets ? ++n : 0;
      }
  return n;
}

namespace {

// The older numberings: field `fixed` set to 1 everywhere with a penalty, the
// blocks numbered from the codes, every other field without an equation.
void number_codes(IMat ID, int& neqf, int np, double penalt, int fixed,
                  std::span<const FieldBlock> blocks) {
  const int nf = static_cast<int>(ID.dim1());
  for (int node = 1; node <= np; ++node) {
    // The penalty field is set only when ID has that row.
    if (penalt > 0.0 && fixed <= nf) ID(fixed, node) = 1;
    for (int k = 1; k <= nf; ++k) {
      const bool numbered = std::any_of(blocks.begin(), blocks.end(), [k](const FieldBlock& b) {
        return k >= b.first && k <= b.last;
      });
      // Entries outside every block are cleared to 0. Code-mode numbering never reaches them, so
      // they end with no equation.
      if (!numbered) ID(k, node) = 0;
    }
  }
  neqf = number_blocks(ID, np, blocks, true);
}

constexpr std::array<FieldBlock, 1> NODE_BY_NODE_2D = {{{1, 4}}};
// The fields are numbered 1 and 2, then 4, then 3. The block order, not the field order, sets the
// sequence.
constexpr std::array<FieldBlock, 3> BLOCKS_2D = {{{1, 2}, {4, 4}, {3, 3}}};
constexpr std::array<FieldBlock, 2> BLOCKS_3D = {{{1, 3}, {4, 4}}};

std::span<const FieldBlock> old_blocks(int netip, std::span<const FieldBlock> two_d) {
  if (netip == 2) return two_d;
  if (netip == 3) return BLOCKS_3D;
  // For any other NETIP the span is empty: every field is cleared and the count is 0.
  return {};
}

}  // namespace

void NUMEQ1(IMat ID, int& NEQF, int NP, double PENALT, int NETIP) {
  number_codes(ID, NEQF, NP, PENALT, NETIP == 2 ? 3 : 4, old_blocks(NETIP, NODE_BY_NODE_2D));
}

void NUMEQ2(IMat ID, int& NEQF, int NP, double PENALT, int NETIP) {
  number_codes(ID, NEQF, NP, PENALT, NETIP == 2 ? 3 : 4, old_blocks(NETIP, BLOCKS_2D));
}

void NUMEQ3(IMat ID, int& NEQF, int NP, double PENALT, int NETIP) {
  number_codes(ID, NEQF, NP, PENALT, 4, old_blocks(NETIP, BLOCKS_2D));
}

void RDNOD0(Units& units, IMat ID, RMat CORD, int NP, int IULAZ, int IIZLAZ, int NDOF, int& NEQ) {
  // One I2 field per code: the three of the layout when NDOF is 3.
  const int ndof = std::clamp<int>(NDOF, 0, static_cast<int>(ID.dim1()));
  const std::string layout =
      ndof > 0 ? "(I5,1X," + std::to_string(ndof) + "(I2),2X,3F10.6,I5)" : "(I5,1X,2X,3F10.6,I5)";
  NEQ = 0;
  for (int card_no = 1; card_no <= NP; ++card_no) {
    Card card = RDCARD(units, IULAZ, {"NODE", "NP", card_no, NP});
    int n = 0;
    std::vector<int> codes(static_cast<std::size_t>(ndof), 0);
    std::array<double, 3> xyz{};
    std::vector<fio::Target> targets;
    targets.reserve(static_cast<std::size_t>(ndof) + 4);
    targets.emplace_back(n);
    for (int& c : codes) targets.emplace_back(c);
    for (double& x : xyz) targets.emplace_back(x);
    parse_card(units, IULAZ, card, layout, targets);
    if (n < 1 || n > NP) input_fault(units, "NODE", card.line, outside("NODE NUMBER", n, 1, NP));
    for (int k = 1; k <= ndof; ++k) ID(k, n) = codes[static_cast<std::size_t>(k - 1)];
    for (int k = 1; k <= 3; ++k) CORD(k, n) = xyz[static_cast<std::size_t>(k - 1)];
    const std::array<FieldBlock, 1> all = {{{1, ndof}}};
    // The column of node n is viewed as a one-node matrix and numbered from NEQ on, so equations
    // follow card order rather than node order.
    NEQ = number_blocks(IMat(ID.col(n), ID.dim1(), 1), 1, all, true, NEQ);
  }
  units.write(IIZLAZ, NODE_HEADING);
  for (int i = 1; i <= NP; ++i) {
    std::vector<fio::Item> items;
    items.reserve(static_cast<std::size_t>(ndof) + 4);
    items.emplace_back(i);
    for (int k = 1; k <= ndof; ++k) items.emplace_back(ID(k, i));
    for (int k = 1; k <= 3; ++k) items.emplace_back(CORD(k, i));
    units.write(IIZLAZ, layout, items);
  }
}

void SCATND(RMat A, RVec V, IMat PAIRS, int N) {
  // The 64-bit minimum bounds the loop by N and by the lengths of V and PAIRS.
  const std::int64_t n = std::min<std::int64_t>({N, V.size(), PAIRS.dim2()});
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::int32_t node = PAIRS(1, i);
    const std::int32_t field = PAIRS(2, i);
    if (field < 1 || field > A.dim1() || node < 1 || node > A.dim2()) continue;
    A(field, node) = V(i);
  }
}

int IDPRCD(double penalt, int netip, int ndim) {
  // The negated test also returns 0 for a NaN penalty.
  if (!(penalt > 0.0)) return 0;
  if (ndim == 4 && (netip == 2 || netip == 3)) return 1;
  if (ndim == 9 && netip == 2) return 4;
  if ((ndim == 8 || ndim == 10) && netip == 3) return 1;
  if (ndim == 21 && netip == 3) return 8;
  return 0;
}

}  // namespace flowfe
