/*
 * Tests the tetrahedral shape functions and the point kernels built on them. tet_shape covers 4
 * nodes, 5 nodes (corners plus a centroid bubble) and 10 nodes; the volume kernels are picked by
 * node count through run_volume, and the face kernels are SHPT4BF and SHPT10F. Each test element
 * is laid out on the reference nodes or through a fixed affine map. Velocity fields sampled at its
 * nodes fill UEL, and the kernel outputs are compared with exact values, gradients, volumes and
 * face tractions. The fixture sends Units console output into a string, which must stay empty.
 */
#include "elements/geometry/tet_kernels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

#include "core/units.hpp"

namespace flowfe {
namespace {

// Reference positions of the ten nodes (node 5 of the 5-node element is the
// centroid instead).
constexpr double NODE[10][3] = {{0, 0, 0},     {1, 0, 0},     {0, 1, 0},   {0, 0, 1},
                                {0.5, 0, 0},   {0.5, 0.5, 0}, {0, 0.5, 0}, {0.5, 0, 0.5},
                                {0, 0.5, 0.5}, {0, 0, 0.5}};
// Stands in for reference node 5 of the 5-node element, whose fifth function is the bubble.
constexpr double CENTROID[3] = {0.25, 0.25, 0.25};

// Sample points in reference coordinates; {0, 0.3, 0.7} lies on an edge (r = 0 and r + s + t = 1).
const std::vector<std::array<double, 3>> kPoints = {
    {0.1, 0.2, 0.3}, {0.25, 0.25, 0.25}, {0.6, 0.1, 0.05}, {0.0, 0.3, 0.7}, {0.05, 0.8, 0.1}};

// k is zero-based.
const double* ref_node(int N, int k) { return (N == 5 && k == 4) ? CENTROID : NODE[k]; }

// Affine map x = c + A xi (a straight-edged element with positive volume).
constexpr double C0[3] = {1.0, -2.0, 0.5};
constexpr double A[3][3] = {{1.2, 0.3, -0.2}, {0.1, 0.9, 0.4}, {-0.3, 0.2, 1.5}};
std::array<double, 3> map(const double xi[3]) {
  std::array<double, 3> x{};
  for (int i = 0; i < 3; ++i) x[i] = C0[i] + A[i][0] * xi[0] + A[i][1] * xi[1] + A[i][2] * xi[2];
  return x;
}
// Cofactor expansion along the first row; an affine element's volume is detA() / 6.
double detA() {
  return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
         A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
         A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
}

// Coordinates use a fixed leading dimension of 21, whatever N is: x(k, j) = xyzel[(k-1) + 21(j-1)]
// for node k and coordinate j. uel holds three 10-node velocity blocks plus trailing pressure
// slots.
struct Tet {
  int N;
  std::array<double, 63> xyzel{};
  std::array<double, 3 * 10 + 8> uel{};
  double& x(int k, int j) { return xyzel[(k - 1) + 21 * (j - 1)]; }
};

// Mapping every reference node keeps the edges straight, and the midside nodes sit at the mapped
// edge midpoints.
Tet affine_tet(int N) {
  Tet t{N};
  for (int k = 1; k <= N; ++k) {
    const auto x = map(ref_node(N, k - 1));
    for (int j = 1; j <= 3; ++j) t.x(k, j) = x[j - 1];
  }
  return t;
}

Tet reference_tet(int N) {
  Tet t{N};
  for (int k = 1; k <= N; ++k)
    for (int j = 1; j <= 3; ++j) t.x(k, j) = ref_node(N, k - 1)[j - 1];
  return t;
}

using Field = std::function<double(double, double, double)>;
// Velocity components from three fields at the nodes; pressure slots p.
void fill_uel(Tet& t, const Field& u, const Field& v, const Field& w, double p = 0.0) {
  // Layout: vx at [0, N), vy at [N, 2N), vz at [2N, 3N), then four pressure values from 3N (30..33
  // for N = 10).
  const int N = t.N;
  for (int k = 1; k <= N; ++k) {
    const double x = t.x(k, 1), y = t.x(k, 2), z = t.x(k, 3);
    t.uel[k - 1] = u(x, y, z);
    t.uel[N + k - 1] = v(x, y, z);
    t.uel[2 * N + k - 1] = w(x, y, z);
  }
  for (int j = 0; j < 4; ++j) t.uel[3 * N + j] = p;
}

TetPointIn input(const Tet& t, double r, double s, double u) {
  TetPointIn in;
  in.R = r;
  in.S = s;
  // The parameter u is the third reference coordinate T.
  in.T = u;
  in.XYZEL = t.xyzel.data();
  in.UEL = t.uel.data();
  in.N = t.N;
  in.NBREL = 7;
  return in;
}

class TetKernel : public ::testing::Test {
 protected:
  // Sends kernel console output into screen; tests end by requiring it to be empty.
  void SetUp() override { units.set_console(&screen, nullptr); }
  std::ostringstream screen;
  Units units;
};

// 4 nodes go to SHPT4, 5 to SHPT4B, and any other count to SHPT10.
void run_volume(Units& u, const TetPointIn& in, TetPointOut& o) {
  switch (in.N) {
    case 4:
      SHPT4(u, in, o);
      break;
    case 5:
      SHPT4B(u, in, o);
      break;
    default:
      SHPT10(u, in, o);
      break;
  }
}

// Checks three properties: each function is 1 at its own node and 0 at the others, the functions
// sum to 1, and the derivatives d[i + 3k] match central differences with step 1e-6.
TEST(TetShape, PartitionKroneckerAndDerivatives) {
  for (int N : {4, 5, 10}) {
    SCOPED_TRACE(N);
    std::array<double, 11> h{};
    std::array<double, 30> d{};
    for (int k = 0; k < N; ++k) {
      const double* p = ref_node(N, k);
      tet_shape(p[0], p[1], p[2], N, h.data(), d.data());
      for (int j = 0; j < N; ++j) EXPECT_NEAR(h[j], j == k ? 1.0 : 0.0, 1e-15) << k << " " << j;
    }
    for (const auto& p : kPoints) {
      tet_shape(p[0], p[1], p[2], N, h.data(), d.data());
      double sum = 0.0;
      for (int j = 0; j < N; ++j) sum += h[j];
      EXPECT_NEAR(sum, 1.0, 1e-15);
      const double e = 1e-6;
      for (int i = 0; i < 3; ++i) {
        std::array<double, 3> a = p, b = p;
        a[i] += e;
        b[i] -= e;
        std::array<double, 11> ha{}, hb{};
        std::array<double, 30> dd{};
        tet_shape(a[0], a[1], a[2], N, ha.data(), dd.data());
        // dd is scratch; only the function values at the shifted points are used.
        tet_shape(b[0], b[1], b[2], N, hb.data(), dd.data());
        for (int k = 0; k < N; ++k) EXPECT_NEAR(d[i + 3 * k], (ha[k] - hb[k]) / (2 * e), 1e-8);
      }
    }
  }
  // The edge functions are the quadratic ones: 4rs at the centroid is 1/4.
  std::array<double, 11> h{};
  std::array<double, 30> d{};
  tet_shape(0.25, 0.25, 0.25, 10, h.data(), d.data());
  // h[5] belongs to node 6 at (0.5, 0.5, 0). There 4rs = 4 * 0.25 * 0.25 = 0.25.
  EXPECT_NEAR(h[5], 0.25, 1e-15);
  // The bubble is 1 at the centroid, where the corner functions vanish.
  tet_shape(0.25, 0.25, 0.25, 5, h.data(), d.data());
  EXPECT_NEAR(h[4], 1.0, 1e-15);
  // Plain barycentric corner functions would be 0.25 at the centroid. Their vanishing shows the
  // 5-node corner functions carry the bubble correction.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(h[k], 0.0, 1e-15);
}

// On the reference element the map is the identity, so shd3 equals the reference derivatives. SHFP
// holds (1 - r - s - t, r, s, t), here (0.4, 0.2, 0.1, 0.3); the first entry is compared with a
// tolerance because of rounding.
TEST_F(TetKernel, ReferenceTetrahedron) {
  for (int N : {4, 5, 10}) {
    SCOPED_TRACE(N);
    Tet t = reference_tet(N);
    TetPointOut o;
    run_volume(units, input(t, 0.2, 0.1, 0.3), o);
    // DET is the volume 1/6: exact in double for 10 nodes, the widened single-precision value for
    // 4 and 5.
    EXPECT_EQ(o.DET, N == 10 ? 0.16666666666666666 : 0.1666666716337204);
    std::array<double, 11> h{};
    std::array<double, 30> d{};
    tet_shape(0.2, 0.1, 0.3, N, h.data(), d.data());
    for (int k = 1; k <= N; ++k)
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(o.shd3(i, k), d[(i - 1) + 3 * (k - 1)], 1e-14);
    EXPECT_NEAR(o.SHFP[0], 0.4, 1e-15);
    EXPECT_EQ(o.SHFP[1], 0.2);
    EXPECT_EQ(o.SHFP[2], 0.1);
    EXPECT_EQ(o.SHFP[3], 0.3);
  }
  EXPECT_EQ(screen.str(), "");
}

struct FieldCase {
  const char* name;
  Field f;
  std::function<std::array<double, 3>(double, double, double)> grad;
};

// Affine elements: every kernel reproduces linear fields, the 10-node kernel
// every quadratic field, in value and gradient; DET is the element volume.
TEST_F(TetKernel, AffineElementsReproduceFields) {
  const std::vector<FieldCase> linear = {
      {"1", [](double, double, double) { return 1.0; },
       [](double, double, double) {
         return std::array<double, 3>{0, 0, 0};
       }},
      {"2+x-3y+z", [](double x, double y, double z) { return 2 + x - 3 * y + z; },
       [](double, double, double) {
         return std::array<double, 3>{1, -3, 1};
       }}};
  std::vector<FieldCase> quadratic = linear;
  quadratic.push_back({"x2", [](double x, double, double) { return x * x; },
                       [](double x, double, double) {
                         return std::array<double, 3>{2 * x, 0, 0};
                       }});
  quadratic.push_back({"yz", [](double, double y, double z) { return y * z; },
                       [](double, double y, double z) {
                         return std::array<double, 3>{0, z, y};
                       }});
  quadratic.push_back({"xy-z2", [](double x, double y, double z) { return x * y - z * z; },
                       [](double x, double y, double z) {
                         return std::array<double, 3>{y, x, -2 * z};
                       }});
  quadratic.push_back({"xz+y2", [](double x, double y, double z) { return x * z + y * y; },
                       [](double x, double y, double z) {
                         return std::array<double, 3>{z, 2 * y, x};
                       }});

  for (int N : {4, 5, 10}) {
    // The 4- and 5-node kernels get only linear fields; the 10-node kernel also gets the four
    // quadratics.
    const auto& cases = N == 10 ? quadratic : linear;
    Tet t = affine_tet(N);
    for (const auto& fc : cases) {
      SCOPED_TRACE(std::string(fc.name) + " N=" + std::to_string(N));
      // vy = 2 f, vz = -f: each component and its three gradients.
      fill_uel(
          t, fc.f, [&](double x, double y, double z) { return 2 * fc.f(x, y, z); },
          [&](double x, double y, double z) { return -fc.f(x, y, z); });
      for (const auto& p : kPoints) {
        const auto x = map(p.data());
        TetPointOut o;
        run_volume(units, input(t, p[0], p[1], p[2]), o);
        // The 1e-7 tolerance covers the widened single-precision factor used for 4 and 5 nodes.
        EXPECT_NEAR(o.DET, detA() / 6.0, 1e-7);
        const double f = fc.f(x[0], x[1], x[2]);
        const auto g = fc.grad(x[0], x[1], x[2]);
        // Scaling vy by 2 and vz by -1 checks that the kernel reads the blocks at offsets N and
        // 2N.
        EXPECT_NEAR(o.VX, f, 1e-13);
        EXPECT_NEAR(o.VY, 2 * f, 1e-13);
        EXPECT_NEAR(o.VZ, -f, 1e-13);
        EXPECT_NEAR(o.DVXDX, g[0], 1e-12);
        EXPECT_NEAR(o.DVXDY, g[1], 1e-12);
        EXPECT_NEAR(o.DVXDZ, g[2], 1e-12);
        EXPECT_NEAR(o.DVYDX, 2 * g[0], 1e-12);
        EXPECT_NEAR(o.DVYDY, 2 * g[1], 1e-12);
        EXPECT_NEAR(o.DVYDZ, 2 * g[2], 1e-12);
        EXPECT_NEAR(o.DVZDX, -g[0], 1e-12);
        EXPECT_NEAR(o.DVZDY, -g[1], 1e-12);
        EXPECT_NEAR(o.DVZDZ, -g[2], 1e-12);
      }
    }
  }
  EXPECT_EQ(screen.str(), "");
}

// The volume in DET: exact double factor for 10 nodes, the widened
// single-precision factor for 4 and 5 nodes.
TEST_F(TetKernel, VolumeFactors) {
  for (int N : {4, 5, 10}) {
    Tet t = affine_tet(N);
    TetPointOut o;
    run_volume(units, input(t, 0.1, 0.1, 0.1), o);
    const double factor = N == 10 ? 0.16666666666666666 : 0.1666666716337204;
    // At 1e-14, this tolerance separates the two factors, which differ by about 5e-9 times detA().
    EXPECT_NEAR(o.DET, detA() * factor, 1e-14) << N;
  }
}

// Face kernels: traction AMI (grad v) n - p n on the face through FACE3; the
// reversed node order gives the opposite normal and traction.
TEST_F(TetKernel, FaceTraction) {
  // Face kernels are exercised only for the 5- and 10-node elements.
  for (int N : {5, 10}) {
    SCOPED_TRACE(N);
    Tet t = reference_tet(N);
    // v = (y, 2z, x): grad v rows (0,1,0), (0,0,2), (1,0,0); p = 3.
    fill_uel(
        t, [](double, double y, double) { return y; },
        [](double, double, double z) { return 2 * z; },
        [](double x, double, double) { return x; }, 3.0);
    // Coordinates by node number (global numbers 1..4 are the corners).
    std::array<double, 3 * 4> coord{};
    RMat COORD(coord.data(), 3, 4);
    for (int k = 1; k <= 4; ++k)
      for (int j = 1; j <= 3; ++j) COORD(j, k) = NODE[k - 1][j - 1];
    // The point (0.2, 0.3, 0) lies on the face t = 0.
    TetPointIn in = input(t, 0.2, 0.3, 0.0);  // a point of face t = 0
    in.COORD = COORD;
    in.AMI = 0.5;
    // With P1 at the origin, P3 = (0,1,0) and P2 = (1,0,0), (P3 - P1) x (P2 - P1) = (0,0,-1).
    in.FACE3 = {1, 3, 2};  // (P3-P1) x (P2-P1) order: normal -z, outward
    TetPointOut o;
    const bool ok = N == 10 ? SHPT10F(units, in, o) : SHPT4BF(units, in, o);
    EXPECT_TRUE(ok);
    // n = (0,0,-1): AMI (grad v) n = 0.5 * (0, -2, 0); - p n = (0, 0, 3).
    EXPECT_NEAR(o.TX, 0.0, 1e-13);
    EXPECT_NEAR(o.TY, -1.0, 1e-13);
    EXPECT_NEAR(o.TZ, 3.0, 1e-13);
    // The reversed order flips the normal and with it the traction.
    in.FACE3 = {1, 2, 3};
    TetPointOut r;
    N == 10 ? SHPT10F(units, in, r) : SHPT4BF(units, in, r);
    EXPECT_NEAR(r.TX, -o.TX, 1e-13);
    EXPECT_NEAR(r.TY, -o.TY, 1e-13);
    EXPECT_NEAR(r.TZ, -o.TZ, 1e-13);
    // DET stays the element volume whatever the face orientation.
    EXPECT_EQ(r.DET, N == 10 ? 0.16666666666666666 : 0.1666666716337204);
  }
  EXPECT_EQ(screen.str(), "");
}

}  // namespace
}  // namespace flowfe
