#include "input/load_cards.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

#include "core/card_reader.hpp"
#include "core/units.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "elements/geometry/shape_topology.hpp"

namespace flowfe {

void RDNZST(Units& units, int iulaz, int iizlaz, InputData& d) {
  Card card = RDCARD(units, iulaz, {"PRESCRIBED VALUE COUNT"});
  parse_card(units, iulaz, card, "(5I5)", {d.NUMZAD, d.NUMST}, "NUMZAD NUMST");
  d.zad_count_line = card.line;
  if (d.NUMZAD < 0)
    input_fault(units, "PRESCRIBED VALUE COUNT", card.line,
                "NEGATIVE NUMBER OF PRESCRIBED VALUES NUMZAD");
  if (d.NUMST < 0)
    input_fault(units, "PRESCRIBED VALUE COUNT", card.line,
                "NEGATIVE NUMBER OF SURFACE TRACTIONS NUMST");
  units.write(iizlaz,
              "(6X,'D A T A   F O R   P R E S C R I B E D   V A L U E S',/,6X,51('-'),/,/,/,11X,"
              "'GLOBAL NUM. OF PRESC. VALUES AT NODES ...... NUMZAD = ',I5,/,/,11X,'GLOBAL "
              "NUMBER OF BOUNDARY SURFACES ON WHICH',/,11X,'SURFACE TRACTION ARE CALCULATED "
              "............. NUMST = ',I5,/,/)",
              {d.NUMZAD, d.NUMST});
}

void RDZAD(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d,
           std::vector<long>& lines) {
  IMat NZAD = imat(work, d.LNZAD, 3, d.NUMZAD);
  RVec ZADVR = rvec(work, d.LZADVR, d.NUMZAD);
  lines.assign(static_cast<std::size_t>(d.NUMZAD), 0);
  for (int i = 1; i <= d.NUMZAD; ++i) {
    Card card = RDCARD(units, iulaz, {"PRESCRIBED VALUE", "NUMZAD", i, d.NUMZAD});
    int node = 0, field = 0, fun = 0;
    double value = 0.0;
    parse_list(units, iulaz, card, {node, field, fun, value}, "PRESCRIBED VALUE");
    if (node < 1 || node > d.NP)
      input_fault(units, "PRESCRIBED VALUE", card.line, outside("NODE NUMBER", node, 1, d.NP));
    if (field < 1 || field > 11)
      input_fault(units, "PRESCRIBED VALUE", card.line, outside("FIELD NUMBER", field, 1, 11));
    NZAD(1, i) = node;
    NZAD(2, i) = field;
    NZAD(3, i) = fun;
    ZADVR(i) = value;
    lines[static_cast<std::size_t>(i - 1)] = card.line;
  }
  units.write(iizlaz, "(6X,'NUM. NODE, IND. ABOUT QUANTITIES, TIME FUNC. NUM., VALUE',/)");
  for (int i = 1; i <= d.NUMZAD; ++i)
    units.write(iizlaz, "(I20,2I10,F10.3)", {NZAD(1, i), NZAD(2, i), NZAD(3, i), ZADVR(i)});
}

void check_repeated_prescribed(Units& units, Work& work, const InputData& d,
                               const std::vector<long>& lines) {
  IMat NZAD = imat(work, d.LNZAD, 3, d.NUMZAD);
  RVec ZADVR = rvec(work, d.LZADVR, d.NUMZAD);
  // The first card of each node and field, by node * 12 + field.
  std::unordered_map<long long, int> first;
  first.reserve(static_cast<std::size_t>(d.NUMZAD));
  for (int i = 1; i <= d.NUMZAD; ++i) {
    const long long key = 12LL * NZAD(1, i) + NZAD(2, i);
    const auto [it, inserted] = first.emplace(key, i);
    if (inserted) continue;
    const int j = it->second;
    const long here = lines[static_cast<std::size_t>(i - 1)];
    const long there = lines[static_cast<std::size_t>(j - 1)];
    const std::string what = "NODE " + std::to_string(NZAD(1, i)) + " FIELD " +
                             std::to_string(NZAD(2, i)) + " IS ALREADY PRESCRIBED AT LINE " +
                             std::to_string(there);
    // The same value twice is read as once; a mistyped node number on the
    // second card may leave the node meant there at its default 0.
    if (NZAD(3, i) == NZAD(3, j) && ZADVR(i) == ZADVR(j)) {
      input_warning(units, "WARNING: PRESCRIBED VALUE CARD AT LINE " + std::to_string(here) +
                               ": " + what + " WITH THE SAME VALUE AND TIME FUNCTION");
      continue;
    }
    input_fault(units, "PRESCRIBED VALUE", here,
                what + " (VALUE =" + real_text(ZADVR(j)) + ", TIME FUNCTION " +
                    std::to_string(NZAD(3, j)) + "); HERE VALUE =" + real_text(ZADVR(i)) +
                    ", TIME FUNCTION " + std::to_string(NZAD(3, i)) +
                    ": ONE NODE AND FIELD TAKES ONE VALUE");
  }
}

void check_zad_functions(Units& units, Work& work, const InputData& d,
                         const std::vector<long>& lines) {
  IMat NZAD = imat(work, d.LNZAD, 3, d.NUMZAD);
  for (int i = 1; i <= d.NUMZAD; ++i)
    if (NZAD(3, i) < 1 || NZAD(3, i) > d.NTABFT)
      input_fault(units, "PRESCRIBED VALUE", lines[static_cast<std::size_t>(i - 1)],
                  outside("TIME FUNCTION NUMBER", NZAD(3, i), 1, d.NTABFT));
}

void RDTABF(Units& units, Work& work, int iulaz, int iizlaz, InputData& d) {
  RArr3 TABF = rarr3(work, d.LTABF, 2, d.NTABFT, d.MAXTFT);
  IVec ITFMA = ivec(work, d.LITFMA, d.NTABFT);
  // Each function is given once: with NTABFT cards numbered 1 to NTABFT, a
  // number given twice is also another number never given.
  d.function_lines.assign(static_cast<std::size_t>(d.NTABFT) + 1, 0);
  for (int g = 1; g <= d.NTABFT; ++g) {
    Card head = RDCARD(units, iulaz, {"TIME FUNCTION", "NTABFT", g, d.NTABFT});
    int ifsc = 0, imax = 0;
    parse_card(units, iulaz, head, "(2I5)", {ifsc, imax}, "IFSC IMAX");
    if (ifsc < 1 || ifsc > d.NTABFT)
      input_fault(units, "TIME FUNCTION", head.line,
                  outside("FUNCTION NUMBER IFSC", ifsc, 1, d.NTABFT));
    if (imax < 0 || imax > d.MAXTFT)
      input_fault(units, "TIME FUNCTION", head.line,
                  outside("NUMBER OF POINTS IMAX", imax, 0, d.MAXTFT) + " (MAXTFT)");
    long& given = d.function_lines[static_cast<std::size_t>(ifsc)];
    if (given != 0) {
      int never = 1;
      while (never <= d.NTABFT && d.function_lines[static_cast<std::size_t>(never)] != 0) ++never;
      input_fault(units, head,
                  "FUNCTION NUMBER IFSC = " + std::to_string(ifsc) +
                      " IS ALREADY GIVEN AT LINE " + std::to_string(given) + "; FUNCTION " +
                      std::to_string(never) + " IS NOT GIVEN");
    }
    given = head.line;
    units.write(iizlaz,
                "(/,/,11X,'FUNCTION SEQUENCE NUMBER ........................ IFSC =',I5,/,16X,"
                "'TOTAL NUMBER OF PAIRS ARGUMENT-FUNCTION ......... IMAX =',I5,/,/)",
                {ifsc, imax});
    ITFMA(ifsc) = imax;
    for (int j = 1; j <= imax; ++j) {
      Card p = RDCARD(units, iulaz, {"TIME FUNCTION POINT", "IMAX", j, imax});
      double t = 0.0, f = 0.0;
      parse_card(units, iulaz, p, "(2D10.3)", {t, f}, "t f(t)");
      if (!std::isfinite(t) || !std::isfinite(f))
        input_fault(units, p,
                    "TIME OR VALUE OF POINT " + std::to_string(j) + " IS NOT A FINITE NUMBER");
      if (j > 1 && !(t > TABF(1, ifsc, j - 1)))
        input_fault(units, p,
                    "TIME OF POINT " + std::to_string(j) + " OF FUNCTION " +
                        std::to_string(ifsc) + " =" + real_text(t) +
                        " IS NOT ABOVE THE TIME OF POINT " + std::to_string(j - 1) + " =" +
                        real_text(TABF(1, ifsc, j - 1)) + ": TIMES MUST INCREASE");
      TABF(1, ifsc, j) = t;
      TABF(2, ifsc, j) = f;
      units.write(iizlaz,
                  "(/,/,11X,'ARGUMENT (TIME) ............................ t =',D10.3,/,16X,"
                  "'FUNCTION ................................ f(t) =',D10.3,/,/)",
                  {t, f});
    }
  }
}

namespace {

// True when nodes a and b are the two end corners of one side of the
// quadrilateral iel (QUAD_SIDES, shape_topology.hpp).
bool is_side_2d(Work& work, const InputData& d, int iel, int a, int b) {
  IMat NEL = imat(work, d.LNEL, d.NDIM + 1, d.NET);
  for (const auto& [p, q] : QUAD_SIDES) {
    const int x = NEL(p, iel), y = NEL(q, iel);
    if ((a == x && b == y) || (a == y && b == x)) return true;
  }
  return false;
}

// Whether a three-dimensional traction record names a face its element can
// load: the four corners of one face of a hexahedron, or three distinct
// corners of a 5- or 10-node tetrahedron (a 4-node tetrahedron has no face
// kernel, so none of its faces can be loaded).
bool is_face_3d(Work& work, const InputData& d, const int* w) {
  IMat NEL = imat(work, d.LNEL, d.NDIM + 1, d.NET);
  if (d.NDIM == 8 || d.NDIM == 21) return HEXFAC(NEL, {w[0], w[1], w[2], w[3], w[4]}) != 0;
  if (d.NDIM == 4) return false;
  if (w[1] == w[2] || w[1] == w[3] || w[2] == w[3]) return false;
  for (int k = 1; k <= 3; ++k) {
    bool corner = false;
    for (int c = 1; c <= 4; ++c) corner = corner || NEL(c, w[0]) == w[k];
    if (!corner) return false;
  }
  return true;
}

// One traction record as read: the element, its side's or face's nodes and
// the direction marks (5 words plane, 8 solid).
struct TractionRecord {
  int w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// Reads the words of a traction card: 5 for the plane family, 8 for the solid.
TractionRecord read_traction_words(Units& units, int iulaz, const Card& card, int family) {
  TractionRecord r;
  const int nw = family == 2 ? 5 : 8;
  std::vector<fio::Target> t;
  t.reserve(static_cast<std::size_t>(nw));
  for (int k = 0; k < nw; ++k) t.emplace_back(r.w[k]);
  parse_card(units, iulaz, card, "(8I10)", t,
             family == 2 ? "ELEMENT NODE1 NODE2 X Y" : "ELEMENT N1 N2 N3 N4 X Y Z");
  return r;
}

// The element and node numbers of a record within the mesh.
void check_traction_numbers(Units& units, const Card& card, const InputData& d, int family,
                            const int* w) {
  if (w[0] < 1 || w[0] > d.NET)
    input_fault(units, "SURFACE TRACTION", card.line, outside("ELEMENT NUMBER", w[0], 1, d.NET));
  const int nnodes = family == 2 ? 2 : 4;
  for (int k = 1; k <= nnodes; ++k)
    if (w[k] < 0 || w[k] > d.NP)
      input_fault(units, "SURFACE TRACTION", card.line, outside("NODE NUMBER", w[k], 0, d.NP));
}

// A record whose nodes are not the end corners of one side (or a face) of
// its element would load nothing.
void check_traction_side(Units& units, Work& work, const Card& card, const InputData& d,
                         int family, const int* w) {
  if (family == 2 && !is_side_2d(work, d, w[0], w[1], w[2]))
    input_fault(units, card,
                "NODES " + std::to_string(w[1]) + " AND " + std::to_string(w[2]) +
                    " ARE NOT THE CORNERS OF A SIDE OF ELEMENT " + std::to_string(w[0]));
  if (family == 3 && !is_face_3d(work, d, w))
    input_fault(units, card,
                "NODES " + std::to_string(w[1]) + ", " + std::to_string(w[2]) + ", " +
                    std::to_string(w[3]) + " AND " + std::to_string(w[4]) +
                    " ARE NOT A LOADABLE FACE OF ELEMENT " + std::to_string(w[0]) +
                    (d.NDIM == 4 ? " (4-NODE TETRAHEDRA TAKE NO FACE LOADS)" : ""));
}

// The transport models load a record marked 4 by time function 4, which the
// deck must define.
void check_traction_function(Units& units, const Card& card, const InputData& d, int family,
                             int INDLDL, const int* w) {
  const int mark = family == 2 ? 4 : 6;
  if (INDLDL != 0 && w[mark - 1] == 4 && d.NTABFT < 4)
    input_fault(units, card,
                "WORD " + std::to_string(mark) +
                    " = 4 LOADS THE RECORD BY TIME FUNCTION 4, BUT NTABFT = " +
                    std::to_string(d.NTABFT));
}

// The echo of the traction records in the listing.
void echo_tractions(Units& units, int iizlaz, IMat NGPSI, const InputData& d, int family) {
  const char* column = family == 2 ? "'ELEM., NODE1, NODE2,IND. FOR SURFACE TRACTION DIRECTION'"
                                   : "'ELEM., N1, N2,N3,N4,IND. FOR SURFACE TRACTION DIRECTION'";
  const std::string layout =
      std::string(
          "(6X,'D A T A   A B O U T   B O U N D A R Y   C O N D I T I O N S',/,6X,59('-'),/,"
          "/,6X,'S U R F A C E   T R A C T I O N S',/,6X,33('-'),/,/,11X,") +
      column +
      ",/,16X,'EQ.0; NO SURFACE TRACTION IN PRESCRIBED DIRECTION',/,16X,'EQ.1; SURFACE "
      "TRACTION IN PRESCRIBED DIRECTION',/,/,/)";
  units.write(iizlaz, layout);
  const int nw = family == 2 ? 5 : 8;
  for (int j = 1; j <= d.NUMST; ++j) {
    std::vector<fio::Item> items;
    for (int k = 1; k <= nw; ++k) items.emplace_back(NGPSI(k, j));
    units.write(iizlaz, "(I20,7I5)", items);
  }
}

}  // namespace

// The cards are read in four phases a record: its words, the numbers in the
// mesh, the side or face, the time function of a transport model; then the
// records are stored in NGPSI and echoed.  The force-evaluation element types
// consume the cards only.
void RDSURF(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d, int INDLDL) {
  IMat NGPSI = imat(work, d.LNGPSI, 8, d.NUMST);
  const int family = d.NETIP;
  const bool loaded = family == 2 || family == 3;
  for (int j = 1; j <= d.NUMST; ++j) {
    const Card card = RDCARD(units, iulaz, {"SURFACE TRACTION", "NUMST", j, d.NUMST});
    if (!loaded) continue;
    const TractionRecord r = read_traction_words(units, iulaz, card, family);
    check_traction_numbers(units, card, d, family, r.w);
    check_traction_side(units, work, card, d, family, r.w);
    check_traction_function(units, card, d, family, INDLDL, r.w);
    const int nw = family == 2 ? 5 : 8;
    for (int k = 0; k < nw; ++k) NGPSI(k + 1, j) = r.w[k];
  }
  if (d.NUMST != 0 && loaded) echo_tractions(units, iizlaz, NGPSI, d, family);
}

}  // namespace flowfe
