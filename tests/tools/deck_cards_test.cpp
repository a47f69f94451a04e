// The shared card writer of the tools: fixed cards while every value fits,
// free lists where one does not.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "tools/deck_cards.hpp"
#include "tools_fixture.hpp"

namespace flowfe::test {
namespace {

struct Written {
  std::vector<std::string> lines;
  std::string screen;
};

Written write(const DeckCards& cards) {
  TempDir dir;
  Units units;
  std::ostringstream screen;
  units.set_console(&screen, nullptr);
  units.open(30, "OUT.DAT");
  cards.write(units, 30);
  units.close(30);
  return {file_lines("OUT.DAT"), screen.str()};
}

TEST(DeckCards, FixedWhileEveryValueFits) {
  DeckCards c("OUT.DAT");
  c.line(" C NODES");
  c.list_card("(I5,3F10.4)", {7, 0.5, -1.25, 2.0}, "node card of node", 7);
  c.card("(13I5)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "element card", 1);
  EXPECT_FALSE(c.free());
  const Written w = write(c);
  EXPECT_EQ(w.lines, (std::vector<std::string>{
                         " C NODES", "    7    0.5000   -1.2500    2.0000",
                         "    1    2    3    4    5    6    7    8    9   10   11   12   13",
                         "   14   15"}));
  EXPECT_EQ(w.screen, "");
}

// A card read by columns that does not fit makes every card of the file free,
// card for card (a layout of two records gives two free lines); comments stay.
TEST(DeckCards, AColumnCardThatDoesNotFitMakesTheWholeFileFree) {
  DeckCards c("OUT.DAT");
  c.line(" C ELEMENTS");
  c.card("(6I5)", {1, 11, 12, 13, 14, 15}, "element card of element", 1);
  c.card("(13I5)", {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100001, 14}, "element card of element",
         2);
  c.list_card("(I5,F10.4)", {3, 0.5}, "node card of node", 3);
  EXPECT_TRUE(c.free());
  const Written w = write(c);
  EXPECT_EQ(w.lines, (std::vector<std::string>{" C ELEMENTS", "1 11 12 13 14 15",
                                               "2 1 2 3 4 5 6 7 8 9 10 11 100001", "14",
                                               "    3    0.5000"}));
  EXPECT_NE(w.screen.find("OUT.DAT: the element card of element 2 (\""), std::string::npos)
      << w.screen;
  EXPECT_NE(w.screen.find("every card is written as a free list (a deck of these cards needs "
                          "INDFOR = 1)"),
            std::string::npos);
}

// A node card is a free list in every deck: one whose fixed fields overflow or
// run together is written free by itself.
TEST(DeckCards, AListCardThatDoesNotFitIsWrittenFreeByItself) {
  DeckCards c("OUT.DAT");
  c.list_card("(I5,2F10.7)", {1, 0.5, -0.25}, "node card of node",
              1);  // "0.5000000-0.2500000"
  c.list_card("(I5,2F10.7)", {2, 150.0, 0.25}, "node card of node",
              2);  // asterisks
  c.list_card("(I5,2F10.7)", {3, 0.5, 0.25}, "node card of node", 3);
  c.card("(3I5)", {1, 2, 3}, "element card of element", 1);
  EXPECT_FALSE(c.free());
  const Written w = write(c);
  EXPECT_EQ(w.lines, (std::vector<std::string>{"1  5.000000000E-01 -2.500000000E-01",
                                               "2  1.500000000E+02  2.500000000E-01",
                                               "    3 0.5000000 0.2500000", "    1    2    3"}));
  EXPECT_NE(w.screen.find("OUT.DAT: the node card of node 1 (\"    1 0.5000000-0.2500000\" by "
                          "(I5,2F10.7)) does not fit its fixed fields; it and 1 more are "
                          "written as free lists"),
            std::string::npos)
      << w.screen;
}

// The card-format card of a whole deck follows the deck: 2 while it is
// fixed, 1 when a card does not fit or a free deck is chosen (then without a
// word about fields on the screen).
TEST(DeckCards, TheFormatCardSaysHowTheDeckIsWritten) {
  const std::vector<std::vector<std::string>> expected = {
      {"HEADING", "    2", "    1    2"},
      {"HEADING", "    1", "1 100000"},
      {"HEADING", "    1", "1 2"},
  };
  for (int row = 0; row < 3; ++row) {
    DeckCards c("OUT.DAT");
    if (row == 2) c.choose_free();
    c.line("HEADING");
    c.format_card();
    c.card("(2I5)", {1, row == 1 ? 100000 : 2}, "element card of element", 1);
    EXPECT_EQ(c.lines(), expected[static_cast<std::size_t>(row)]) << "row " << row;
    const Written w = write(c);
    EXPECT_EQ(w.lines, expected[static_cast<std::size_t>(row)]) << "row " << row;
    EXPECT_EQ(w.screen.find("does not fit") != std::string::npos, row == 1) << w.screen;
  }
}

}  // namespace
}  // namespace flowfe::test
