// Wall growth through the program: a lumen (fluid bricks, z < 0.5) under an
// artery wall (wall bricks, 0.5 < z < 1) on the unit cube, no flow, the
// growth field 10 held at 1 on the interface z = 0.5.  After each step's
// pressure recovery the interface moves into the lumen by DT k16 times the
// growth term and the mesh solve moves the lumen after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_run_support.hpp"
#include "core/text_count.hpp"
#include "elements/flow3d/hex_deck_support.hpp"

namespace flowfe {
namespace {

using namespace testing3d;

HexDeck growing_wall(double k16, int steps) {
  HexDeck s;
  s.INDLDL = 1;
  s.PARLDL[6] = 0.8;
  s.PARLDL[16] = k16;
  s.PENALT = 1e6;
  s.NSTAC = 0;
  s.NKORP = steps;
  s.DT = 1.0;
  s.etype = [](int, int, int ez) { return ez >= 2 ? 2 : 1; };
  s.bc = [](double, double, double z, int f, bool& fixed, double& value) {
    value = f == 10 && z == 0.5 ? 1.0 : 0.0;
    fixed = f != 6 || z <= 0.5 || z == 1.0;
    if (f == 6 && z == 0.5) value = 1.0;
  };
  return s;
}

struct GrowthCase {
  const char* name;
  double k16;
  int steps;
  int inverted_in;  // the step the growth inverts an element in, 0 for none
};

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

class WallGrowthDeck : public ::testing::TestWithParam<GrowthCase> {};

// A growth that inverts a lumen element stops the run in that step, naming
// the element, the step and the growth, with a nonzero exit and without the
// step's results; the negative determinants are never integrated (the
// kernels' warnings, once per integration point and iteration, would follow).
// A slower growth runs to its end.
TEST_P(WallGrowthDeck, StopsAtTheFirstInvertedElement) {
  const GrowthCase& c = GetParam();
  const HexRun r = run_hex_deck(write_hex_deck(growing_wall(c.k16, c.steps)));
  const std::string tail = r.screen.substr(r.screen.size() > 3000 ? r.screen.size() - 3000 : 0);
  EXPECT_EQ(testing::count_of(r.listing, "DETERMINANTE"), 0) << tail;
  if (c.inverted_in == 0) {
    EXPECT_EQ(r.status, 0) << tail;
    EXPECT_EQ(r.screen.find("INVERTED"), std::string::npos) << tail;
    return;
  }
  EXPECT_NE(r.status, 0) << tail;
  const std::string what = " INVERTED BY WALL GROWTH (K16 =" + std::string(c.name) +
                           ") IN STEP " + std::to_string(c.inverted_in) + " (";
  EXPECT_EQ(testing::count_of(r.screen, what), 1) << tail;
  EXPECT_EQ(testing::count_of(r.listing, what), 1);
  EXPECT_NE(r.screen.find("THE MOVED MESH CANNOT BE SOLVED: STOPPING CALCULATION"),
            std::string::npos);
  EXPECT_EQ(r.screen.find("END OF CALCULATION"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(MotionDeck, WallGrowthDeck,
                         ::testing::Values(GrowthCase{" 5.00E-02", 0.05, 6, 4},
                                           GrowthCase{" 1.00E-02", 0.01, 4, 0}),
                         [](const auto& info) {
                           return info.param.inverted_in > 0 ? std::string("Inverts")
                                                             : std::string("Slow");
                         });

// The pulsation of a solid mesh puts every node back on its law at every
// step, so it would undo the growth without a word: the deck is refused at
// the second transport-model card, naming k16 and the motion mode, and with
// no growth (k16 0) the same pulsating deck runs.
TEST(MotionDeck, WallGrowthIsRefusedUnderAPulsation) {
  for (const double k16 : {0.01, 0.0}) {
    HexDeck s = growing_wall(k16, 2);
    s.IMOTN = 1;
    s.TPER = 1.0;
    s.AMPL = 0.1;
    const HexRun r = run_hex_deck(write_hex_deck(s));
    const std::string tail = r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
    if (k16 == 0.0) {
      EXPECT_EQ(r.status, 0) << tail;
      continue;
    }
    EXPECT_NE(r.status, 0) << tail;
    EXPECT_NE(r.screen.find("WALL GROWTH K16 = PARLDL(16) = 1.000E-02 (FIELD 7) CANNOT RUN WITH "
                            "MOTION MODE IMOTN = 1"),
              std::string::npos)
        << tail;
    EXPECT_NE(r.screen.find("SECOND TRANSPORT-MODEL"), std::string::npos) << tail;
    EXPECT_EQ(r.screen.find("END OF CALCULATION"), std::string::npos);
  }
}

// examples/wall_growth.dat (k16 0.01, four steps of 1): the wall grows into
// the lumen, whose volume (the listing's "VOLUME=" of every step) falls at
// every step, and no element inverts.
TEST(MotionDeck, WallGrowthExampleShrinksTheLumen) {
  const std::string deck =
      testing::slurp(std::filesystem::path(FLOWFE_SOURCE_DIR) / "examples/wall_growth.dat");
  ASSERT_FALSE(deck.empty());
  const testing::BinaryRun r = testing::run_binary(deck, "wall_growth.dat");
  ASSERT_EQ(r.status, 0) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  std::vector<double> volume;
  std::istringstream in(r.listing);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(" VOLUME=", 0) == 0) {
      const double v = std::stod(line.substr(8));
      if (volume.empty() || v != volume.back()) volume.push_back(v);
    }
  ASSERT_EQ(volume.size(), 4U);
  EXPECT_EQ(volume.front(), 0.5);
  for (std::size_t k = 1; k < volume.size(); ++k) EXPECT_LT(volume[k], volume[k - 1] - 0.01);
  EXPECT_EQ(r.screen.find("INVERTED"), std::string::npos);
}

}  // namespace
}  // namespace flowfe
