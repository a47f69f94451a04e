#include "elements/flow3d/elem3d_tet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <random>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "elem_fixture_support.hpp"
#include "elements/element_checks_support.hpp"
#include "solvers/element_files.hpp"

namespace flowfe {
namespace {

using test::ElemFixture;
using test::iota_nodes;

// A distorted tetrahedron with 4, 5 or 10 nodes (mid-side nodes straight).
std::vector<std::array<double, 3>> tet_nodes(int n) {
  const std::array<std::array<double, 3>, 4> c{
      {{0.1, 0.0, 0.05}, {1.2, 0.1, 0.0}, {0.2, 0.9, 0.1}, {0.15, 0.2, 1.1}}};
  std::array<std::array<double, 3>, 10> all{};
  for (int k = 0; k < 4; ++k) all[k] = c[k];
  if (n == 5)
    for (int a = 0; a < 3; ++a) all[4][a] = (c[0][a] + c[1][a] + c[2][a] + c[3][a]) / 4;
  if (n == 10) {
    const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
    for (int e = 0; e < 6; ++e)
      for (int a = 0; a < 3; ++a) all[4 + e][a] = 0.5 * (c[edges[e][0]][a] + c[edges[e][1]][a]);
  }
  return std::vector<std::array<double, 3>>(all.begin(), all.begin() + n);
}

using test::FlowTangentCase;

// A row of the tetrahedron's table: the element has no moving-mesh switch.
constexpr FlowTangentCase tet(int ndim, int nstac, double penalt) {
  return {ndim, -1, nstac, penalt};
}

class TetTangent : public ::testing::TestWithParam<FlowTangentCase> {};

// Velocity and pressure rows: SKE is minus the Jacobian of RHSE (ALFA = 1).
// Temperature rows are left out: the element forms no heat-convection Newton
// blocks and its temperature residual carries no convection.
TEST_P(TetTangent, VelocityAndPressureBlocksAreMinusJacobian) {
  const FlowTangentCase tc = GetParam();
  const int N = tc.ndim;
  ElemFixture f(tet_nodes(N), {iota_nodes(N)}, N, 10 * N + 8);
  f.nel[N] = 0;  // type word
  test::number_with_corner_pressure(f, {1, 2, 3, 4}, 4);
  test::set_tangent_words(f, tc);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  test::set_levels(f, 1, 5, [&] { return u(rng); });
  test::expect_tangent_is_minus_jacobian(f, [&] { return f.assemble(ELEM3DTET); });
}

INSTANTIATE_TEST_SUITE_P(Table, TetTangent,
                         ::testing::Values(tet(4, 1, 0.0), tet(4, 0, 0.5), tet(4, 1, 1e3),
                                           tet(5, 1, 0.0), tet(5, 0, 0.5), tet(5, 0, 1e3),
                                           tet(10, 1, 0.0), tet(10, 0, 0.5), tet(10, 1, 1e3)),
                         [](const auto& i) { return test::case_name(i.param); });

// With a constant pressure and the fluid at rest, the face term of a listed
// face is -p times the integral of the outward normal: summed over the nodes,
// -p * area * n_out, for every face and whatever the order of the record.
TEST(TetFaces, ConstantPressureGivesOutwardNormalForce) {
  const int faces[4][3] = {{1, 3, 4}, {1, 2, 4}, {1, 2, 3}, {2, 3, 4}};
  for (int N : {5, 10}) {
    for (int fc = 0; fc < 4; ++fc) {
      for (bool reversed : {false, true}) {
        ElemFixture f(tet_nodes(N), {iota_nodes(N)}, N, 10 * N + 8);
        f.nel[N] = 0;
        f.number({1, 2, 3});
        const int* fn = faces[fc];
        if (reversed)
          f.add_face({1, fn[2], fn[1], fn[0], 0, 0, 0, 0});
        else
          f.add_face({1, fn[0], fn[1], fn[2], 0, 0, 0, 0});
        const double p = 2.5;
        for (int n = 1; n <= N; ++n) f.u(2, 4, n) = p;
        f.c.AMI() = 1.0;
        f.c.IPASS = 1;
        const std::vector<double> r = f.assemble(ELEM3DTET);
        // the outward normal of the face from the corner coordinates
        const auto xyz = tet_nodes(4);
        int other = 10 - fn[0] - fn[1] - fn[2];
        double e1[3], e2[3], e4[3];
        for (int a = 0; a < 3; ++a) {
          e1[a] = xyz[fn[1] - 1][a] - xyz[fn[0] - 1][a];
          e2[a] = xyz[fn[2] - 1][a] - xyz[fn[0] - 1][a];
          e4[a] = xyz[other - 1][a] - xyz[fn[0] - 1][a];
        }
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double area = 0.5 * len;
        const double sgn = (n[0] * e4[0] + n[1] * e4[1] + n[2] * e4[2]) > 0 ? -1.0 : 1.0;
        for (int a = 0; a < 3; ++a) {
          double sum = 0;
          for (int node = 1; node <= N; ++node) sum += r[3 * (node - 1) + a];
          EXPECT_NEAR(sum, -p * area * sgn * n[a] / len, 1e-12)
              << "N " << N << " face " << fc << " reversed " << reversed << " component " << a;
        }
      }
    }
  }
}

// A curved face of a 10-node element (its mid-edge nodes moved off their
// edges): with a constant pressure and the fluid at rest the face term sums
// to -p times the face's vector area, the integral of its outward normal.
// The oracle is the boundary integral 1/2 of the loop integral of x x dx along
// the three parabolic edges (Gauss, exact for them).  Bulged within the
// face's plane, the vector area is the plane's normal times the true area:
// the triangle's plus 2/3 of chord times bulge for each edge.  Bulged out of
// the plane, the normal turns from point to point.
struct CurvedFaceCase {
  const char* name;
  double in_plane, out_of_plane;  // bulge of each mid-edge node, times its edge
};
void PrintTo(const CurvedFaceCase& c, std::ostream* os) { *os << c.name; }

class TetCurvedFace : public ::testing::TestWithParam<CurvedFaceCase> {};

TEST_P(TetCurvedFace, ConstantPressureGivesMinusPTimesTheVectorArea) {
  using V = std::array<double, 3>;
  auto sub = [](const V& a, const V& b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  auto cross = [](const V& a, const V& b) {
    return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto norm = [&](const V& a) { return std::sqrt(dot(a, a)); };

  const CurvedFaceCase& cc = GetParam();
  std::vector<V> x = tet_nodes(10);
  // The face 1-2-3 (opposite corner 4), its edges 1-2, 2-3, 1-3 with the
  // mid-edge nodes 5, 6, 7.
  V n = cross(sub(x[1], x[0]), sub(x[2], x[0]));
  if (dot(n, sub(x[3], x[0])) > 0) n = V{-n[0], -n[1], -n[2]};
  const double tri_area = 0.5 * norm(n);
  for (double& v : n) v /= 2 * tri_area;  // unit, outward
  const int edges[3][3] = {{0, 1, 4}, {1, 2, 5}, {0, 2, 6}};
  double true_area = tri_area;
  for (const auto& e : edges) {
    const V chord = sub(x[e[1]], x[e[0]]);
    const double len = norm(chord);
    V q = cross(chord, n);
    const V third = x[3 - e[0] - e[1]];
    if (dot(q, sub(x[e[2]], third)) < 0) q = V{-q[0], -q[1], -q[2]};
    for (int a = 0; a < 3; ++a)
      x[e[2]][a] += cc.in_plane * len * q[a] / norm(q) + cc.out_of_plane * len * n[a];
    true_area += 2.0 / 3.0 * (cc.in_plane * len) * len;
  }

  // The oracle: 1/2 of the loop integral of x x dx along 1 -> 2 -> 3 -> 1,
  // turned outwards (the other sense of the loop gives its negative).
  V area{};
  const int loop[3][3] = {{0, 1, 4}, {1, 2, 5}, {2, 0, 6}};
  const double gp[3] = {0.5 - std::sqrt(0.15), 0.5, 0.5 + std::sqrt(0.15)};
  const double gw[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  for (const auto& e : loop)
    for (int g = 0; g < 3; ++g) {
      const double t = gp[g];
      V p{}, dp{};
      for (int a = 0; a < 3; ++a) {
        p[a] = x[e[0]][a] * (1 - t) * (1 - 2 * t) + x[e[1]][a] * t * (2 * t - 1) +
               x[e[2]][a] * 4 * t * (1 - t);
        dp[a] = x[e[0]][a] * (4 * t - 3) + x[e[1]][a] * (4 * t - 1) + x[e[2]][a] * (4 - 8 * t);
      }
      const V c = cross(p, dp);
      for (int a = 0; a < 3; ++a) area[a] += 0.5 * gw[g] * c[a];
    }
  if (dot(area, n) < 0.0) area = V{-area[0], -area[1], -area[2]};
  if (cc.out_of_plane == 0.0) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(area[a], true_area * n[a], 1e-13);
    EXPECT_GT(true_area, 1.05 * tri_area);  // the test tells the curved area from the flat
  }

  const double p = 2.5;
  for (bool reversed : {false, true}) {
    ElemFixture f(x, {iota_nodes(10)}, 10, 108);
    f.nel[10] = 0;
    f.number({1, 2, 3});
    if (reversed)
      f.add_face({1, 3, 2, 1, 0, 0, 0, 0});
    else
      f.add_face({1, 1, 2, 3, 0, 0, 0, 0});
    for (int k = 1; k <= 10; ++k) f.u(2, 4, k) = p;
    f.c.AMI() = 1.0;
    f.c.IPASS = 1;
    const std::vector<double> r = f.assemble(ELEM3DTET);
    for (int a = 0; a < 3; ++a) {
      double sum = 0;
      for (int node = 1; node <= 10; ++node) sum += r[3 * (node - 1) + a];
      EXPECT_NEAR(sum, -p * area[a], 1e-12) << "component " << a << " reversed " << reversed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bulges, TetCurvedFace,
                         ::testing::Values(CurvedFaceCase{"in_plane", 0.08, 0.0},
                                           CurvedFaceCase{"out_of_plane", 0.0, 0.1},
                                           CurvedFaceCase{"both", 0.05, -0.07}),
                         [](const ::testing::TestParamInfo<CurvedFaceCase>& i) {
                           return std::string(i.param.name);
                         });

std::vector<std::int32_t> read_int_records(const std::string& name) {
  const std::string raw = read_file(name);
  std::vector<std::int32_t> v;
  for (std::size_t p = 0; p + 12 <= raw.size(); p += 12) {
    std::uint32_t len;
    std::memcpy(&len, raw.data() + p, 4);
    EXPECT_EQ(len, 4u);
    std::int32_t x;
    std::memcpy(&x, raw.data() + p + 4, 4);
    v.push_back(x);
  }
  return v;
}

// Two 4-node elements, one field, equations (1,2,3,0) and (2,3,4,5).
TEST(ElementFiles, StructureAndValuesOfTwoElements) {
  TempDir dir;
  Units units;
  Switches sw;
  sw.ISPARS = 1;
  sw.IUELST = 987;
  sw.IUELVL = 988;
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 1, 2, 3, 4, 5, 1};
  std::vector<std::int32_t> id(11 * 5, 0);
  const int eq[5] = {1, 2, 3, 0, 0};
  for (int n = 0; n < 4; ++n) id[11 * n] = eq[n];
  // second element: nodes 2,3,4,5 with equations 2,3,4,5
  id[11 * 3] = 4;
  id[11 * 4] = 5;
  // the first element's fourth node (node 4) must read 0: give element 1 its own node 6
  nel = {1, 2, 3, 6, 1, 2, 3, 4, 5, 1};
  id.resize(11 * 6, 0);
  IMat NEL(nel.data(), 5, 2), ID(id.data(), 11, 6);
  ELTSTR(units, sw, NEL, ID, 5, 2, 4, 1);
  std::vector<double> ske(4 * 4);
  for (int k = 0; k < 16; ++k) ske[k] = k + 1;
  RMat SKE(ske.data(), 4, 4);
  ElementFileWork work;
  ELTVAL(units, sw, SKE, NEL, ID, 4, 1, 4, 1, work);
  std::vector<double> rhs = {1, 2, 3, 4, 5};
  ELTRHS(units, sw, RVec(rhs.data(), 5), 5);
  units.close_all();
  EXPECT_EQ(read_int_records("fort.987"),
            (std::vector<std::int32_t>{5, 2, 7, 25, 1, 4, 8, 1, 2, 3, 2, 3, 4, 5}));
  // values: n_e = 3 kept positions 1..3, column outer: SKE(1,1), SKE(2,1), SKE(3,1), SKE(1,2) ...
  const std::string raw = read_file("fort.988");
  std::uint32_t len;
  std::memcpy(&len, raw.data(), 4);
  ASSERT_EQ(len, 9u * 8);
  double v[9];
  std::memcpy(v, raw.data() + 4, sizeof v);
  const double expect[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(v[k], expect[k]);
  std::memcpy(&len, raw.data() + 4 + 72 + 4, 4);
  EXPECT_EQ(len, 5u * 8);
}

// A later pass writes the structure again from the start of the file: the
// file then holds the new structure alone, nothing of the longer one before.
TEST(ElementFiles, ASecondPassLeavesOnlyItsOwnRecords) {
  TempDir dir;
  Units units;
  Switches sw;
  sw.ISPARS = 1;
  sw.IUELST = 987;
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 1, 2, 3, 4, 5, 1}, id(11 * 5, 0);
  for (int n = 0; n < 5; ++n) id[11 * n] = n + 1;
  IMat NEL(nel.data(), 5, 2), ID(id.data(), 11, 5);
  ELTSTR(units, sw, NEL, ID, 5, 2, 4, 1);
  ELTSTR(units, sw, NEL, ID, 5, 1, 4, 1);
  units.close_all();
  EXPECT_EQ(read_int_records("fort.987"),
            (std::vector<std::int32_t>{5, 1, 4, 16, 1, 5, 1, 2, 3, 4}));
}

// The records of a sequential unformatted file, each as its bytes.
std::vector<std::string> read_records(const std::string& name) {
  const std::string raw = read_file(name);
  std::vector<std::string> recs;
  std::size_t p = 0;
  while (p + 8 <= raw.size()) {
    std::uint32_t len = 0, tail = 0;
    std::memcpy(&len, raw.data() + p, 4);
    if (p + 8 + len > raw.size()) break;
    std::memcpy(&tail, raw.data() + p + 4 + len, 4);
    EXPECT_EQ(tail, len);
    recs.emplace_back(raw.substr(p + 4, len));
    p += 8 + len;
  }
  EXPECT_EQ(p, raw.size()) << name << " ends inside a record";
  return recs;
}

std::vector<double> doubles(const std::string& rec) {
  std::vector<double> v(rec.size() / 8);
  std::memcpy(v.data(), rec.data(), v.size() * 8);
  return v;
}

// Two tetrahedra on the face B, C, D: A, B, C, D and B, C, D, E, with the
// mid-edge nodes of the 10-node element shared along that face.
struct TwoTets {
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::vector<int>> elems;
};

TwoTets two_tets(int N) {
  TwoTets m;
  m.xyz = {{0, 0, 0}, {1, 0, 0}, {0.1, 1, 0}, {0, 0.2, 1}, {1.1, 1, 0.9}};
  const std::vector<std::array<int, 4>> corners = {{1, 2, 3, 4}, {2, 3, 4, 5}};
  const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
  std::map<std::pair<int, int>, int> mid;
  for (const auto& cn : corners) {
    std::vector<int> e(cn.begin(), cn.end());
    if (N == 10)
      for (const auto& ed : edges) {
        const int a = cn[ed[0]], b = cn[ed[1]];
        auto [it, added] = mid.try_emplace({std::min(a, b), std::max(a, b)}, 0);
        if (added) {
          std::array<double, 3> x{};
          for (int k = 0; k < 3; ++k) x[k] = 0.5 * (m.xyz[a - 1][k] + m.xyz[b - 1][k]);
          m.xyz.push_back(x);
          it->second = static_cast<int>(m.xyz.size());
        }
        e.push_back(it->second);
      }
    m.elems.push_back(e);
  }
  return m;
}

struct PassCase {
  const char* name;
  int N;
  std::vector<int> fields;       // the fields with equations at every node
  bool then_empty_pass = false;  // a second pass without equations follows
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class TetElementFiles : public ::testing::TestWithParam<PassCase> {};

// The element files of one assembly hold the system the assembly adds: the
// element matrices of the values file, summed over the variables of the
// structure file, give the assembled matrix entry by entry, every element
// lists the equations of all its unknowns, and the last record is the
// assembled right-hand side.
TEST_P(TetElementFiles, ReproduceTheAssembledSystem) {
  const PassCase pc = GetParam();
  const int N = pc.N;
  const TwoTets mesh = two_tets(N);
  ElemFixture f(mesh.xyz, mesh.elems, N, 10 * N + 8);
  f.nel[N] = f.nel[2 * N + 1] = 0;  // type words
  test::number_with_corner_pressure(f, pc.fields, 5);
  const int neq = f.NEQ;
  f.c.GUSM() = 1.3;
  f.c.AMI() = 0.7;
  f.c.AKT() = 0.4;
  f.c.FB3() = -0.2;
  f.c.NSTAC() = 0;
  f.c.DT = 0.25;
  f.c.ALFA = 1.0;
  f.c.IPASS = 1;
  f.c.ITER = 0;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1, 1);
  test::set_levels(f, 1, 5, [&] { return u(rng); });
  const std::vector<double> rhs = f.assemble(ELEM3DTET);
  const auto matrix = f.matrix;
  if (pc.then_empty_pass) {
    // A pass in which no node has an equation assembles nothing and leaves
    // the files of the system before it.
    const std::vector<std::int32_t> id = f.id;
    std::fill(f.id.begin(), f.id.end(), 0);
    f.NEQ = 0;
    f.rhs.clear();
    f.rebind();
    f.c.IPASS = 2;
    f.assemble(ELEM3DTET);
    f.id = id;
  }
  f.units.close_all();

  const std::vector<std::int32_t> st = read_int_records("fort.987");
  ASSERT_GE(st.size(), 7u);
  EXPECT_EQ(st[0], neq);
  ASSERT_EQ(st[1], 2);
  const std::int32_t* ptr = st.data() + 4;
  const std::int32_t* var = st.data() + 7;
  ASSERT_EQ(st.size(), 7u + static_cast<std::size_t>(st[2]));
  EXPECT_EQ(ptr[0], 1);
  EXPECT_EQ(ptr[2], 1 + st[2]);
  std::int64_t sum2 = 0;
  const std::vector<std::string> recs = read_records("fort.988");
  ASSERT_EQ(recs.size(), 3u);
  std::map<std::pair<int, int>, double> K;
  for (int e = 0; e < 2; ++e) {
    const int ne = ptr[e + 1] - ptr[e];
    sum2 += static_cast<std::int64_t>(ne) * ne;
    // The variables are the equations of the element's unknowns: every
    // numbered field at its nodes, the pressure at its pressure corners (the
    // first of a 4-node element, all four of a 10-node one).
    std::vector<int> want;
    for (int k = 0; k < N; ++k) {
      const int node = mesh.elems[e][k];
      for (int fld : pc.fields)
        if (fld != 4 || k < (N == 4 ? 1 : 4)) want.push_back(f.id[11 * (node - 1) + fld - 1]);
    }
    std::vector<int> got(var + ptr[e] - 1, var + ptr[e + 1] - 1);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << "element " << e + 1;
    const std::vector<double> v = doubles(recs[e]);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(ne) * ne) << "element " << e + 1;
    for (int col = 0; col < ne; ++col)
      for (int r = 0; r < ne; ++r)
        K[{var[ptr[e] - 1 + r], var[ptr[e] - 1 + col]}] += v[col * ne + r];
  }
  EXPECT_EQ(st[3], sum2);
  double scale = 0.0;
  for (const auto& [rc, v] : matrix) scale = std::max(scale, std::fabs(v));
  ASSERT_GT(scale, 0.0);
  for (const auto& [rc, v] : matrix) EXPECT_TRUE(K.count(rc)) << rc.first << "," << rc.second;
  for (const auto& [rc, v] : K) {
    const auto it = matrix.find(rc);
    EXPECT_NEAR(v, it == matrix.end() ? 0.0 : it->second, 1e-12 * scale)
        << rc.first << "," << rc.second;
  }
  EXPECT_EQ(doubles(recs[2]), rhs);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, TetElementFiles,
    ::testing::Values(PassCase{"velocities_4", 4, {1, 2, 3}}, PassCase{"flow_4", 4, {1, 2, 3, 4}},
                      PassCase{"flow_10", 10, {1, 2, 3, 4}}, PassCase{"temperature_10", 10, {5}},
                      PassCase{"all_fields_10", 10, {1, 2, 3, 4, 5}},
                      PassCase{"flow_10_then_empty_pass", 10, {1, 2, 3, 4}, true}),
    [](const ::testing::TestParamInfo<PassCase>& i) { return std::string(i.param.name); });

TEST(ElementFiles, NothingWrittenOffTheSparsePath) {
  TempDir dir;
  Units units;
  Switches sw;
  sw.IUELST = 987;
  std::vector<std::int32_t> nel = {1, 2, 3, 4, 1}, id(44, 1);
  ELTSTR(units, sw, IMat(nel.data(), 5, 1), IMat(id.data(), 11, 4), 4, 1, 4, 1);
  units.close_all();
  EXPECT_FALSE(std::filesystem::exists("fort.987"));
}

TEST(ExternalSolver, FailingProgramStopsTheRun) {
  TempDir dir;
  write_file("params.txt", "a\nb\nc\n");
  Units units;
  std::ostringstream screen;
  std::istringstream keys;
  units.set_console(&screen, &keys);
  double v[2];
  EXPECT_THROW(EXTSOL(units, v, 2, "false"), RunStop);
  EXPECT_NE(screen.str().find("FAILED WITH STATUS 1"), std::string::npos) << screen.str();
  // a program that succeeds but leaves no solution file
  EXPECT_THROW(EXTSOL(units, v, 2, "true"), RunStop);
  EXPECT_NE(screen.str().find("DOES NOT HOLD 2 VALUES"), std::string::npos) << screen.str();
}

}  // namespace
}  // namespace flowfe
