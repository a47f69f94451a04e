/*
 * Checks the result-file writers on small fixture meshes. It covers the step-number text and
 * graphics file names, and the twelve datasets STAGP1 appends for one step. It also covers the
 * element-pressure dataset 57 written alone by STAG57, and the header-only output of a mesh
 * without nodes. datasets_of runs STAGP1 on a fresh unit and splits the file back into datasets,
 * so each test compares whole records line by line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/run_state.hpp"
#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "mesh_fixture_support.hpp"
#include "output/results_unv.hpp"
#include "output/step_files.hpp"

namespace flowfe {
namespace {

using test::Fixture;
using Lines = std::vector<std::string>;

const std::string TITLE80 = "TEST RUN" + std::string(72, ' ');

// Below 10000 the number is zero-padded to four digits; from 10000 on all digits are kept with no
// truncation. The second argument of step_file_name picks the extension: 0 gives .UNV and 1 gives
// .vtk.
TEST(StepNumber, FourDigitsThenPlainDecimal) {
  const std::pair<int, const char*> cases[] = {{0, "0000"},       {7, "0007"},
                                               {12, "0012"},      {1234, "1234"},
                                               {9999, "9999"},    {10000, "10000"},
                                               {123456, "123456"}};
  for (auto [n, text] : cases) EXPECT_EQ(STEPNO(n), text) << n;
  EXPECT_EQ(step_file_name(12, 0), "ZUVE0012.UNV");
  EXPECT_EQ(step_file_name(12, 1), "ZUVE0012.vtk");
  EXPECT_EQ(step_file_name(10000, 0), "ZUVE10000.UNV");
}

// Runs STAGP1 appending to the graphics file and returns its datasets, each as
// its lines from the opening -1 to the closing -1.
std::vector<Lines> datasets_of(Fixture& f, const Switches& sw, const Stagp1Args& a) {
  TempDir dir;
  Units units;
  units.open(IGRAF, "g.unv");
  // STAGP1 takes the unit by reference; the check after the call requires it to come back
  // unchanged.
  int iunit = IGRAF;
  STAGP1(units, sw, a, iunit);
  EXPECT_EQ(iunit, IGRAF);
  // Closing before read_file makes every record written by STAGP1 visible in the file that is read
  // back.
  units.close_all();
  const Lines l = test::lines_of(read_file("g.unv"));
  std::vector<Lines> out;
  // Each dataset runs from an opening "    -1" through the next "    -1" inclusive, and i then
  // skips past that closing line. A final dataset with no closing line ends at the last line, and
  // i = size + 1 ends the loop.
  for (std::size_t i = 0; i < l.size();) {
    EXPECT_EQ(l[i], "    -1");
    Lines ds{l[i]};
    std::size_t j = i + 1;
    while (j < l.size() && l[j] != "    -1") ds.push_back(l[j++]);
    if (j < l.size()) ds.push_back(l[j]);
    out.push_back(ds);
    i = j + 1;
  }
  (void)f;
  return out;
}

Fixture one_quad() { return test::make_mesh(2, 4, {test::quad_shape(4)}); }

TEST(PrintStepDatasets, TwelveDatasetsInOrderWithTheirLayouts) {
  Fixture f = one_quad();
  // GNODE(2, k, n) addresses value k of node n, so this sets node 1's value 6.
  f.GNODE()(2, 6, 1) = -601;  // oxidized LDL: written as its absolute value
  f.GNODE()(2, 9, 2) = -902;  // wall pressure keeps its sign
  Switches sw;
  sw.LANG = 1;
  // Load case 3 and time 0.25 reach every dataset: "LOAD CASE ... 3" in the header and 2.50000E-01
  // in the time record.
  const auto ds = datasets_of(f, sw, f.args(3, 0.25));
  ASSERT_EQ(ds.size(), 12u);

  // English titles with LANG 1. The last field of record 6 is 2, the number of values per node of
  // this 2-D mesh, and each node line is followed by a line of its two E19.12 values.
  const Lines velocities = {"    -1",
                            "    55",
                            TITLE80,
                            "NODAL VELOCITIES AND ANGLE VELOCITIES",
                            "DATE AND TIME",
                            "EMPTY",
                            "LOAD CASE         :         3",
                            "         1         1         3        11         3         2",
                            "         1         1         3",
                            "  2.50000E-01",
                            "         1",
                            "  1.010000000000E+02  2.010000000000E+02",
                            "         2",
                            "  1.020000000000E+02  2.020000000000E+02",
                            "         3",
                            "  1.030000000000E+02  2.030000000000E+02",
                            "         4",
                            "  1.040000000000E+02  2.040000000000E+02",
                            "    -1"};
  EXPECT_EQ(ds[0], velocities);

  // Dataset 57 writes six values for each element node: the pressure, then five zeros.
  const std::string zeros5 = "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00";
  // Dataset 57 keeps its titles in Serbian even with LANG 1. Record 10 is element 1 with 4 nodes
  // and 6 values each, followed by one line per node.
  const Lines pressures57 = {"    -1",
                             "    57",
                             TITLE80,
                             "PRITISCI U FLUIDU",
                             "DATUM I VREME",
                             "PRAZNA",
                             "SLUCAJ OPTERECENJA:         3",
                             "         1         1         4        20         2         6",
                             "         1         1         3",
                             "     2.50E-01",
                             "         1         1         4         6",
                             "  4.01000E+02" + zeros5,
                             "  4.02000E+02" + zeros5,
                             "  4.03000E+02" + zeros5,
                             "  4.04000E+02" + zeros5,
                             "    -1"};
  EXPECT_EQ(ds[1], pressures57);

  // These scalar datasets use a different layout: titles start with a space, values are short E9.2
  // numbers, and record 7 carries the load case twice (3 and 3).
  const Lines temperature = {"    -1",
                             "    55",
                             TITLE80,
                             " NODAL TEMPERATURE",
                             " DATE",
                             " EMPTY",
                             " LOAD CASE         3",
                             "         2         1         1         5         2         1",
                             "         1         1         3         3",
                             "     2.50E-01",
                             "         1",
                             "     5.01E+02",
                             "         2",
                             "     5.02E+02",
                             "         3",
                             "     5.03E+02",
                             "         4",
                             "     5.04E+02",
                             "    -1"};
  EXPECT_EQ(ds[2], temperature);
  EXPECT_EQ(ds[3][3], " NODAL OXIDIZED LDL");
  EXPECT_EQ(ds[3][11], "     6.01E+02");

  // Title, descriptor code and value count, first value line of datasets 4-11.
  const std::tuple<int, const char*, int, int, const char*> table[] = {
      {3, " NODAL OXIDIZED LDL", 91, 1, "     6.01E+02"},
      {4, " NODAL MACROPHAGES", 92, 1, "     7.01E+02"},
      {5, " NODAL CYTOKINES", 93, 1, "     8.01E+02"},
      {6, " NODAL WALL LDL", 96, 1, "     1.10E+03"},
      {7, " SHEAR STRESSES", 12, 3, "  1.10000E+00  2.10000E+00  3.10000E+00"},
      {8, " PRESSURES AT NODES", 13, 1, "  4.01000E+02"},
      {9, " WALL PRESSURES AT NODES", 94, 1, "  9.01000E+02"},
      {10, " POTENTIAL ATHEROSCLEROSIS GROW", 95, 1, "  1.00100E+03"},
  };
  for (auto [k, title, code, nval, first] : table) {
    std::ostringstream rec6;
    rec6 << "         2         1         1" << std::string(10 - std::to_string(code).size(), ' ')
         << code << "         2         " << nval;
    EXPECT_EQ(ds[k][3], title) << k;
    EXPECT_EQ(ds[k][7], rec6.str()) << k;
    EXPECT_EQ(ds[k][11], first) << k;
    // 19 lines = the closing and opening -1, the code line, the title, three header lines, records
    // 6 and 7, the time, then four nodes times a number line and a value line.
    EXPECT_EQ(ds[k].size(), 19u) << k;
  }
  EXPECT_EQ(ds[9][13], " -9.02000E+02");

  // Six values per node, the first two being node 1's 0.01 and -0.01. Only the header and node 1's
  // record are compared.
  const Lines translations = {
      "    -1",
      "    55",
      TITLE80,
      "NODAL TRANSLATIONS AND ROTATIONS",
      "DATE AND TIME",
      "EMPTY",
      "LOAD CASE         :         3",
      "         1         1         3         8         3         6",
      "         1         1         3",
      "  2.50000E-01",
      "         1",
      "  1.00000E-02 -1.00000E-02  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00"};
  EXPECT_EQ(Lines(ds[11].begin(), ds[11].begin() + 12), translations);
  EXPECT_EQ(ds[11].size(), 19u);
}

// Combinations of LANG, IANTYP and IDTYP. LANG 0 gives Serbian titles and LANG 2 drops the name
// and date lines. IANTYP 2 turns dataset 1 into accelerations (code 12, analysis type 4) and makes
// record 7 four fields long. IANTYP 0 with IDTYP 7 gives code 0, no name line and no record 7.
TEST(PrintStepDatasets, LanguageAndSelectorsOfVelocityAndTranslationDatasets) {
  Fixture f = test::make_mesh(3, 4, {test::tet_shape(4)});
  struct Case {
    int lang, iantyp, idtyp;
    Lines head1;  // dataset 1 after TITLE up to the time record
    Lines head12;
  };
  const Case cases[] = {
      {0,
       1,
       1,
       {"CVORNE BRZINE I UGAONE BRZINE", "DATUM I VREME", "PRAZNA",
        "SLUCAJ OPTERECENJA:         2",
        "         1         1         3        11         3         3",
        "         1         1         2"},
       {"CVORNE TRANSLACIJE I ROTACIJE", "DATUM I VREME", "PRAZNA",
        "SLUCAJ OPTERECENJA:         2",
        "         1         1         3         8         3         6",
        "         1         1         2"}},
      {2,
       1,
       1,
       {"         1         1         3        11         3         3",
        "         1         1         2"},
       {"         1         1         3         8         3         6",
        "         1         1         2"}},
      {1,
       2,
       2,
       {"NODAL ACCELERATIONS AND ANGLE ACCELERATIONS", "DATE AND TIME", "EMPTY",
        "LOAD CASE         :         2",
        "         1         4         3        12         3         3",
        "         2         1         2         2"},
       {"DATE AND TIME", "EMPTY", "LOAD CASE         :         2",
        "         1         4         3         8         3         6",
        "         2         1         2         2"}},
      {1,
       0,
       7,
       {"DATE AND TIME", "EMPTY", "LOAD CASE         :         2",
        "         1         1         3         0         3         3"},
       {"DATE AND TIME", "EMPTY", "LOAD CASE         :         2",
        "         1         1         3         8         3         6"}},
  };
  for (const Case& c : cases) {
    Switches sw;
    sw.LANG = c.lang;
    Stagp1Args a = f.args(2, 1.5);
    a.IANTYP = c.iantyp;
    a.IDTYP = c.idtyp;
    const auto ds = datasets_of(f, sw, a);
    ASSERT_EQ(ds.size(), 12u);
    for (int d : {0, 11}) {
      const Lines& want = d == 0 ? c.head1 : c.head12;
      ASSERT_GT(ds[d].size(), 3 + want.size());
      EXPECT_EQ(Lines(ds[d].begin() + 3, ds[d].begin() + 3 + want.size()), want)
          << "LANG " << c.lang << " IANTYP " << c.iantyp << " IDTYP " << c.idtyp << " ds " << d;
      // In every case the time record 1.5 directly follows the expected header lines, so a missing
      // or extra line shifts it and fails here.
      EXPECT_EQ(ds[d][3 + want.size()], "  1.50000E+00");
    }
  }
}

// Dataset 57 alone: (values announced, values written) of element 1.
struct Ds57Case {
  // Label printed with each failure.
  const char* name;
  // Dimension, nodes per element, and the IDPRIT value given to the fixture.
  int netip, ndim, idprit;
  double penalt;
  std::vector<double> values;  // empty: heading only
};

// Penalty cases use PENALT above 1 and nodal cases 1 or less. In nodal cases the midside values
// are the means of their corner neighbours, e.g. 401.5 = (401 + 402) / 2. quad9 lists 8 nodes and
// hex21 lists 20. hex8 nodal and tet5 with IDPRIT 0 give only the dataset heading.
TEST(ElementPressureDataset, SourcesAndOrders) {
  const Ds57Case cases[] = {
      {"quad9 penalty", 2, 9, 4, 1e6, {11, 12, 13, 13.5, 14, 13, 12, 11.5}},
      {"quad9 nodal", 2, 9, 4, 1.0, {401, 401.5, 402, 402.5, 403, 403.5, 404, 402.5}},
      {"quad4 penalty", 2, 4, 1, 1e6, {11, 11, 11, 11}},
      {"hex21 nodal", 3, 21, 8, 0.0, {401,   401.5, 402, 402.5, 403, 403.5, 404,
                                      402.5, 403,   404, 405,   406, 405,   405.5,
                                      406,   406.5, 407, 407.5, 408, 406.5}},
      {"hex21 penalty", 3, 21, 8, 2.0, std::vector<double>(21, 11.0)},
      {"hex8 nodal", 3, 8, 1, 0.5, {}},
      {"tet5 penalty without room", 3, 5, 0, 1e6, {}},
  };
  for (const Ds57Case& c : cases) {
    std::vector<test::P> shape =
        c.netip == 2 ? test::quad_shape(c.ndim)
                     : (c.ndim == 5 ? test::tet_shape(5) : test::hex_shape(c.ndim));
    Fixture f = test::make_mesh(c.netip, c.ndim, {shape});
    f.IDPRIT = c.idprit;
    f.fill_values();
    Stagp1Args a = f.args(1, 0.0);
    a.PENALT = c.penalt;
    TempDir dir;
    Units units;
    units.open(IGRAF, "g.unv");
    STAG57(units, a, IGRAF);
    units.close_all();
    const Lines l = test::lines_of(read_file("g.unv"));
    ASSERT_GE(l.size(), 11u) << c.name;
    EXPECT_EQ(l.back(), "    -1") << c.name;
    if (c.values.empty()) {
      EXPECT_EQ(l.size(), 11u) << c.name;
      continue;
    }
    const int n = static_cast<int>(c.values.size());
    std::ostringstream head;
    // With n = 8, for example, the header is "         1         1         8         6": element
    // 1, n nodes, 6 values each.
    head << "         1         1" << std::string(10 - std::to_string(n).size(), ' ') << n
         << "         6";
    EXPECT_EQ(l[10], head.str()) << c.name;
    ASSERT_EQ(l.size(), 12u + n) << c.name;
    for (int k = 0; k < n; ++k) {
      // The first 13 columns hold the pressure. They are compared as numbers, so the expected
      // values need not match the E13.5 text digit for digit.
      EXPECT_DOUBLE_EQ(std::stod(l[11 + k].substr(0, 13)), c.values[k]) << c.name << " " << k;
      EXPECT_EQ(l[11 + k].substr(13),
                "  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00  0.00000E+00");
    }
  }
}

// Without nodes every dataset keeps its 10 heading lines plus the closing -1, and no node records
// follow.
TEST(PrintStepDatasets, NoNodesGivesHeadingsOnly) {
  Fixture f = test::make_mesh(3, 8, {});
  Switches sw;
  sw.LANG = 1;
  const auto ds = datasets_of(f, sw, f.args(1, 0.0));
  ASSERT_EQ(ds.size(), 12u);
  EXPECT_EQ(ds[0].size(), 11u);
  EXPECT_EQ(ds[2].size(), 11u);
  EXPECT_EQ(ds[1].size(), 11u);
}

}  // namespace
}  // namespace flowfe
