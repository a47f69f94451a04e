#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/run_stop.hpp"
#include "elements/flow3d/elem3d.hpp"
#include "elements/flow3d/elem3d_old.hpp"
#include "elem_fixture_support.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;

// The unit cube as one 8-node hexahedron in the kernel's node order.
const std::vector<std::array<double, 3>> CUBE = {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1},
                                                 {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}};

// A one-brick context on the profile path with every unknown of `fields`
// numbered, a full profile and the estimation arrays.
struct Brick : ElemFixture {
  std::vector<std::int32_t> maxa;
  std::vector<double> au, al, w3b, xsens, ysens;
  explicit Brick(int type, std::initializer_list<int> fields)
      : ElemFixture(CUBE, {{1, 2, 3, 4, 5, 6, 7, 8}}, 8, 88) {
    nel[8] = type;
    number(fields);
    sw.ISPARS = 0;
    ictrl[33 - 1] = NEQ;  // NEQF
    maxa.resize(NEQ + 1);
    for (int j = 1; j <= NEQ + 1; ++j) maxa[j - 1] = j * (j + 1) / 2;
    au.assign(NEQ * (NEQ + 1) / 2, 0.0);
    al = au;
    w3b.assign(24, 0.0);
    xsens.assign(6 * NEQ, 0.0);
    ysens.assign(NEQ, 0.0);
    units.open(56, "l.lst");
    c.NGAUS = 2;
    c.ALFA = 1.0;
    c.DT = 1.0;
    c.NEQ = NEQ;
    c.NWK = static_cast<std::int64_t>(au.size());
    c.MAXA = IVec(maxa.data(), NEQ + 1);
    c.ASKYU = RVec(au.data(), au.size());
    c.ASKYL = RVec(al.data(), al.size());
    c.W3B = RMat(w3b.data(), 3, 8);
    rctrl[1 - 1] = 1.0;  // GUSM
    rctrl[5 - 1] = 1.0;  // AMI
  }
  void run_old() {
    std::fill(au.begin(), au.end(), 0.0);
    std::fill(al.begin(), al.end(), 0.0);
    std::fill(rhs.begin(), rhs.end(), 0.0);
    ELEM3DOLD(c, RMat(xsens.data(), 6, NEQ), RVec(ysens.data(), NEQ));
  }
  // (row, col) of the assembled profile, rows and columns as equations.
  double A(int r, int col) const {
    return r <= col ? au[maxa[col - 1] - 1 - (col - r)] : al[maxa[r - 1] - 1 - (r - col)];
  }
  int eq(int f, int n) const { return id[11 * (n - 1) + f - 1]; }
  std::string listing() {
    units.close(56);
    return read_file((dir.path() / "l.lst").string());
  }
};

// A fluid at rest: matrix and vector are those of the standard element with
// PARLDL(5) as the conduction coefficient.
TEST(OlderHexahedron, FluidAtRestIsTheStandardElement) {
  Brick a(1, {1, 2, 3, 4, 5}), b(1, {1, 2, 3, 4, 5});
  for (Brick* x : {&a, &b}) {
    x->rctrl[2 - 1] = 0.5;  // CC
    x->rctrl[9 - 1] = 1.0;  // FB3
    for (int n = 1; n <= 8; ++n) x->u(2, 5, n) = CUBE[n - 1][0];
  }
  a.sw.PARLDL[5] = 0.3;
  b.rctrl[3 - 1] = 0.3;  // AKT of the standard element
  a.run_old();
  std::fill(b.rhs.begin(), b.rhs.end(), 0.0);
  ELEM3D(b.c);
  for (int r = 1; r <= a.NEQ; ++r) {
    EXPECT_NEAR(a.rhs[r - 1], b.rhs[r - 1], 1e-14) << r;
    for (int col = 1; col <= a.NEQ; ++col) ASSERT_NEAR(a.A(r, col), b.A(r, col), 1e-14) << r << "," << col;
  }
  EXPECT_NE(b.rhs[a.eq(3, 1) - 1], 0.0);  // the body force reaches the z rows
  // No wall element: the estimates are zero.
  const std::string zero = "   0.0000000000000000E+00\n";
  EXPECT_EQ(a.listing(), " RESENJA SU: \n" + zero + zero + zero + zero + zero +
                             " " + std::string(zero.substr(1, 24)) + zero.substr(1, 24) +
                             zero.substr(1, 24) + zero.substr(1, 24) + zero.substr(1, 24) +
                             zero.substr(1));
}

// The momentum residual holds no convection or viscous term: a shear flow
// without pressure or loads leaves the momentum rows at 0.
TEST(OlderHexahedron, MomentumResidualWithoutConvectionOrViscosity) {
  Brick a(1, {1, 2, 3, 4, 5});
  for (int n = 1; n <= 8; ++n) a.u(2, 1, n) = CUBE[n - 1][1];
  a.run_old();
  for (int n = 1; n <= 8; ++n)
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(a.rhs[a.eq(f, n) - 1], 0.0);
}

// A wall element: diffusion of field 6 with PARLDL(6), decay of field 8 with
// PARLDL(4), and the estimation sum of the first constant.
TEST(OlderHexahedron, WallElementTransportRows) {
  Brick a(2, {6, 7, 8, 9, 10});
  a.sw.PARLDL[6] = 2.0;
  a.sw.PARLDL[4] = 0.5;
  for (int n = 1; n <= 8; ++n) a.u(2, 6, n) = CUBE[n - 1][0];
  a.run_old();
  for (int n = 1; n <= 8; ++n) {
    const double dndx = CUBE[n - 1][0] == 1 ? 0.25 : -0.25;  // integral of dN/dx
    EXPECT_NEAR(a.rhs[a.eq(6, n) - 1], -2.0 * dndx, 1e-7) << n;
    EXPECT_NEAR(a.xsens[6 * (a.eq(6, n) - 1)], dndx, 1e-7) << n;
    EXPECT_EQ(a.rhs[a.eq(7, n) - 1], 0.0);
  }
  EXPECT_NEAR(a.A(a.eq(6, 1), a.eq(6, 1)), 2.0 / 3.0, 1e-7);
  EXPECT_NEAR(a.A(a.eq(8, 1), a.eq(8, 1)), 0.5 / 27.0, 1e-8);
  EXPECT_EQ(a.A(a.eq(7, 1), a.eq(7, 1)), 0.0);  // PARLDL(7) = 0
  EXPECT_NE(a.listing().find(" RESENJA SU: \n"), std::string::npos);
}

// The wall-pressure gradient into W3B, shared by the wall-face counts (second
// pass: the counts are the caller's).
TEST(OlderHexahedron, WallPressureGradientIntoW3B) {
  Brick a(2, {6, 7, 8, 9, 10});
  a.c.IPASS = 2;
  for (int n = 1; n <= 8; ++n) {
    a.u(2, 9, n) = CUBE[n - 1][0];
    a.indel[n - 1] = n == 8 ? 0 : 2;  // node 8 on no wall face adds nothing
  }
  a.run_old();
  // Point m of the 2x2x2 rule (r outermost, then s, then t; -g before +g)
  // feeds node (1, 5, 4, 8, 2, 6, 3, 7)(m).  Without node 8 (x = 1) the
  // gradient of x/2 there is (1 - dN8/dx, -dN8/dy, -dN8/dz)/2 with
  // N8 = x (1 - y)(1 - z).
  const int table[8] = {1, 5, 4, 8, 2, 6, 3, 7};
  const double g = 0.5773502588272095;
  int m = 0;
  for (double r : {-g, g})
    for (double s : {-g, g})
      for (double t : {-g, g}) {
        const double x = (r + 1) / 2, y = (s + 1) / 2, z = (t + 1) / 2;
        const int n = table[m++];
        EXPECT_NEAR(a.w3b[3 * (n - 1)], (1 - (1 - y) * (1 - z)) / 2, 1e-7) << n;
        EXPECT_NEAR(a.w3b[3 * (n - 1) + 1], x * (1 - z) / 2, 1e-7) << n;
        EXPECT_NEAR(a.w3b[3 * (n - 1) + 2], x * (1 - y) / 2, 1e-7) << n;
      }
}

// A face record of a wall element feeds the volume flux PARLDL(12) (p - f9)
// into the rows of field 9 and remembers the last pressure difference.
TEST(OlderHexahedron, WallFaceVolumeFlux) {
  Brick a(2, {6, 7, 8, 9, 10});
  a.sw.PARLDL[12] = 1.0;
  for (int n = 1; n <= 8; ++n) a.u(2, 4, n) = 1.0;
  a.add_face({1, 1, 2, 3, 4, 0, 0, 0});  // the face t = +1
  a.c.MAXA = IVec(a.maxa.data(), a.NEQ + 1);
  a.c.ASKYU = RVec(a.au.data(), a.au.size());
  a.c.ASKYL = RVec(a.al.data(), a.al.size());
  a.c.W3B = RMat(a.w3b.data(), 3, 8);
  a.run_old();
  for (int n = 1; n <= 8; ++n) {
    EXPECT_NEAR(a.rhs[a.eq(9, n) - 1], n <= 4 ? 0.25 : 0.0, 1e-7) << n;
    EXPECT_EQ(a.rhs[a.eq(6, n) - 1], 0.0);
  }
  EXPECT_EQ(a.sw.PARLDL[13], 1.0);
}

TEST(OlderHexahedron, RefusesOtherElements) {
  Brick a(1, {1, 2, 3, 4, 5});
  a.c.NGAUS = 3;
  EXPECT_THROW(a.run_old(), RunStop);
}

}  // namespace
}  // namespace flowfe
