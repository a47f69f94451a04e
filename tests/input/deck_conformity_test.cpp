// Decks whose mesh is not one conforming region, or whose axis carries a
// radial velocity, and decks that are whole: each small deck is checked
// (IREST = 0) and must be refused naming the line, the card and the field,
// or pass the input check.  A mistyped node number on an element card keeps
// the element convex and positive, so only the sides its neighbours no longer
// share, or share the wrong way, tell it.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/row_name_support.hpp"
#include "input/input_deck_support.hpp"

namespace flowfe {
namespace {

struct DeckCase {
  const char* name;
  const char* deck;                  // tests/input/data
  std::map<int, std::string> lines;  // replaced lines (a text may hold several)
  const char* refusal;               // "" when the deck must pass
};

void PrintTo(const DeckCase& k, std::ostream* os) { *os << k.name; }

// quad4.dat as an axisymmetric deck: nodes 1 and 4 lie on the axis x = 0.
const char* const kAxisymmetric = "    2         2    1    1    0";

// tet10.dat with a second tetrahedron 2 3 4 11 (11 at (1, 1, 1)).
const std::map<int, std::string> kTwoTets = {
    {4, "        14    1    1    0    2    0    1    0    0    0    0"},
    {18,
     " 10 0 0 0 1 1 1 1 1 1 1 1   0.000  0.500  0.500\n"
     " 11 0 0 0 0 1 1 1 1 1 1 1   1.000  1.000  1.000\n"
     " 12 0 0 0 1 1 1 1 1 1 1 1   1.000  0.500  0.500\n"
     " 13 0 0 0 1 1 1 1 1 1 1 1   0.500  1.000  0.500\n"
     " 14 0 0 0 1 1 1 1 1 1 1 1   0.500  0.500  1.000"},
    {19, "    3         2    0    0    0"},
    {21,
     "    1    1    2    3    4    5    6    7    9   10    8\n"
     "    2    2    3    4   11    6   10    9   13   14   12"}};

const std::vector<DeckCase> kDecks = {
    // channel4x1: 4 x 5 four-node elements over 0 < x < 4, 0 < y < 1, nodes
    // 6 per column; element 5 is "5 9 3 2 8" at line 47.  Typed 12 for 9, it
    // reaches from (0, 0.2) to (1, 1) across the elements above it, and the
    // element areas add up to 4.3.
    {"channel as given", "channel4x1.dat", {}, ""},
    {"channel with a node mistyped on an element card",
     "channel4x1.dat",
     {{47, "         5        12         3         2         8         1"}},
     "ELEMENT CARD AT LINE 47: ELEMENT 5 OVERLAPS ELEMENT 13 (CARD AT LINE 55): ITS SIDE "
     "12-3, WHICH NO OTHER ELEMENT SHARES, HAS ELEMENT 13 ON ITS OUTER SIDE"},
    // quad4: element 2 (line 20) typed "1 2 6 4" lies over element 1 and runs
    // along its side 1-2 the same way.
    {"side run the same way by two elements",
     "quad4.dat",
     {{20, "         2         1         2         6         4         2"}},
     "ELEMENT CARD AT LINE 20: ELEMENT 2: ITS SIDE 1-2 RUNS THE SAME WAY AS IN ELEMENT 1 (CARD "
     "AT LINE 19): THE TWO ELEMENTS LIE ON ONE SIDE OF IT AND OVERLAP"},
    // A thin wall: the two elements meet at coincident nodes 2, 5 and 7, 8,
    // each with its own wall side there.
    {"thin wall between coincident nodes",
     "quad4.dat",
     {{4, "         8    1    1    0    2    0    1    0    0    0    0"},
      {14,
       "  6 0 0 1 0 1 1 1 1 1 1 1   2.000  1.000  0.000\n"
       "  7 0 0 1 0 1 1 1 1 1 1 1   1.000  0.000  0.000\n"
       "  8 0 0 1 0 1 1 1 1 1 1 1   1.000  1.000  0.000"},
      {20, "         2         7         3         6         8         2"}},
     ""},
    // The same with element 2 across a gap of 5e-5 (a plate far thinner
    // than the probe's step outside a side), and cut along x = 1 into two
    // elements whose nodes there do not match element 1's (a slit on one
    // line): the elements touch and do not overlap.
    {"thin plate between two elements",
     "quad4.dat",
     {{4, "         8    1    1    0    2    0    1    0    0    0    0"},
      {14,
       "  6 0 0 1 0 1 1 1 1 1 1 1   2.000  1.000  0.000\n"
       "  7 0 0 1 0 1 1 1 1 1 1 1 1.00005  0.000  0.000\n"
       "  8 0 0 1 0 1 1 1 1 1 1 1 1.00005  1.000  0.000"},
      {20, "         2         7         3         6         8         2"}},
     ""},
    {"slit whose faces do not match",
     "quad4.dat",
     {{4, "        10    1    1    0    2    0    1    0    0    0    0"},
      {14,
       "  6 0 0 1 0 1 1 1 1 1 1 1   2.000  1.000  0.000\n"
       "  7 0 0 1 0 1 1 1 1 1 1 1   1.000  0.000  0.000\n"
       "  8 0 0 1 0 1 1 1 1 1 1 1   1.000  1.000  0.000\n"
       "  9 0 0 1 0 1 1 1 1 1 1 1   1.000  0.500  0.000\n"
       " 10 0 0 1 0 1 1 1 1 1 1 1   2.000  0.500  0.000"},
      {15, "    2         3    0    1    0"},
      {20,
       "         2         7         3        10         9         2\n"
       "         3         9        10         6         8         2"}},
     ""},
    // quad9: elements 1 and 2 share the side 3-13 (mid-side node 8), element
    // 3 lies below element 1 across a plate 0.01 thick.  Element 2 typed
    // with element 1's centre node 7 on that side bulges into element 1;
    // element 1 typed with element 3's centre node 20 on its lower side
    // bulges across the plate.  Both stay positive, and their corners do not
    // move.
    {"nine-node elements as given", "quad9.dat", {}, ""},
    {"mid-side node of a shared side mistyped",
     "quad9.dat",
     {{39, "    4    7   14   10    9"}},
     "ELEMENT CARD AT LINE 38: ELEMENT 2: THE MID-SIDE NODE OF ITS SIDE 3-13 IS NODE 7, BUT "
     "ELEMENT 1 (CARD AT LINE 36), WHICH SHARES THE SIDE, HAS NODE 8 THERE"},
    {"mid-side node typed as another element's centre node",
     "quad9.dat",
     {{37, "    2    6   20    8    7"}},
     "ELEMENT CARD AT LINE 40: ELEMENT 3: ITS NODE 9, NODE 20, IS THE CENTRE NODE HERE AND THE "
     "MID-SIDE NODE OF SIDE 11-13 OF ELEMENT 1 (CARD AT LINE 36)"},
    // hex8x2: two cubes along x.  Element 2 typed with node 1 for node 2
    // stretches back over element 1, whose face x = 1 is then shared by none.
    {"two bricks as given", "hex8x2.dat", {}, ""},
    {"brick with a node mistyped",
     "hex8x2.dat",
     {{24,
       "         2         1         9        10         3         6        11        12"
       "         7         2"}},
     "ELEMENT CARD AT LINE 23: ELEMENT 1 OVERLAPS ELEMENT 2 (CARD AT LINE 24): ITS FACE "
     "2-6-7-3, WHICH NO OTHER ELEMENT SHARES, HAS ELEMENT 2 ON ITS OUTER SIDE"},
    // Element 2 on its own nodes at x = 1 + 5e-5 (a plate), or moved up by
    // half its height (a slit whose faces lie on one plane and do not match).
    {"thin plate between two bricks",
     "hex8x2.dat",
     {{4, "        16    1    1    0    2    0    0    0    0    0    0"},
      {20,
       " 12 0 0 0 0 1 1 1 1 1 1 1   2.000  1.000  0.000\n"
       " 13 0 0 0 0 1 1 1 1 1 1 1 1.00005  0.000  1.000\n"
       " 14 0 0 0 0 1 1 1 1 1 1 1 1.00005  1.000  1.000\n"
       " 15 0 0 0 0 1 1 1 1 1 1 1 1.00005  0.000  0.000\n"
       " 16 0 0 0 0 1 1 1 1 1 1 1 1.00005  1.000  0.000"},
      {24,
       "         2        13         9        10        14        15        11        12"
       "        16         2"}},
     ""},
    {"brick slit whose faces do not match",
     "hex8x2.dat",
     {{4, "        16    1    1    0    2    0    0    0    0    0    0"},
      {17, "  9 0 0 0 0 1 1 1 1 1 1 1   2.000  0.500  1.000"},
      {18, " 10 0 0 0 0 1 1 1 1 1 1 1   2.000  1.500  1.000"},
      {19, " 11 0 0 0 0 1 1 1 1 1 1 1   2.000  0.500  0.000"},
      {20,
       " 12 0 0 0 0 1 1 1 1 1 1 1   2.000  1.500  0.000\n"
       " 13 0 0 0 0 1 1 1 1 1 1 1   1.000  0.500  1.000\n"
       " 14 0 0 0 0 1 1 1 1 1 1 1   1.000  1.500  1.000\n"
       " 15 0 0 0 0 1 1 1 1 1 1 1   1.000  0.500  0.000\n"
       " 16 0 0 0 0 1 1 1 1 1 1 1   1.000  1.500  0.000"},
      {24,
       "         2        13         9        10        14        15        11        12"
       "        16         2"}},
     ""},
    {"one 21-node brick", "hex21.dat", {}, ""},
    {"one 10-node tetrahedron", "tet10.dat", {}, ""},
    // A second ten-node tetrahedron on the face 2-3-4 of the first (whose
    // mid-edge nodes come in their kernel's order), given right and with
    // node 1, the first one's far corner, for its mid-edge node 10 of the
    // common edge 3-4: it stays positive.
    {"two 10-node tetrahedra", "tet10.dat", kTwoTets, ""},
    {"mid-edge node of a shared face mistyped", "tet10.dat",
     [] {
       auto lines = kTwoTets;
       lines[21] =
           "    1    1    2    3    4    5    6    7    9   10    8\n"
           "    2    2    3    4   11    6    1    9   13   14   12";
       return lines;
     }(),
     "ELEMENT CARD AT LINE 26: ELEMENT 2: THE MID-EDGE NODE OF ITS EDGE 4-3 IS NODE 1, BUT "
     "ELEMENT 1 (CARD AT LINE 25), WHICH SHARES ITS FACE 2-4-3, HAS NODE 10 THERE"},
    {"one 5-node tetrahedron", "tet5.dat", {}, ""},
    // The axis of an axisymmetric deck: the radial velocity there is 0.
    {"radial velocity prescribed on the axis",
     "quad4.dat",
     {{15, kAxisymmetric}},
     "PRESCRIBED VALUE CARD AT LINE 24: NODE 1 IS ON THE AXIS (X = 0.000E+00) OF AN "
     "AXISYMMETRIC DECK (INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE 15), BUT ITS FIELD 1, THE "
     "RADIAL VELOCITY, IS PRESCRIBED 1.000E+00: THE RADIAL VELOCITY ON THE AXIS MUST BE "
     "PRESCRIBED 0"},
    // A radial value of rounding size (U cos(pi/2)) is a zero; a tiny one
    // that is all the deck prescribes is not, and its message keeps the
    // blank before a three-digit exponent.
    {"radial velocity of rounding size on the axis",
     "quad4.dat",
     {{15, kAxisymmetric}, {23, "    2    1"}, {24, "1, 1, 1, 6.1E-17\n4, 2, 1, 1.0"}},
     ""},
    {"radial velocity alone prescribed tiny on the axis",
     "quad4.dat",
     {{15, kAxisymmetric}, {24, "1, 1, 1, 1E-300"}},
     "PRESCRIBED VALUE CARD AT LINE 24: NODE 1 IS ON THE AXIS (X = 0.000E+00) OF AN "
     "AXISYMMETRIC DECK (INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE 15), BUT ITS FIELD 1, THE "
     "RADIAL VELOCITY, IS PRESCRIBED 1.000E-300: THE RADIAL VELOCITY ON THE AXIS MUST BE "
     "PRESCRIBED 0"},
    {"radial velocity prescribed 0 on the axis",
     "quad4.dat",
     {{15, kAxisymmetric}, {24, "1, 1, 1, 0.0"}},
     ""},
    {"axial velocity prescribed on the axis",
     "quad4.dat",
     {{15, kAxisymmetric}, {24, "1, 2, 1, 1.0"}},
     ""},
};

std::string deck_of(const DeckCase& k) { return with_lines(data_file(k.deck), k.lines); }

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class DeckConformity : public ::testing::TestWithParam<DeckCase> {};

TEST_P(DeckConformity, CheckedDeckIsRefusedNamingItsCardsOrPasses) {
  const DeckCase& k = GetParam();
  TempDir dir;
  flowfe::Run run(2'000'000);
  const DeckRun r = run_deck(run, deck_of(k), "deck.dat\n\n\n", true);
  if (*k.refusal == '\0') {
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(has(r.screen, "THE DECK PASSED THE INPUT CHECK")) << r.screen;
    return;
  }
  const std::string m = std::string("INPUT ERROR: ") + k.refusal;
  EXPECT_NE(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, m)) << m << "\n" << r.screen;
  EXPECT_TRUE(has(r.listing, m));
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckConformity, ::testing::ValuesIn(kDecks), row_name<DeckCase>);

}  // namespace
}  // namespace flowfe
