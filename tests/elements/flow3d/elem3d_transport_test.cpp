#include "elements/flow3d/elem3d_transport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "elem_fixture_support.hpp"
#include "elements/element_checks_support.hpp"
#include "elements/flow3d/elem3d.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/point_routines_3d.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;
using test::iota_nodes;

std::vector<std::array<double, 3>> hex_nodes(int n, double skew = 1.0) {
  std::vector<std::array<double, 3>> xyz;
  for (int k = 0; k < n; ++k) {
    const auto& r = HEX21_NODES[k];
    const double x = 0.5 * (r[0] + 1), y = 0.5 * (r[1] + 1), z = 0.5 * (r[2] + 1);
    xyz.push_back({x + skew * 0.08 * y * z, y + skew * 0.2 * y + skew * 0.05 * x * x,
                   z - skew * 0.1 * z + skew * 0.06 * x * y});
  }
  return xyz;
}

// Moderate constants k1..k19, each its own value so that a term taken with
// the wrong constant shows.
void set_constants(Switches& sw) {
  for (int k = 1; k <= 19; ++k) sw.PARLDL[k] = 0.1 + 0.05 * k;
  sw.PARLDL[3] = 0.2;    // threshold of the interface source
  sw.PARLDL[10] = 3e16;  // makes 1e-18 k10 of order 0.03
  sw.PARLDL[19] = 0.5;
}

// Makes the element of f a wall element (type word 2) with time-step data.
void make_wall(ElemFixture& f, int N, int nstac) {
  f.nel[N] = 2;
  set_constants(f.sw);
  f.c.CC() = 1.3;
  f.c.NSTAC() = nstac;
  f.c.DT = 0.4;
  f.c.ALFA = 1.0;
  f.c.NGAUS = N == 8 ? 2 : 3;
  f.c.IPASS = 2;
  f.rebind();
}

struct TangentCase {
  int N;
  int nstac;
  int word6;  // word 6 of the face record; 0 none
};

std::string case_name(const TangentCase& c) {
  std::string name = "N";
  name += std::to_string(c.N);
  name += c.nstac ? "_steady" : "_transient";
  name += "_face";
  name += std::to_string(c.word6);
  return name;
}

void PrintTo(const TangentCase& c, std::ostream* os) { *os << case_name(c); }

class Elem3dm1WallTangent : public ::testing::TestWithParam<TangentCase> {};

// In a wall element SKE is minus the Jacobian of RHSE over all transport
// fields 5..11 (ALFA = 1), the capacity CC Q / DT of fields 5 to 10 of a
// transient run included, which the residual carries as CC Q (c - c_prev) /
// DT: the reaction, chemotactic, source, face and capacity terms each carry
// their derivative.  Rows: a term whose derivative is missing or placed in
// the wrong row or column, and a capacity in one of the two only.
TEST_P(Elem3dm1WallTangent, MatrixIsMinusJacobianOfResidual) {
  const TangentCase tc = GetParam();
  const int N = tc.N;
  ElemFixture f(hex_nodes(N), {iota_nodes(N)}, N, 10 * N + 8);
  make_wall(f, N, tc.nstac);
  f.number({5, 6, 7, 8, 9, 10, 11});
  if (tc.word6 != 0) {
    f.add_face({1, 1, 4, 8, 5, tc.word6, 0, 0});
    f.add_face({1, 1, 2, 3, 4, tc.word6, 0, 0});
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  for (int n = 1; n <= N; ++n) {
    for (int fld = 4; fld <= 11; ++fld) {
      f.u(2, fld, n) = u(rng);
      f.u(1, fld, n) = u(rng);
    }
    for (int a = 0; a < 3; ++a) f.wss[3 * (n - 1) + a] = n % 3 == 0 ? 0.0 : 0.5 * u(rng);
  }
  // The capacity CC Q / DT sits in the residual as well as the tangent, so
  // the finite differences of the residual hold it: nothing is added.
  test::expect_tangent_is_minus_jacobian(
      f, [&] { return f.assemble(ELEM3DM1); }, [](int, int) { return false; },
      [](int, int) { return 0.0; }, test::TangentCheck{1e-6, 1e-8});
}

INSTANTIATE_TEST_SUITE_P(Table, Elem3dm1WallTangent,
                         ::testing::Values(TangentCase{8, 1, 0}, TangentCase{8, 0, 1},
                                           TangentCase{8, 0, 2}, TangentCase{21, 1, 2}),
                         [](const auto& info) { return case_name(info.param); });

// A fluid element carries exactly the equations of the flow hexahedron and no
// transport rows.
TEST(Elem3dm1, FluidElementEqualsTheFlowElement) {
  ElemFixture f(hex_nodes(8), {iota_nodes(8)}, 8, 88);
  f.number({1, 2, 3, 4, 5, 6, 7, 8, 10});
  set_constants(f.sw);
  f.c.GUSM() = 1.2;
  f.c.AMI() = 0.6;
  f.c.AKT() = 0.3;
  f.c.CC() = 0.9;
  f.c.FB3() = -1.0;
  f.c.NSTAC() = 0;
  f.c.DT = 0.5;
  f.c.NGAUS = 2;
  f.c.IPASS = 2;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n = 1; n <= 8; ++n)
    for (int fld = 1; fld <= 11; ++fld) {
      f.u(2, fld, n) = u(rng);
      f.u(1, fld, n) = u(rng);
    }
  const std::vector<double> r1 = f.assemble(ELEM3DM1);
  const auto K1 = f.matrix;
  const std::vector<double> r0 = f.assemble(ELEM3D);
  const auto K0 = f.matrix;
  for (int row = 1; row <= f.NEQ; ++row) {
    const int fld = f.unknown(row).first;
    if (fld <= 5)
      EXPECT_NEAR(r1[row - 1], r0[row - 1], 1e-12) << "row " << row;
    else
      EXPECT_EQ(r1[row - 1], 0.0) << "transport row " << row;
  }
  for (const auto& [rc, v] : K1) {
    auto it = K0.find(rc);
    EXPECT_NEAR(v, it == K0.end() ? 0.0 : it->second, 1e-12);
    EXPECT_LE(f.unknown(rc.first).first, 5);
  }
}

// Records with word 6 = 4 load fluid elements with the normal traction times
// time function 4; on a wall element they add nothing, and other records add
// nothing to a fluid element.
TEST(Elem3dm1, PressureLoadIsScaledByTimeFunction4) {
  ElemFixture f(hex_nodes(8, 0.0), {iota_nodes(8)}, 8, 88);
  f.number({1, 2, 3});
  f.c.NGAUS = 2;
  f.c.IPASS = 1;
  // Four functions of two points; function 4 is 2.5 at all times.
  std::vector<double> tabf(2 * 4 * 2, 0.0);
  auto T = [&](int k, int i, int j) -> double& {
    return tabf[(k - 1) + 2 * ((i - 1) + 4 * (j - 1))];
  };
  for (int i = 1; i <= 4; ++i) {
    T(1, i, 1) = 0.0;
    T(2, i, 1) = i == 4 ? 2.5 : 1.0;
    T(1, i, 2) = 10.0;
    T(2, i, 2) = i == 4 ? 2.5 : 1.0;
  }
  std::vector<std::int32_t> itfma{2, 2, 2, 2};
  f.ictrl[37 - 1] = 4;
  f.c.VVREME() = 1.0;
  f.add_face({1, 1, 4, 8, 5, 4, 0, 0});  // face r = +1: normal +x, area 1
  f.c.TABF = RArr3(tabf.data(), 2, 4, 2);
  f.c.ITFMA = IVec(itfma.data(), 4);
  std::vector<double> r = f.assemble(ELEM3DM1);
  double fx = 0;
  for (int n = 0; n < 8; ++n) fx += r[3 * n];
  EXPECT_NEAR(fx, 2.5, 1e-12);

  f.ngpsi[5] = 1;  // an interface record on a fluid element
  r = f.assemble(ELEM3DM1);
  fx = 0;
  for (int n = 0; n < 8; ++n) fx += r[3 * n];
  EXPECT_NEAR(fx, 0.0, 1e-12);

  f.ngpsi[5] = 4;  // the load record on a wall element
  f.nel[8] = 2;
  r = f.assemble(ELEM3DM1);
  for (double v : r) EXPECT_EQ(v, 0.0);
}

// Wall-region terms on the unit cube, checked by their totals over the nodes.
TEST(Elem3dm1, WallRegionTotals) {
  ElemFixture f(hex_nodes(8, 0.0), {iota_nodes(8)}, 8, 88);
  f.nel[8] = 2;
  f.c.NGAUS = 2;
  f.c.IPASS = 2;
  f.number({6, 7, 8, 9, 10, 11});
  auto total = [&](const std::vector<double>& r, int fld) {
    double s = 0;
    for (int row = 1; row <= f.NEQ; ++row)
      if (f.unknown(row).first == fld) s += r[row - 1];
    return s;
  };
  // Zero fields, no records: no residual; the tangent holds k4 Q in row 8 and
  // -k11 Q (lumped, times the node count) in row 11.
  set_constants(f.sw);
  std::vector<double> r = f.assemble(ELEM3DM1);
  for (double v : r) EXPECT_EQ(v, 0.0);
  double k88 = 0, k1111 = 0;
  for (const auto& [rc, v] : f.matrix) {
    const auto a = f.unknown(rc.first), b = f.unknown(rc.second);
    if (a.first == 8 && b.first == 8) k88 += v;
    if (a.first == 11 && b.first == 11) k1111 += v;
  }
  EXPECT_NEAR(k88, f.sw.PARLDL[4], 1e-12);  // the diffusion rows sum to 0
  EXPECT_NEAR(k1111, -8 * f.sw.PARLDL[11], 1e-12);

  // Constant c6 = 0.5, c7 = 0.4: rows 9 and 10 get 8 k1 c6 c7 V, rows 6 and 7
  // lose 2 k1 c6 c7 V, row 8 gains it.
  for (int n = 1; n <= 8; ++n) {
    f.u(2, 6, n) = 0.5;
    f.u(2, 7, n) = 0.4;
  }
  r = f.assemble(ELEM3DM1);
  const double k1 = f.sw.PARLDL[1];
  EXPECT_NEAR(total(r, 9), 8 * k1 * 0.2, 1e-12);
  EXPECT_NEAR(total(r, 10), 8 * k1 * 0.2, 1e-12);
  EXPECT_NEAR(total(r, 6), -2 * k1 * 0.2, 1e-12);
  EXPECT_NEAR(total(r, 7), -2 * k1 * 0.2, 1e-12);
  EXPECT_NEAR(total(r, 8), 2 * k1 * 0.2, 1e-12);

  // A word-6 = 2 record on face 5 (t = +1, area 1), WSS 0 everywhere, c8 = 1,
  // pressure 3 and c9 = 1: the shear term with tau = 0.001 in rows 6 and 11,
  // recruitment 1/2 in row 7, filtration k12 (3 - 1) in row 9, and the
  // interface source 8 k2 (c6 - k3) V in row 8.
  for (int n = 1; n <= 8; ++n) {
    f.u(2, 6, n) = 0.0;
    f.u(2, 7, n) = 0.0;
    f.u(2, 8, n) = 1.0;
    f.u(2, 4, n) = 3.0;
    f.u(2, 9, n) = 1.0;
  }
  f.add_face({1, 1, 2, 3, 4, 2, 0, 0});
  r = f.assemble(ELEM3DM1);
  const double* k = f.sw.PARLDL.data();
  const double shear = k[18] * std::pow(0.001, -k[19]) / 1e7;
  EXPECT_NEAR(total(r, 6), shear, 1e-12);
  EXPECT_NEAR(total(r, 11), shear, 1e-12);
  EXPECT_NEAR(total(r, 7), k[17] * 0.5, 1e-12);
  EXPECT_NEAR(total(r, 9), k[12] * 2.0, 1e-12);
  EXPECT_NEAR(total(r, 8), -k[8] * 0.0 - k[4] * 1.0 + 8 * k[2] * (0.0 - k[3]), 1e-12);
  // Two records give the interface source once.
  f.add_face({1, 5, 6, 7, 8, 1, 0, 0});
  const std::vector<double> r2 = f.assemble(ELEM3DM1);
  EXPECT_NEAR(total(r2, 8), total(r, 8), 1e-12);
}

// The wall residual of one unit-cube element with constant fields c6 = 0.5,
// c7 = 0.4, c8 = 0.6, c11 = 0.3 (c5 = c9 = c10 = 0), derived by hand: each
// node's share of the volume is 1/8 and the diffusion of a constant is 0, so
//   r6 = r7 = -2 k1 c6 c7 / 8,  r8 = 2 k1 c6 c7 / 8 - k4 c8 / 8,
//   r9 = r10 = 8 k1 c6 c7 / 8,  r11 = 8 k11 c11 / 8,  r5 = 0.
// A transient run adds the capacity of fields 5 to 10 against the previous
// step, -CC (c - c_prev) / (8 DT) per node (the row sums of the consistent
// mass of the unit cube are 1/8); field 11 has none.
struct WallResidualCase {
  const char* name;
  int nstac;
  double previous;  // every field of the previous step; < 0: the current values
};

void PrintTo(const WallResidualCase& c, std::ostream* os) { *os << c.name; }

class Elem3dm1WallResidual : public ::testing::TestWithParam<WallResidualCase> {};

TEST_P(Elem3dm1WallResidual, CapacityActsAgainstThePreviousStep) {
  const WallResidualCase tc = GetParam();
  ElemFixture f(hex_nodes(8, 0.0), {iota_nodes(8)}, 8, 88);
  make_wall(f, 8, tc.nstac);
  f.number({5, 6, 7, 8, 9, 10, 11});
  const double current[12] = {0, 0, 0, 0, 0, 0, 0.5, 0.4, 0.6, 0, 0, 0.3};
  for (int n = 1; n <= 8; ++n)
    for (int fld = 5; fld <= 11; ++fld) {
      f.u(2, fld, n) = current[fld];
      f.u(1, fld, n) = tc.previous < 0 ? current[fld] : tc.previous;
    }
  const double* k = f.sw.PARLDL.data();
  const double r67 = 0.5 * 0.4;
  const double want[12] = {0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           -2 * k[1] * r67 / 8,
                           -2 * k[1] * r67 / 8,
                           2 * k[1] * r67 / 8 - k[4] * 0.6 / 8,
                           k[1] * r67,
                           k[1] * r67,
                           k[11] * 0.3};
  const std::vector<double> r = f.assemble(ELEM3DM1);
  for (int row = 1; row <= f.NEQ; ++row) {
    const auto [fld, node] = f.unknown(row);
    double capacity = 0.0;
    if (tc.nstac == 0 && tc.previous >= 0 && fld <= 10)
      capacity = -f.c.CC() * (current[fld] - tc.previous) / (8 * f.c.DT);
    EXPECT_NEAR(r[row - 1], want[fld] + capacity, 1e-14) << "field " << fld << " node " << node;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Elem3dm1WallResidual,
                         ::testing::Values(WallResidualCase{"steady", 1, 0.0},
                                           WallResidualCase{"transient_unchanged", 0, -1.0},
                                           WallResidualCase{"transient_from_zero", 0, 0.0},
                                           WallResidualCase{"transient_from_two", 0, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Macrophage recruitment k17 c8 / (1 + c8) over a word-6 = 2 face of unit
// area: every cytokine value counts, a negative one too; only c8 = -1,
// where the quotient has no value, recruits nothing.
TEST(Elem3dm1, RecruitmentForEveryCytokineValueButMinusOne) {
  const std::array<std::array<double, 2>, 4> cases{
      {{1.0, 0.5}, {-0.5, -1.0}, {-3.0, 1.5}, {-1.0, 0.0}}};
  for (const auto& [c8, want] : cases) {
    ElemFixture f(hex_nodes(8, 0.0), {iota_nodes(8)}, 8, 88);
    make_wall(f, 8, 1);
    f.number({7});
    f.add_face({1, 1, 2, 3, 4, 2, 0, 0});
    for (int n = 1; n <= 8; ++n) f.u(2, 8, n) = c8;
    const std::vector<double> r = f.assemble(ELEM3DM1);
    double s = 0;
    for (double v : r) s += v;
    EXPECT_NEAR(s, f.sw.PARLDL[17] * want, 1e-12) << "c8 = " << c8;
  }
}

// Pass-1 counts are the fluid wall faces; pass-2 counts the records at each
// node; the listing gets the fluid volume at every call.
TEST(Elem3dm1, CountsAndVolumeLine) {
  // Two unit cubes side by side: element 1 fluid on [0,1], element 2 wall on
  // [1,2] in x, sharing the face of nodes 1, 4, 5, 8.
  std::vector<std::array<double, 3>> xyz = hex_nodes(8, 0.0);
  for (auto p : {std::array<double, 3>{2, 1, 1}, {2, 0, 1}, {2, 1, 0}, {2, 0, 0}})
    xyz.push_back(p);
  ElemFixture f(xyz, {iota_nodes(8), {9, 1, 4, 10, 11, 5, 8, 12}}, 8, 88);
  f.nel[17] = 2;
  f.c.NGAUS = 2;
  f.number({});  // no velocity equation anywhere: every node is a wall node
  const auto listing = std::filesystem::temp_directory_path() / "elem3dm1_volume.lst";
  f.units.open(56, listing.string());
  f.c.IPASS = 1;
  f.assemble(ELEM3DM1);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(f.indel[n - 1], 3) << "node " << n;
  for (int n = 9; n <= 12; ++n) EXPECT_EQ(f.indel[n - 1], 0) << "node " << n;
  f.add_face({2, 9, 10, 11, 12, 1, 0, 0});
  f.c.IPASS = 2;
  f.assemble(ELEM3DM1);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(f.indel[n - 1], n >= 9 ? 1 : 0) << "node " << n;
  f.units.close(56);
  std::ifstream in(listing);
  std::stringstream s;
  s << in.rdbuf();
  std::filesystem::remove(listing);
  const std::string text = s.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find("VOLUME= "), std::string::npos);
  EXPECT_NE(text.find("1.0000000000000"), std::string::npos) << text;
}

// WALFAC counts the wall faces of fluid elements only.
TEST(Walfac, FluidElementsOnly) {
  ElemFixture f(hex_nodes(8), {iota_nodes(8)}, 8, 88);
  f.number({});
  WALFAC(f.c.NEL, f.c.INDEL, 1, 8, 8, f.c.ID);
  for (int v : f.indel) EXPECT_EQ(v, 3);
  // Three wall corners on a face do not make a wall face.
  f.number({1});
  for (int n : {1, 4, 8}) f.id[11 * (n - 1)] = 0;
  f.rebind();
  WALFAC(f.c.NEL, f.c.INDEL, 1, 8, 8, f.c.ID);
  for (int v : f.indel) EXPECT_EQ(v, 0);
  // A wall element is skipped where NWFACE counts it.
  f.number({});
  f.nel[8] = 2;
  f.rebind();
  WALFAC(f.c.NEL, f.c.INDEL, 1, 8, 8, f.c.ID);
  for (int v : f.indel) EXPECT_EQ(v, 0);
  NWFACE(f.c.NEL, f.c.INDEL, 1, 8, 8, f.c.ID);
  for (int v : f.indel) EXPECT_EQ(v, 3);
}

}  // namespace
}  // namespace flowfe
