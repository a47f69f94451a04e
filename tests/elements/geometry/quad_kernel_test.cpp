#include "elements/geometry/quad_kernel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "core/units.hpp"
#include "elements/geometry/point_routines_2d.hpp"

namespace flowfe {
namespace {

// Reference positions of the nine nodes.
constexpr double NODE_R[9] = {1, -1, -1, 1, 0, -1, 0, 1, 0};
constexpr double NODE_S[9] = {1, 1, -1, -1, 1, 0, -1, 0, 0};

const std::vector<std::array<double, 2>> kPoints = {{0.3, -0.7},  {-0.9, 0.2},    {0.0, 0.0},
                                                    {0.55, 0.55}, {-0.41, -0.13}, {1.0, 0.25}};

// A quadrilateral with its nine nodes placed by a map of the reference square.
struct Quad {
  int N;
  std::array<double, 9> x{}, y{};
  std::array<double, 5 * 9 + 4> uel{};
};

// Affine map (x, y) = c + A (r, s): straight sides, midside nodes at the middle.
Quad affine_quad(int N) {
  Quad q{N};
  for (int k = 0; k < N; ++k) {
    q.x[k] = 1.5 + 0.8 * NODE_R[k] + 0.3 * NODE_S[k];
    q.y[k] = -0.5 + 0.2 * NODE_R[k] + 0.6 * NODE_S[k];
  }
  return q;
}

// A distorted (non-parallelogram) 4-node quadrilateral.
Quad distorted_quad4() {
  Quad q{4};
  const double X[4] = {2.2, 0.1, -0.2, 1.9}, Y[4] = {1.4, 1.1, -0.1, 0.2};
  for (int k = 0; k < 4; ++k) q.x[k] = X[k], q.y[k] = Y[k];
  return q;
}

// Fills the nodal blocks of UEL from functions of (x, y).
using Field = std::function<double(double, double)>;
void fill_uel(Quad& q, const Field& vx, const Field& vy, const Field& p, const Field& T,
              const Field& f4, const Field& f5) {
  const int N = q.N;
  q.uel.fill(0.0);
  for (int k = 0; k < N; ++k) {
    const double x = q.x[k], y = q.y[k];
    q.uel[k] = vx(x, y);
    q.uel[N + k] = vy(x, y);
    if (k < 4) q.uel[2 * N + k] = p(x, y);
    q.uel[2 * N + 4 + k] = T(x, y);
    q.uel[3 * N + 4 + k] = f4(x, y);
    q.uel[4 * N + 4 + k] = f5(x, y);
  }
}

QuadPointIn input(const Quad& q, double r, double s, int kind = 0) {
  QuadPointIn in;
  in.R = r;
  in.S = s;
  in.KIND = kind;
  in.UEL = q.uel.data();
  in.X = q.x.data();
  in.Y = q.y.data();
  in.N = q.N;
  return in;
}

class QuadKernel : public ::testing::Test {
 protected:
  void SetUp() override { units.set_console(&screen, nullptr); }
  std::ostringstream screen;
  Units units;
};

// Every shape-function set: partition of unity, Kronecker property at the
// nodes, reference derivatives against central differences.
TEST(QuadShape, PartitionKroneckerAndDerivatives) {
  for (int N : {4, 8, 9}) {
    SCOPED_TRACE(N);
    const int nn = N < 5 ? 4 : 9;
    std::array<double, 9> h{}, hr{}, hs{};
    for (int k = 0; k < N; ++k) {
      ASSERT_EQ(quad_shape(NODE_R[k], NODE_S[k], N, h.data(), hr.data(), hs.data()), nn);
      for (int j = 0; j < N; ++j) EXPECT_NEAR(h[j], j == k ? 1.0 : 0.0, 1e-15) << k << " " << j;
    }
    for (auto [r, s] : kPoints) {
      quad_shape(r, s, N, h.data(), hr.data(), hs.data());
      double sum = 0.0, sr = 0.0, ss = 0.0;
      for (int j = 0; j < nn; ++j) sum += h[j], sr += hr[j], ss += hs[j];
      EXPECT_NEAR(sum, 1.0, 1e-15);
      EXPECT_NEAR(sr, 0.0, 1e-14);
      EXPECT_NEAR(ss, 0.0, 1e-14);
      const double e = 1e-6;
      std::array<double, 9> p{}, m{}, d1{}, d2{};
      quad_shape(r + e, s, N, p.data(), d1.data(), d2.data());
      quad_shape(r - e, s, N, m.data(), d1.data(), d2.data());
      for (int j = 0; j < nn; ++j) EXPECT_NEAR(hr[j], (p[j] - m[j]) / (2 * e), 1e-8);
      quad_shape(r, s + e, N, p.data(), d1.data(), d2.data());
      quad_shape(r, s - e, N, m.data(), d1.data(), d2.data());
      for (int j = 0; j < nn; ++j) EXPECT_NEAR(hs[j], (p[j] - m[j]) / (2 * e), 1e-8);
    }
  }
  // The eight-node set has no centre function.
  std::array<double, 9> h{}, hr{}, hs{};
  quad_shape(0.2, 0.3, 8, h.data(), hr.data(), hs.data());
  EXPECT_EQ(h[8], 0.0);
}

TEST_F(QuadKernel, ReferenceSquareGivesUnitJacobian) {
  for (int N : {4, 9}) {
    Quad q{N};
    for (int k = 0; k < N; ++k) q.x[k] = NODE_R[k], q.y[k] = NODE_S[k];
    QuadPointOut out;
    SHPQ9(units, input(q, 0.3, -0.6), out);
    EXPECT_NEAR(out.DET, 1.0, 1e-15);
    std::array<double, 9> h{}, hr{}, hs{};
    quad_shape(0.3, -0.6, N, h.data(), hr.data(), hs.data());
    for (int k = 0; k < N; ++k) {
      EXPECT_NEAR(out.SHDX[k], hr[k], 1e-15);
      EXPECT_NEAR(out.SHDY[k], hs[k], 1e-15);
      EXPECT_EQ(out.SHF[k], h[k]);
    }
  }
  EXPECT_EQ(screen.str(), "");
}

// Interpolated values and gradients of the fields the kernel returns.
struct FieldCase {
  const char* name;
  Field f, fx, fy;
};

// Affine elements: the 4-node element reproduces linear fields, the 9-node
// element every quadratic field, in value and gradient; DET is the constant
// area ratio.
TEST_F(QuadKernel, AffineElementsReproduceFields) {
  const std::vector<FieldCase> linear = {
      {"1", [](double, double) { return 1.0; }, [](double, double) { return 0.0; },
       [](double, double) { return 0.0; }},
      {"x", [](double x, double) { return x; }, [](double, double) { return 1.0; },
       [](double, double) { return 0.0; }},
      {"2-x+3y", [](double x, double y) { return 2 - x + 3 * y; },
       [](double, double) { return -1.0; }, [](double, double) { return 3.0; }}};
  std::vector<FieldCase> quadratic = linear;
  quadratic.push_back({"x2", [](double x, double) { return x * x; },
                       [](double x, double) { return 2 * x; },
                       [](double, double) { return 0.0; }});
  quadratic.push_back({"xy", [](double x, double y) { return x * y; },
                       [](double, double y) { return y; }, [](double x, double) { return x; }});
  quadratic.push_back({"y2-x", [](double x, double y) { return y * y - x; },
                       [](double, double) { return -1.0; },
                       [](double, double y) { return 2 * y; }});

  for (int N : {4, 9}) {
    const auto& cases = N == 4 ? linear : quadratic;
    Quad q = affine_quad(N);
    const double area_ratio = 0.8 * 0.6 - 0.3 * 0.2;
    for (const auto& fc : cases) {
      SCOPED_TRACE(std::string(fc.name) + " N=" + std::to_string(N));
      // The same field in every block, so every output is checked.
      fill_uel(q, fc.f, fc.f, fc.f, fc.f, fc.f, fc.f);
      for (auto [r, s] : kPoints) {
        const double x = 1.5 + 0.8 * r + 0.3 * s, y = -0.5 + 0.2 * r + 0.6 * s;
        QuadPointOut o;
        SHPQ9(units, input(q, r, s), o);
        EXPECT_NEAR(o.DET, area_ratio, 1e-14);
        EXPECT_NEAR(o.VX, fc.f(x, y), 1e-13);
        EXPECT_NEAR(o.VY, fc.f(x, y), 1e-13);
        EXPECT_NEAR(o.DVXDX, fc.fx(x, y), 1e-12);
        EXPECT_NEAR(o.DVXDY, fc.fy(x, y), 1e-12);
        EXPECT_NEAR(o.DVYDX, fc.fx(x, y), 1e-12);
        EXPECT_NEAR(o.DVYDY, fc.fy(x, y), 1e-12);
        EXPECT_NEAR(o.DTDX, fc.fx(x, y), 1e-12);
        EXPECT_NEAR(o.DTDY, fc.fy(x, y), 1e-12);
        EXPECT_NEAR(o.FLDGP[0], fc.f(x, y), 1e-13);
        EXPECT_NEAR(o.FLDGP[1], fc.fx(x, y), 1e-12);
        EXPECT_NEAR(o.FLDGP[2], fc.fy(x, y), 1e-12);
        EXPECT_NEAR(o.FLDGP[3], fc.f(x, y), 1e-13);
      }
    }
  }
}

// A distorted 4-node element still reproduces linear fields; its global
// derivatives match central differences of the map.
TEST_F(QuadKernel, DistortedElementLinearFieldsAndDeterminant) {
  Quad q = distorted_quad4();
  fill_uel(
      q, [](double x, double y) { return 1 + 2 * x - y; },
      [](double x, double y) { return -3 * x + 0.5 * y; }, [](double, double) { return 0.0; },
      [](double x, double) { return x; }, [](double, double) { return 0.0; },
      [](double, double) { return 0.0; });
  for (auto [r, s] : kPoints) {
    QuadPointOut o;
    SHPQ9(units, input(q, r, s), o);
    EXPECT_NEAR(o.DVXDX, 2.0, 1e-13);
    EXPECT_NEAR(o.DVXDY, -1.0, 1e-13);
    EXPECT_NEAR(o.DVYDX, -3.0, 1e-13);
    EXPECT_NEAR(o.DVYDY, 0.5, 1e-13);
    // DET against central differences of the map.
    auto map = [&](double rr, double ss) {
      std::array<double, 9> h{}, hr{}, hs{};
      quad_shape(rr, ss, 4, h.data(), hr.data(), hs.data());
      std::array<double, 2> p{};
      for (int k = 0; k < 4; ++k) p[0] += h[k] * q.x[k], p[1] += h[k] * q.y[k];
      return p;
    };
    const double e = 1e-6;
    auto a = map(r + e, s), b = map(r - e, s), c = map(r, s + e), d = map(r, s - e);
    const double det =
        ((a[0] - b[0]) * (c[1] - d[1]) - (a[1] - b[1]) * (c[0] - d[0])) / (4 * e * e);
    EXPECT_NEAR(o.DET, det, 1e-7);
  }
}

// Side points of the rectangle [0,4] x [0,2] (nodes counter-clockwise).
TEST_F(QuadKernel, SideNormalsAndLengthFactors) {
  Quad q{4};
  for (int k = 0; k < 4; ++k) q.x[k] = 2 + 2 * NODE_R[k], q.y[k] = 1 + NODE_S[k];
  struct Case {
    double r, s, dl, nx, ny;
  };
  const Case cases[] = {
      {1.0, 0.3, 1.0, 1.0, 0.0},          // r = +1: x = 4
      {-1.0, -0.5, 1.0, -1.0, 0.0},       // r = -1: x = 0
      {0.2, 1.0, 2.0, 0.0, 1.0},          // s = +1
      {-0.7, -1.0, 2.0, 0.0, -1.0},       // s = -1
      {0.999995, 0.1, 1.0, 0.999995, 0},  // within 1e-5 of r = 1: scaled by r
      {0.99998, 0.5, 2.0, 0.0, 0.5},      // taken to lie on a side s = +-1, scaled by s
      {0.99998, 0.0, 2.0, 0.0, 0.0},      // ... a zero vector at s = 0
  };
  fill_uel(
      q, [](double, double) { return 0.0; }, [](double, double) { return 0.0; },
      [](double, double) { return 0.0; }, [](double, double) { return 0.0; },
      [](double, double) { return 0.0; }, [](double, double) { return 0.0; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    QuadPointOut o;
    SHPQ9(units, input(q, c.r, c.s, 1), o);
    EXPECT_NEAR(o.DL, c.dl, 1e-14);
    EXPECT_NEAR(o.ANX, c.nx, 1e-14);
    EXPECT_NEAR(o.ANY, c.ny, 1e-14);
    EXPECT_EQ(o.QFLUX, 0.0);
  }
}

// The side pressure by PENALT and INDAX, the heat flux of KIND 2, and the
// outputs a volume point leaves alone.
TEST_F(QuadKernel, SidePressureHeatFluxAndVolumePoint) {
  Quad q{4};
  for (int k = 0; k < 4; ++k) q.x[k] = 2 + 0.5 * NODE_R[k], q.y[k] = 0.5 * NODE_S[k];
  // vx = x (div v = 1), p = 1 + x + 2y at the corners, T = 3x - y.
  fill_uel(
      q, [](double x, double) { return x; }, [](double, double) { return 0.0; },
      [](double x, double y) { return 1 + x + 2 * y; },
      [](double x, double y) { return 3 * x - y; }, [](double, double) { return 0.0; },
      [](double, double) { return 0.0; });
  const double r = 1.0, s = 0.2;  // x = 2.5, y = 0.1
  struct Case {
    double penalt;
    int indax;
    double pgp;
  };
  const Case cases[] = {
      {0.0, 0, 1 + 2.5 + 0.2},                 // interpolated from the corners
      {0.5, 1, 1 + 2.5 + 0.2}, {1.0, 0, 0.0},  // exactly 1: no pressure
      {1e7, 0, -1e7},                          // -PENALT div v
      {1e7, 1, -1e7 * 2.0},                    // plus vx/radius = 2.5/2.5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.penalt);
    QuadPointIn in = input(q, r, s, 1);
    in.PENALT = c.penalt;
    in.INDAX = c.indax;
    QuadPointOut o;
    SHPQ9(units, in, o);
    EXPECT_NEAR(o.PGP, c.pgp, 1e-12 * std::max(1.0, std::fabs(c.pgp)));
  }
  // KIND 2 on the side s = -1 (normal (0,-1)): ANX = AKT dT/dn = AKT * 1.
  QuadPointIn in = input(q, 0.4, -1.0, 2);
  in.AKT = 0.7;
  QuadPointOut o;
  o.ANY = 5.0;
  SHPQ9(units, in, o);
  EXPECT_NEAR(o.ANX, 0.7, 1e-14);
  EXPECT_EQ(o.ANY, 0.0);
  // KIND 0 leaves the side outputs as they were.
  QuadPointOut v;
  v.DL = 11, v.ANX = 12, v.ANY = 13, v.QFLUX = 14, v.PGP = 15;
  v.WSR2D = {16, 17};
  SHPQ9(units, input(q, 0.1, 0.1, 0), v);
  EXPECT_EQ(v.DL, 11);
  EXPECT_EQ(v.ANX, 12);
  EXPECT_EQ(v.ANY, 13);
  EXPECT_EQ(v.QFLUX, 14);
  EXPECT_EQ(v.PGP, 15);
  EXPECT_EQ(v.WSR2D[0], 16);
  EXPECT_EQ(v.WSR2D[1], 17);
}

// WSR2D is n . grad of the tangentially projected velocity: for a shear flow
// vx = y over the wall y = 0 it is -1 (outward normal -y) in x, 0 in y.
TEST_F(QuadKernel, WallShearRateOfShearFlow) {
  for (int N : {4, 9}) {
    Quad q{N};
    for (int k = 0; k < N; ++k) q.x[k] = 1 + NODE_R[k], q.y[k] = 0.5 + 0.5 * NODE_S[k];
    fill_uel(
        q, [](double, double y) { return y; }, [](double, double) { return 0.0; },
        [](double, double) { return 0.0; }, [](double, double) { return 0.0; },
        [](double, double) { return 0.0; }, [](double, double) { return 0.0; });
    QuadPointOut o;
    SHPQ9(units, input(q, 0.3, -1.0, 1), o);
    EXPECT_NEAR(o.WSR2D[0], -1.0, 1e-13);
    EXPECT_NEAR(o.WSR2D[1], 0.0, 1e-13);
  }
}

TEST_F(QuadKernel, UpwindWeighting) {
  Quad q = affine_quad(4);
  // Zero velocities: SHF unchanged.
  QuadPointIn in = input(q, 0.2, 0.4);
  in.IUPW = 1;
  in.AKT = 0.3;
  QuadPointOut a, b;
  SHPQ9(units, in, a);
  in.IUPW = 0;
  SHPQ9(units, in, b);
  EXPECT_EQ(a.SHF, b.SHF);
  // Uniform velocity (3,4): SHF(i) += 2 AKT (v . grad N_i)/|v|.
  fill_uel(
      q, [](double, double) { return 3.0; }, [](double, double) { return 4.0; },
      [](double, double) { return 0.0; }, [](double, double) { return 0.0; },
      [](double, double) { return 0.0; }, [](double, double) { return 0.0; });
  in.IUPW = 1;
  SHPQ9(units, in, a);
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(a.SHF[k], b.SHF[k] + 2 * 0.3 * (3 * b.SHDX[k] + 4 * b.SHDY[k]) / 5, 1e-15);
  EXPECT_NEAR(a.VX, 3.0, 1e-14);  // the shifts sum to zero
}

TEST(QuadKernelTanv2, TangentialProjection) {
  const double V[4] = {1, 2, 3, -1};  // v1 = (1,3), v2 = (2,-1)
  double VT[4];
  TANV2(V, VT, 2, 0.6, 0.8);
  EXPECT_NEAR(VT[0], 0.6 * 3.0, 1e-15);
  EXPECT_NEAR(VT[1], 0.8 * 3.0, 1e-15);
  EXPECT_NEAR(VT[2], 0.6 * 0.4, 1e-15);
  EXPECT_NEAR(VT[3], 0.8 * 0.4, 1e-15);
}

// The older variant: side traction at KIND 1, heat flux in QFLUX at KIND 2,
// the gradient of the fourth block, and no FLDGP.
TEST_F(QuadKernel, OlderVariant) {
  Quad q{4};
  for (int k = 0; k < 4; ++k) q.x[k] = 1 + NODE_R[k], q.y[k] = 1 + NODE_S[k];
  // vx = y, vy = 2x, p = 5, T = x, f4 = 3x + 2y.
  fill_uel(
      q, [](double, double y) { return y; }, [](double x, double) { return 2 * x; },
      [](double, double) { return 5.0; }, [](double x, double) { return x; },
      [](double x, double y) { return 3 * x + 2 * y; }, [](double, double) { return 9.0; });
  QuadPointIn in = input(q, 1.0, 0.2, 1);  // side x = 2, n = (1, 0)
  in.AMI = 0.1;
  QuadPointOut o;
  o.FLDGP = {-1, -2, -3, -4};
  SHPQ9V(units, in, o);
  // AMI (dvx/dx nx + dvx/dy ny) - p nx = -5; AMI (dvy/dx nx + ...) = 0.2.
  EXPECT_NEAR(o.ANX, -5.0, 1e-13);
  EXPECT_NEAR(o.ANY, 0.2, 1e-13);
  EXPECT_NEAR(o.DF4DX, 3.0, 1e-13);
  EXPECT_NEAR(o.DF4DY, 2.0, 1e-13);
  EXPECT_EQ(o.FLDGP[0], -1.0);
  in.KIND = 2;
  in.AKT = 2.0;
  SHPQ9V(units, in, o);
  EXPECT_NEAR(o.QFLUX, -2.0, 1e-13);
  EXPECT_EQ(o.ANX, 0.0);
  EXPECT_EQ(o.ANY, 0.0);
}

TEST_F(QuadKernel, PlateOperators) {
  for (int N : {4, 8, 9}) {
    SCOPED_TRACE(N);
    std::array<double, 9> x{}, y{};
    for (int k = 0; k < N; ++k) x[k] = 2 * NODE_R[k], y[k] = NODE_S[k];
    QuadPlateOut o;
    o.BMAT.fill(7.0);
    SHPQ9S(units, 0.3, -0.2, x.data(), y.data(), N, 1, o);
    EXPECT_NEAR(o.DET, 2.0, 1e-14);
    double sum = 0;
    for (int k = 0; k < N; ++k) sum += o.SHF[k];
    EXPECT_NEAR(sum, 1.0, 1e-15);
    for (int k = 1; k <= N; ++k) {
      EXPECT_EQ(o.bmat(1, 3 * k - 2), 0.0);
      EXPECT_EQ(o.bmat(1, 3 * k - 1), -o.SHDX[k - 1]);
      EXPECT_EQ(o.bmat(2, 3 * k - 1), 0.0);
      EXPECT_EQ(o.bmat(3, 3 * k - 1), -o.SHDY[k - 1]);
      EXPECT_EQ(o.bmat(2, 3 * k), -o.SHDY[k - 1]);
      EXPECT_EQ(o.bmat(3, 3 * k), -o.SHDX[k - 1]);
      EXPECT_EQ(o.gmat(1, 3 * k - 2), o.SHDX[k - 1]);
      EXPECT_EQ(o.gmat(2, 3 * k - 2), o.SHDY[k - 1]);
      EXPECT_EQ(o.gmat(1, 3 * k - 1), -o.SHF[k - 1]);
      EXPECT_EQ(o.gmat(2, 3 * k), -o.SHF[k - 1]);
      EXPECT_EQ(o.gmat(2, 3 * k - 1), 0.0);
    }
    for (int row = 1; row <= 3; ++row)
      for (int c = 1; c <= 3 * N; ++c) EXPECT_EQ(o.bmatt(c, row), o.bmat(row, c));
  }
  EXPECT_EQ(screen.str(), "");
}

TEST(PointRoutines2d, RadiusAndRelativeVelocity) {
  const double X[4] = {2, 2, 2, 2}, SHF[4] = {0.1, 0.2, 0.3, 0.4};
  double rad = -7.0;
  RADGP(0, rad, X, SHF, 4);
  EXPECT_EQ(rad, 1.0);
  RADGP(1, rad, X, SHF, 4);
  EXPECT_NEAR(rad, 2.0, 1e-15);
  rad = -7.0;
  RADGP(2, rad, X, SHF, 4);
  EXPECT_EQ(rad, -7.0);

  const double U[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  double vx = 9, vy = 9;
  RELV2D(U, U, vx, vy, 4, SHF);
  EXPECT_EQ(vx, 0.0);
  EXPECT_EQ(vy, 0.0);
  const double W[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  RELV2D(U, W, vx, vy, 4, SHF);
  EXPECT_NEAR(vx, 0.1 + 0.4 + 0.9 + 1.6, 1e-15);
  EXPECT_NEAR(vy, 0.4 + 1.0 + 1.8 + 2.8, 1e-15);
  const double SHDX[4] = {1, 0, 0, 0}, SHDY[4] = {0, 0, 0, 1};
  double a, b, c, d;
  RELG2D(U, W, vx, vy, 4, SHF, a, b, c, d, SHDX, SHDY);
  EXPECT_EQ(a, 1.0);  // dx of x: node 1 of u = 1
  EXPECT_EQ(b, 7.0);  // dy of y: node 4 of w = 8 - 1
  EXPECT_EQ(c, 4.0);  // dy of x
  EXPECT_EQ(d, 4.0);  // dx of y
}

TEST(PointRoutines2d, ViscosityLawIdleWithoutNodes) {
  Units units;
  Visc2dWords w;
  w.AMIGP = 3.5;
  const double SHDX[4] = {1, 1, 1, 1}, SHDY[4] = {1, 1, 1, 1}, V[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  VISC2D(units, SHDX, SHDY, V, w);  // NDESC = 0: empty sums, no print
  EXPECT_EQ(w.AMIGP, 3.5);
}

}  // namespace
}  // namespace flowfe
