// Values that read well but mean nothing to the program: every switch outside
// its values, counts that cannot be, time functions that give no value,
// prescribed values that would not be enforced, free equations that no
// element builds, and cards that the counts leave before the end card.  Each
// deck is quad4.dat (or a one-element 3-D deck) with a few lines replaced; it
// must stop with a message naming the line, the card and the field, on the
// screen and the listing, and a nonzero status, both as a run (IREST = 1) and as its check-only twin
// (IREST = 0): a check-only run refuses whatever the run would.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/row_name_support.hpp"
#include "input/input_deck_support.hpp"

namespace flowfe {
namespace {

// quad4.dat: 4 basic data   5 control   6 restart   7, 8 periods   9-14 nodes
//  15 element group (motion cards 16, 17)   18 second group card   19, 20
//  elements   21 material   22 gravity   23 counts   24 prescribed value
//  25 initial values   26 time-function count   27-30 time function
//  31 traction record   32 STOP
struct Case {
  const char* name;
  std::map<int, std::string> lines;  // replaced lines (a text may hold several)
  const char* message;               // on the screen and the listing
  const char* deck = "quad4.dat";    // the deck the lines replace
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.name; }

// The basic-data card with one field replaced: NP (I10), then NGET, NMATT,
// NSTAC, NPER, NPRINT, INDFL, IPENAL, IALE, IBOUND, IVTK (I5 each).
std::string basic(int field, int value) {
  std::vector<int> v = {1, 1, 0, 2, 0, 1, 0, 0, 0, 0};
  v[static_cast<std::size_t>(field)] = value;
  char buf[80];
  std::string s = "         6";
  for (int x : v) {
    std::snprintf(buf, sizeof buf, "%5d", x);
    s += buf;
  }
  return s;
}

// The control card: IALFA, INDSC, IFORM, MAXIT, EPSTA, EPSTR, METOD, MBAND,
// IFACT1, ISYMSK, ISPARS; `field` counts the integers only (0-3, then 4-8).
std::string control(int field, int value) {
  std::vector<int> v = {0, 0, 0, 15, 1, 0, 0, 0, 0};
  v[static_cast<std::size_t>(field)] = value;
  char buf[120];
  std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d      0.00     0.001%5d%5d%5d%5d%5d", v[0], v[1],
                v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  return buf;
}

const std::vector<Case> kSwitches = {
    // One row per switch: each would crash, be ignored or run wrong.
    {"ISYMSK", {{5, control(7, 2)}}, "CONTROL CARD AT LINE 5: ISYMSK = 2 IS NOT 0 OR 1"},
    {"IFACT1", {{5, control(6, 3)}}, "CONTROL CARD AT LINE 5: IFACT1 = 3 IS NOT 0 OR 1"},
    {"ISPARS", {{5, control(8, -1)}}, "CONTROL CARD AT LINE 5: ISPARS = -1 IS NOT 0 OR 1"},
    {"MBAND", {{5, control(5, 2)}}, "CONTROL CARD AT LINE 5: MBAND = 2 IS NOT 0 OR 1"},
    {"IALFA", {{5, control(0, 4)}}, "CONTROL CARD AT LINE 5: IALFA = 4 IS NOT 0, 1, 2 OR 3"},
    {"INDSC", {{5, control(1, 2)}}, "CONTROL CARD AT LINE 5: INDSC = 2 IS NOT 0 OR 1"},
    {"IFORM", {{5, control(2, 5)}}, "CONTROL CARD AT LINE 5: IFORM = 5 IS NOT 0 OR 1"},
    {"MAXIT", {{5, control(3, -2)}}, "CONTROL CARD AT LINE 5: MAXIT = -2 IS NEGATIVE"},
    {"METOD", {{5, control(4, 7)}}, "CONTROL CARD AT LINE 5: METOD = 7 IS NOT 0, 1, 2, 3 OR 4"},
    {"INDFL", {{4, basic(5, 3)}}, "BASIC DATA CARD AT LINE 4: INDFL = 3 IS NOT 0, 1 OR 2"},
    {"IPENAL", {{4, basic(6, 2)}}, "BASIC DATA CARD AT LINE 4: IPENAL = 2 IS NOT 0 OR 1"},
    {"IALE", {{4, basic(7, 3)}}, "BASIC DATA CARD AT LINE 4: IALE = 3 IS NOT 0, 1 OR 2"},
    {"IBOUND", {{4, basic(8, 2)}}, "BASIC DATA CARD AT LINE 4: IBOUND = 2 IS NOT 0 OR 1"},
    {"IVTK", {{4, basic(9, 7)}}, "BASIC DATA CARD AT LINE 4: IVTK = 7 IS NOT 0 OR 1"},
    {"INIUNV", {{6, "    1    2"}}, "RESTART CARD AT LINE 6: INIUNV = 2 IS NOT 0 OR 1"},
    {"IMOTN",
     {{15, "    2         2    0    7    0"}},
     "ELEMENT GROUP CARD AT LINE 15: IMOTN = 7 IS NOT 0, 1, 2, 3, 4, 5 OR 11"},
    {"NPRINT", {{4, basic(4, -1)}}, "BASIC DATA CARD AT LINE 4: NPRINT = -1 IS NEGATIVE"},
    {"INDFOR at its own card",
     {{3, "    3"}},
     "CARD-FORMAT CARD AT LINE 3: INDFOR = 3 IS NOT 0, 1 OR 2"},
    {"INIUNV without its file",
     {{6, "    0    1"}},
     "RESTART CARD AT LINE 6: INIUNV = 1 READS THE INITIAL STATE FROM \"INITIAL.UNV\", WHICH "
     "IS NOT IN THE FOLDER"},
    {"element type word",
     {{19, "         1         1         2         5         4         3"}},
     "ELEMENT CARD AT LINE 19: ELEMENT 1: TYPE WORD 3 IS NOT 1 (FLUID) OR 2 (WALL), OR BLANK"},
    {"blank type word with a transport model",
     {{19, "         1         1         2         5         4"},
      {21,
       "      1.00    0    2\n"
       " 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 "
       "0.000E+00\n"
       " 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 "
       "0.000E+00 0.000E+00"}},
     "ELEMENT CARD AT LINE 19: ELEMENT 1: TYPE WORD 0 (BLANK); THE TRANSPORT MODEL (INDLDL = 2) "
     "NEEDS 1 (FLUID) OR 2 (WALL)"},
    {"constraint code",
     {{10, "  2 0 0 1 0 1 1 2 1 1 1 1   1.000  0.000  0.000"}},
     "NODE CARD AT LINE 10: NODE 2: CODE 2 OF FIELD 7 IS NOT 0 (FREE) OR 1 (PRESCRIBED)"},
    // Tolerances: 1 or more converges at the first pass (a fixed control
    // card's "100" pasted into a free deck), a negative one never.
    {"EPSTR not below 1",
     {{5, "    0    0    0   15      0.00      1.00    1    0    0    0    0"}},
     "CONTROL CARD AT LINE 5: EPSTR = 1.000E+00 IS NOT BELOW 1"},
    {"EPSTR negative",
     {{5, "    0    0    0   15      0.00     -0.01    1    0    0    0    0"}},
     "CONTROL CARD AT LINE 5: EPSTR =-1.000E-02 IS NOT A TOLERANCE"},
    {"EPSTA negative",
     {{5, "    0    0    0   15     -1.00     0.001    1    0    0    0    0"}},
     "CONTROL CARD AT LINE 5: EPSTA =-1.000E+00 IS NOT A TOLERANCE"},
    // Physically wrong values: a negative viscosity reverses the pressure, a
    // negative density the inertia, a node at a negative radius turns the
    // axisymmetric terms.
    {"viscosity not positive",
     {{22, "      0.00     -9.81      0.00     -0.01      0.00      0.00"}},
     "GRAVITY AND VISCOSITY CARD AT LINE 22: VISCOSITY AMI =-1.000E-02 IS NOT POSITIVE"},
    {"density negative",
     {{21, "     -1.00    0    0"}},
     "MATERIAL CARD AT LINE 21: DENSITY DENS =-1.000E+00 IS NEGATIVE"},
    {"negative radius in an axisymmetric deck",
     {{9, "  1 1 1 1 0 1 1 1 1 1 1 1  -0.500  0.000  0.000"},
      {15, "    2         2    1    1    0"}},
     "NODE CARD AT LINE 9: NODE 1: RADIUS X =-5.000E-01 IS NEGATIVE IN AN AXISYMMETRIC DECK "
     "(INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE 15)"},
    // Repeated and stray values.
    {"node given twice",
     {{14, "  5 0 0 1 0 1 1 1 1 1 1 1   2.000  1.000  0.000"}},
     "NODE CARD AT LINE 14: NODE 5 IS ALREADY GIVEN AT LINE 13"},
    {"node card with a value too many",
     {{10, "  2 0 0 1 0 1 1 1 1 1 1 1   1.000  0.000  0.000  7.0"}},
     "NODE CARD AT LINE 10: THE CARD HOLDS MORE THAN 15 VALUES"},
    {"prescribed-value card with a value too many",
     {{24, "1, 1, 1, 1.0, 2.0"}},
     "PRESCRIBED VALUE CARD AT LINE 24: THE CARD HOLDS MORE THAN 4 VALUES"},
    // Field 5 (the temperature, the lumen species) is prescribed only: no
    // element builds an equation for it.
    {"free code on field 5",
     {{10, "  2 0 0 1 0 0 1 1 1 1 1 1   1.000  0.000  0.000"}},
     "NODE CARD AT LINE 10: NODE 2 FIELD 5 IS FREE (CODE 0), BUT FIELD 5 IS A PRESCRIBED FIELD "
     "ONLY"},
    // Counts.
    {"NP beyond the memory",
     {{4, "2000000000    1    1    0    2    0    1    0    0    0    0"}},
     "BASIC DATA CARD AT LINE 4: NP = 2000000000: ITS ARRAYS NEED"},
    {"NGET",
     {{4, basic(0, 2)}},
     "BASIC DATA CARD AT LINE 4: NGET = 2: THIS PROGRAM READS ONE ELEMENT GROUP"},
    {"NET",
     {{15, "    2         0    0    1    0"}},
     "ELEMENT GROUP CARD AT LINE 15: NET = 0: THE ELEMENT GROUP NEEDS AT LEAST ONE ELEMENT"},
    // A period the transient motion law divides by at step 1.
    {"TPER",
     {{16, "     0.000 0.0500000 0.1000000 0.2000000 0.3000000 0.4000000 0.5000000    2"}},
     "ELEMENT GROUP CARD AT LINE 15: MOTION MODE IMOTN = 1: THE PERIOD TPER ON THE FIRST MOTION "
     "CARD IS ZERO"},
    // What the motion law of the first step addresses: quad4's mode 1 with
    // the table of NMOVE = 3 velocities (ITABMD = 1) and one prescribed value.
    {"mode 1 table past the prescribed values",
     {{17, "    3    4 0.6000000 0.7000000     0.800    5 0.9000000 0.1100000    6    1"}},
     "ELEMENT GROUP CARD AT LINE 15: MOTION MODE IMOTN = 1: NMOVE = 3 EXCEEDS THE PRESCRIBED "
     "VALUES (NUMZAD = 1)"},
    {"mode 5 without its coefficient file",
     {{15, "    2         2    0    5    0"}},
     "ELEMENT GROUP CARD AT LINE 15: MOTION MODE IMOTN = 5: THE LAW READS ITS COEFFICIENTS FROM "
     "\"CONST.TXT\", WHICH IS NOT IN THE FOLDER"},
    // Time functions.
    {"time function of one point",
     {{27, "    1    1"}, {29, "C  gone"}, {30, "C  gone"}},
     "PRESCRIBED VALUE CARD AT LINE 24: TIME FUNCTION 1 (CARD AT LINE 27) HAS 1 POINT(S), IMAX; "
     "IT NEEDS AT LEAST 2"},
    {"time function times decreasing",
     {{30, "     0.500     1.000"}},
     "TIME FUNCTION POINT CARD AT LINE 30: TIME OF POINT 3 OF FUNCTION 1 = 5.000E-01 IS NOT "
     "ABOVE THE TIME OF POINT 2 = 1.000E+00"},
    {"time function number repeated",
     {{26, "    2    3"},
      {30, "     2.000     1.000\n    1    2\n     0.000     0.000\n     1.000     1.000"}},
     "TIME FUNCTION CARD AT LINE 31: FUNCTION NUMBER IFSC = 1 IS ALREADY GIVEN AT LINE 27; "
     "FUNCTION 2 IS NOT GIVEN"},
    // Equations.
    {"prescribed value on a free equation",
     {{24, "2, 1, 1, 1.0"}},
     "PRESCRIBED VALUE CARD AT LINE 24: NODE 2 FIELD 1 IS FREE (CODE 0 ON ITS NODE CARD, LINE "
     "10): A PRESCRIBED VALUE THERE WOULD NOT BE ENFORCED"},
    {"node of no element",
     {{4, "         7    1    1    0    2    0    1    0    0    0    0"},
      {14,
       "  6 0 0 1 0 1 1 1 1 1 1 1   2.000  1.000  0.000\n"
       "  7 0 0 1 1 1 1 1 1 1 1 1   3.000  0.000  0.000"}},
     "NODE CARD AT LINE 15: NODE 7 FIELD 1 IS FREE, BUT NO ELEMENT USES THE NODE"},
    {"free code on a field plane elements do not build",
     {{10, "  2 0 0 0 0 1 1 1 1 1 1 1   1.000  0.000  0.000"}},
     "NODE CARD AT LINE 10: NODE 2 FIELD 3 IS FREE, BUT PLANE ELEMENTS BUILD NO FIELD 3"},
    {"free transport field without a transport model",
     {{10, "  2 0 0 1 0 1 0 1 1 1 1 1   1.000  0.000  0.000"}},
     "NODE CARD AT LINE 10: NODE 2 FIELD 6 IS FREE, BUT THE PLANE ELEMENTS OF THIS DECK BUILD NO "
     "FIELD 6"},
};

// Three-dimensional elements with mid-side or centre nodes build the pressure
// of their corners only, the 4-node tetrahedron its one pressure at its first
// node: a free pressure code on another node has no equation.  The corners'
// free pressures (nodes 2-4 of the other decks) pass.
const std::vector<Case> kSolidPressure = {
    {"mid-side node of a 10-node tetrahedron",
     {{13, "  5 0 0 0 0 1 1 1 1 1 1 1   0.500  0.000  0.000"}},
     "NODE CARD AT LINE 13: NODE 5 FIELD 4 IS FREE, BUT THE 10-NODE ELEMENTS OF THIS DECK BUILD "
     "NO "
     "PRESSURE AT THE NODE: NO EQUATION WOULD BE BUILT THERE",
     "tet10.dat"},
    {"centre node of a 5-node tetrahedron",
     {{13, "  5 0 0 0 0 1 1 1 1 1 1 1   0.250  0.250  0.250"}},
     "NODE CARD AT LINE 13: NODE 5 FIELD 4 IS FREE, BUT THE 5-NODE ELEMENTS OF THIS DECK BUILD "
     "NO "
     "PRESSURE AT THE NODE",
     "tet5.dat"},
    {"second node of a 4-node tetrahedron",
     {{10, "  2 0 0 0 0 1 1 1 1 1 1 1   1.000  0.000  0.000"}},
     "NODE CARD AT LINE 10: NODE 2 FIELD 4 IS FREE, BUT THE 4-NODE ELEMENTS OF THIS DECK BUILD "
     "NO "
     "PRESSURE AT THE NODE (EACH HOLDS ITS ONE PRESSURE AT ITS FIRST NODE)",
     "tet4.dat"},
    {"centre node of a 21-node brick",
     {{29, " 21 0 0 0 0 1 1 1 1 1 1 1   0.500  0.500  0.500"}},
     "NODE CARD AT LINE 29: NODE 21 FIELD 4 IS FREE, BUT THE 21-NODE ELEMENTS OF THIS DECK BUILD "
     "NO "
     "PRESSURE AT THE NODE",
     "hex21.dat"},
};

// A 10-node tetrahedron whose mid-edge node 5 sits at 0.8 of edge 1-2 is
// folded at corner 2 (det J < 0 there) while its four integration points see
// a sound element: the nodes are checked too, so a steady run refuses it as
// a transient one does.
const std::vector<Case> kShapes = {
    {"10-node tetrahedron folded between its integration points",
     {{13, "  5 0 0 0 1 1 1 1 1 1 1 1   0.800  0.000  0.000"},
      {16, "  8 0 0 0 1 1 1 1 1 1 1 1   0.500  0.000  0.500"},
      {17, "  9 0 0 0 1 1 1 1 1 1 1 1   0.000  0.500  0.500"},
      {18, " 10 0 0 0 1 1 1 1 1 1 1 1   0.000  0.000  0.500"}},
     "ELEMENT CARD AT LINE 21: ELEMENT 1 IS INVERTED (NODE ORDER OR COORDINATES): JACOBIAN OVER "
     "TANGENT LENGTHS = -4.10E-01 AT ITS NODE 2 (NODE 2)",
     "tet10.dat"},
};

// The transport fields of 3-D decks: built only by transport model 1 on
// 8-node bricks, and only in the wall elements (type word 2); with the model,
// the flow fields only in the fluid elements (type word 1).
const std::vector<Case> kSolidTransport = {
    {"free transport field of a brick without a transport model",
     {{9, "  1 1 1 1 0 1 0 1 1 1 1 1   0.000  0.000  1.000"}},
     "NODE CARD AT LINE 9: NODE 1 FIELD 6 IS FREE, BUT THE 3-D ELEMENTS OF THIS DECK BUILD NO "
     "FIELD 6 (TRANSPORT FIELDS NEED INDLDL = 1 ON 8-NODE BRICKS)",
     "hex8.dat"},
    {"free transport field on a node of fluid elements only",
     {{9, "  1 1 1 1 0 1 1 1 1 1 0 1   0.000  0.000  1.000"},
      {19,
       "         1         1         2         3         4         5         6         7         "
       "8"
       "         1"},
      {20,
       "      1.00    0    1\n"
       " 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 8.000E-01 0.000E+00 0.000E+00 "
       "0.000E+00\n"
       " 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 "
       "0.000E+00 0.000E+00"}},
     "NODE CARD AT LINE 9: NODE 1 FIELD 10 IS FREE, BUT ONLY WALL ELEMENTS (TYPE WORD 2) BUILD "
     "THE TRANSPORT FIELDS, AND NONE USES THE NODE",
     "hex8.dat"},
    {"free flow field on a node of wall elements only",
     {{20,
       "      1.00    0    1\n"
       " 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 8.000E-01 0.000E+00 0.000E+00 "
       "0.000E+00\n"
       " 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 "
       "0.000E+00 0.000E+00"}},
     "NODE CARD AT LINE 9: NODE 1 FIELD 4 IS FREE, BUT ONLY FLUID ELEMENTS (TYPE WORD 1) BUILD "
     "THE FLOW FIELDS, AND NONE USES THE NODE",
     "hex8.dat"},
};

// The count before the end card that leaves a card over, and a misspelt end
// card: the card would be lost, so it is refused with the count named.
const std::vector<Case> kEndCards = {
    {"one traction record over",
     {{31,
       "         1         1         2         0         1\n"
       "         2         2         3         0         1"}},
     "END (STOP) CARD AT LINE 32: \"         2         2         3         0         1\" IS NOT "
     "THE END CARD STOP; THE COUNT NUMST = 1 DOES NOT INCLUDE IT"},
    {"one time-function point over",
     {{23, "    1    0"}, {27, "    1    2"}, {31, "C  no traction"}},
     "END (STOP) CARD AT LINE 30: \"     2.000     1.000\" IS NOT THE END CARD STOP; THE COUNT "
     "IMAX = 2 OF TIME FUNCTION 1 (NUMST = 0) DOES NOT INCLUDE IT"},
    {"misspelt STOP",
     {{32, "STPO"}},
     "END (STOP) CARD AT LINE 32: \"STPO\" IS NOT THE END CARD STOP; THE COUNT NUMST = 1 DOES "
     "NOT "
     "INCLUDE IT"},
};

// An element card that repeats the nodes of another (the card above copied,
// its node numbers not changed, or a node list typed in another order): the
// two would count one volume twice and leave out the element meant there.
const std::vector<Case> kRepeatedElements = {
    {"element with the nodes of the element above",
     {{20, "         2         1         2         5         4         1"}},
     "ELEMENT CARD AT LINE 20: ELEMENT 2 HAS THE NODES OF ELEMENT 1 (CARD AT LINE 19), IN SOME "
     "ORDER: EACH ELEMENT NEEDS A NODE SET OF ITS OWN"},
    {"element with the nodes of another in another order",
     {{20, "         2         5         4         1         2         1"}},
     "ELEMENT CARD AT LINE 20: ELEMENT 2 HAS THE NODES OF ELEMENT 1 (CARD AT LINE 19)"},
    {"elements given out of order",
     {{19, "         2         1         2         5         4         1"},
      {20, "         1         4         5         2         1         1"}},
     "ELEMENT CARD AT LINE 20: ELEMENT 1 HAS THE NODES OF ELEMENT 2 (CARD AT LINE 19)"},
    {"brick with the nodes of another, reversed",
     {{17, "    3         2    0    0    0"},
      {19,
       "         1         1         2         3         4         5         6         7         "
       "8         2\n"
       "         2         8         7         6         5         4         3         2         "
       "1         2"}},
     "ELEMENT CARD AT LINE 20: ELEMENT 2 HAS THE NODES OF ELEMENT 1 (CARD AT LINE 19)",
     "hex8.dat"},
};

// A prescribed value given twice for one node and field (a mistyped node
// number on a card): the last card would win silently.
const std::vector<Case> kRepeatedValues = {
    {"same node and field, another value",
     {{23, "    2    1"}, {24, "1, 1, 1, 1.0\n1, 1, 1, 0.5"}},
     "PRESCRIBED VALUE CARD AT LINE 25: NODE 1 FIELD 1 IS ALREADY PRESCRIBED AT LINE 24 (VALUE "
     "= 1.000E+00, TIME FUNCTION 1); HERE VALUE = 5.000E-01, TIME FUNCTION 1: ONE NODE AND "
     "FIELD TAKES ONE VALUE"},
    {"same node and field, another time function",
     {{23, "    2    1"},
      {24, "1, 1, 1, 1.0\n1, 1, 2, 1.0"},
      {26, "    2    3"},
      {30, "     2.000     1.000\n    2    2\n     0.000     0.000\n     1.000     1.000"}},
     "PRESCRIBED VALUE CARD AT LINE 25: NODE 1 FIELD 1 IS ALREADY PRESCRIBED AT LINE 24 (VALUE "
     "= 1.000E+00, TIME FUNCTION 1); HERE VALUE = 1.000E+00, TIME FUNCTION 2"},
};

// quad4 as an axisymmetric deck (x the radius): nodes 1 and 4 lie on the
// axis, with their radial velocity (field 1) prescribed.
const std::string kAxisymmetricGroup = "    2         2    1    1    0";

// Radii: a node at a negative radius beyond the rounding of the radii, which
// is measured on the radial extent of the mesh, not on the axial coordinate
// (a pipe far up its axis hides no more of a wrong radius than one at 0).
const std::vector<Case> kRadius = {
    {"negative radius far up the axis",
     {{9, "  1 1 1 1 0 1 1 1 1 1 1 1  -0.0039 4000.0  0.000"},
      {10, "  2 0 0 1 0 1 1 1 1 1 1 1   1.000 4000.0  0.000"},
      {11, "  3 0 0 1 0 1 1 1 1 1 1 1   2.000 4000.0  0.000"},
      {12, "  4 1 1 1 0 1 1 1 1 1 1 1   0.000 4001.0  0.000"},
      {13, "  5 0 0 1 0 1 1 1 1 1 1 1   1.000 4001.0  0.000"},
      {14, "  6 0 0 1 0 1 1 1 1 1 1 1   2.000 4001.0  0.000"},
      {15, kAxisymmetricGroup}},
     "NODE CARD AT LINE 9: NODE 1: RADIUS X =-3.900E-03 IS NEGATIVE IN AN AXISYMMETRIC DECK "
     "(INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE 15): X IS THE DISTANCE FROM THE AXIS"},
};

// The axis of an axisymmetric deck: the radial velocity there is 0 and must
// be prescribed; left free, the run ends at MAXIT with no word of the axis.
const std::vector<Case> kAxis = {
    {"free radial velocity on the axis",
     {{12, "  4 0 1 1 0 1 1 1 1 1 1 1   0.000  1.000  0.000"}, {15, kAxisymmetricGroup}},
     "NODE CARD AT LINE 12: NODE 4 IS ON THE AXIS (X = 0.000E+00) OF AN AXISYMMETRIC DECK "
     "(INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE 15), BUT ITS FIELD 1, THE RADIAL VELOCITY, IS "
     "FREE (CODE 0): THE RADIAL VELOCITY ON THE AXIS MUST BE PRESCRIBED 0 (CODE 1)"},
    {"free radial velocity a rounding off the axis",
     {{12, "  4 0 1 1 0 1 1 1 1 1 1 1  -1.0E-7  1.000  0.000"}, {15, kAxisymmetricGroup}},
     "NODE CARD AT LINE 12: NODE 4 IS ON THE AXIS (X =-1.000E-07)"},
};

std::string spliced(const Case& k, int irest) {
  return with_lines(data_file(k.deck), with_restart(k.lines, 6, irest));
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class InputMeaning : public ::testing::TestWithParam<Case> {};

TEST_P(InputMeaning, RunAndCheckOnlyStopNamingLineCardAndField) {
  const Case& k = GetParam();
  const std::string m = std::string("INPUT ERROR: ") + k.message;
  for (int irest : {1, 0}) {
    TempDir dir;
    flowfe::Run run(2'000'000);
    const DeckRun r = run_deck(run, spliced(k, irest), "deck.dat\n\n\n", true);
    const char* what = irest == 1 ? "run" : "check only";
    EXPECT_NE(r.status, 0) << what << "\n" << r.screen;
    EXPECT_FALSE(has(r.screen, "END OF CALCULATION")) << what;
    EXPECT_TRUE(has(r.screen, m)) << what << "\n" << m << "\n" << r.screen;
    EXPECT_TRUE(has(r.listing, m)) << what;
  }
}

// IREST selects the run or the check, so it has no check-only twin: a
// restart card typed as the list "1 1" in a fixed deck reads as 11.
TEST(InputMeaningRestart, IrestOutsideItsValuesIsRefusedAtItsCard) {
  TempDir dir;
  flowfe::Run run(2'000'000);
  const DeckRun r =
      run_deck(run, with_line(data_file("quad4.dat"), 6, "1 1"), "deck.dat\n\n\n", true);
  const std::string m = "INPUT ERROR: RESTART CARD AT LINE 6: IREST = 11 IS NOT 0 OR 1";
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(has(r.screen, m)) << r.screen;
  EXPECT_TRUE(has(r.listing, m));
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The same value twice for one node and field is read as once, with a
// warning: the second card may be one whose node number was mistyped.
TEST(InputMeaningRepeat, SameValueTwiceIsReadWithAWarningNamingBothLines) {
  TempDir dir;
  flowfe::Run run(2'000'000);
  Case k{"same value twice", {{23, "    2    1"}, {24, "1, 1, 1, 1.0\n1, 1, 1, 1.0"}}, ""};
  const DeckRun r = run_deck(run, spliced(k, 0), "deck.dat\n\n\n", true);
  const std::string w =
      "WARNING: PRESCRIBED VALUE CARD AT LINE 25: NODE 1 FIELD 1 IS ALREADY PRESCRIBED AT LINE "
      "24 WITH THE SAME VALUE AND TIME FUNCTION";
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(count(r.screen, w), 1U) << r.screen;
  EXPECT_EQ(count(r.listing, w), 1U);
}

// The channel example as a transient run of three steps whose inlet
// function (1 throughout) ends at `last`.  A run past the last point says so
// once, at the first step past it, on the screen and in the listing, and ends
// normally holding the last value (the listing's two lines of each evaluation
// past the end stay); a run whose last step lands on the last point, up to
// the rounding of the summed step sizes, says nothing.
struct FunctionEnd {
  const char* name;
  const char* step_size;  // the period card's step size
  const char* last;       // the time of the function's last point
  const char* note;       // "" when no note is due
};

void PrintTo(const FunctionEnd& k, std::ostream* os) { *os << k.name; }

class InputMeaningTimeFunction : public ::testing::TestWithParam<FunctionEnd> {};

TEST_P(InputMeaningTimeFunction, RunPastTheLastPointSaysSoOnceNamingFunctionTimeAndStep) {
  const FunctionEnd& k = GetParam();
  TempDir dir;
  flowfe::Run run(2'000'000);
  std::string deck = read_file(std::string(FLOWFE_SOURCE_DIR) + "/examples/channel2d.dat");
  deck = with_line(deck, 4, "       153    1    1    0    1    0    1    0    0    0    0");
  deck = with_line(deck, 8, std::string("    3 ") + k.step_size);
  deck = with_line(deck, 245, std::string(" ") + k.last + " 1.000E+00");
  const DeckRun r = run_deck(run, deck, "deck.dat\n\n\n", true);
  const std::size_t notes = *k.note == '\0' ? 0 : 1;
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(count(r.screen, "IS PAST THE LAST POINT"), notes) << r.screen;
  EXPECT_EQ(count(r.listing, "IS PAST THE LAST POINT"), notes);
  if (notes == 0) return;
  EXPECT_EQ(count(r.screen, k.note), 1U) << r.screen;
  EXPECT_EQ(count(r.listing, k.note), 1U);
  EXPECT_GE(count(r.listing, "TIME STEP OVER SIZE OF TIME FUNCTION"), 2U);
}

const std::vector<FunctionEnd> kFunctionEnds = {
    {"ends between steps 1 and 2", "1.000E+00", "1.500E+00",
     "NOTE: STEP     2 (TIME  2.000E+00) IS PAST THE LAST POINT OF TIME FUNCTION   1 (TIME  "
     "1.500E+00): ITS LAST VALUE  1.000E+00 IS HELD FROM HERE ON"},
    // 0.1 + 0.1 + 0.1 is 0.30000000000000004: on the point, not past it.
    {"ends at the last step", "1.000E-01", "3.000E-01", ""},
};

// A function whose first point lies after the run's start (t = 5 for steps at
// t = 1, 2, 3) holds its first value until then: said once, on the screen and
// in the listing, at the first step before it.
TEST(InputMeaningTimeFunctionStart, RunBeforeTheFirstPointSaysSoOnce) {
  TempDir dir;
  flowfe::Run run(2'000'000);
  std::string deck = read_file(std::string(FLOWFE_SOURCE_DIR) + "/examples/channel2d.dat");
  deck = with_line(deck, 4, "       153    1    1    0    1    0    1    0    0    0    0");
  deck = with_line(deck, 8, "    3 1.000E+00");
  deck = with_line(deck, 244, " 5.000E+00 1.000E+00");
  const DeckRun r = run_deck(run, deck, "deck.dat\n\n\n", true);
  const std::string note =
      "NOTE: STEP     1 (TIME  1.000E+00) IS BEFORE THE FIRST POINT OF TIME FUNCTION   1 (TIME  "
      "5.000E+00): ITS FIRST VALUE  1.000E+00 IS HELD UNTIL THEN";
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(count(r.screen, "IS BEFORE THE FIRST POINT"), 1U) << r.screen;
  EXPECT_EQ(count(r.listing, "IS BEFORE THE FIRST POINT"), 1U);
  EXPECT_EQ(count(r.screen, note), 1U) << r.screen;
  EXPECT_EQ(count(r.listing, note), 1U);
  EXPECT_EQ(count(r.screen, "IS PAST THE LAST POINT"), 0U);
}

INSTANTIATE_TEST_SUITE_P(Ends, InputMeaningTimeFunction, ::testing::ValuesIn(kFunctionEnds),
                         row_name<FunctionEnd>);

// A node a rounding below the axis far up it (x = -1e-7 at y = 4000, radial
// extent 2) is on the axis, as it is at y = 0: the check-only run passes.
TEST(InputMeaningRadius, RoundingBelowTheAxisFarUpItIsAccepted) {
  TempDir dir;
  flowfe::Run run(2'000'000);
  Case k{"rounding below the axis",
         {{9, "  1 1 1 1 0 1 1 1 1 1 1 1  -1.0E-7 4000.0  0.000"},
          {10, "  2 0 0 1 0 1 1 1 1 1 1 1   1.000 4000.0  0.000"},
          {11, "  3 0 0 1 0 1 1 1 1 1 1 1   2.000 4000.0  0.000"},
          {12, "  4 1 1 1 0 1 1 1 1 1 1 1   0.000 4001.0  0.000"},
          {13, "  5 0 0 1 0 1 1 1 1 1 1 1   1.000 4001.0  0.000"},
          {14, "  6 0 0 1 0 1 1 1 1 1 1 1   2.000 4001.0  0.000"},
          {15, kAxisymmetricGroup},
          {24, "1, 2, 1, 1.0"}},
         ""};
  const DeckRun r = run_deck(run, spliced(k, 0), "deck.dat\n\n\n", true);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, "THE DECK PASSED THE INPUT CHECK")) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Switches, InputMeaning, ::testing::ValuesIn(kSwitches), row_name<Case>);
INSTANTIATE_TEST_SUITE_P(SolidPressure, InputMeaning, ::testing::ValuesIn(kSolidPressure),
                         row_name<Case>);
INSTANTIATE_TEST_SUITE_P(SolidTransport, InputMeaning, ::testing::ValuesIn(kSolidTransport),
                         row_name<Case>);
INSTANTIATE_TEST_SUITE_P(EndCard, InputMeaning, ::testing::ValuesIn(kEndCards), row_name<Case>);
INSTANTIATE_TEST_SUITE_P(Shapes, InputMeaning, ::testing::ValuesIn(kShapes), row_name<Case>);
INSTANTIATE_TEST_SUITE_P(RepeatedElements, InputMeaning, ::testing::ValuesIn(kRepeatedElements),
                         row_name<Case>);
INSTANTIATE_TEST_SUITE_P(RepeatedValues, InputMeaning, ::testing::ValuesIn(kRepeatedValues),
                         row_name<Case>);
INSTANTIATE_TEST_SUITE_P(Radius, InputMeaning, ::testing::ValuesIn(kRadius), row_name<Case>);
INSTANTIATE_TEST_SUITE_P(Axis, InputMeaning, ::testing::ValuesIn(kAxis), row_name<Case>);

}  // namespace
}  // namespace flowfe
