#include "elements/geometry/hex_kernel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/units.hpp"
#include "hex_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::Affine;
using testing::kSheared;
using testing::kUnitCube;
using testing::make_uel;
using testing::make_xyzel;
using testing::Vec3;

// Sample points inside the reference cube (not on nodes).
const std::array<Vec3, 4> kPoints{
    {{0.3, -0.2, 0.7}, {-0.9, 0.45, -0.1}, {0.05, 0.6, -0.8}, {-0.35, -0.75, 0.25}}};

struct Evaluated {
  HexPointOut out;
  std::array<double, 63> xyzel;
  std::array<double, 92> uel;
};

Evaluated evaluate(
    Units& units, const testing::Map3& geometry, int n, const Vec3& p,
    const testing::Map3& v =
        [](const Vec3&) {
          return Vec3{0, 0, 0};
        },
    int kfix = 0) {
  Evaluated e;
  e.xyzel = make_xyzel(geometry);
  e.uel = make_uel(e.xyzel, n, v);
  HexPointIn in;
  in.R = p[0];
  in.S = p[1];
  in.T = p[2];
  in.KFIX = kfix;
  in.N = n;
  in.XYZEL = e.xyzel.data();
  in.UEL = e.uel.data();
  SHPH21(units, in, e.out);
  return e;
}

// ---- shape functions ----------------------------------------------------

// Kronecker property and partition of unity.  A wrong node coordinate or a
// missing correction of the 21-node set breaks one of the two; the N = 20 row
// checks that any count other than 8 takes the 21-node set.
TEST(HexShape, KroneckerAndPartitionOfUnity) {
  for (int n : {8, 21, 20}) {
    const int nn = n == 8 ? 8 : 21;
    std::array<double, 21> shf{};
    std::array<double, 63> dsh{};
    ASSERT_EQ(hex_shape(0, 0, 0, n, shf, dsh), nn);
    for (int k = 0; k < nn; ++k) {
      const auto& p = HEX21_NODES[k];
      hex_shape(p[0], p[1], p[2], n, shf, dsh);
      for (int j = 0; j < nn; ++j)
        EXPECT_NEAR(shf[j], j == k ? 1.0 : 0.0, 1e-15)
            << "N=" << n << " node " << k + 1 << " fn " << j + 1;
    }
    for (const auto& p : kPoints) {
      hex_shape(p[0], p[1], p[2], n, shf, dsh);
      double sum = 0, d[3] = {0, 0, 0};
      for (int j = 0; j < nn; ++j) {
        sum += shf[j];
        for (int i = 0; i < 3; ++i) d[i] += dsh[i + 3 * j];
      }
      EXPECT_NEAR(sum, 1.0, 1e-14) << "N=" << n;
      for (double di : d) EXPECT_NEAR(di, 0.0, 1e-14) << "N=" << n;
    }
  }
}

TEST(HexShape, FaceCentreOf21NodeElement) {
  std::array<double, 21> shf{};
  std::array<double, 63> dsh{};
  hex_shape(1, 0, 0, 21, shf, dsh);
  for (int m : {12, 16, 17, 20}) EXPECT_NEAR(shf[m - 1], 0.5, 1e-15) << m;
  for (int c : {1, 4, 8, 5}) EXPECT_NEAR(shf[c - 1], -0.25, 1e-15) << c;
  for (int k : {2, 3, 6, 7, 9, 10, 11, 13, 14, 15, 18, 19, 21})
    EXPECT_NEAR(shf[k - 1], 0.0, 1e-15) << k;
}

TEST(HexShape, EightNodeSetWritesOnlyEightValues) {
  std::array<double, 21> shf;
  shf.fill(7.0);
  std::array<double, 63> dsh{};
  hex_shape(0.2, 0.1, -0.4, 8, shf, dsh);
  for (int k = 8; k < 21; ++k) EXPECT_EQ(shf[k], 7.0);
}

// Reference derivatives against central differences of the functions.
TEST(HexShape, DerivativesMatchFiniteDifferences) {
  const double h = 1e-6;
  for (int n : {8, 21}) {
    for (const auto& p : kPoints) {
      std::array<double, 21> shf{}, fp{}, fm{};
      std::array<double, 63> dsh{}, scratch{};
      const int nn = hex_shape(p[0], p[1], p[2], n, shf, dsh);
      for (int i = 0; i < 3; ++i) {
        Vec3 a = p, b = p;
        a[i] += h;
        b[i] -= h;
        hex_shape(a[0], a[1], a[2], n, fp, scratch);
        hex_shape(b[0], b[1], b[2], n, fm, scratch);
        for (int k = 0; k < nn; ++k)
          EXPECT_NEAR(dsh[i + 3 * k], (fp[k] - fm[k]) / (2 * h), 1e-8)
              << "N=" << n << " d" << i << " N" << k + 1;
      }
    }
  }
}

// ---- the kernel on whole elements ----------------------------------------

// A curved element: affine plus a smooth bulge.
Vec3 curved(const Vec3& xi) {
  const Vec3 x = kSheared(xi);
  return {x[0] + 0.1 * xi[1] * xi[2], x[1] + 0.08 * xi[0] * xi[0], x[2] - 0.05 * xi[0] * xi[1]};
}

// On any isoparametric element the interpolated coordinate field has the unit
// gradient: sum_k SHD3(i,k) x_j(k) = delta_ij.  This catches a transposed
// Jacobian or inverse.  DET is compared with the determinant of the mapping's
// Jacobian by differences.
TEST(HexKernel, GlobalDerivativesInvertTheMapping) {
  Units units;
  for (int n : {8, 21}) {
    for (const auto& p : kPoints) {
      auto e = evaluate(units, curved, n, p);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          double g = 0;
          for (int k = 1; k <= n; ++k) g += e.out.shd3(i, k) * e.xyzel[(k - 1) + 21 * (j - 1)];
          EXPECT_NEAR(g, i == j ? 1.0 : 0.0, 1e-12) << "N=" << n;
        }
      // x(xi) = sum N_k x_k, differenced.
      auto x_of = [&](const Vec3& q) {
        std::array<double, 21> s{};
        std::array<double, 63> d{};
        hex_shape(q[0], q[1], q[2], n, s, d);
        Vec3 x{0, 0, 0};
        for (int k = 0; k < n; ++k)
          for (int j = 0; j < 3; ++j) x[j] += s[k] * e.xyzel[k + 21 * j];
        return x;
      };
      double J[3][3];
      const double h = 1e-6;
      for (int i = 0; i < 3; ++i) {
        Vec3 a = p, b = p;
        a[i] += h;
        b[i] -= h;
        const Vec3 xa = x_of(a), xb = x_of(b);
        for (int j = 0; j < 3; ++j) J[i][j] = (xa[j] - xb[j]) / (2 * h);
      }
      const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                         J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
      EXPECT_NEAR(e.out.DET, det, 1e-8) << "N=" << n;
    }
  }
}

// Affine elements: DET = det A everywhere, and a linear velocity and
// temperature field is reproduced with its exact gradient.
TEST(HexKernel, AffineElementsReproduceLinearFields) {
  Units units;
  auto v = [](const Vec3& x) {
    return Vec3{1 + 2 * x[0] - x[1] + 3 * x[2], -0.5 * x[0] + 4 * x[1], 0.25 - x[2] + 0.5 * x[1]};
  };
  auto temp = [](const Vec3& x) { return 3 - x[0] + 2 * x[1] + 5 * x[2]; };
  for (const Affine* g : {&kUnitCube, &kSheared}) {
    for (int n : {8, 21}) {
      const auto xyzel = make_xyzel(*g);
      const auto uel = make_uel(xyzel, n, v, temp);
      for (const auto& p : kPoints) {
        HexPointIn in;
        in.R = p[0], in.S = p[1], in.T = p[2];
        in.N = n;
        in.XYZEL = xyzel.data();
        in.UEL = uel.data();
        HexPointOut out;
        SHPH21(units, in, out);
        const Vec3 x = (*g)(p), vx = v(x);
        EXPECT_NEAR(out.DET, g->det(), 1e-13);
        EXPECT_NEAR(out.VX, vx[0], 1e-12);
        EXPECT_NEAR(out.VY, vx[1], 1e-12);
        EXPECT_NEAR(out.VZ, vx[2], 1e-12);
        const double expect[12] = {2, -1, 3, -0.5, 4, 0, 0, 0.5, -1, -1, 2, 5};
        const double got[12] = {out.DVXDX, out.DVXDY, out.DVXDZ, out.DVYDX, out.DVYDY, out.DVYDZ,
                                out.DVZDX, out.DVZDY, out.DVZDZ, out.DTDX,  out.DTDY,  out.DTDZ};
        for (int i = 0; i < 12; ++i)
          EXPECT_NEAR(got[i], expect[i], 1e-11) << "N=" << n << " item " << i;
      }
    }
  }
}

// The 21-node set holds every quadratic: values and gradients are exact.
TEST(HexKernel, TwentyOneNodesReproduceQuadraticFields) {
  Units units;
  auto v = [](const Vec3& x) {
    return Vec3{x[0] * x[0] + x[0] * x[1] - 3 * x[1] * x[2] + x[2], x[2] * x[2] - 2 * x[0] * x[2],
                0.5 * x[1] * x[1]};
  };
  for (const auto& p : kPoints) {
    auto e = evaluate(units, kSheared, 21, p, v);
    const Vec3 x = kSheared(p);
    EXPECT_NEAR(e.out.VX, v(x)[0], 1e-12);
    EXPECT_NEAR(e.out.VY, v(x)[1], 1e-12);
    EXPECT_NEAR(e.out.VZ, v(x)[2], 1e-12);
    EXPECT_NEAR(e.out.DVXDX, 2 * x[0] + x[1], 1e-11);
    EXPECT_NEAR(e.out.DVXDY, x[0] - 3 * x[2], 1e-11);
    EXPECT_NEAR(e.out.DVXDZ, -3 * x[1] + 1, 1e-11);
    EXPECT_NEAR(e.out.DVYDX, -2 * x[2], 1e-11);
    EXPECT_NEAR(e.out.DVYDZ, 2 * x[2] - 2 * x[0], 1e-11);
    EXPECT_NEAR(e.out.DVZDY, x[1], 1e-11);
  }
}

TEST(HexKernel, ReferenceCubeHasUnitJacobian) {
  Units units;
  auto e = evaluate(units, [](const Vec3& x) { return x; }, 8, {0.1, 0.2, 0.3});
  EXPECT_DOUBLE_EQ(e.out.DET, 1.0);
  std::array<double, 21> shf{};
  std::array<double, 63> dsh{};
  hex_shape(0.1, 0.2, 0.3, 8, shf, dsh);
  for (int k = 0; k < 24; ++k) EXPECT_NEAR(e.out.SHD3[k], dsh[k], 1e-15);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(e.out.SHFP[k], shf[k]);
}

// Face normals and area factors on all six faces, against the geometry of the
// physical face: the normal of the plane through its corners, pointing away
// from the element centre, and DA = face area / 4 (the reference face has
// area 4).  A wrong cross-product order or sign flips a row.
TEST(HexKernel, FaceNormalsAndAreasOnAllFaces) {
  Units units;
  for (const Affine* g : {&kUnitCube, &kSheared}) {
    const auto xyzel = make_xyzel(*g);
    const Vec3 centre = (*g)({0, 0, 0});
    for (int n : {8, 21}) {
      for (int f = 1; f <= 6; ++f) {
        const auto& c = HFACE[f - 1];
        Vec3 P[4];
        for (int k = 0; k < 4; ++k)
          for (int j = 0; j < 3; ++j) P[k][j] = xyzel[(c[k] - 1) + 21 * j];
        // Planar parallelogram: area = |(P2 - P1) x (P4 - P1)|.
        const Vec3 a{P[1][0] - P[0][0], P[1][1] - P[0][1], P[1][2] - P[0][2]};
        const Vec3 b{P[3][0] - P[0][0], P[3][1] - P[0][1], P[3][2] - P[0][2]};
        Vec3 nrm{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double area = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
        const double out_dir = (P[0][0] - centre[0]) * nrm[0] + (P[0][1] - centre[1]) * nrm[1] +
                               (P[0][2] - centre[2]) * nrm[2];
        for (double& x : nrm) x = (out_dir > 0 ? 1 : -1) * x / area;

        const int kfix = face_kfix(f);
        Vec3 p{0.3, -0.6, 0.2};
        p[kfix - 1] = face_at(f);
        auto e = evaluate(
            units, *g, n, p,
            [](const Vec3&) {
              return Vec3{0, 0, 0};
            },
            kfix);
        EXPECT_NEAR(e.out.DA, area / 4, 1e-12) << "face " << f;
        EXPECT_NEAR(e.out.ANX, nrm[0], 1e-12) << "face " << f;
        EXPECT_NEAR(e.out.ANY, nrm[1], 1e-12) << "face " << f;
        EXPECT_NEAR(e.out.ANZ, nrm[2], 1e-12) << "face " << f;
      }
    }
  }
}

// Volume points clear WSRATE and leave the face outputs alone.
TEST(HexKernel, VolumePointClearsWsrateOnly) {
  Units units;
  const auto xyzel = make_xyzel(kUnitCube);
  const auto uel = make_uel(xyzel, 8, [](const Vec3& x) { return Vec3{x[2], 0, 0}; });
  HexPointIn in;
  in.N = 8;
  in.XYZEL = xyzel.data();
  in.UEL = uel.data();
  HexPointOut out;
  out.WSRATE = {5, 5, 5};
  out.DA = out.ANX = out.ANY = out.ANZ = 9.0;
  SHPH21(units, in, out);
  EXPECT_EQ(out.WSRATE, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(out.DA, 9.0);
  EXPECT_EQ(out.ANZ, 9.0);
}

// Shear flow vx = 2 z over the face z = 0 (t = -1 of the unit cube): the
// tangential velocity is v itself, n = (0,0,-1), so WSRATE = (-2, 0, 0).  A
// normal component added to the velocity (vz = 3 z) must not change it.
TEST(HexKernel, WsrateIsNormalDerivativeOfTangentialVelocity) {
  Units units;
  for (int n : {8, 21}) {
    auto e = evaluate(
        units, kUnitCube, n, {0.2, -0.4, -1},
        [](const Vec3& x) {
          return Vec3{2 * x[2], 0, 3 * x[2]};
        },
        3);
    EXPECT_NEAR(e.out.WSRATE[0], -2.0, 1e-12) << n;
    EXPECT_NEAR(e.out.WSRATE[1], 0.0, 1e-12) << n;
    EXPECT_NEAR(e.out.WSRATE[2], 0.0, 1e-12) << n;
  }
}

TEST(HexKernel, TangentialPartOfNodalVelocities) {
  const double en[3] = {0, 0.6, 0.8};
  // Node 1 parallel to n, node 2 general.
  const double v[6] = {0, 1, 1.2, 2, 1.6, -1};  // x block, y block, z block for N = 2
  double vt[6];
  TANV3(en, v, vt, 2);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(vt[c], 0.0, 1e-15);
  // v2 = (1, 2, -1); v.n = 0.4; tangential part = v - 0.4 n.
  EXPECT_NEAR(vt[3], 1.0, 1e-15);
  EXPECT_NEAR(vt[4], 2.0 - 0.24, 1e-15);
  EXPECT_NEAR(vt[5], -1.0 - 0.32, 1e-15);
}

// Upwind switch: SHFP(k) moves by (v . grad C_k)/|v|, C_k the trilinear
// corner function; the 21-node element uses the same corner gradients.
TEST(HexKernel, UpwindSwitchShiftsCornerFunctions) {
  Units units;
  const auto xyzel = make_xyzel(kSheared);
  const Vec3 p{0.1, -0.3, 0.5};
  auto vfield = [](const Vec3&) { return Vec3{3, 0, -4}; };
  HexPointOut ref;  // 8-node gradients of the corner functions
  {
    const auto uel = make_uel(xyzel, 8, vfield);
    HexPointIn in;
    in.R = p[0], in.S = p[1], in.T = p[2];
    in.XYZEL = xyzel.data();
    in.UEL = uel.data();
    SHPH21(units, in, ref);
  }
  for (int n : {8, 21}) {
    const auto uel = make_uel(xyzel, n, vfield);
    HexPointIn in;
    in.R = p[0], in.S = p[1], in.T = p[2];
    in.N = n;
    in.XYZEL = xyzel.data();
    in.UEL = uel.data();
    in.IUPW = 1;
    HexPointOut out;
    SHPH21(units, in, out);
    for (int k = 1; k <= 8; ++k)
      EXPECT_NEAR(out.SHFP[k - 1],
                  ref.SHFP[k - 1] + (3 * ref.shd3(1, k) - 4 * ref.shd3(3, k)) / 5, 1e-14);
  }
}

TEST(HexKernel, CentreUpwindWeighting) {
  // Cube of side 2 centred at the origin: grad N_k = (r_k, s_k, t_k)/8.
  const auto xyzel = make_xyzel([](const Vec3& x) { return x; });
  double vx[8], vy[8], vz[8], shf[8], shd3[24];
  for (int k = 0; k < 8; ++k) vx[k] = 2.0, vy[k] = 0.0, vz[k] = 0.0, shf[k] = 0.125;
  SHPH8C(xyzel.data(), vx, vy, vz, shf, shd3, 8, 0.5);
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(shd3[3 * k], HEX21_NODES[k][0] / 8, 1e-15);
    EXPECT_NEAR(shf[k], 0.125 + 4.0 * HEX21_NODES[k][0] / 8, 1e-15);
  }
  for (int k = 0; k < 8; ++k) vx[k] = 0.0, shf[k] = 0.125;
  SHPH8C(xyzel.data(), vx, vy, vz, shf, shd3, 8, 0.5);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(shf[k], 0.125);
}

// ---- Gauss tables ----------------------------------------------------------

// Every non-trivial entry is the single-precision value of the exact point or
// weight, widened to double: the bits are pinned.
TEST(GaussTables, ConstantsAreWidenedSinglePrecisionValues) {
  auto widened = [](long double x) { return static_cast<double>(static_cast<float>(x)); };
  const long double s65 = std::sqrt(6.0L / 5.0L), s107 = std::sqrt(10.0L / 7.0L),
                    s30 = std::sqrt(30.0L), s70 = std::sqrt(70.0L);
  const long double xs[15] = {0,
                              -1 / std::sqrt(3.0L),
                              1 / std::sqrt(3.0L),
                              -std::sqrt(0.6L),
                              0,
                              std::sqrt(0.6L),
                              -std::sqrt(3.0L / 7 + 2.0L / 7 * s65),
                              -std::sqrt(3.0L / 7 - 2.0L / 7 * s65),
                              std::sqrt(3.0L / 7 - 2.0L / 7 * s65),
                              std::sqrt(3.0L / 7 + 2.0L / 7 * s65),
                              -std::sqrt(5 + 2 * s107) / 3,
                              -std::sqrt(5 - 2 * s107) / 3,
                              0,
                              std::sqrt(5 - 2 * s107) / 3,
                              std::sqrt(5 + 2 * s107) / 3};
  const long double ws[15] = {2,
                              1,
                              1,
                              5.0L / 9,
                              8.0L / 9,
                              5.0L / 9,
                              (18 - s30) / 36,
                              (18 + s30) / 36,
                              (18 + s30) / 36,
                              (18 - s30) / 36,
                              (322 - 13 * s70) / 900,
                              (322 + 13 * s70) / 900,
                              128.0L / 225,
                              (322 + 13 * s70) / 900,
                              (322 - 13 * s70) / 900};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(XGAUS[i], widened(xs[i])) << i;
    EXPECT_EQ(WGAUS[i], widened(ws[i])) << i;
  }
  EXPECT_EQ(XGAUS[9], 0.8611363172531128);
  EXPECT_EQ(WGAUS[12], 0.5688889026641846);
}

// The n-point rule integrates x^p over [-1, 1] for p <= 2n - 1, to the
// accuracy of its single-precision constants; also over the cube by products.
TEST(GaussTables, RulesIntegratePolynomialsOfTheirDegree) {
  for (int n = 1; n <= 5; ++n) {
    for (int p = 0; p <= 2 * n - 1; ++p) {
      double sum = 0;
      for (int i = 1; i <= n; ++i) sum += gauss_w(n, i) * std::pow(gauss_x(n, i), p);
      const double exact = p % 2 == 0 ? 2.0 / (p + 1) : 0.0;
      EXPECT_NEAR(sum, exact, 1e-7) << "n=" << n << " p=" << p;
    }
    // x^(2n) is beyond the rule: the error is visible.
    double sum = 0;
    for (int i = 1; i <= n; ++i) sum += gauss_w(n, i) * std::pow(gauss_x(n, i), 2 * n);
    EXPECT_GT(std::fabs(sum - 2.0 / (2 * n + 1)), 1e-4) << n;
  }
  // Product rule on the cube: integral of r^2 s^2 t^4 = (2/3)(2/3)(2/5).
  double sum = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k)
        sum += gauss_w(3, i) * gauss_w(3, j) * gauss_w(3, k) * std::pow(gauss_x(3, i), 2) *
               std::pow(gauss_x(3, j), 2) * std::pow(gauss_x(3, k), 4);
  EXPECT_NEAR(sum, 8.0 / 45.0, 1e-7);
}

// The volume of an element is the integral of DET.
TEST(GaussTables, VolumeOfAffineElementByTheKernel) {
  Units units;
  for (int n : {8, 21}) {
    double vol = 0;
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 2; ++k) {
          auto e = evaluate(units, kSheared, n, {gauss_x(2, i), gauss_x(2, j), gauss_x(2, k)});
          vol += gauss_w(2, i) * gauss_w(2, j) * gauss_w(2, k) * e.out.DET;
        }
    EXPECT_NEAR(vol, 8 * kSheared.det(), 1e-12);
  }
}

}  // namespace
}  // namespace flowfe
