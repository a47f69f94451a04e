#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "elements/flow2d/elem2d_older.hpp"

namespace flowfe {
namespace {

using namespace flow2d;

// The unit square as a 4-node element: corners (1,1), (0,1), (0,0), (1,0).
constexpr double XS[5] = {0, 1, 0, 0, 1};
constexpr double YS[5] = {0, 1, 1, 0, 0};

struct Square {
  Elem2DLocal e;
  Flow2DParams p;
  Flow2DBlocks b;
  OlderBlocks o;
  std::vector<double> ske = std::vector<double>(44 * 44, 0.0), rhse = std::vector<double>(44);
  RMat SKE() { return RMat(ske.data(), 44, 44); }
  Square() {
    e.N = 4;
    for (int j = 1; j <= 4; ++j) {
      e.XE[j] = XS[j];
      e.YE[j] = YS[j];
      e.node[j] = j;
    }
    p.N = 4;
    p.NG = 2;
    p.AMI = 0.5;
    p.ALFA = 0.5;
  }
  int F(int i) const { return 3 * 4 + 4 + i; }
  int T(int i) const { return 2 * 4 + 4 + i; }
  void set_field(int first, double (*f)(double, double)) {
    for (int j = 1; j <= 4; ++j) e.UEL[first + j] = f(XS[j], YS[j]);
  }
};

// F = x: the Laplace residual is minus the integral of dN_i/dx; with heating the
// temperature rows get SIG * integral of N_i |grad F|^2 = SIG / 4.
TEST(OlderElement, LaplaceFieldAndItsHeating) {
  for (bool heating : {false, true}) {
    Square s;
    s.set_field(16, [](double x, double) { return x; });
    const double SIG = 3.0;
    older_element(s.p, s.e, nullptr, 0, SIG, heating, s.SKE(), s.rhse.data(), 44, s.b, s.o, {});
    const double dndx[5] = {0, 0.5, -0.5, -0.5, 0.5};
    for (int i = 1; i <= 4; ++i) {
      EXPECT_NEAR(s.rhse[s.F(i) - 1], -SIG * dndx[i], 1e-14) << i;
      EXPECT_NEAR(s.rhse[s.T(i) - 1], heating ? SIG / 4 : 0.0, 1e-14) << i;
    }
    // The single-precision Gauss constants leave a relative error near 1e-8.
    EXPECT_NEAR(s.SKE()(s.F(1), s.F(1)), s.p.ALFA * SIG * 2.0 / 3.0, 1e-7);
    // (T_1, F_1) = 2 ALFA AKJH(1,1) = -2 ALFA SIG * integral of x y * y.
    EXPECT_NEAR(s.SKE()(s.T(1), s.F(1)), heating ? -2 * s.p.ALFA * SIG / 6 : 0.0, 1e-7);
    EXPECT_EQ(s.SKE()(s.F(1), s.T(1)), 0.0);
  }
}

// Velocity, pressure and temperature rows and columns are those of the
// standard element.
TEST(OlderElement, FlowRowsAreTheStandardElement) {
  Square a, b;
  for (Square* s : {&a, &b}) {
    for (int q = 1; q <= 20; ++q) s->e.UEL[q] = 0.1 * q - 0.03 * q * q;
    s->p.GUSM = 2.0;
    s->p.CC = 0.7;
    s->p.AKT = 0.3;
    s->p.PENALT = 0.0;
  }
  older_element(a.p, a.e, nullptr, 0, 1.0, false, a.SKE(), a.rhse.data(), 44, a.b, a.o, {});
  elem2d_element(b.p, b.e, nullptr, 0, b.SKE(), b.rhse.data(), 44, b.b, {});
  for (int r = 1; r <= 16; ++r) {
    EXPECT_DOUBLE_EQ(a.rhse[r - 1], b.rhse[r - 1]) << r;
    for (int c = 1; c <= 16; ++c) EXPECT_DOUBLE_EQ(a.SKE()(r, c), b.SKE()(r, c)) << r << "," << c;
  }
}

// Shear flow u = v = y with no pressure: on the side y = 1 (corners 1, 2) the
// traction AMI dv/dn is (AMI, AMI); words 4 and 5 scale its components, word
// 4 = 3 adds nothing, and a record off the element is refused.
TEST(OlderElement, SideTractionsOfTheCurrentSolution) {
  struct Case {
    int a, b, f4, f5;
    double tx, ty;
    bool on;
  };
  const Case cases[] = {{1, 2, 1, 1, 0.25, 0.25, true},
                        {2, 1, 0, 1, 0.0, 0.25, true},
                        {1, 2, 2, 2, 0.5, 0.5, true},
                        {1, 2, 3, 1, 0.0, 0.0, true},
                        {1, 3, 1, 1, 0.0, 0.0, false}};
  for (const Case& c : cases) {
    Square s;
    s.set_field(0, [](double, double y) { return y; });
    s.set_field(4, [](double, double y) { return y; });
    s.b.clear();
    EXPECT_EQ(traction_side(s.p, s.e, {c.a, c.b, c.f4, c.f5}, s.b, {}), c.on);
    for (int a = 1; a <= 4; ++a) {
      const bool top = a <= 2;
      EXPECT_NEAR(s.b.tx[a], top ? c.tx : 0.0, 1e-14) << c.f4 << " node " << a;
      EXPECT_NEAR(s.b.ty[a], top ? c.ty : 0.0, 1e-14) << c.f5 << " node " << a;
    }
  }
}

TEST(OlderElement, MaterialRanges) {
  struct Case {
    int iel, nmax;
    double a1, a4;
  };
  const Case cases[] = {{360, 1000, 2.15e-05, 4000.0},
                        {361, 1000, 1.2e-06, 0.00061},
                        {570, 1000, 1.2e-06, 0.00061},
                        {571, 1000, 9.8e-07, 0.00135},
                        {600, 1000, 9.8e-07, 0.00135},
                        {601, 1000, 1.2e-06, 0.00061},
                        {1000, 1000, 1.2e-06, 0.00061},
                        {1001, 1000, -1, -1},
                        {0, 1000, -1, -1}};
  for (const Case& c : cases) {
    double a1 = -1, a2 = -1, a3 = -1, a4 = -1;
    MATRNG(a1, a2, a3, a4, c.iel, c.nmax);
    EXPECT_EQ(a1, c.a1) << c.iel;
    EXPECT_EQ(a4, c.a4) << c.iel;
  }
}

// The loop over a one-element group: only F has equations (ID row 9); the
// assembled system is the element's F block, and the control block's
// material words stay as they were in the range variant.
TEST(OlderElement, LoopAssemblesTheFieldOfRowNine) {
  std::vector<std::int32_t> ictrl(46, 0), nel{1, 2, 3, 4, 1}, id(44, 0), maxa{1, 3, 6, 10, 0};
  std::vector<double> rctrl(11, 0.0), gnode(88, 0.0), cord(12, 0.0), ske(44 * 44), au(10, 0.0),
      al(10, 0.0), rhs(4, 0.0);
  for (int n = 1; n <= 4; ++n) {
    cord[3 * (n - 1)] = XS[n];
    cord[3 * (n - 1) + 1] = YS[n];
    id[8 + 11 * (n - 1)] = n;                    // ID(9, n)
    gnode[1 + 2 * (10 + 11 * (n - 1))] = XS[n];  // GNODE(2, 11, n) = x
  }
  Switches sw;
  Units units;
  for (int variant = 0; variant < 2; ++variant) {
    std::fill(au.begin(), au.end(), 0.0);
    std::fill(al.begin(), al.end(), 0.0);
    std::fill(rhs.begin(), rhs.end(), 0.0);
    ElemCtx c;
    c.sw = &sw;
    c.units = &units;
    c.ICTRL = IVec(ictrl.data(), 46);
    c.RCTRL = RVec(rctrl.data(), 11);
    c.NDIM() = 4;
    c.NET() = 1;
    c.NDES() = 44;
    c.KKORAK() = 2;
    c.GUSM() = 1.0;
    c.AMI() = 1.0;
    c.NGAUS = 2;
    c.ALFA = 1.0;
    c.GNODE = RArr3(gnode.data(), 2, 11, 4);
    c.NEL = IMat(nel.data(), 5, 1);
    c.ID = IMat(id.data(), 11, 4);
    c.CCORD = RMat(cord.data(), 3, 4);
    c.SKE = RMat(ske.data(), 44, 44);
    c.MAXA = IVec(maxa.data(), 5);
    c.ASKYU = RVec(au.data(), 10);
    c.ASKYL = RVec(al.data(), 10);
    c.RHSVEC = RVec(rhs.data(), 4);
    c.NEQ = 4;
    c.NWK = 10;
    if (variant == 0)
      ELEM2DM2X(c);
    else
      ELEM2DMR(c);
    EXPECT_EQ(c.NBREL, 2);
    const double sig = variant == 0 ? 1.0 : 4000.0;   // element 1: first range
    EXPECT_NEAR(au[0], sig * 2.0 / 3.0, 1e-7 * sig);  // (1,1)
    EXPECT_NEAR(rhs[0], -sig * 0.5, 1e-7 * sig);
    EXPECT_NEAR(rhs[1], sig * 0.5, 1e-7 * sig);
    EXPECT_EQ(c.GUSM(), 1.0);
    c.NET() = 0;
    ELEM2DM2X(c);
    EXPECT_EQ(c.NBREL, 1);
  }
}

}  // namespace
}  // namespace flowfe
