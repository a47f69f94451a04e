#include "input/element_cards.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/card_reader.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "elements/geometry/element_shape.hpp"
#include "input/input_checks.hpp"

namespace flowfe {

namespace {

// The element family NETIP reads its cards as: 22 reads as 2, 33 as 3.
int card_family(int netip) {
  if (netip == 22) return 2;
  if (netip == 33) return 3;
  return netip;
}

// Whether a card read for the material card is one more element card of the
// group: a first-card layout of element number and node numbers, all of them
// within the mesh, with no decimal point in the density field.
bool reads_as_element(const Card& card, const InputData& d) {
  if (card.text.substr(0, 10).find('.') != std::string::npos) return false;
  const int family = card_family(d.NETIP);
  const int nodes = family == 2 ? 4 : std::min(d.NDIM, 8);
  std::array<int, 9> v{};
  std::vector<fio::Target> t;
  for (int k = 0; k <= nodes; ++k) t.emplace_back(v[static_cast<std::size_t>(k)]);
  if (!reads_as(card, family == 2 || d.NDIM == 4 || d.NDIM == 8 ? "(11I10)" : "(13I5)", t))
    return false;
  if (v[0] < 1) return false;
  for (int k = 1; k <= nodes; ++k)
    if (v[static_cast<std::size_t>(k)] < 1 || v[static_cast<std::size_t>(k)] > d.NP) return false;
  return true;
}

// The motion cards of the mode; the deck line of the second (0: none read).
long read_motion_cards(Units& units, int iulaz, Motion& m) {
  if (m.IMOTN == 3) {
    Card a = RDCARD(units, iulaz, {"FIRST MOTION"});
    parse_card(units, iulaz, a, "(F10.3,I5,2F10.7,E10.3)",
               {m.TPER, m.KMOT3, m.VMOT17, m.VMOT18, m.VMOT8}, "TPER KMOT3 VMOT17 VMOT18 VMOT8");
    Card b = RDCARD(units, iulaz, {"SECOND MOTION"});
    parse_card(units, iulaz, b, "(3F10.3,2I5,3F10.3)",
               {m.VMOT1, m.VMOT2, m.VMOT3, m.KMOT1, m.KMOT2, m.VMOT9, m.VMOT10, m.VMOT11},
               "VMOT1 VMOT2 VMOT3 KMOT1 KMOT2 VMOT9 VMOT10 VMOT11");
    Card c = RDCARD(units, iulaz, {"THIRD MOTION"});
    parse_card(units, iulaz, c, "(4F10.3)", {m.VMOT4, m.VMOT5, m.VMOT6, m.VMOT7},
               "VMOT4 VMOT5 VMOT6 VMOT7");
    return b.line;
  }
  if (m.IMOTN == 1 || m.IMOTN == 2 || m.IMOTN == 4 || m.IMOTN == 5) {
    Card a = RDCARD(units, iulaz, {"FIRST MOTION"});
    parse_card(units, iulaz, a, "(F10.3,6F10.7,I5)",
               {m.TPER, m.AMPL, m.VMOT12, m.RCIRC, m.VMOT13, m.VMOT14, m.VMOT15, m.ISUBMD},
               "TPER AMPL VMOT12 RCIRC VMOT13 VMOT14 VMOT15 ISUBMD");
    Card b = RDCARD(units, iulaz, {"SECOND MOTION"});
    parse_card(units, iulaz, b, "(2I5,2F10.7,F10.3,I5,2F10.7,2I5)",
               {m.KMOT4, m.NCIRC, m.PCIRC, m.XCIRC, m.VMOT16, m.KMOT3, m.VMOT17, m.VMOT18,
                m.KMOT5, m.KMOT6},
               "KMOT4 NCIRC PCIRC XCIRC VMOT16 KMOT3 VMOT17 VMOT18 KMOT5 KMOT6");
    return b.line;
  }
  return 0;
}

// The values of the first element-group card that no element, scheme or
// motion of the program can take together.
void check_group_card(Units& units, const Card& first, Switches& sw, const InputData& d) {
  if (d.NETIP != 2 && d.NETIP != 3 && d.NETIP != 22 && d.NETIP != 33)
    input_fault(units, "ELEMENT GROUP", first.line,
                "ELEMENT TYPE NETIP = " + std::to_string(d.NETIP) + " IS NOT 2, 3, 22 OR 33");
  if (d.NET < 0)
    input_fault(units, "ELEMENT GROUP", first.line, "NEGATIVE NUMBER OF ELEMENTS NET");
  if (d.NET == 0)
    input_fault(units, first, "NET = 0: THE ELEMENT GROUP NEEDS AT LEAST ONE ELEMENT");
  // The two-dimensional elements are defined for plane (0) and axisymmetric
  // (1) problems only; any other switch would leave their radius unset.
  if (d.NETIP == 2 && d.INDAX != 0 && d.INDAX != 1)
    input_fault(units, "ELEMENT GROUP", first.line,
                "AXISYMMETRY INDICATOR INDAX = " + std::to_string(d.INDAX) + " IS NOT 0 OR 1");
  // The segregated scheme is built for plane elements on a fixed mesh.
  if (sw.METOD() == 4 && card_family(d.NETIP) == 3)
    input_fault(units, first,
                "METOD = 4 (SEGREGATED SCHEME) NEEDS TWO-DIMENSIONAL ELEMENTS; NETIP = " +
                    std::to_string(d.NETIP));
  if (sw.METOD() == 4 && sw.IALE() == 2)
    input_fault(units, first, "METOD = 4 (SEGREGATED SCHEME) CANNOT RUN WITH IALE = 2");
  // The theta scheme needs a fixed mesh: a transient run refuses the wall
  // motions (mode 4 moves nothing in two dimensions).
  if ((sw.IALFA() == 2 || sw.IALFA() == 3) && d.NSTAC == 0 && sw.IMOTN() != 0 &&
      !(d.NETIP == 2 && sw.IMOTN() == 4))
    input_fault(units, first,
                "IALFA = " + std::to_string(sw.IALFA()) +
                    " (THETA SCHEME) NEEDS A FIXED MESH; MOTION MODE IMOTN = " +
                    std::to_string(sw.IMOTN()));
}

// 4- and 5-node tetrahedra in the penalty form lock: the penalty is one
// divergence constraint per element, integrated at the centroid, against
// three velocities per node (a mesh holds five or six tetrahedra per node),
// and the 5-node element's bubble, whose derivatives vanish at the centroid,
// adds none.  The velocity is frozen to what the boundary forces on it (a
// duct carries its inflow profile unchanged down its whole length, a bent
// pipe loses two thirds of its flow) and every nodal pressure is 0.  With
// IPENAL = 1 and no penalty factor nothing would hold the divergence at all.
void check_penalty_tetrahedra(Units& units, const Card& second, const InputData& d) {
  if (d.NETIP != 3 || (d.NP2DMX != 4 && d.NP2DMX != 5)) return;
  if (d.IPENAL != 1 && !(d.PENALT >= 1.0)) return;
  const std::string form = d.IPENAL == 1 ? "IPENAL = 1 (FIELD 8 OF THE BASIC DATA CARD AT LINE " +
                                               std::to_string(d.basic_line) + ")"
                                         : "PENALT =" + real_text(d.PENALT) + " (FIELD 4)";
  input_fault(units, second,
              std::to_string(d.NP2DMX) + "-NODE TETRAHEDRA (NP2DMX = " +
                  std::to_string(d.NP2DMX) + ", FIELD 3) IN THE PENALTY FORM, " + form +
                  ", LOCK: ONE DIVERGENCE CONSTRAINT PER ELEMENT AGAINST THREE VELOCITIES PER "
                  "NODE" +
                  (d.NP2DMX == 5 ? " (THE BUBBLE ADDS NONE AT THE CENTROID)" : "") +
                  "; USE 5- OR 10-NODE TETRAHEDRA IN THE MIXED FORM (IPENAL = 0, PENALT = 0, "
                  "PRESSURE CODE 0 AT THE CORNERS)");
}

}  // namespace

void RDGRUP(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  Card first = RDCARD(units, iulaz, {"ELEMENT GROUP"});
  if (reads_as_list(first, 12, 3))
    input_fault(units, first,
                "THE CARD READS AS A NODE CARD: THERE ARE MORE NODE CARDS THAN NP = " +
                    std::to_string(d.NP));
  parse_card(units, iulaz, first, "(I5,I10,7I5)",
             {d.NETIP, d.NET, d.INDAX, sw.IMOTN(), sw.group_field5}, "NETIP NET INDAX IMOTN");
  check_group_card(units, first, sw, d);
  d.group_line = first.line;
  d.motion2_line = read_motion_cards(units, iulaz, sw.motion);
  check_motion(units, first, sw, d);
  units.write(iizlaz,
              "(/,/,/,6X,'B A S I C   D A T A   F O R    E L E M E N T S',/,6X,53('-'),/,/,/,"
              "11X,'ELEMENT TYPE ................................... NETIP =',I5,/,16X,'EQ.2; "
              "ISOPARAM. 2D ELEMENT IN PLANE X-Y',/,16X,'EQ.3; ISOPARAM. 3D ELEMENT IN XYZ "
              "SPACE',/,/,11X,'NUMBER OF ELEMENTS ............................... NET =',I5,/,"
              "/,11X,'INDICATOR FOR AXISYMMETRIC ELEMENTS ............ INDAX =',I5,/,16X,'EQ.0; "
              "2D IN PLANE X-Y OR 3D IN XYZ SPACE',/,16X,'EQ.1; AXISYMMETRIC IN PLANE XY',/,/,/)",
              {d.NETIP, d.NET, d.INDAX});

  Card second = RDCARD(units, iulaz, {"SECOND ELEMENT GROUP"});
  int nmat2d = 0;
  parse_card(units, iulaz, second, "(3I5,D10.3)", {nmat2d, nmat2d, d.NP2DMX, d.PENALT},
             "NMAT2D NMAT2D NP2DMX PENALT");
  sw.penalty_line = second.line;
  nmat2d = 1;
  // The fractional step takes the element terms into its explicit sub-steps:
  // a penalty term there is stable for no usable step size.
  if (sw.METOD() == 2 && d.PENALT > 1.0)
    input_fault(
        units, second,
        "PENALT =" + real_text(d.PENALT) +
            " (FIELD 4) WITH METOD = 2 ON THE CONTROL CARD "
            "AT LINE " +
            std::to_string(d.control_line) +
            " (FIELD 7): THE FRACTIONAL STEP "
            "CANNOT TAKE A PENALTY FORMULATION; USE METOD = 1, OR PENALT = 0 WITH PRESSURE "
            "UNKNOWNS");
  if (d.NP2DMX == 0) d.NP2DMX = 4;
  if (!is_element_kind(card_family(d.NETIP), d.NP2DMX))
    input_fault(units, "SECOND ELEMENT GROUP", second.line,
                "NODES PER ELEMENT NP2DMX = " + std::to_string(d.NP2DMX) +
                    " DOES NOT FIT ELEMENT TYPE NETIP = " + std::to_string(d.NETIP) +
                    " (2: 4 OR 9; 3: 4, 5, 8, 10 OR 21)");
  // The explicit-implicit and segregated schemes are built for 4-node
  // quadrilaterals and 8-node hexahedra only (lumped mass, corner pressures).
  if ((sw.METOD() == 2 || sw.METOD() == 4) && (d.NETIP == 2 || d.NETIP == 3) &&
      d.NP2DMX != (d.NETIP == 3 ? 8 : 4))
    input_fault(units, second,
                "METOD = " + std::to_string(sw.METOD()) + " NEEDS " +
                    std::to_string(d.NETIP == 3 ? 8 : 4) +
                    "-NODE ELEMENTS; NP2DMX = " + std::to_string(d.NP2DMX));
  // The fractional step advances in time by explicit sub-steps: one step of
  // it is no steady solution, whatever its size.
  if (sw.METOD() == 2 && d.NSTAC == 1)
    input_fault(units, "CONTROL", d.control_line,
                "METOD = 2 (FIELD 7) WITH NSTAC = 1 ON THE BASIC DATA CARD AT LINE " +
                    std::to_string(d.basic_line) +
                    " (FIELD 4): THE FRACTIONAL STEP ONLY ADVANCES IN TIME; USE METOD = 1 FOR "
                    "A STEADY RUN, OR NSTAC = 0");
  check_penalty_tetrahedra(units, second, d);
  if (sw.IALE() == 2 && card_family(d.NETIP) == 3 && d.NP2DMX != 8 && d.NP2DMX != 21)
    input_fault(units, second,
                "MOVING MESH (IALE = 2) NEEDS HEXAHEDRA OF 8 OR 21 NODES; NP2DMX = " +
                    std::to_string(d.NP2DMX));
  units.write(iizlaz,
              "(6X,'I N P U T   D A T A   F O R   E L E M E N T S',/,6X,45('-'),/,/,/,11X,"
              "'TOTAL NUMBER OF MATERIAL ...................... NMAT2D =',I5,/,16X,'EQ.0; "
              "NMAT2D.EQ.1',/,/,11X,'NUMBER OF MATERIAL ............................ NMAT2D "
              "=',I5,/,16X,'EQ.0; NMAT2D.EQ.1',/,/,11X,'MAXIMUM NUMBER OF NODES PER ELEMENT "
              "........... NP2DMX =',I5,/,16X,'EQ.0; NP2DMX.EQ.4',/,16X,'EQ.4; FOUR NODES PER "
              "2D ELEMENT',/,16X,'EQ.9; NINE NODES PER 2D ELEMENT',/,16X,'EQ.8; EIGHT NODES PER "
              "3D ELEMENT',/,16X,'EQ.21; TWENTY-ONE NODES PER 3D ELEMENT',/,/,11X,'PENALTY "
              "FACTOR ................................ PENALT =',D10.3,/,/,/)",
              {nmat2d, nmat2d, d.NP2DMX, d.PENALT});
}

void NDESCD(int& ndim, int np2dmx, int& ndes, int netip) {
  ndim = np2dmx;
  const int family = card_family(netip);
  if (family == 2)
    ndes = 10 * ndim + 4;
  else if (family == 3)
    ndes = 10 * ndim + 8;
  else
    ndes = 0;
}

namespace {

// How the element cards of a group read: IEL and node positions 1 to
// `first_last` on the first card (the type word at NDIM + 1 where the card
// carries one), positions `second_from` to `second_to` on a second card.
struct ElementCardLayout {
  int family = 0, ndim = 0;
  int first_last = 0;
  const char* first_fixed = "(11I10)";
  int second_from = 0, second_to = 0;  // 0: one card per element
  bool has_type = false;               // a type word after the nodes
  std::string first_names, second_names;
};

// The names of the fields of a free-format card: "IEL N1 N2 ..." for nodes
// from..to, then the type word when the card carries one.
std::string field_names(bool iel, int from, int to, bool type) {
  std::string t = iel ? "IEL " : "";
  for (int k = from; k <= to; ++k) {
    t += 'N';
    t += std::to_string(k);
    if (k < to) t += ' ';
  }
  return type ? t + " TYPE" : t;
}

ElementCardLayout element_card_layout(int netip, int ndim) {
  ElementCardLayout l;
  l.family = card_family(netip);
  l.ndim = ndim;
  if (l.family == 2) {
    l.first_last = 5;
    if (ndim >= 5) {
      l.second_from = 5;
      l.second_to = 9;
    }
  } else if (ndim == 4 || ndim == 8) {
    l.first_last = ndim + 1;
  } else if (ndim == 5 || ndim == 10) {
    l.first_last = ndim;
    l.first_fixed = "(13I5)";
  } else {  // 21 nodes
    l.first_last = 8;
    l.first_fixed = "(13I5)";
    l.second_from = 9;
    l.second_to = 21;
  }
  // A 9-node element takes node 5 from its second card, and has no type word.
  l.has_type = (l.family == 2 && ndim == 4) || (l.family == 3 && (ndim == 4 || ndim == 8));
  l.first_names = l.family == 2 ? field_names(true, 1, ndim >= 5 ? 5 : 4, ndim < 5)
                                : field_names(true, 1, std::min(ndim, 8), ndim == 4 || ndim == 8);
  l.second_names =
      l.family == 2 ? field_names(false, 5, 9, false) : field_names(false, 9, 21, false);
  return l;
}

// One element as its cards give it: the number, v[1..NDIM] the node numbers,
// v[NDIM+1] the type word (0 where none is read), and the lines of its cards.
struct ElementRecord {
  int iel = 0;
  std::vector<int> v;
  long line1 = 0, line2 = 0;  // line2 0: no second card
};

// A free element card holds just the values it gives (no unread fields), so
// a 9-node element written on one card is refused, not misread.
std::string card_layout(const Card& c, const char* fixed, std::size_t n) {
  if (!c.free) return fixed;
  std::array<char, 24> l{};
  std::snprintf(l.data(), l.size(), "(%zuI10)", n);
  return l.data();
}

void read_element_record(Units& units, int iulaz, const ElementCardLayout& l, int i, int net,
                         ElementRecord& r) {
  r.iel = 0;
  std::fill(r.v.begin(), r.v.end(), 0);
  r.line2 = 0;
  Card c1 = RDCARD(units, iulaz, {"ELEMENT", "NET", i, net});
  std::vector<fio::Target> t{fio::Target(r.iel)};
  for (int k = 1; k <= l.first_last; ++k) t.emplace_back(r.v[static_cast<std::size_t>(k)]);
  parse_card(units, iulaz, c1, card_layout(c1, l.first_fixed, t.size()), t, l.first_names);
  r.line1 = c1.line;
  if (l.second_from == 0) return;
  Card c2 = RDCARD(units, iulaz, {"SECOND ELEMENT", "NET", i, net});
  std::vector<fio::Target> t2;
  for (int k = l.second_from; k <= l.second_to; ++k)
    t2.emplace_back(r.v[static_cast<std::size_t>(k)]);
  parse_card(units, iulaz, c2, card_layout(c2, "(13I5)", t2.size()), t2, l.second_names);
  r.line2 = c2.line;
}

// Each element number once, within 1 to NET; the line of its card is kept.
void check_element_number(Units& units, const ElementRecord& r, int net, InputData& d) {
  if (r.iel < 1 || r.iel > net)
    input_fault(units, "ELEMENT", r.line1, outside("ELEMENT NUMBER", r.iel, 1, net));
  long& given = d.element_lines[static_cast<std::size_t>(r.iel)];
  if (given != 0)
    input_fault(units, "ELEMENT", r.line1,
                "ELEMENT " + std::to_string(r.iel) + " ALREADY GIVEN AT LINE " +
                    std::to_string(given));
  given = r.line1;
}

// Every node of the element is a node of the mesh (named at the card that
// gives it).
void check_element_nodes_in_mesh(Units& units, const ElementCardLayout& l, const ElementRecord& r,
                                 int np) {
  for (int k = 1; k <= l.ndim; ++k) {
    const int node = r.v[static_cast<std::size_t>(k)];
    if (node >= 1 && node <= np) continue;
    const bool on_second = r.line2 != 0 && k >= l.second_from;
    input_fault(units, "ELEMENT", on_second ? r.line2 : r.line1,
                "ELEMENT " + std::to_string(r.iel) + ": " + outside("NODE NUMBER", node, 1, np) +
                    " (POSITION " + std::to_string(k) + ")");
  }
}

// No node twice within one element (it would be folded to a line or point).
void check_no_node_twice(Units& units, const ElementCardLayout& l, const ElementRecord& r) {
  for (int k = 2; k <= l.ndim; ++k)
    for (int j = 1; j < k; ++j)
      if (r.v[static_cast<std::size_t>(k)] == r.v[static_cast<std::size_t>(j)])
        input_fault(units, "ELEMENT", r.line1,
                    "ELEMENT " + std::to_string(r.iel) + ": NODE " +
                        std::to_string(r.v[static_cast<std::size_t>(k)]) +
                        " IS GIVEN TWICE (POSITIONS " + std::to_string(j) + " AND " +
                        std::to_string(k) + ")");
}

// The type word: 1 fluid, 2 wall, 0 (blank) a fluid element of a deck
// without a transport model (check_equations_built refuses it with one).
void check_type_word(Units& units, const ElementCardLayout& l, const ElementRecord& r) {
  const int type = r.v[static_cast<std::size_t>(l.ndim) + 1];
  if (!l.has_type || type == 0 || type == 1 || type == 2) return;
  input_fault(units, "ELEMENT", r.line1,
              "ELEMENT " + std::to_string(r.iel) + ": TYPE WORD " + std::to_string(type) +
                  " IS NOT 1 (FLUID) OR 2 (WALL), OR BLANK");
}

// The node sets of the elements read so far, by a hash of the sorted node
// numbers: an element whose nodes are another's (in any order) is found in
// one look-up, not by comparing it with every element.
class ElementNodeSets {
 public:
  ElementNodeSets(int net, int ndim)
      : ndim_(ndim), mine_(static_cast<std::size_t>(ndim)), other_(mine_.size()) {
    by_hash_.reserve(static_cast<std::size_t>(net));
  }
  // The element of an earlier card with the node set of element `iel` (0: none),
  // after which `iel` is kept among the sets.
  int same_as_earlier(IMat NEL, int iel) {
    sorted_nodes(NEL, iel, mine_);
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the sorted numbers
    for (int n : mine_) h = (h ^ static_cast<std::uint64_t>(n)) * 1099511628211ULL;
    auto [from, to] = by_hash_.equal_range(h);
    for (auto it = from; it != to; ++it) {
      sorted_nodes(NEL, it->second, other_);
      if (other_ == mine_) return it->second;
    }
    by_hash_.emplace(h, iel);
    return 0;
  }

 private:
  void sorted_nodes(IMat NEL, int e, std::vector<int>& out) const {
    for (int k = 1; k <= ndim_; ++k) out[static_cast<std::size_t>(k - 1)] = NEL(k, e);
    std::sort(out.begin(), out.end());
  }
  int ndim_;
  std::vector<int> mine_, other_;
  std::unordered_multimap<std::uint64_t, int> by_hash_;
};

// No element with the nodes of another (a typo on an element card that
// repeats the card above): the two would count one volume twice and leave the
// element meant there out of the mesh.
void check_node_set_new(Units& units, IMat NEL, const ElementRecord& r,
                        const std::vector<long>& element_lines, ElementNodeSets& sets) {
  const int other = sets.same_as_earlier(NEL, r.iel);
  if (other == 0) return;
  input_fault(units, "ELEMENT", r.line1,
              "ELEMENT " + std::to_string(r.iel) + " HAS THE NODES OF ELEMENT " +
                  std::to_string(other) + " (CARD AT LINE " +
                  std::to_string(element_lines[static_cast<std::size_t>(other)]) +
                  "), IN SOME ORDER: EACH ELEMENT NEEDS A NODE SET OF ITS OWN");
}

void write_element_listing(Units& units, int iizlaz, IMat NEL, int family, int ndim, int net) {
  units.write(iizlaz,
              "(6X,'D A T A   F O R   E L E M E N T S',/,6X,49('-'),/,/,/,6X,'ELEMENT NUMBER, "
              "NUMBER OF NODES PER ELEMENT',/)");
  // The plane cards echo positions 1 to 5 (the type word of a 4-node element
  // at 5), the solid ones the nodes; the rest goes on a second line.
  const int second_from = family == 2 ? 5 : 9;
  const bool second = family == 2 ? ndim > 4 : ndim > 8;
  for (int i = 1; i <= net; ++i) {
    std::vector<fio::Item> items{fio::Item(i)};
    for (int k = 1; k <= (family == 2 ? 5 : ndim); ++k) items.emplace_back(NEL(k, i));
    units.write(iizlaz, "(11I10)", items);
    if (!second) continue;
    std::vector<fio::Item> rest;
    for (int k = second_from; k <= (family == 2 ? 9 : ndim); ++k) rest.emplace_back(NEL(k, i));
    units.write(iizlaz, "(13I5)", rest);
  }
}

// Wall growth (k16) moves the nodes between the lumen and the wall of a
// three-dimensional penalty run after every step; the pulsation of a solid
// mesh (any nonzero IMOTN) puts every node back on its law, scaled from the
// deck's coordinates, at the start of the next step, so the growth would be
// lost without a word.  The two cannot run together.
void check_growth_with_motion(Units& units, const Card& second, const Switches& sw,
                              const InputData& d) {
  const double k16 = sw.PARLDL[16];
  if (d.NETIP != 3 || d.NSTAC != 0 || sw.motion.IMOTN == 0 || !(d.PENALT > 1.0) || k16 == 0.0)
    return;
  input_fault(units, second,
              "WALL GROWTH K16 = PARLDL(16) =" + real_text(k16) +
                  " (FIELD 7) CANNOT RUN WITH MOTION MODE IMOTN = " +
                  std::to_string(sw.motion.IMOTN) +
                  ": THE PULSATION OF A SOLID MESH PUTS EVERY NODE ON ITS LAW AT EVERY STEP AND "
                  "WOULD UNDO THE GROWTH; SET K16 = 0 OR IMOTN = 0");
}

}  // namespace

void RDELEM(Units& units, Work& work, int iulaz, int iizlaz, InputData& d) {
  const int ndim = d.NDIM, net = d.NET, np = d.NP;
  const ElementCardLayout layout = element_card_layout(d.NETIP, ndim);
  IMat NEL = imat(work, d.LNEL, ndim + 1, net);
  d.element_lines.assign(static_cast<std::size_t>(net) + 1, 0);
  ElementRecord r;
  r.v.assign(static_cast<std::size_t>(ndim) + 2, 0);
  ElementNodeSets sets(net, ndim);
  for (int i = 1; i <= net; ++i) {
    read_element_record(units, iulaz, layout, i, net, r);
    check_element_number(units, r, net, d);
    check_element_nodes_in_mesh(units, layout, r, np);
    check_no_node_twice(units, layout, r);
    check_type_word(units, layout, r);
    for (int k = 1; k <= ndim; ++k) NEL(k, r.iel) = r.v[static_cast<std::size_t>(k)];
    NEL(ndim + 1, r.iel) = layout.has_type ? r.v[static_cast<std::size_t>(ndim) + 1] : 0;
    check_node_set_new(units, NEL, r, d.element_lines, sets);
  }
  write_element_listing(units, iizlaz, NEL, layout.family, ndim, net);
}

void RDMATR(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  d.DENS = 0.0;
  d.INDAMI = 0;
  d.CONDUC = 0.0;
  d.SPECH = 0.0;
  d.GX = 0.0;
  d.GY = 0.0;
  d.AMI = 0.0;
  d.TETA0 = 0.0;
  Card c = RDCARD(units, iulaz, {"MATERIAL"});
  if (reads_as_element(c, d))
    input_fault(units, c,
                "THE CARD READS AS AN ELEMENT CARD: THERE ARE MORE ELEMENT CARDS THAN NET = " +
                    std::to_string(d.NET));
  parse_card(units, iulaz, c, "(F10.2,2I5)", {d.DENS, d.INDAMI, sw.INDLDL}, "DENS INDAMI INDLDL");
  d.material_line = c.line;
  // A negative density turns the inertia and the time terms against the flow.
  if (!(d.DENS >= 0.0) || !std::isfinite(d.DENS))
    input_fault(units, c, "DENSITY DENS =" + real_text(d.DENS) + " IS NEGATIVE OR NOT A NUMBER");
  // The transport models tell fluid from wall elements by the type word, which
  // the cards of 9-node quadrilaterals and 21-node hexahedra do not carry.
  if ((d.NETIP == 2 && d.NDIM == 9 && (sw.INDLDL == 1 || sw.INDLDL == 2)) ||
      (d.NETIP == 3 && d.NDIM == 21 && sw.INDLDL == 1))
    input_fault(units, c,
                "INDLDL = " + std::to_string(sw.INDLDL) + " NEEDS ELEMENT TYPE WORDS, WHICH " +
                    std::to_string(d.NDIM) + "-NODE ELEMENT CARDS DO NOT CARRY");
  if (sw.INDLDL != 0 && (sw.IALFA() == 2 || sw.IALFA() == 3))
    input_fault(units, c,
                "IALFA = " + std::to_string(sw.IALFA()) +
                    " (THETA SCHEME) CANNOT RUN WITH INDLDL = " + std::to_string(sw.INDLDL) +
                    ": THE TRANSPORT MODELS INTEGRATE BY BACKWARD EULER ONLY");
  if (sw.INDLDL != 0) {
    Card p1 = RDCARD(units, iulaz, {"FIRST TRANSPORT-MODEL"});
    std::vector<fio::Target> t1, t2;
    for (int k = 1; k <= 9; ++k) t1.emplace_back(sw.PARLDL[static_cast<std::size_t>(k)]);
    for (int k = 10; k <= 19; ++k) t2.emplace_back(sw.PARLDL[static_cast<std::size_t>(k)]);
    parse_card(units, iulaz, p1, "(12E10.4)", t1,
               "PARLDL(1) PARLDL(2) PARLDL(3) PARLDL(4) PARLDL(5) PARLDL(6) PARLDL(7) PARLDL(8) "
               "PARLDL(9)");
    Card p2 = RDCARD(units, iulaz, {"SECOND TRANSPORT-MODEL"});
    d.transport2_line = p2.line;
    parse_card(units, iulaz, p2, "(12E10.4)", t2,
               "PARLDL(10) PARLDL(11) PARLDL(12) PARLDL(13) PARLDL(14) PARLDL(15) PARLDL(16) "
               "PARLDL(17) PARLDL(18) PARLDL(19)");
    check_growth_with_motion(units, p2, sw, d);
  }
  units.write(iizlaz,
              "(6X,'D A T A   F O R   M A T E R I A L   C O N S T A N T S',/,6X,53('-'),/,/,/,"
              "11X,'DENSITY OF FLUID ........................... DENS = ',F10.2,/,/,11X,"
              "'INDICATOR FOR NON-NEWTONIAN FLUID ........ INDAMI = ',I5,/,16X,'EQ.0; DYNAMIC "
              "VISCOSITY IS CONSTANTS',/,16X,'EQ.1; GENERALIZED CASSON RELATION IS USED',/,/,/)",
              {d.DENS, d.INDAMI});
  if (d.INDFL == 0 || d.INDFL == 2) {
    Card k = RDCARD(units, iulaz, {"CONDUCTION"});
    parse_card(units, iulaz, k, "(F10.2)", {d.CONDUC}, "CONDUC");
    units.write(iizlaz, "(11X,'CONDUCTION COEFFICIENT ................... CONDUC= ',D13.5,/,/)",
                {d.CONDUC});
    Card s = RDCARD(units, iulaz, {"SPECIFIC HEAT"});
    parse_card(units, iulaz, s, "(F10.2)", {d.SPECH}, "SPECH");
    units.write(iizlaz, "(11X,'SPECIFIC HEAT AT CONST. PRESSURE ......... SPECH = ',F10.2,/,/)",
                {d.SPECH});
  }
  Card g = RDCARD(units, iulaz, {"GRAVITY AND VISCOSITY"});
  parse_card(units, iulaz, g, "(6D10.2)", {d.GX, d.GY, d.GZ, d.AMI, d.BETA, d.TETA0},
             "GX GY GZ AMI BETA TETA0");
  sw.GZ = d.GZ;
  sw.viscosity_line = g.line;
  // The viscous term is the flow's only diffusion: a viscosity of 0 leaves
  // Stokes flow singular, a negative one reverses the pressure drop.  A
  // heat-only analysis (INDFL = 2) builds no flow.
  if (d.INDFL != 2 && (!(d.AMI > 0.0) || !std::isfinite(d.AMI)))
    input_fault(units, g, "VISCOSITY AMI =" + real_text(d.AMI) + " IS NOT POSITIVE");
  units.write(iizlaz,
              "(11X,'GRAVITY ACCELERATION IN X DIRECTION ......... GX =',D10.2,/,/,11X,'GRAVITY "
              "ACCELERATION IN Y DIRECTION ......... GY =',D10.2,/,/,11X,'GRAVITY ACCELERATION "
              "IN Z DIRECTION ......... GZ =',D10.2,/,/,11X,'DYNAMIC VISCOSITY "
              ".......................... AMI =',D10.2,/,/,11X,'COEFFICIENT OF THERMAL "
              "EXPANSION .......... BETA =',D10.2,/,/,11X,'REFERENCE TEMPERATURE "
              ".................... TETA0 =',D10.2,/,/,/)",
              {d.GX, d.GY, d.GZ, d.AMI, d.BETA, d.TETA0});
}

void check_element_shapes(Units& units, Work& work, const InputData& d) {
  const int family = card_family(d.NETIP);
  if (!is_element_kind(family, d.NDIM)) return;
  const IMat NEL = imat(work, d.LNEL, d.NDIM + 1, d.NET);
  const RMat CORD = rmat(work, d.LCORD, 3, d.NP);
  // The points of the rule first, then the nodes: an element folded
  // between the points (a curved edge) is as wrong as one folded at them.
  const ElementShape shape(family, d.NDIM);
  double q = 0.0;
  int p = -1;
  const int e = first_folded_element(shape, NEL, d.NET, CORD, q, p);
  if (e == 0) return;
  const std::size_t at = static_cast<std::size_t>(e);
  input_fault(units, "ELEMENT", at < d.element_lines.size() ? d.element_lines[at] : 0,
              "ELEMENT " + std::to_string(e) + " IS " + (q < 0.0 ? "INVERTED" : "DEGENERATE") +
                  " (NODE ORDER OR COORDINATES): JACOBIAN OVER TANGENT LENGTHS =" +
                  real_text(q, "(1PE10.2)") + " " + shape_point_text(shape, NEL, e, p));
}

}  // namespace flowfe
