// The single-field element loop of the segregated family: the per-element
// reduction of the component's operator diagonal and the right-hand side of
// the element-pressure equation.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "elements/flow2d/elem2d_single_field.hpp"
#include "schemes/scheme_fixture_support.hpp"

using namespace flowfe;
using flowfe::schemes_test::Rect;

namespace {

constexpr double kTol = 1e-6;  // single-precision Gauss constants

// The diagonal of the unit bilinear square: integral N_j^2 = 1/9,
// integral |grad N_j|^2 = 2/3, and with the convecting velocity (1, 0)
// integral N_j dN_j/dx = +1/6 at the nodes of x = 1, -1/6 at x = 0.
struct Case {
  double wx;          // mesh velocity x (the fluid's vx is 0)
  double expect_sum;  // S(1,1) of the element's first node
};

std::string case_name(const Case& c) {
  return c.wx == 0.0 ? "mesh_at_rest" : c.wx < 0.0 ? "mesh_moving_minus_x" : "mesh_moving_plus_x";
}
void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

class SingleFieldUnitSquare : public ::testing::TestWithParam<Case> {};

TEST_P(SingleFieldUnitSquare, ReducesTheDiagonalTimesTheComponent) {
  Rect r(1, 1);
  ElemCtx c = r.ctx(4);
  c.IPASS = 0;
  r.sw.flags.IALE = 1;
  // Only vy of the element's first node (node 4, at (1,1)) is nonzero; the
  // mesh moves with vy, so the convecting velocity is (-wx, 0).
  const int n1 = r.nel[0];
  r.g(2, 2, n1) = 1.0;
  r.wmesh[3 * (n1 - 1) + 1] = 1.0;
  for (int n = 1; n <= r.NP; ++n) r.wmesh[3 * (n - 1)] = GetParam().wx;
  c.ASKYL(1) = 99.0;
  ELEM2D1F(c, 2);
  EXPECT_NEAR(c.ASKYL(1), -GetParam().expect_sum, kTol);
  EXPECT_EQ(c.NBREL, 2);
}

INSTANTIATE_TEST_SUITE_P(Convection, SingleFieldUnitSquare,
                         ::testing::Values(Case{0.0, 1.0 / 9 + 2.0 / 3},
                                           Case{-1.0, 1.0 / 9 + 1.0 / 6 + 2.0 / 3},
                                           Case{1.0, 1.0 / 9 - 1.0 / 6 + 2.0 / 3}),
                         [](const auto& info) { return case_name(info.param); });

TEST(SingleField, StepSizeDividesTheMassOnly) {
  Rect r(1, 1);
  ElemCtx c = r.ctx(4);
  c.IPASS = 0;
  c.DT = 0.5;
  c.AMI() = 3.0;
  c.GUSM() = 2.0;
  for (int n = 1; n <= r.NP; ++n) r.g(2, 1, n) = 1.0;  // uniform vx: no convection term
  ELEM2D1F(c, 1);
  EXPECT_NEAR(c.ASKYL(1), -4 * (2.0 / 9 / 0.5 + 3.0 * 2.0 / 3), 1e-5);
}

TEST(SingleField, ElementValueGoesToItsPressurePosition) {
  Rect r(3, 1);
  ElemCtx c = r.ctx(4);
  c.IPASS = 0;
  for (int n = 1; n <= r.NP; ++n) r.g(2, 1, n) = 1.0;
  r.iplist = {0, 3, 2};  // element 1 drops its value; 3 writes W(2) after 2 cleared it
  ELEM2D1F(c, 1);
  const double F = -4 * (1.0 / 9 + 2.0 / 3);
  EXPECT_EQ(c.ASKYL(1), 0.0);
  EXPECT_NEAR(c.ASKYL(2), F, kTol);
  EXPECT_NEAR(c.ASKYL(3), 0.0, kTol);  // element 2 put F there, element 3 cleared it
}

TEST(SingleField, PressureRightHandSideReadsTheEquationNumbers) {
  Rect r(2, 1);  // elements (5,4,1,2) and (6,5,2,3)
  ElemCtx c = r.ctx(4);
  c.IPASS = 1;  // no reduction: W(1..NET) is cleared and stays 0
  for (int n = 1; n <= r.NP; ++n) {
    r.ID(1, n) = n;
    c.XMLUMP(1 + 2 * (n - 1)) = 2.0;
    r.g(2, 1, n) = 5.0;
  }
  r.ID(1, 4) = 0;                   // no equation: no term
  c.XMLUMP(1 + 2 * (6 - 1)) = 0.0;  // no lumped mass: no term (not 40 / 0)
  for (int e = 1; e <= 2; ++e)
    for (int j = 1; j <= 4; ++j) c.BELEM(j, 1, e) = j;
  c.ASKYL(1) = 7.0;
  c.ASKYL(2) = 7.0;
  c.ASKYL(3) = 10.0;
  c.ASKYL(4) = 20.0;
  c.ASKYL(5) = 30.0;
  c.ASKYL(6) = 40.0;
  c.RHSVEC(1) = 1.0;
  c.RHSVEC(2) = 1.0;
  ELEM2D1F(c, 1);
  EXPECT_EQ(c.ASKYL(1), 0.0);
  EXPECT_EQ(c.ASKYL(2), 0.0);
  EXPECT_DOUBLE_EQ(c.RHSVEC(1), 1.0 - 0.5 * 30.0);
  EXPECT_DOUBLE_EQ(c.RHSVEC(2), 1.0 - (1.0 * 30.0 + 2.0 * 10.0));
}

TEST(SingleField, NoElementsTouchesNothing) {
  Rect r(1, 1);
  ElemCtx c = r.ctx(4);
  c.NET() = 0;
  c.ASKYL(1) = 3.0;
  c.RHSVEC(1) = 4.0;
  ELEM2D1F(c, 1);
  EXPECT_EQ(c.NBREL, 1);
  EXPECT_EQ(c.ASKYL(1), 3.0);
  EXPECT_EQ(c.RHSVEC(1), 4.0);
}

TEST(SingleField, NineNodeElementReadsTheCornerCoefficientsOnly) {
  // One 9-node unit square whose nodes all carry an equation; BELEM holds
  // exactly the four corner entries per component.
  Rect r(1, 1);
  ElemCtx c = r.ctx(4);
  std::vector<double> cord = {1, 1, 0,   0, 1,   0, 0, 0, 0,   1, 0,   0,   0.5, 1,
                              0, 0, 0.5, 0, 0.5, 0, 0, 1, 0.5, 0, 0.5, 0.5, 0};
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1};
  std::vector<double> gnode(22 * 9, 0.0), xml(18, 4.0), belem = {1, 2, 3, 4, 0, 0, 0, 0};
  std::vector<std::int32_t> id(99, 0);
  std::vector<double> w(9, 1.0), rhs(1, 0.0);
  for (int n = 1; n <= 9; ++n) id[11 * (n - 1)] = n;
  c.NDIM() = 9;
  c.NDES() = 94;
  c.NPT() = 9;
  c.NGAUS = 3;
  c.IPASS = 1;
  c.CCORD = RMat(cord.data(), 3, 9);
  c.NEL = IMat(nel.data(), 10, 1);
  c.GNODE = RArr3(gnode.data(), 2, 11, 9);
  c.ID = IMat(id.data(), 11, 9);
  c.XMLUMP = RVec(xml.data(), 18);
  c.BELEM = RArr3(belem.data(), 4, 2, 1);
  c.ASKYL = RVec(w.data(), 9);
  c.RHSVEC = RVec(rhs.data(), 1);
  ELEM2D1F(c, 1);
  EXPECT_EQ(w[0], 0.0);  // W(1) cleared
  EXPECT_DOUBLE_EQ(rhs[0], -(2.0 + 3.0 + 4.0) / 4.0);
}

}  // namespace
