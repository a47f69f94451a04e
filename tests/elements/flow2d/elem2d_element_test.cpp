// Element-level tests of the standard two-dimensional flow element: hand
// values on a unit square, and the tangent against a finite-difference
// Jacobian of the residual.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/switches.hpp"
#include "elements/fd_jacobian_support.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/positive_definite_support.hpp"

using namespace flowfe;
using namespace flowfe::flow2d;

namespace {

// Unit square [0,1]^2 in the node order corners (1,1),(0,1),(0,0),(1,0),
// mid-sides (.5,1),(0,.5),(.5,0),(1,.5), centre (.5,.5).
Elem2DLocal unit_square(int N) {
  static const double X[10] = {0, 1, 0, 0, 1, 0.5, 0, 0.5, 1, 0.5};
  static const double Y[10] = {0, 1, 1, 0, 0, 1, 0.5, 0, 0.5, 0.5};
  Elem2DLocal e;
  e.N = N;
  for (int i = 1; i <= N; ++i) {
    e.XE[i] = X[i];
    e.YE[i] = Y[i];
    e.node[i] = 100 + i;
  }
  return e;
}

struct Elem {
  int NDES;
  std::vector<double> ske, rhse;
  Flow2DBlocks blocks;
  explicit Elem(int N) : NDES(10 * N + 4), ske(NDES * NDES), rhse(NDES) {}
  RMat SKE() { return RMat(ske.data(), NDES, NDES); }
  double K(int r, int c) { return ske[(r - 1) + NDES * (c - 1)]; }
  void build(const Flow2DParams& p, const Elem2DLocal& e, const std::vector<SideRec>& s = {}) {
    elem2d_element(p, e, s.data(), static_cast<int>(s.size()), SKE(), rhse.data(), NDES, blocks);
  }
};

Flow2DParams stokes(int N) {
  Flow2DParams p;
  p.N = N;
  p.NG = N == 4 ? 2 : 3;
  p.GUSM = 0;
  p.AMI = 1;
  return p;
}

constexpr double kTol = 2e-7;  // the Gauss constants are single-precision values

TEST(Elem2DUnitSquare, ViscousBlockOfBilinearElement) {
  // mu * integral grad Ni . grad Nj: 2/3 on the diagonal, -1/6 between corners
  // that share a side, -1/3 between opposite corners.
  Elem el(4);
  el.build(stokes(4), unit_square(4));
  const double expect[4][4] = {{4, -1, -2, -1},
                               {-1, 4, -1, -2},
                               {-2, -1, 4, -1},
                               {-1, -2, -1, 4}};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_NEAR(el.K(i, j), expect[i - 1][j - 1] / 6, kTol) << i << "," << j;
      EXPECT_NEAR(el.K(4 + i, 4 + j), expect[i - 1][j - 1] / 6, kTol);
      EXPECT_NEAR(el.K(i, 4 + j), 0.0, kTol);  // no coupling of vx and vy
    }
}

TEST(Elem2DUnitSquare, ViscousBlockOfNineNodeCentre) {
  // The bubble 16x(1-x)y(1-y): integral |grad B|^2 = 256/45.
  Elem el(9);
  Flow2DParams p = stokes(9);
  p.AMI = 2.0;
  el.build(p, unit_square(9));
  EXPECT_NEAR(el.K(9, 9), 2.0 * 256.0 / 45.0, 1e-5);  // single-precision rule
  EXPECT_NEAR(el.K(18, 18), 2.0 * 256.0 / 45.0, 1e-5);
  double rowsum = 0;
  for (int j = 1; j <= 9; ++j) rowsum += el.K(9, j);
  EXPECT_NEAR(rowsum, 0.0, 1e-6);  // a constant field has no viscous force
}

TEST(Elem2DUnitSquare, MixedPressureBlocks) {
  // Bx(i,k) = -integral dNi/dx Pk, By(i,k) = -integral dNi/dy Pk, in twelfths.
  const double bx[4][4] = {{-2, -2, -1, -1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {-1, -1, -2, -2}};
  const double by[4][4] = {{-2, -1, -1, -2}, {-1, -2, -2, -1}, {1, 2, 2, 1}, {2, 1, 1, 2}};
  Elem el(4);
  Flow2DParams p = stokes(4);
  // The pressure and the continuity are taken at the new level: a theta
  // step (ALFA 0.5) leaves the coupling whole in both directions.
  p.NSTAC = 0;
  p.ALFA = 0.5;
  el.build(p, unit_square(4));
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 4; ++k) {
      EXPECT_NEAR(el.K(i, 8 + k), bx[i - 1][k - 1] / 12, kTol);
      EXPECT_NEAR(el.K(4 + i, 8 + k), by[i - 1][k - 1] / 12, kTol);
      EXPECT_NEAR(el.K(8 + k, i), bx[i - 1][k - 1] / 12, kTol);
      EXPECT_NEAR(el.K(8 + k, 4 + i), by[i - 1][k - 1] / 12, kTol);
      EXPECT_NEAR(el.K(8 + k, 8 + i), 0.0, 0.0);
    }
}

TEST(Elem2DUnitSquare, PenaltyAtTheCentrePoint) {
  // PENALT >= 1: one reduced point at the centre with weight 4 (DET = 1/4),
  // dN/dx = (1/2, -1/2, -1/2, 1/2); the coupling comes from that point only.
  Elem el(4);
  Flow2DParams p = stokes(4);
  p.PENALT = 1000.0;
  p.AMI = 0;
  el.build(p, unit_square(4));
  const double dx[4] = {0.5, -0.5, -0.5, 0.5}, dy[4] = {0.5, 0.5, -0.5, -0.5};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      EXPECT_NEAR(el.K(i, j), 1000.0 * dx[i - 1] * dx[j - 1], 1e-9);
      EXPECT_NEAR(el.K(i, 4 + j), 1000.0 * dx[i - 1] * dy[j - 1], 1e-9);
      EXPECT_NEAR(el.K(4 + i, j), 1000.0 * dy[i - 1] * dx[j - 1], 1e-9);
    }
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(el.K(i, 8 + k), -dx[i - 1] / 4, 1e-12);
  }
}

TEST(Elem2DUnitSquare, SideLoadOfOneRecord) {
  // A unit traction factor on the side x = 1 (corners 1 and 4) of a unit
  // square spreads half to each of its nodes; the record's end nodes may be
  // given in either order, and a pair that is not a side adds nothing.
  Elem el(4);
  Elem2DLocal e = unit_square(4);
  el.build(stokes(4), e, {{104, 101, 1, 0}, {101, 103, 5, 5}});
  EXPECT_NEAR(el.rhse[0], 0.5, kTol);
  EXPECT_NEAR(el.rhse[3], 0.5, kTol);
  EXPECT_NEAR(el.rhse[1], 0.0, kTol);
  for (int i = 5; i <= 8; ++i) EXPECT_NEAR(el.rhse[i - 1], 0.0, kTol);
  EXPECT_EQ(side_of(e.node.data(), 101, 103), 0);
  EXPECT_EQ(side_of(e.node.data(), 103, 102), 2);
  EXPECT_EQ(side_of(e.node.data(), 102, 101), 3);
  EXPECT_EQ(side_of(e.node.data(), 104, 103), 4);
}

// The mass matrix of each quadrilateral is positive definite: the x-velocity
// block of a transient element without viscosity, flow or pressure is the
// mass over the step size, on a distorted element and in axisymmetry.
struct MassCase {
  const char* name;
  int N, INDAX;
};
void PrintTo(const MassCase& c, std::ostream* os) { *os << c.name; }

class Elem2DMass : public ::testing::TestWithParam<MassCase> {};

TEST_P(Elem2DMass, IsPositiveDefinite) {
  const MassCase k = GetParam();
  Elem el(k.N);
  Elem2DLocal e = unit_square(k.N);
  for (int i = 1; i <= k.N; ++i) {
    const double x = e.XE[i], y = e.YE[i];
    e.XE[i] = 0.5 + x + 0.1 * y * y;
    e.YE[i] = 1.2 * y + 0.05 * x;
  }
  Flow2DParams p = stokes(k.N);
  p.GUSM = 1.3;
  p.AMI = 0;
  p.NSTAC = 0;
  p.DT = 0.5;
  p.INDAX = k.INDAX;
  el.build(p, e);
  std::vector<std::vector<double>> m(k.N, std::vector<double>(k.N));
  for (int i = 1; i <= k.N; ++i)
    for (int j = 1; j <= k.N; ++j) {
      m[i - 1][j - 1] = el.K(i, j);
      EXPECT_NEAR(el.K(i, j), el.K(j, i), 1e-12);
    }
  EXPECT_TRUE(flowfe::is_positive_definite(m));
}

INSTANTIATE_TEST_SUITE_P(Kinds, Elem2DMass,
                         ::testing::Values(MassCase{"quadrilateral_4", 4, 0},
                                           MassCase{"quadrilateral_9", 9, 0},
                                           MassCase{"quadrilateral_4_axisymmetric", 4, 1},
                                           MassCase{"quadrilateral_9_axisymmetric", 9, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- tangent against the finite-difference Jacobian of the residual ------
//
// The element matrix is the exact Newton tangent of the element vector except
// in three places, which the table leaves out or marks:
// - IALE = 1: the heat residual convects with the nodal velocities, its
//   tangent K + c*C with the mesh-relative velocity (the T-T block is skipped
//   in the table and checked on its own below);
// - a side record with word 4 = 3 loads the x rows with AKT*dT/dn, which has
//   no tangent (the table uses a traction record, a constant load);
// - in the second iteration of step 1 the previous values are set equal to
//   the current ones, so the mass terms leave the residual but not the matrix
//   (the table gives the element distinct previous values).

struct FdCase {
  int N;
  int INDAX;
  int NSTAC;
  double PENALT;
  int IALE;
  double ALFA = 1.0;
};

std::string case_name(const FdCase& c) {
  std::string name = c.N == 4 ? "N4" : "N9";
  name += c.INDAX ? "_axi" : "_plane";
  name += c.NSTAC ? "_steady" : "_transient";
  name += c.PENALT == 0 ? "_pen0" : c.PENALT < 1 ? "_penhalf" : "_pen1e3";
  name += c.IALE ? "_ale1" : "_ale0";
  if (c.ALFA != 1.0) name += "_theta" + std::to_string(static_cast<int>(c.ALFA * 100));
  return name;
}
void PrintTo(const FdCase& c, std::ostream* os) { *os << case_name(c); }
std::string name_of(const testing::TestParamInfo<FdCase>& info) { return case_name(info.param); }

class Elem2DTangent : public testing::TestWithParam<FdCase> {};

// A distorted element away from the axis, with every term switched on.
Elem2DLocal distorted(int N, unsigned seed) {
  Elem2DLocal e = unit_square(N);
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 10000) / 10000.0 - 0.5;
  };
  for (int i = 1; i <= N; ++i) {
    e.XE[i] = 1.0 + 1.3 * e.XE[i] + 0.1 * rnd();
    e.YE[i] = 0.2 + 0.9 * e.YE[i] + 0.1 * rnd();
  }
  for (int q = 1; q <= 3 * N + 4; ++q) {
    e.UEL[q] = rnd();
    e.UELP[q] = rnd();
  }
  for (int q = 1; q <= 2 * N; ++q) e.WEL[q] = rnd();
  return e;
}

// Parameters with every term of the element on (convection, viscosity, heat,
// buoyancy; the axisymmetric ones with `INDAX` = 1), a step DT = 0.1 and the
// Gauss order of the element's own shape.
Flow2DParams every_term(int N, int INDAX) {
  Flow2DParams p;
  p.N = N;
  p.NG = N == 4 ? 2 : 3;
  p.GUSM = 1.3;
  p.CC = 0.7;
  p.AKT = 0.4;
  p.AMI = 0.9;
  p.BETA = 0.2;
  p.TETAO = 0.5;
  p.FB2 = 0.3;
  p.FB3 = -1.1;
  p.INDAX = INDAX;
  p.DT = 0.1;
  return p;
}

TEST_P(Elem2DTangent, MatrixIsMinusJacobianOfResidual) {
  const FdCase c = GetParam();
  const int N = c.N;
  Flow2DParams p = every_term(N, c.INDAX);
  p.PENALT = c.PENALT;
  p.NSTAC = c.NSTAC;
  p.IALE = c.IALE;
  p.ALFA = c.ALFA;
  Elem2DLocal e = distorted(N, 7u + N + 3u * c.INDAX + 5u * c.IALE);
  // A traction record (kind 1): a constant load, no tangent.
  const std::vector<SideRec> sides = {{e.node[1], e.node[4], 2, -1}};
  Elem el(N);
  el.build(p, e, sides);
  const std::vector<double> ske = el.ske;
  const int NU = 3 * N + 4;
  double scale = 0;
  for (double v : ske) scale = std::max(scale, std::fabs(v));
  Elem moved(N);
  const test::FdJacobian J(
      NU, 1e-5, [&](int q) -> double& { return e.UEL[q]; },
      [&] {
        moved.build(p, e, sides);
        return moved.rhse;
      });
  auto T = [&](int q) { return q > 2 * N + 4; };
  int compared = 0;
  for (int q = 1; q <= NU; ++q) {
    for (int r = 1; r <= NU; ++r) {
      // With IALE = 1 the heat residual convects with the nodal velocities
      // while its tangent (K + c*C) takes C of the mesh-relative velocity, so
      // the temperature-temperature block is not the Jacobian there.
      if (c.IALE == 1 && T(r) && T(q)) continue;
      EXPECT_NEAR(ske[(r - 1) + el.NDES * (q - 1)], J(r, q), 1e-7 * scale + 1e-7)
          << "row " << r << " column " << q;
      ++compared;
    }
  }
  EXPECT_GT(compared, NU * NU / 2);
  // Rows and columns beyond the element's unknowns stay 0.
  for (int r = NU + 1; r <= el.NDES; ++r) {
    EXPECT_EQ(el.rhse[r - 1], 0.0);
    for (int q = 1; q <= el.NDES; ++q) {
      EXPECT_EQ(ske[(r - 1) + el.NDES * (q - 1)], 0.0);
      EXPECT_EQ(ske[(q - 1) + el.NDES * (r - 1)], 0.0);
    }
  }
}

std::vector<FdCase> fd_cases() {
  std::vector<FdCase> v;
  for (int N : {4, 9})
    for (int ax : {0, 1})
      for (int st : {1, 0})
        for (double pen : {0.0, 0.5, 1e3})
          for (int ale : {0, 1}) v.push_back({N, ax, st, pen, ale});
  // Theta steps: the operator weighted, the coupling and penalty whole.
  for (int N : {4, 9})
    for (int ax : {0, 1})
      for (double pen : {0.0, 1e3})
        for (double alfa : {0.5, 2.0 / 3.0}) v.push_back({N, ax, 0, pen, 0, alfa});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Table, Elem2DTangent, testing::ValuesIn(fd_cases()), name_of);

// The theta residual is the backward-Euler residual with the share 1 - ALFA of
// the operator moved to the previous step's values:
//   R_theta(u, u0) = R_1(u, u0) + (1 - ALFA) (S(u0) - S(u))
// where S is the steady residual (f - N(.) - B p) taken with the new
// pressures; the continuity rows stay as they are.  Checked row by row on a
// distorted element with every operator term on (convection, viscosity, heat,
// buoyancy, axisymmetric terms).
struct ThetaCase {
  int N;
  int INDAX;
};

void PrintTo(const ThetaCase& c, std::ostream* os) {
  *os << "N" << c.N << (c.INDAX ? "_axi" : "_plane");
}

class Elem2DTheta : public testing::TestWithParam<ThetaCase> {};

TEST_P(Elem2DTheta, ResidualSplitsTheOperatorBetweenTheLevels) {
  const ThetaCase c = GetParam();
  const int N = c.N;
  Flow2DParams p = every_term(N, c.INDAX);
  Elem2DLocal e = distorted(N, 11u + N + 3u * c.INDAX);
  const std::vector<SideRec> sides = {{e.node[1], e.node[4], 2, -1}};
  const double theta = 0.5;
  Elem one(N), th(N), s_new(N), s_old(N);
  p.NSTAC = 0;
  p.ALFA = 1.0;
  one.build(p, e, sides);
  p.ALFA = theta;
  th.build(p, e, sides);
  p.NSTAC = 1;
  p.ALFA = 1.0;
  s_new.build(p, e, sides);
  Elem2DLocal e0 = e;
  for (int q = 1; q <= 3 * N + 4; ++q)
    if (q <= 2 * N || q > 2 * N + 4) e0.UEL[q] = e.UELP[q];
  s_old.build(p, e0, sides);
  double scale = 0;
  for (double v : one.rhse) scale = std::max(scale, std::fabs(v));
  for (int r = 1; r <= 3 * N + 4; ++r) {
    // The continuity rows are a constraint at the new level.
    const bool continuity = r > 2 * N && r <= 2 * N + 4;
    const double expect =
        one.rhse[r - 1] +
        (continuity ? 0.0 : (1 - theta) * (s_old.rhse[r - 1] - s_new.rhse[r - 1]));
    EXPECT_NEAR(th.rhse[r - 1], expect, 1e-12 * scale) << "row " << r;
  }
  // The old level is really used: the theta residual differs from backward Euler.
  double diff = 0;
  for (int r = 1; r <= 2 * N; ++r)
    diff = std::max(diff, std::fabs(th.rhse[r - 1] - one.rhse[r - 1]));
  EXPECT_GT(diff, 1e-3 * scale);
}

INSTANTIATE_TEST_SUITE_P(Table, Elem2DTheta,
                         testing::Values(ThetaCase{4, 0}, ThetaCase{4, 1}, ThetaCase{9, 0},
                                         ThetaCase{9, 1}),
                         [](const auto& info) { return testing::PrintToString(info.param); });

TEST(Elem2DTangentAle, HeatBlockDiffersByTheMeshConvection) {
  // The one place where the tangent is not the Jacobian: with IALE = 1 the
  // temperature-temperature block differs from it by c * rho * Ni (w.grad Nj),
  // which vanishes when the mesh is at rest.
  Flow2DParams p;
  p.N = 4;
  p.NG = 2;
  p.GUSM = 1.0;
  p.CC = 1.0;
  p.IALE = 1;
  Elem2DLocal e = distorted(4, 3u);
  Elem a(4), b(4);
  a.build(p, e);
  for (int q = 1; q <= 8; ++q) e.WEL[q] = 0;
  b.build(p, e);
  double diff = 0;
  for (int i = 13; i <= 16; ++i)
    for (int j = 13; j <= 16; ++j) diff += std::fabs(a.K(i, j) - b.K(i, j));
  EXPECT_GT(diff, 1e-3);
  for (int i = 13; i <= 16; ++i)
    EXPECT_NEAR(a.rhse[i - 1], b.rhse[i - 1], 1e-14);  // heat residual
}

}  // namespace

namespace {

// One 4-node element in a context: GNODE(level, field, node) = 100*level +
// 10*field + node, ID(field, node) = 20*field + node.
struct OneElementCtx {
  std::vector<std::int32_t> ictrl = std::vector<std::int32_t>(46, 0), nel{3, 4, 1, 2, 1},
                            id = std::vector<std::int32_t>(44, 0);
  std::vector<double> rctrl = std::vector<double>(11, 0.0), gnode = std::vector<double>(88),
                      cord = std::vector<double>(12, 0.0);
  Switches sw;
  ElemCtx c;
  OneElementCtx() {
    for (int n = 1; n <= 4; ++n)
      for (int f = 1; f <= 11; ++f) {
        id[(f - 1) + 11 * (n - 1)] = 20 * f + n;
        for (int l = 1; l <= 2; ++l)
          gnode[(l - 1) + 2 * ((f - 1) + 11 * (n - 1))] = 100 * l + 10 * f + n;
      }
    c.sw = &sw;
    c.ICTRL = IVec(ictrl.data(), 46);
    c.RCTRL = RVec(rctrl.data(), 11);
    c.NDIM() = 4;
    c.NET() = 1;
    c.KKORAK() = 2;
    c.GNODE = RArr3(gnode.data(), 2, 11, 4);
    c.NEL = IMat(nel.data(), 5, 1);
    c.ID = IMat(id.data(), 11, 4);
    c.CCORD = RMat(cord.data(), 3, 4);
  }
};

TEST(Elem2DGather, LayoutOfUnknownsAndEquations) {
  OneElementCtx t;
  Elem2DLocal e;
  gather_elem2d(t.c, 1, e, false, 11);
  const int nodes[5] = {0, 3, 4, 1, 2};
  for (int j = 1; j <= 4; ++j) {
    const int n = nodes[j];
    EXPECT_EQ(e.LM[j], 20 + n);
    EXPECT_EQ(e.LM[4 + j], 40 + n);
    EXPECT_EQ(e.LM[8 + j], 80 + n);  // pressure of corner j
    EXPECT_DOUBLE_EQ(e.UEL[j], 210 + n);
    EXPECT_DOUBLE_EQ(e.UELP[4 + j], 120 + n);
    EXPECT_DOUBLE_EQ(e.UEL[8 + j], 240 + n);
    for (int f = 5; f <= 11; ++f) {
      const int q = 12 + (f - 5) * 4 + j;
      EXPECT_EQ(e.LM[q], 20 * f + n);
      EXPECT_DOUBLE_EQ(e.UEL[q], 200 + 10 * f + n);
      EXPECT_DOUBLE_EQ(e.UELP[q], 100 + 10 * f + n);
    }
  }
  EXPECT_EQ(e.LM[4 * 9 + 5], 0);  // nothing past the element's unknowns
}

TEST(Elem2DGather, ZeroCornerPressuresAndTheFirstStepRule) {
  OneElementCtx t;
  Elem2DLocal e;
  gather_elem2d(t.c, 1, e, true);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(e.UEL[8 + k], 0.0);
    EXPECT_EQ(e.UELP[8 + k], 0.0);
    EXPECT_NE(e.LM[8 + k], 0);  // the equations stay
  }
  EXPECT_EQ(e.UEL[13], 253.0);  // temperature of node 3 (level 2)
  EXPECT_EQ(e.UEL[17], 0.0);    // field 6 not gathered
  t.c.KKORAK() = 1;
  t.c.ITER = 1;  // the second iteration of the first step: previous = current
  gather_elem2d(t.c, 1, e, false);
  for (int q = 1; q <= 16; ++q) EXPECT_EQ(e.UELP[q], e.UEL[q]) << q;
}

TEST(Elem2DLoop, ElementCounterAndEmptyGroup) {
  OneElementCtx t;
  t.c.NET() = 0;
  t.c.NBREL = 7;
  ELEM2D(t.c);
  EXPECT_EQ(t.c.NBREL, 1);
}

}  // namespace
