// VTK files read back by VTK's own legacy reader and Gmsh views parsed by Gmsh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "mesh_fixture_support.hpp"
#include "output/gmsh_views.hpp"
#include "output/results_unv.hpp"
#include "output/vtk_writer.hpp"

namespace flowfe {
namespace {

using test::Fixture;

const char* const PYTHON = "/usr/bin/python3";
const char* const GMSH = "/usr/bin/gmsh";

bool have_vtk() {
  if (!std::filesystem::exists(PYTHON)) return false;
  return std::system("/usr/bin/python3 -c 'import vtk' > /dev/null 2>&1") == 0;
}

// What VTK's reader found in a file (the output of vtk_check.py).
struct VtkFile {
  long points = -1, cells = -1, orphans = -1, crooked = -1;
  std::vector<int> types;
  double measure = 0, minmeasure = 0;
  std::map<std::string, std::pair<int, std::vector<double>>> arrays;
};

VtkFile read_with_vtk(const std::string& file) {
  const std::string cmd = std::string(PYTHON) + " " + FLOWFE_SOURCE_DIR +
                          "/tests/output/vtk_check.py " + file + " > " + file + ".out 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string out = read_file(file + ".out");
  EXPECT_EQ(rc, 0) << out;
  VtkFile r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key;
    l >> key;
    if (key == "points") l >> r.points;
    if (key == "cells") l >> r.cells;
    if (key == "orphans") l >> r.orphans;
    if (key == "crooked") l >> r.crooked;
    if (key == "types")
      for (int t; l >> t;) r.types.push_back(t);
    if (key == "measure") l >> r.measure;
    if (key == "minmeasure") l >> r.minmeasure;
    if (key == "array") {
      std::string name;
      int ncomp = 0;
      long ntup = 0;
      l >> name >> ncomp >> ntup;
      std::vector<double> v;
      for (double x; l >> x;) v.push_back(x);
      EXPECT_EQ(static_cast<long>(v.size()), ncomp * ntup) << name;
      r.arrays[name] = {ncomp, v};
    }
  }
  return r;
}

// Writes the results of one step with VTK output on, as "ZUVE0001.vtk".
void write_vtk(const Stagp1Args& args) {
  Units units;
  std::ostringstream screen;
  units.set_console(&screen, nullptr);
  Switches sw;
  sw.NPRINT = 1;
  sw.IVTK = 1;
  int iunit = 59;
  STAGP1(units, sw, args, iunit);
  units.close_all();
}

struct VtkCase {
  const char* name;
  int netip, ndim;
  std::vector<test::P> shape;
  int mirror_axis;
  int type;
  double measure;  // total volume (area) of the two elements
  int corners;     // the nodes that carry a pressure of their own
  int orphans;     // points of no cell (the centres of 21-node bricks)
};

void PrintTo(const VtkCase& c, std::ostream* os) { *os << c.name; }

class VtkReadBack : public ::testing::TestWithParam<VtkCase> {};

TEST_P(VtkReadBack, WholeMeshAndEveryArrayLoad) {
  if (!have_vtk()) GTEST_SKIP() << "Debian's python3-vtk9 is not installed";
  const VtkCase& c = GetParam();
  TempDir dir;
  Fixture f = test::make_mesh(c.netip, c.ndim, {c.shape, test::mirrored(c.shape, c.mirror_axis)});
  // Values that the fixed-point layout could not hold, negative and tiny pressures.
  f.GNODE()(2, 1, 1) = 1.25e12;
  f.GNODE()(2, 4, 1) = -12.5;
  f.GNODE()(2, 4, 2) = 3.5e9;
  f.GNODE()(2, 4, 3) = 1e-30;
  write_vtk(f.args(1, 0.5));
  ASSERT_TRUE(std::filesystem::exists("ZUVE0001.vtk"));

  const VtkFile r = read_with_vtk("ZUVE0001.vtk");
  EXPECT_EQ(r.points, f.NP);
  EXPECT_EQ(r.cells, 2);
  EXPECT_EQ(r.types, std::vector<int>(2, c.type));
  EXPECT_EQ(r.orphans, c.orphans);
  EXPECT_EQ(r.crooked, 0);
  EXPECT_GT(r.minmeasure, 0.0);
  EXPECT_NEAR(r.measure, c.measure, 1e-9);
  for (const char* name : {"Velocities", "ShearStress", "Pressures", "Displacements"}) {
    ASSERT_TRUE(r.arrays.count(name)) << name;
    EXPECT_EQ(r.arrays.at(name).first, std::string(name) == "Pressures" ? 1 : 3) << name;
  }
  const auto& p = r.arrays.at("Pressures").second;
  for (int e = 1; e <= f.NET; ++e)
    for (int k = 1; k <= c.corners; ++k) {
      const int n = f.NEL()(k, e);
      EXPECT_NEAR(p[n - 1], f.GNODE()(2, 4, n), 1e-6 * std::fabs(f.GNODE()(2, 4, n))) << n;
    }
  const auto& v = r.arrays.at("Velocities").second;
  EXPECT_NEAR(v[0], 1.25e12, 1e6);
  const int ncomp = c.netip == 2 ? 2 : 3;
  for (int n = 2; n <= f.NP; ++n) {
    EXPECT_FLOAT_EQ(v[3 * (n - 1) + 1], f.GNODE()(2, 2, n));
    EXPECT_FLOAT_EQ(v[3 * (n - 1) + 2], ncomp == 3 ? f.GNODE()(2, 3, n) : 0.0);
  }
  const auto& d = r.arrays.at("Displacements").second;
  for (int n = 1; n <= f.NP; ++n) {
    EXPECT_NEAR(d[3 * (n - 1)], n / 100.0, 1e-6);
    EXPECT_NEAR(d[3 * (n - 1) + 2], ncomp == 3 ? n / 1000.0 : 0.0, 1e-6);
  }
  const auto& s = r.arrays.at("ShearStress").second;
  EXPECT_FLOAT_EQ(s[3 * (f.NP - 1) + 2], 3 + f.NP / 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, VtkReadBack,
    ::testing::Values(
        VtkCase{"quad4", 2, 4, test::quad_shape(4), 0, VTK_QUAD, 2.0, 4, 0},
        VtkCase{"quad9", 2, 9, test::quad_shape(9), 0, VTK_BIQUADRATIC_QUAD, 2.0, 4, 0},
        VtkCase{"hex8", 3, 8, test::hex_shape(8), 2, VTK_HEXAHEDRON, 16.0, 8, 0},
        VtkCase{"hex20", 3, 20, test::hex_shape(20), 2, VTK_QUADRATIC_HEXAHEDRON, 16.0, 8, 0},
        VtkCase{"hex21", 3, 21, test::hex_shape(21), 0, VTK_QUADRATIC_HEXAHEDRON, 16.0, 8, 2},
        VtkCase{"tet4", 3, 4, test::tet_shape(4), 2, VTK_TETRA, 1.0 / 3, 4, 0},
        VtkCase{"tet5", 3, 5, test::tet_shape(5), 1, VTK_TETRA, 1.0 / 3, 4, 2},
        VtkCase{"tet10", 3, 10, test::tet_shape(10), 2, VTK_QUADRATIC_TETRA, 1.0 / 3, 4, 0}),
    [](const ::testing::TestParamInfo<VtkCase>& i) { return std::string(i.param.name); });

// A mixed run has no pressure at the mid-side, centre and mid-edge nodes (0
// in GNODE), nor at the centre node of a 5-node tetrahedron; the VTK file
// gives them the pressure interpolated from the element's corners, so a pressure that is linear in space comes out exact at
// every node, and no false zero is left.  With the penalty form every node
// has its own pressure and keeps it.
struct PressureCase {
  const char* name;
  int netip, ndim, corners, mirror_axis;
  std::vector<test::P> shape;
};
void PrintTo(const PressureCase& c, std::ostream* os) { *os << c.name; }

class VtkPressures : public ::testing::TestWithParam<PressureCase> {};

TEST_P(VtkPressures, NodesWithoutAPressureGetTheCornersInterpolation) {
  if (!have_vtk()) GTEST_SKIP() << "Debian's python3-vtk9 is not installed";
  const PressureCase& c = GetParam();
  TempDir dir;
  Fixture f = test::make_mesh(c.netip, c.ndim, {c.shape, test::mirrored(c.shape, c.mirror_axis)});
  auto linear = [&](int n) {
    return 1.0 + 2.0 * f.CORD()(1, n) - 3.0 * f.CORD()(2, n) + 0.5 * f.CORD()(3, n);
  };
  for (int e = 1; e <= f.NET; ++e)
    for (int k = 1; k <= c.ndim; ++k) {
      const int n = f.NEL()(k, e);
      f.GNODE()(2, 4, n) = k <= c.corners ? linear(n) : 0.0;
    }
  // A 5-node tetrahedron whose type word names a node takes that node's one
  // pressure; with none its pressure is the corners' linear one.
  if (c.ndim == 5)
    for (int e = 1; e <= f.NET; ++e) f.NEL()(6, e) = 0;
  for (const double penalt : {0.0, 1e8}) {
    auto args = f.args(1, 0.5);
    args.PENALT = penalt;
    write_vtk(args);
    const VtkFile r = read_with_vtk("ZUVE0001.vtk");
    ASSERT_TRUE(r.arrays.count("Pressures"));
    const auto& p = r.arrays.at("Pressures").second;
    ASSERT_EQ(static_cast<int>(p.size()), f.NP);
    for (int n = 1; n <= f.NP; ++n)
      EXPECT_NEAR(p[n - 1], penalt > 1 ? f.GNODE()(2, 4, n) : linear(n), 1e-9)
          << "node " << n << " penalty " << penalt;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, VtkPressures,
    ::testing::Values(PressureCase{"quad9", 2, 9, 4, 0, test::quad_shape(9)},
                      PressureCase{"tet10", 3, 10, 4, 2, test::tet_shape(10)},
                      PressureCase{"tet5", 3, 5, 4, 2, test::tet_shape(5)},
                      PressureCase{"hex20", 3, 20, 8, 2, test::hex_shape(20)},
                      PressureCase{"hex21", 3, 21, 8, 0, test::hex_shape(21)}),
    [](const ::testing::TestParamInfo<PressureCase>& i) { return std::string(i.param.name); });

// Parses the views that Gmsh saves after reading ours: the numbers of every
// "SS(...){...};" line.
std::vector<std::vector<double>> gmsh_lines(const std::string& text) {
  std::vector<std::vector<double>> out;
  for (const std::string& line : test::lines_of(text)) {
    if (line.rfind("SS(", 0) != 0) continue;
    std::string s = line.substr(3);
    for (char& ch : s)
      if (ch == ',' || ch == '(' || ch == ')' || ch == '{' || ch == '}' || ch == ';') ch = ' ';
    std::istringstream in(s);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    out.push_back(v);
  }
  return out;
}

TEST(GmshViews, GmshReadsTheValuesWritten) {
  if (!std::filesystem::exists(GMSH)) GTEST_SKIP() << "Debian's gmsh is not installed";
  TempDir dir;
  Fixture f = test::make_mesh(3, 10, {test::tet_shape(10), test::tet_shape(10)});
  f.GNODE()(2, 4, 1) = -2.5e-120;  // three-digit exponents keep their letter
  f.GNODE()(2, 4, 2) = 7.75e150;
  f.GNODE()(2, 4, 3) = -0.0;
  f.GNODE()(2, 1, 12) = -3.0e-7;
  f.CORD()(1, 11) = -4.5e-101;
  Units units;
  WRPOSV(units, f.GNODE(), f.NP, f.NEL(), f.NET, f.NDIM, f.CORD(), 0.0);
  write_file("check.geo",
             "Merge \"EffectiveVelocity.pos\";\nMerge \"Pressure.pos\";\n"
             "Save View[0] \"v_saved.pos\";\nSave View[1] \"p_saved.pos\";\n");
  // HOME is the test's folder: gmsh keeps its preferences there.
  const int rc = std::system("HOME=\"$PWD\" /usr/bin/gmsh check.geo -0 -nopopup > gmsh.log 2>&1");
  ASSERT_EQ(rc, 0) << read_file("gmsh.log");
  const auto v = gmsh_lines(read_file("v_saved.pos"));
  const auto p = gmsh_lines(read_file("p_saved.pos"));
  ASSERT_EQ(v.size(), 2u);
  ASSERT_EQ(p.size(), 2u);
  for (int e = 1; e <= 2; ++e) {
    ASSERT_EQ(p[e - 1].size(), 16u);
    for (int k = 1; k <= 4; ++k) {
      const int n = f.NEL()(k, e);
      for (int j = 1; j <= 3; ++j) {
        const double x = f.CORD()(j, n);
        EXPECT_NEAR(p[e - 1][3 * (k - 1) + j - 1], x, 5e-5 * std::fabs(x)) << e << k << j;
      }
      const double pr = f.GNODE()(2, 4, n);
      EXPECT_NEAR(p[e - 1][12 + k - 1], pr, 5e-5 * std::fabs(pr)) << e << k;
      const double sp =
          std::sqrt(std::pow(f.GNODE()(2, 1, n), 2) + std::pow(f.GNODE()(2, 2, n), 2) +
                    std::pow(f.GNODE()(2, 3, n), 2));
      EXPECT_NEAR(v[e - 1][12 + k - 1], sp, 5e-5 * sp) << e << k;
    }
  }
}

}  // namespace
}  // namespace flowfe
