#include "elements/flow2d/transport2d.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "../flow3d/elem_fixture_support.hpp"
#include "elements/element_checks_support.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;
using test::iota_nodes;

// Reference coordinates of the 9 quadrilateral nodes.
constexpr double RN[9] = {1, -1, -1, 1, 0, -1, 0, 1, 0};
constexpr double SN[9] = {1, 1, -1, -1, 1, 0, -1, 0, 0};

// One quadrilateral on [x0, x0+h] x [0, h], distorted by `skew`.
std::vector<std::array<double, 3>> quad_nodes(int N, double h = 1.0, double x0 = 0.0,
                                              double skew = 1.0) {
  std::vector<std::array<double, 3>> xyz;
  for (int k = 0; k < N; ++k) {
    const double x = 0.5 * (RN[k] + 1), y = 0.5 * (SN[k] + 1);
    xyz.push_back({x0 + h * (x + skew * 0.1 * y * y), h * (y + skew * 0.15 * x * y), 0.0});
  }
  return xyz;
}

void set_constants(Switches& sw) {
  for (int k = 1; k <= 19; ++k) sw.PARLDL[k] = 0.1 + 0.05 * k;
  sw.PARLDL[10] = 3e15;  // 2.86e-16 k10 of order 1
}

// A one-element fixture of a transport routine: 2-D sizes, the given type
// word, time-step data and random positive nodal values.
void setup(ElemFixture& f, int N, int type, int nstac, int indax, unsigned seed) {
  f.nel[N] = type;
  f.ictrl[41 - 1] = nstac;
  f.ictrl[42 - 1] = indax;
  set_constants(f.sw);
  f.c.GUSM() = 1.1;
  f.c.AMI() = 1e-17;  // a Darcy coefficient 1e-18/AMI of order 0.1
  f.c.CC() = 1.3;
  f.c.FB2() = 0.2;
  f.c.FB3() = -0.4;
  f.c.BETA() = 0.3;
  f.c.DT = 0.4;
  f.c.ALFA = 1.0;
  f.c.NGAUS = N == 4 ? 2 : 3;
  f.c.IPASS = 2;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  for (int n = 1; n <= N; ++n)
    for (int fld = 1; fld <= 11; ++fld) {
      f.u(2, fld, n) = u(rng);
      f.u(1, fld, n) = u(rng);
    }
  std::fill(f.indel.begin(), f.indel.end(), 1);
}

struct Case {
  const char* name;
  int model, N, type, nstac, indax;
  double penalt;
  bool record;              // an interface side record (word 4 = 1) on side 1-2
  std::vector<int> fields;  // numbered fields
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TransportTangent : public ::testing::TestWithParam<Case> {};

// SKE is minus the Jacobian of RHSE (ALFA = 1).  Rows: a reaction, exchange
// or capacity term without its derivative, or a derivative in the wrong row.
TEST_P(TransportTangent, MatrixIsMinusJacobianOfResidual) {
  const Case tc = GetParam();
  const int N = tc.N;
  ElemFixture f(quad_nodes(N, 1.0, tc.indax ? 0.5 : 0.0), {iota_nodes(N)}, N, 10 * N + 4);
  setup(f, N, tc.type, tc.nstac, tc.indax, 7);
  f.c.PENALT() = tc.penalt;
  test::number_with_corner_pressure(f, tc.fields, 4);
  if (tc.record) f.add_face({1, 1, 2, 1, 0, 0, 0, 0});
  for (int n = 1; n <= N; ++n) f.wss[3 * (n - 1)] = n % 2 ? 0.0 : 0.3;
  void (*routine)(ElemCtx&) = tc.model == 1 ? ELEM2DM1 : ELEM2DM2;
  test::expect_tangent_is_minus_jacobian(
      f, [&] { return f.assemble(routine); }, [](int, int) { return false; },
      [](int, int) { return 0.0; }, test::TangentCheck{1e-6, 1e-8});
}

const std::vector<int> M1_TRANSPORT{5, 6, 7, 8, 9, 10, 11};
const std::vector<int> FLOW{1, 2, 4, 5};

INSTANTIATE_TEST_SUITE_P(
    Table, TransportTangent,
    ::testing::Values(
        Case{"m1_wall_q4_steady", 1, 4, 2, 1, 0, 0.0, true, M1_TRANSPORT},
        Case{"m1_wall_q4_transient_axisym", 1, 4, 2, 0, 1, 0.0, true, M1_TRANSPORT},
        Case{"m1_wall_q9_transient", 1, 9, 2, 0, 0, 0.0, true, M1_TRANSPORT},
        Case{"m1_fluid_q4_flow", 1, 4, 1, 0, 0, 0.0, true, {1, 2, 4, 5, 6, 7, 8, 10}},
        Case{"m1_fluid_q9_penalty", 1, 9, 1, 1, 0, 1e3, false, {1, 2, 5}},
        Case{"m1_wall_q4_flow_rows", 1, 4, 2, 1, 0, 0.0, false, FLOW},
        Case{"m2_wall_q4_transient", 2, 4, 2, 0, 0, 0.0, true, {5, 6, 7}},
        Case{"m2_wall_q9_axisym", 2, 9, 2, 1, 1, 0.0, true, {5, 6, 7}},
        Case{"m2_fluid_q4_transient", 2, 4, 1, 0, 0, 0.0, false, {1, 2, 4, 5, 6, 7}},
        Case{"m2_fluid_q9_penalty", 2, 9, 1, 1, 0, 0.5, false, {1, 2, 4, 5, 6, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

double total(ElemFixture& f, const std::vector<double>& r, int fld) {
  double s = 0;
  for (int row = 1; row <= f.NEQ; ++row)
    if (f.unknown(row).first == fld) s += r[row - 1];
  return s;
}

// Model 1 on a unit-square wall element: the reactions count N times per
// point with the nodal values, the exchange terms integrate over the side.
TEST(Elem2dm1, WallRegionTotals) {
  ElemFixture f(quad_nodes(4, 1.0, 0.0, 0.0), {iota_nodes(4)}, 4, 44);
  setup(f, 4, 2, 1, 0, 1);
  std::fill(f.gnode.begin(), f.gnode.end(), 0.0);
  f.number({5, 6, 7, 8, 9, 10, 11});
  const double* k = f.sw.PARLDL.data();
  for (int n = 1; n <= 4; ++n) {
    f.u(2, 6, n) = 0.5;
    f.u(2, 7, n) = 0.4;
  }
  std::vector<double> r = f.assemble(ELEM2DM1);
  EXPECT_NEAR(total(f, r, 9), 4 * k[1] * 0.2, 1e-12);
  EXPECT_NEAR(total(f, r, 10), 4 * k[1] * 0.2, 1e-12);
  EXPECT_NEAR(total(f, r, 6), -4 * k[1] * 0.2, 1e-12);
  EXPECT_NEAR(total(f, r, 8), 4 * k[1] * 0.2 + 4 * k[2] * (0.5 - k[3]), 1e-12);

  // Side 1-2 (y = 1, length 1): recruitment f8/(f8+1), filtration
  // k12 (p - f9), transfer k14 (f5 - f11); the mean y 0.5 gives no source.
  for (int n = 1; n <= 4; ++n) {
    f.u(2, 6, n) = f.u(2, 7, n) = 0.0;
    f.u(2, 8, n) = 1.0;
    f.u(2, 4, n) = 3.0;
    f.u(2, 9, n) = 1.0;
    f.u(2, 5, n) = 2.0;
    f.u(2, 11, n) = 0.5;
  }
  f.add_face({1, 1, 2, 1, 0, 0, 0, 0});
  r = f.assemble(ELEM2DM1);
  EXPECT_NEAR(total(f, r, 7), 0.5, 1e-12);
  EXPECT_NEAR(total(f, r, 9), k[12] * 2.0, 1e-12);
  EXPECT_NEAR(total(f, r, 5), k[14] * 1.5, 1e-12);
  EXPECT_NEAR(total(f, r, 6), -4 * k[11] * 0.5, 1e-12);  // RX11 only
  EXPECT_NEAR(f.sw.PARLDL[13], 2.0, 1e-15);              // the last pressure difference
}

// The oxidized-LDL source of an interface element: when YM, a quarter of the
// sum of the nodes' y values (the mean y of a 4-node element, 9/4 of the
// mean of a 9-node one), lies below 0.024, every node row of field 6 gets
// 1e-13 over the wall shear stress magnitude of the element's last node N
// (floored at 1.0), whatever the stress at the row's own node.
struct SourceCase {
  const char* name;
  int N;
  double h;                 // the element is [0, h] x [0, h]
  std::vector<double> wss;  // |WSS| at nodes 1..N
  double want;              // the source of every field-6 row
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class OxidizedLdlSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(OxidizedLdlSource, TakesTheStressOfTheLastNode) {
  const SourceCase tc = GetParam();
  ElemFixture f(quad_nodes(tc.N, tc.h, 0.0, 0.0), {iota_nodes(tc.N)}, tc.N, 10 * tc.N + 4);
  setup(f, tc.N, 1, 1, 0, 1);
  std::fill(f.gnode.begin(), f.gnode.end(), 0.0);
  f.number({6});
  f.add_face({1, 1, 2, 1, 0, 0, 0, 0});
  for (int n = 1; n <= tc.N; ++n) f.wss[3 * (n - 1) + n % 3] = tc.wss[n - 1];
  std::vector<double> r = f.assemble(ELEM2DM1);
  for (int n = 1; n <= tc.N; ++n) EXPECT_DOUBLE_EQ(r[n - 1], tc.want) << "node " << n;
  // A traction record (word 4 = 4) is no interface: no source.
  f.ngpsi[3] = 4;
  for (double v : f.assemble(ELEM2DM1)) EXPECT_EQ(v, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OxidizedLdlSource,
    ::testing::Values(
        // The stress varies along the loaded side 1-2; node 4 has 0.25.
        SourceCase{"q4_stress_along_the_side", 4, 0.01, {0.2, 0.5, 0.0, 0.25}, 4e-13},
        SourceCase{"q4_last_node_without_stress", 4, 0.01, {0.2, 0.5, 0.4, 0.0}, 1e-13},
        // YM = 0.015 (the mean) for 4 nodes; none at YM = 0.025.
        SourceCase{"q4_mean_below", 4, 0.03, {1, 1, 1, 2}, 0.5e-13},
        SourceCase{"q4_mean_above", 4, 0.05, {1, 1, 1, 2}, 0.0},
        // Nine nodes: the stress of node 9, the centre.
        SourceCase{"q9_centre_node", 9, 0.01, {0.2, 0.5, 3, 3, 3, 3, 3, 3, 0.5}, 2e-13},
        // Mean y 0.015, YM = 9/4 of it = 0.03375: no source.
        SourceCase{"q9_quarter_sum_above", 9, 0.03, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0.0},
        // Mean y 0.01, YM = 0.0225: the source.
        SourceCase{"q9_quarter_sum_below", 9, 0.02, {1, 1, 1, 1, 1, 1, 1, 1, 4}, 0.25e-13}),
    [](const auto& info) { return std::string(info.param.name); });

// Macrophage recruitment f8 / (f8 + 1) over the interface side (length 1)
// of a wall element with no other field: every cytokine value counts, a
// negative one too; only f8 = -1, where the quotient has no value, recruits
// nothing.
TEST(Elem2dm1, RecruitmentForEveryCytokineValueButMinusOne) {
  const std::array<std::array<double, 2>, 4> cases{
      {{1.0, 0.5}, {-0.5, -1.0}, {-3.0, 1.5}, {-1.0, 0.0}}};
  for (const auto& [f8, want] : cases) {
    ElemFixture f(quad_nodes(4, 1.0, 0.0, 0.0), {iota_nodes(4)}, 4, 44);
    setup(f, 4, 2, 1, 0, 1);
    std::fill(f.gnode.begin(), f.gnode.end(), 0.0);
    f.number({7});
    f.add_face({1, 1, 2, 1, 0, 0, 0, 0});
    for (int n = 1; n <= 4; ++n) f.u(2, 8, n) = f8;
    EXPECT_NEAR(total(f, f.assemble(ELEM2DM1), 7), want, 1e-12) << "f8 = " << f8;
  }
}

// W3B receives the gradient of field 10 at the node of each point (table
// 1, 3, 2, 4 of the 2 x 2 rule), divided by the element counts.
TEST(Elem2dm1, W3bGetsTheFieldTenGradient) {
  ElemFixture f(quad_nodes(4, 1.0, 0.0, 0.0), {iota_nodes(4)}, 4, 44);
  setup(f, 4, 1, 1, 0, 1);
  std::vector<double> w3b(3 * 4, 0.0);
  f.c.W3B = RMat(w3b.data(), 3, 4);
  for (int n = 1; n <= 4; ++n)
    f.u(2, 10, n) = 2.0 * f.ccord[3 * (n - 1)] + f.ccord[3 * (n - 1) + 1];
  std::fill(f.indel.begin(), f.indel.end(), 2);
  f.assemble(ELEM2DM1);
  for (int n = 1; n <= 4; ++n) {
    EXPECT_NEAR(w3b[3 * (n - 1)], 1.0, 1e-12) << n;
    EXPECT_NEAR(w3b[3 * (n - 1) + 1], 0.5, 1e-12) << n;
  }
}

// The wall shear stress is formed in pass 1 only.
TEST(Elem2dm1, WallShearStressInPassOneOnly) {
  ElemFixture f(quad_nodes(4), {iota_nodes(4)}, 4, 44);
  setup(f, 4, 1, 1, 0, 1);
  f.number({});
  f.c.AMI() = 1.0;
  f.c.IPASS = 1;
  f.assemble(ELEM2DM1);
  double s = 0;
  for (double v : f.wss) s += std::fabs(v);
  EXPECT_GT(s, 0.0);
  const std::vector<double> before = f.wss;
  f.c.IPASS = 2;
  f.assemble(ELEM2DM1);
  EXPECT_EQ(f.wss, before);
  EXPECT_EQ(f.c.NBREL, 2);
}

// Model 2 on a unit-square wall element: the volume flux k3 (p - f7) into
// field 7 and the solute flux into fields 5 and 6 over side 1-2; a traction
// record loads the velocity rows with time function 4; AKT and PARLDL(11)
// are set from PARLDL(5) and PARLDL(2).
TEST(Elem2dm2, SideFluxesAndTraction) {
  ElemFixture f(quad_nodes(4, 1.0, 0.0, 0.0), {iota_nodes(4)}, 4, 44);
  setup(f, 4, 2, 1, 0, 1);
  std::fill(f.gnode.begin(), f.gnode.end(), 0.0);
  f.number({5, 6, 7});
  f.add_face({1, 1, 2, 1, 0, 0, 0, 0});
  for (int n = 1; n <= 4; ++n) {
    f.u(2, 4, n) = 3.0;
    f.u(2, 7, n) = 1.0;
    f.u(2, 5, n) = 2.0;
  }
  const double* k = f.sw.PARLDL.data();
  std::vector<double> r = f.assemble(ELEM2DM2);
  const double Jv = k[3] * 2.0, Js = k[7] * 2.0 + (1 - k[8]) * Jv * 1.0;
  EXPECT_NEAR(total(f, r, 7), Jv, 1e-12);
  EXPECT_NEAR(total(f, r, 5), Js, 1e-12);
  EXPECT_NEAR(total(f, r, 6), Js, 1e-12);
  EXPECT_EQ(f.c.AKT(), k[5]);
  EXPECT_EQ(f.sw.PARLDL[11], k[2]);

  // Traction on side 1-4 (x = 1, normal +x) under function 4 = 2.5.
  std::vector<double> tabf(2 * 4 * 2, 0.0);
  auto T = [&](int a, int i, int j) -> double& {
    return tabf[(a - 1) + 2 * ((i - 1) + 4 * (j - 1))];
  };
  for (int i = 1; i <= 4; ++i) {
    T(1, i, 2) = 10.0;
    T(2, i, 1) = T(2, i, 2) = i == 4 ? 2.5 : 1.0;
  }
  std::vector<std::int32_t> itfma{2, 2, 2, 2};
  f.ictrl[37 - 1] = 4;
  f.c.VVREME() = 1.0;
  f.number({1, 2});
  f.ngpsi = {1, 1, 4, 4, 0, 0, 0, 0};
  f.MAXSIL = 1;
  f.rebind();
  f.c.TABF = RArr3(tabf.data(), 2, 4, 2);
  f.c.ITFMA = IVec(itfma.data(), 4);
  std::fill(f.gnode.begin(), f.gnode.end(), 0.0);
  f.c.FB2() = f.c.FB3() = 0.0;
  r = f.assemble(ELEM2DM2);
  double fx = 0, fy = 0;
  for (int n = 0; n < 4; ++n) fx += r[2 * n], fy += r[2 * n + 1];
  EXPECT_NEAR(fx, 2.5, 1e-12);
  EXPECT_NEAR(fy, 0.0, 1e-12);
}

}  // namespace
}  // namespace flowfe
