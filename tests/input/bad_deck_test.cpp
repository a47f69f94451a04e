// Decks that users get wrong, each spliced into a small valid deck and run
// through the program's own stages: the run stops with one message naming the
// line, the card and the field, and a nonzero status, both as a run (IREST =
// 1) and as its check-only twin (IREST = 0).  Decks that are right but unusual
// (line ends, a byte-order mark, tabs in a free list, settings that earn a
// warning, no free equation) run to the end with status 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "core/row_name_support.hpp"
#include "input/input_deck_support.hpp"

namespace flowfe {
namespace {

constexpr std::int64_t kNtot = 2'000'000;

// quad4.dat: 6 nodes, 2 four-node quadrilaterals, transient, two periods.
//   4 basic data   5 control   6 restart   7, 8 periods   9-14 nodes
//  15 element group (motion cards 16, 17)   18 second group card
//  19, 20 elements   21 material   22 gravity   23 counts   24 prescribed value
//  25 initial values   26 time-function count   27-30 time function
//  31 traction record   32 STOP
// check_only.dat: 15 nodes, 2 nine-node quadrilaterals; 6 control,
//  7 restart, 33 material.   tet4.dat: 4 basic data.  hex8.dat: 5 control.
struct Row {
  const char* name;
  const char* deck;                  // file of tests/input/data, or "example"
  std::map<int, std::string> lines;  // replaced lines (a text may hold several)
  int restart_line;                  // the restart card, 0: not to be twinned
  bool refused;                      // nonzero status expected
  const char* message;               // on the screen (and the listing)
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string base_deck(const std::string& name) {
  if (name == "example")
    return read_file(std::string(FLOWFE_SOURCE_DIR) + "/examples/check_only.dat");
  return data_file(name);
}

std::string spliced(const Row& row, int irest) {
  if (row.restart_line == 0) return with_lines(base_deck(row.deck), row.lines);
  return with_lines(base_deck(row.deck), with_restart(row.lines, row.restart_line, irest));
}

const std::string kPad(97, ' ');

// Motion decks on quad4.dat (nodes 1-3 at y = 0 and 4-6 at y = 1, x = 0, 1,
// 2; its wall x = 2 the side 3-6): the element-group card with motion mode
// `imotn`, the node card of node n with the velocity codes `uv` and the
// coordinates `xy`, the second motion card with NMOVE = n and ITABMD.
std::string group_card(int imotn) {
  char b[40];
  std::snprintf(b, sizeof b, "    2         2    0%5d    0", imotn);
  return b;
}
std::string node_card(int n, const char* uv, const char* xy) {
  return "  " + std::to_string(n) + " " + uv + " 1 0 1 1 1 1 1 1 1   " + xy + "  0.000";
}
std::string nmove_card(int nmove, int itabmd = 7) {
  char b[100];
  std::snprintf(b, sizeof b,
                "%5d    4 0.6000000 0.7000000     0.800    5 0.9000000 0.1100000    6%5d", nmove,
                itabmd);
  return b;
}
// Mode 11 reads no motion card: quad4's two become comments.
const std::map<int, std::string> kMode11{{15, group_card(11)},
                                         {16, "C  no motion card"},
                                         {17, "C  no motion card"}};
std::map<int, std::string> mode11_nodes(std::map<int, std::string> nodes) {
  nodes.insert(kMode11.begin(), kMode11.end());
  return nodes;
}

const Row kRows[] = {
    // Elements.
    {"repeated element number",
     "quad4.dat",
     {{20, "         1         2         3         6         5         2"}},
     6,
     true,
     "INPUT ERROR: ELEMENT CARD AT LINE 20: ELEMENT 1 ALREADY GIVEN AT LINE 19"},
    {"repeated node in an element",
     "quad4.dat",
     {{20, "         2         2         3         3         5         2"}},
     6,
     true,
     "INPUT ERROR: ELEMENT CARD AT LINE 20: ELEMENT 2: NODE 3 IS GIVEN TWICE (POSITIONS 2 AND "
     "3)"},
    {"inverted element",
     "quad4.dat",
     {{20, "         2         2         5         6         3         2"}},
     6,
     true,
     "INPUT ERROR: ELEMENT CARD AT LINE 20: ELEMENT 2 IS INVERTED"},
    {"flat element",
     "quad4.dat",
     {{12, "  4 1 1 1 0 1 1 1 1 1 1 1   0.000  0.000  0.000"},
      {13, "  5 0 0 1 0 1 1 1 1 1 1 1   1.000  0.000  0.000"},
      {14, "  6 0 0 1 0 1 1 1 1 1 1 1   2.000  0.000  0.000"}},
     6,
     true,
     "INPUT ERROR: ELEMENT CARD AT LINE 19: ELEMENT 1 IS DEGENERATE"},
    {"small elements are elements",
     "quad4.dat",
     {{9, "  1 1 1 1 0 1 1 1 1 1 1 1   0.0  0.0  0.0"},
      {10, "  2 0 0 1 0 1 1 1 1 1 1 1   1.0E-9  0.0  0.0"},
      {11, "  3 0 0 1 0 1 1 1 1 1 1 1   2.0E-9  0.0  0.0"},
      {12, "  4 1 1 1 0 1 1 1 1 1 1 1   0.0  1.0E-9  0.0"},
      {13, "  5 0 0 1 0 1 1 1 1 1 1 1   1.0E-9  1.0E-9  0.0"},
      {14, "  6 0 0 1 0 1 1 1 1 1 1 1   2.0E-9  1.0E-9  0.0"}},
     6,
     false,
     "The control for input data is finished"},
    // Transport models and traction records.
    {"transport model with 9-node elements",
     "example",
     {{33, "      1.00    0    1\n0.0\n0.0"}},
     7,
     true,
     "INPUT ERROR: MATERIAL CARD AT LINE 33: INDLDL = 1 NEEDS ELEMENT TYPE WORDS, WHICH 9-NODE "
     "ELEMENT CARDS DO NOT CARRY"},
    {"traction by a time function the deck lacks",
     "quad4.dat",
     {{21, "      1.00    0    1\n0.0\n0.0"},
      {31, "         1         1         2         4         1"}},
     6,
     true,
     "INPUT ERROR: SURFACE TRACTION CARD AT LINE 33: WORD 4 = 4 LOADS THE RECORD BY TIME "
     "FUNCTION 4, BUT NTABFT = 1"},
    {"traction record on no side",
     "quad4.dat",
     {{31, "         1         1         5         0         1"}},
     6,
     true,
     "INPUT ERROR: SURFACE TRACTION CARD AT LINE 31: NODES 1 AND 5 ARE NOT THE CORNERS OF A "
     "SIDE OF ELEMENT 1"},
    // Time steps.
    {"negative NKORP",
     "quad4.dat",
     {{7, "   -2     0.100"}},
     6,
     true,
     "INPUT ERROR: PERIOD CARD AT LINE 7: NEGATIVE NUMBER OF TIME STEPS NKORP = -2"},
    {"zero DT in a transient run",
     "quad4.dat",
     {{7, "    2     0.000"}},
     6,
     true,
     "INPUT ERROR: PERIOD CARD AT LINE 7: TIME STEP DT = 0.000E+00 IS NOT POSITIVE IN A "
     "TRANSIENT RUN (NSTAC = 0)"},
    {"negative DT in a transient run",
     "quad4.dat",
     {{8, "    3    -0.500"}},
     6,
     true,
     "INPUT ERROR: PERIOD CARD AT LINE 8: TIME STEP DT =-5.000E-01 IS NOT POSITIVE"},
    {"time past the largest number",
     "quad4.dat",
     {{7, "    2 1.00D+308"}},
     6,
     true,
     "INPUT ERROR: PERIOD CARD AT LINE 7: THE TIME AT THE END OF PERIOD 1 (NKORP * DT SUMMED) "
     "IS NOT A FINITE NUMBER"},
    // Schemes.
    {"segregated scheme with solid elements",
     "hex8.dat",
     {{5, "    0    0    0   15      0.00     0.001    4    0    0    0    0"}},
     6,
     true,
     "INPUT ERROR: ELEMENT GROUP CARD AT LINE 17: METOD = 4 (SEGREGATED SCHEME) NEEDS "
     "TWO-DIMENSIONAL ELEMENTS; NETIP = 3"},
    {"theta scheme with the fractional step",
     "quad4.dat",
     {{5, "    2    0    0   15      0.00     0.001    2    0    0    0    0"}},
     6,
     true,
     "INPUT ERROR: CONTROL CARD AT LINE 5: IALFA = 2 (THETA SCHEME) NEEDS METOD = 1; METOD = "
     "2 INTEGRATES BY BACKWARD EULER ONLY"},
    {"theta scheme on a mesh that moves with the flow",
     "quad4.dat",
     {{4, "         6    1    1    0    2    0    1    0    1    0    0"},
      {5, "    3    0    0   15      0.00     0.001    1    0    0    0    0"}},
     6,
     true,
     "INPUT ERROR: CONTROL CARD AT LINE 5: IALFA = 3 (THETA SCHEME) NEEDS A FIXED MESH; "
     "IALE = 1"},
    {"theta scheme with a wall motion mode",
     "quad4.dat",
     {{5, "    2    0    0   15      0.00     0.001    1    0    0    0    0"},
      {15, "    2         2    0    1    0"}},
     6,
     true,
     "INPUT ERROR: ELEMENT GROUP CARD AT LINE 15: IALFA = 2 (THETA SCHEME) NEEDS A FIXED MESH; "
     "MOTION MODE IMOTN = 1"},
    {"theta scheme with a transport model",
     "quad4.dat",
     {{5, "    2    0    0   15      0.00     0.001    1    0    0    0    0"},
      {4, "         6    1    1    1    2    0    1    0    0    0    0"},
      {21, "      1.00    0    1"}},
     6,
     true,
     "INPUT ERROR: MATERIAL CARD AT LINE 21: IALFA = 2 (THETA SCHEME) CANNOT RUN WITH INDLDL = "
     "1: THE TRANSPORT MODELS INTEGRATE BY BACKWARD EULER ONLY"},
    {"segregated scheme on a moving mesh",
     "quad4.dat",
     {{4, "         6    1    1    0    2    0    1    0    2    0    0"},
      {5, "    0    0    0   15      0.00     0.001    4    0    0    0    0"}},
     6,
     true,
     "INPUT ERROR: ELEMENT GROUP CARD AT LINE 15: METOD = 4 (SEGREGATED SCHEME) CANNOT RUN "
     "WITH IALE = 2"},
    {"moving mesh on tetrahedra",
     "tet4.dat",
     {{4, "         4    1    1    0    2    0    1    0    2    0    0"}},
     6,
     true,
     "MOVING MESH (IALE = 2) NEEDS HEXAHEDRA OF 8 OR 21 NODES; NP2DMX = 4"},
    {"fractional step with 9-node elements",
     "example",
     {{6, "    0    0    0   15      0.00     0.001    2    0    0    0    0"}},
     7,
     true,
     "INPUT ERROR: SECOND ELEMENT GROUP CARD AT LINE 27: METOD = 2 NEEDS 4-NODE ELEMENTS; "
     "NP2DMX = 9"},
    {"initial state file missing",
     "quad4.dat",
     {{6, "    0    1"}},
     6,
     true,
     "INPUT ERROR: RESTART CARD AT LINE 6: INIUNV = 1 READS THE INITIAL STATE FROM "
     "\"INITIAL.UNV\", WHICH IS NOT IN THE FOLDER"},
    // Card images.
    {"tab in a fixed-column card",
     "quad4.dat",
     {{7, "    2\t0.100"}},
     6,
     true,
     "INPUT ERROR: PERIOD CARD AT LINE 7: TAB IN COLUMN 6: THIS CARD IS READ BY COLUMNS AND "
     "NEEDS BLANKS"},
    {"tabs separate a free list",
     "quad4.dat",
     {{9, "  1\t1 1 1 0 1 1 1 1 1 1 1\t0.000\t0.000\t0.000"}},
     6,
     false,
     "The control for input data is finished"},
    {"number cut at column 100",
     "quad4.dat",
     {{19, "         1         1         2         5         4         1" + kPad.substr(60) +
               "12345"}},
     6,
     true,
     "INPUT ERROR: ELEMENT CARD AT LINE 19: A NUMBER RUNS PAST COLUMN 100"},
    {"text past column 100",
     "quad4.dat",
     {{19, "         1         1         2         5         4         1" + kPad.substr(57) +
               "   note"}},
     6,
     false,
     "WARNING: LINE 19 HAS TEXT PAST COLUMN 100, WHICH IS NOT READ"},
    // Counts that do not match their cards, and the end of the file.
    {"more nodes counted than given",
     "quad4.dat",
     {{4, "         7    1    1    0    2    0    1    0    0    0    0"}},
     6,
     true,
     "INPUT ERROR: NODE CARDS: 6 READ, NP = 7 EXPECTED; LINE 15 IS AN ELEMENT-GROUP CARD"},
    {"more elements counted than given",
     "quad4.dat",
     {{15, "    2         3    0    1    0"}},
     6,
     true,
     "INPUT ERROR: ELEMENT CARDS: 2 READ, NET = 3 EXPECTED; LINE 21 IS NOT AN ELEMENT CARD"},
    {"more prescribed values counted than given",
     "quad4.dat",
     {{23, "    2    1"}},
     6,
     true,
     "INPUT ERROR: PRESCRIBED VALUE CARDS: 1 READ, NUMZAD = 2 EXPECTED; LINE 25 IS NOT A "
     "PRESCRIBED VALUE CARD"},
    {"fewer nodes counted than given",
     "quad4.dat",
     {{4, "         5    1    1    0    2    0    1    0    0    0    0"}},
     6,
     true,
     "INPUT ERROR: ELEMENT GROUP CARD AT LINE 14: THE CARD READS AS A NODE CARD: THERE ARE "
     "MORE "
     "NODE CARDS THAN NP = 5"},
    {"fewer elements counted than given",
     "quad4.dat",
     {{15, "    2         1    0    1    0"}},
     6,
     true,
     "INPUT ERROR: MATERIAL CARD AT LINE 20: THE CARD READS AS AN ELEMENT CARD: THERE ARE MORE "
     "ELEMENT CARDS THAN NET = 1"},
    {"fewer prescribed values counted than given",
     "quad4.dat",
     {{23, "    0    1"}, {24, "6 1 1 1.0"}},
     6,
     true,
     "INPUT ERROR: INITIAL VALUE CARD AT LINE 24: THE CARD READS AS A PRESCRIBED VALUE CARD: "
     "THERE ARE MORE PRESCRIBED VALUE CARDS THAN NUMZAD = 0"},
    // Motion modes whose laws address nodes by number: a layout they cannot
    // move ran to exit 0 with a scrambled mesh or a wall the flow passed
    // through, or stopped unconverged, the law overwriting solved velocities.
    // Rows of 10 nodes (NMOVE 9) on a mesh of rows of 5 (check_only.dat).
    {"mode 2 rows that do not divide the mesh",
     "example",
     {{26, group_card(2) + "\n     1.000" + kPad.substr(0, 60) + "    0\n" + nmove_card(9)}},
     7,
     true,
     "INPUT ERROR: SECOND MOTION CARD AT LINE 28: MOTION MODE IMOTN = 2: NMOVE = 9 (FIELD 1) "
     "GIVES ROWS OF 10 NODES, WHICH DO NOT DIVIDE NP = 15"},
    // Rows of 3 on the same mesh: the second starts at x = 1.5.
    {"mode 2 row off the axis",
     "example",
     {{26, group_card(2) + "\n     1.000" + kPad.substr(0, 60) + "    0\n" + nmove_card(2)}},
     7,
     true,
     "INPUT ERROR: NODE CARD AT LINE 13: MOTION MODE IMOTN = 2: NODE 4 STARTS ROW 2 OF NMOVE + 1 "
     "= 3 NODES (NODES 4 TO 6) AT X = 1.500E+00, OFF THE AXIS"},
    {"mode 2 rows of one node",
     "quad4.dat",
     {{15, group_card(2)}, {17, nmove_card(0)}},
     6,
     true,
     "INPUT ERROR: SECOND MOTION CARD AT LINE 17: MOTION MODE IMOTN = 2: NMOVE = 0 (FIELD 1) "
     "GIVES ROWS OF 1 NODE(S)"},
    {"mode 2 rows longer than the mesh",
     "quad4.dat",
     {{15, group_card(2)}, {17, nmove_card(7)}},
     6,
     true,
     "INPUT ERROR: SECOND MOTION CARD AT LINE 17: MOTION MODE IMOTN = 2: NMOVE = 7 (FIELD 1) "
     "GIVES ROWS OF 8 NODES; THE MESH HAS NP = 6"},
    // One row of 6 running back from x = 2 to x = 0 at node 4.
    {"mode 2 row turning back to the axis",
     "quad4.dat",
     {{15, group_card(2)}, {17, nmove_card(5)}},
     6,
     true,
     "INPUT ERROR: NODE CARD AT LINE 12: MOTION MODE IMOTN = 2: NODE 4 OF ROW 1 OF NMOVE + 1 = 6 "
     "NODES (NODES 1 TO 6) LIES AT X = 0.000E+00, NOT OUTWARD OF NODE 3"},
    // quad4 mirrored: each row from the wall x = 2 to the axis.
    {"mode 2 rows numbered from the wall",
     "quad4.dat",
     {{9, node_card(1, "1 1", "2.000  0.000")},
      {10, node_card(2, "0 0", "1.000  0.000")},
      {11, node_card(3, "1 0", "0.000  0.000")},
      {12, node_card(4, "1 1", "2.000  1.000")},
      {13, node_card(5, "0 0", "1.000  1.000")},
      {14, node_card(6, "1 0", "0.000  1.000")},
      {15, group_card(2)},
      {17, nmove_card(2)},
      {19, "         1         2         1         4         5         1"},
      {20, "         2         3         2         5         6         1"}},
     6,
     true,
     "INPUT ERROR: NODE CARD AT LINE 9: MOTION MODE IMOTN = 2: NODE 1 STARTS ROW 1 OF NMOVE + 1 "
     "= "
     "3 NODES (NODES 1 TO 3) AT X = 2.000E+00 AND NODE 3 ENDS IT ON THE AXIS, NUMBERED FROM THE "
     "WALL TO THE AXIS"},
    // The law writes the wall velocity of node 3, which the deck leaves free.
    {"mode 2 wall node with a free velocity",
     "quad4.dat",
     {{15, group_card(2)}, {17, nmove_card(2)}},
     6,
     true,
     "INPUT ERROR: NODE CARD AT LINE 11: MOTION MODE IMOTN = 2: NODE 3 ENDS ROW 1 OF NMOVE + 1 = "
     "3 NODES (NODES 1 TO 3) AS ITS WALL NODE, BUT ITS RADIAL VELOCITY, FIELD 1, IS FREE"},
    // Node 2 (closed bottom) is the first with both velocities prescribed:
    // blocks of 2, and the wall node 3 starts one.
    {"mode 11 wall node inside a block", "quad4.dat",
     mode11_nodes({{9, node_card(1, "1 0", "0.000  0.000")},
                   {10, node_card(2, "1 1", "1.000  0.000")},
                   {11, node_card(3, "1 1", "2.000  0.000")},
                   {12, node_card(4, "1 0", "0.000  1.000")},
                   {14, node_card(6, "1 1", "2.000  1.000")}}),
     6, true,
     "INPUT ERROR: NODE CARD AT LINE 11: MOTION MODE IMOTN = 11: NODE 3 LIES ON A WALL THAT THE "
     "MOTION MOVES (A BOUNDARY SIDE OF ELEMENT 2, CARD AT LINE 20) WITH ITS RADIAL VELOCITY, "
     "FIELD 1, PRESCRIBED, BUT IT IS NOT THE LAST NODE OF ITS BLOCK OF 2 NODES (NODES 3 TO 4)"},
    // Node 1 has both velocities prescribed: blocks of one node, and the law
    // would write the radial velocity of the free node 2.
    {"mode 11 blocks of one node", "quad4.dat", kMode11, 6, true,
     "INPUT ERROR: NODE CARD AT LINE 10: MOTION MODE IMOTN = 11: NODE 2 ENDS A BLOCK (BLOCKS OF "
     "1 "
     "NODE(S): NODE 1 IS THE FIRST WITH BOTH VELOCITIES PRESCRIBED), BUT ITS RADIAL VELOCITY, "
     "FIELD 1, IS FREE"},
    // Rows 1-3 and 4-6 from the axis to the wall nodes 3 and 6; the closed
    // top (nodes 4, 5: both velocities prescribed) is no wall the radial
    // motion moves across the flow: a check taking every node with both
    // velocities prescribed for a wall would refuse it.
    {"mode 11 blocks ending on the wall under a closed top", "quad4.dat",
     mode11_nodes({{9, node_card(1, "1 0", "0.000  0.000")},
                   {11, node_card(3, "1 1", "2.000  0.000")},
                   {12, node_card(4, "1 1", "0.000  1.000")},
                   {13, node_card(5, "1 1", "1.000  1.000")},
                   {14, node_card(6, "1 1", "2.000  1.000")}}),
     6, false, "The control for input data is finished"},
    // The table of mode 1 writes the y velocity of nodes 1 and NP - 1 = 5.
    {"mode 1 table on a free velocity",
     "quad4.dat",
     {{17, nmove_card(1, 1)}},
     6,
     true,
     "INPUT ERROR: NODE CARD AT LINE 13: MOTION MODE IMOTN = 1: NODE 5 TAKES ENTRY 1 OF THE "
     "TABULATED VELOCITIES (NMOVE = 1, ITABMD = 1), BUT ITS Y VELOCITY, FIELD 2, IS FREE"},
    // The jets of mode 3 (NJETN 2): nodes 1-3 and 4-6, inner nodes 2 and 5.
    {"mode 3 jet on a free velocity",
     "quad4.dat",
     {{15, group_card(3)},
      {16, "     1.000    0"},
      {17, "     0.000    30.000     0.000    2    0\n     1.000     1.000     0.000     0.000"}},
     6,
     true,
     "INPUT ERROR: NODE CARD AT LINE 10: MOTION MODE IMOTN = 3: NODE 2 IS AN INNER NODE OF JET 1 "
     "(NODES 1 TO 3, NJETN = 2), BUT ITS X VELOCITY, FIELD 1, IS FREE"},
    // Warnings.
    {"penalty factor below 1 with pressure equations",
     "quad4.dat",
     {{18, "    1    1    4 5.000D-01"}},
     6,
     false,
     "WARNING: PENALT = 5.000E-01 IS BETWEEN 0 AND 1 WITH PRESSURE EQUATIONS"},
    {"IALFA 2 on a steady run",
     "quad4.dat",
     {{4, "         6    1    1    1    2    0    1    0    0    0    0"},
      {5, "    2    0    0   15      0.00     0.001    1    0    0    0    0"}},
     6,
     false,
     "WARNING: IALFA = 2 ON A STEADY RUN (NSTAC = 1)"},
    {"fractional step switches the sparse solver off",
     "quad4.dat",
     {{5, "    0    0    0   15      0.00     0.001    2    0    0    0    1"}},
     6,
     false,
     "WARNING: METOD = 2 SOLVES ITS OWN SKYLINE SYSTEMS: ISYMSK = 0 AND ISPARS = 1 ARE "
     "SWITCHED OFF"},
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

DeckRun run_whole(const std::string& deck, const std::string& answers = "deck.dat\n\n\n") {
  flowfe::Run run(kNtot);
  return run_deck(run, deck, answers, true);
}

class BadDeckRow : public ::testing::TestWithParam<Row> {};

TEST_P(BadDeckRow, StopWithAMessageNamingTheCard) {
  const Row& row = GetParam();
  // The run, then its check-only twin; an accepted deck only as a check.
  for (int irest : {1, 0}) {
    if (!row.refused && irest == 1) continue;
    TempDir dir;
    const DeckRun r = run_whole(spliced(row, irest));
    const std::string what = std::string(row.name) + (irest == 0 ? " (check only)" : "");
    if (row.refused) {
      EXPECT_NE(r.status, 0) << what << "\n" << r.screen;
      EXPECT_FALSE(has(r.screen, "END OF CALCULATION")) << what;
    } else {
      EXPECT_EQ(r.status, 0) << what << "\n" << r.screen;
      EXPECT_TRUE(has(r.listing, "The control for input data is finished")) << what;
    }
    // The program's own input messages and warnings go to the screen and
    // the listing.
    const std::string m = row.message;
    const bool both = m.rfind("INPUT ERROR", 0) == 0 || m.rfind("WARNING", 0) == 0;
    EXPECT_TRUE(both ? has(r.screen, m) && has(r.listing, m)
                     : has(r.screen, m) || has(r.listing, m))
        << what << "\n"
        << m << "\n"
        << r.screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Decks, BadDeckRow, ::testing::ValuesIn(kRows), row_name<Row>);

// The end of the deck where a card is still expected names that card.
TEST(BadDecks, EarlyEndOfFileNamesTheCardExpected) {
  const std::string full = data_file("quad4.dat");
  struct Cut {
    int keep;  // lines kept
    const char* message;
  };
  const Cut cuts[] = {
      {20, "INPUT ERROR: END OF FILE AFTER LINE 20 OF deck.dat: MATERIAL CARD EXPECTED"},
      {12, "INPUT ERROR: END OF FILE AFTER LINE 12 OF deck.dat: NODE CARD 5 OF NP = 6 EXPECTED"},
      {0, "INPUT ERROR: END OF FILE AFTER LINE 0 OF deck.dat: HEADING CARD EXPECTED"},
  };
  for (const Cut& c : cuts) {
    TempDir dir;
    std::string deck;
    std::size_t at = 0;
    for (int i = 0; i < c.keep; ++i) at = full.find('\n', at) + 1;
    deck = full.substr(0, at);
    const DeckRun r = run_whole(deck);
    EXPECT_NE(r.status, 0) << c.message;
    EXPECT_TRUE(has(r.screen, c.message)) << r.screen;
  }
}

// Line ends of other systems and a byte-order mark read as plain lines; a
// directory given as the deck is refused before a listing is made.
TEST(BadDecks, LineEndsMarksAndWhatIsNotADeck) {
  const std::string lf = data_file("quad4.dat");
  auto replaced = [&](const std::string& end) {
    std::string out;
    for (char ch : lf) out += ch == '\n' ? end : std::string(1, ch);
    return out;
  };
  for (const std::string& deck :
       {replaced("\r"), replaced("\r\n"), "\xEF\xBB\xBF" + lf, "\xEF\xBB\xBF" + replaced("\r")}) {
    TempDir dir;
    const DeckRun r = run_whole(deck);
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(has(r.listing, "\nTWO FOUR-NODE QUADRILATERALS")) << r.listing.substr(0, 3000);
    EXPECT_TRUE(has(r.listing, "The control for input data is finished"));
  }
  TempDir dir;
  std::filesystem::create_directory("decks");
  const DeckRun r = run_whole("", "decks\n\n\n");
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(has(r.screen, "CANNOT OPEN FILE decks ON UNIT 57: NOT A REGULAR FILE")) << r.screen;
  EXPECT_FALSE(std::filesystem::exists("decks.lst"));
}

// Every node fully constrained: no free equation.  The solvers have nothing to
// do and the run goes through its steps to the end.
TEST(BadDecks, NoFreeEquationRunsToTheEnd) {
  TempDir dir;
  std::string deck = with_line(data_file("quad4.dat"), 6, "    1    0");
  for (int line = 9; line <= 14; ++line) {
    std::istringstream in(deck);
    std::string text;
    for (int i = 1; i <= line; ++i) std::getline(in, text);
    deck = with_line(deck, line, text.substr(0, 3) + " 1 1 1 1 1 1 1 1 1 1 1" + text.substr(25));
  }
  const DeckRun r = run_whole(deck);
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(has(r.screen, "END OF CALCULATION")) << r.screen;
}

}  // namespace
}  // namespace flowfe
