/*
 * Checks which steps fall inside the KSCBEG..KSCEND window with increment KSCINC. It checks the
 * per-node records WRSTPN writes to the graphics file and the warning it writes to the listing. It
 * also checks the Gmsh view files written by WRPOSV and WRPOSP. run_wrstpn calls WRSTPN once per
 * step on the same open units, so the file shows only the selected steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/run_state.hpp"
#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "mesh_fixture_support.hpp"
#include "output/gmsh_views.hpp"
#include "output/selected_nodes.hpp"

namespace flowfe {
namespace {

using test::Fixture;
using Lines = std::vector<std::string>;

// The window is inclusive and counted from beg: 3..25 by 7 gives 3, 10, 17, 24, since 31 is past
// the end. An increment of zero or less selects every step, and beg greater than end selects none.
TEST(SelectedNodes, WindowSelection) {
  struct Case {
    int beg, end, inc;
    std::vector<int> selected;  // of steps 1..25
  };
  const Case cases[] = {
      {10, 20, 5, {10, 15, 20}},
      {1, 6, 1, {1, 2, 3, 4, 5, 6}},
      {3, 25, 7, {3, 10, 17, 24}},
      {20, 22, 0, {20, 21, 22}},  // no increment: every step of the window
      {5, 7, -2, {5, 6, 7}},
      {9, 4, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int k = 1; k <= 25; ++k)
      if (step_selected(k, c.beg, c.end, c.inc)) got.push_back(k);
    EXPECT_EQ(got, c.selected) << c.beg << " " << c.end << " " << c.inc;
  }
}

// The graphics file and listing after WRSTPN at steps 1..nsteps.
std::pair<Lines, Lines> run_wrstpn(Fixture& f, Switches sw, int nsteps) {
  TempDir dir;
  Units units;
  units.open(IGRAF, "g.unv");
  units.open(IIZLAZ, "t.lst");
  for (int k = 1; k <= nsteps; ++k)
    WRSTPN(units, sw, f.GNODE(), f.NP, f.CCORD(), f.CORD(), k, IGRAF, f.WSS());
  units.close_all();
  return {test::lines_of(read_file("g.unv")), test::lines_of(read_file("t.lst"))};
}

TEST(SelectedNodes, RecordsOfTheWindowSteps) {
  Fixture f = test::make_mesh(3, 4, {test::tet_shape(4)});
  // Node 2's value 4 becomes a tiny negative number; its record shows -3.25000E-07 with the sign
  // kept.
  f.GNODE()(2, 4, 2) = -3.25e-7;
  Switches sw;
  // Steps 2 and 4 of steps 1..5 are selected, each opening with "    -1" and its step number.
  sw.KSCBEG = 2, sw.KSCEND = 4, sw.KSCINC = 2;
  const auto [g, lst] = run_wrstpn(f, sw, 5);
  const Lines want = {
      "    -1     2",
      "  1.00000E-02 -1.00000E-02  1.01000E+02  2.01000E+02  4.01000E+02  1.10100E+03",
      "  2.00000E-02 -2.00000E-02  1.02000E+02  2.02000E+02 -3.25000E-07  1.10200E+03",
      "  3.00000E-02 -3.00000E-02  1.03000E+02  2.03000E+02  4.03000E+02  1.10300E+03",
      "  4.00000E-02 -4.00000E-02  1.04000E+02  2.04000E+02  4.04000E+02  1.10400E+03",
      "    -1"};
  // Two selected steps times (a header, four node lines, a closing -1) gives 12 lines.
  ASSERT_EQ(g.size(), 12u);
  EXPECT_EQ(Lines(g.begin(), g.begin() + 6), want);
  EXPECT_EQ(g[6], "    -1     4");
  // A nonzero increment writes nothing to the listing.
  EXPECT_TRUE(lst.empty());
}

// With IMOTN 4 each node line gains a seventh column. KSCINC 0 selects only step 1 of the three
// calls, so the file is one block of 6 lines, and the warning shows as the second of the listing's
// two lines.
TEST(SelectedNodes, ShearMagnitudeInModeFourAndWarningForNoIncrement) {
  Fixture f = test::make_mesh(2, 4, {test::quad_shape(4)});
  Switches sw;
  sw.KSCBEG = 1, sw.KSCEND = 1, sw.KSCINC = 0;
  sw.motion.IMOTN = 4;
  const auto [g, lst] = run_wrstpn(f, sw, 3);
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[1],
            "  1.00000E-02 -1.00000E-02  1.01000E+02  2.01000E+02  4.01000E+02  1.10100E+03"
            "  2.37065E+00");
  ASSERT_EQ(lst.size(), 2u);
  EXPECT_EQ(lst[1], " WARNING: STEP INCREMENT KSCINC =         0 TAKEN AS 1");
}

// The -2.5e-120 value needs a three-digit exponent, which takes the sign's leading space and keeps
// the field at 13 characters.
TEST(GmshViews, ViewFileLines) {
  TempDir dir;
  Fixture f = test::make_mesh(3, 4, {test::tet_shape(4)});
  f.GNODE()(2, 4, 4) = -2.5e-120;
  Units units;
  std::ostringstream screen;
  units.set_console(&screen, nullptr);
  WRPOSV(units, f.GNODE(), f.NP, f.NEL(), f.NET, f.NDIM, f.CORD(), 0.0);
  // WRPOSV leaves unit IPOSV closed once the view files are written.
  EXPECT_FALSE(units.is_open(IPOSV));
  const Lines p = test::lines_of(read_file("Pressure.pos"));
  const Lines want = {
      " View \"PressureTube\" {",
      "SS(  0.00000E+00,  0.00000E+00,  0.00000E+00,  0.10000E+01,  0.00000E+00,  0.00000E+00,"
      "  0.00000E+00,  0.10000E+01,  0.00000E+00,  0.00000E+00,  0.00000E+00,  0.10000E+01){"
      "  0.40100E+03,  0.40200E+03,  0.40300E+03,-0.25000E-119};",
      "};"};
  EXPECT_EQ(p, want);
  // 229 = "SS(" (3) + twelve 13-character coordinates with 11 commas (167) + "){" (2) + four
  // values with 3 commas (55) + "};" (2).
  EXPECT_EQ(p[1].size(), 229u);
  const Lines v = test::lines_of(read_file("EffectiveVelocity.pos"));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], " View \"EffectiveVelocityTube\" {");
  // speed of node 1: |(101, 201, 301)|
  char buf[16];
  // The value field starting at column 172 holds the speed as a 0.xxxxx mantissa with exponent 3,
  // so the expected text is the speed divided by 1000.
  std::snprintf(buf, sizeof buf, "%.5f",
                std::sqrt(101.0 * 101 + 201.0 * 201 + 301.0 * 301) / 1000);
  EXPECT_EQ(v[1].substr(172, 13), std::string("  ") + buf + "E+03");
}

// With no elements only the view's opening line and closing "};" are written.
TEST(GmshViews, NoElementsGivesHeaderAndClosingOnly) {
  TempDir dir;
  Fixture f = test::make_mesh(3, 4, {});
  Units units;
  std::ostringstream screen;
  units.set_console(&screen, nullptr);
  WRPOSP(units, f.GNODE(), f.NP, f.NEL(), f.NET, f.NDIM, f.CORD());
  EXPECT_EQ(read_file("Pressure.pos"), " View \"PressureTube\" {\n};\n");
}

}  // namespace
}  // namespace flowfe
