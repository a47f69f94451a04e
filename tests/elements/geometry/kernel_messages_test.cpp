// What the point kernels print for bad elements, and what they return then.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "elements/geometry/point_routines_2d.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "elements/geometry/tet_kernels.hpp"

namespace flowfe {
namespace {

constexpr double NODE_R[9] = {1, -1, -1, 1, 0, -1, 0, 1, 0};
constexpr double NODE_S[9] = {1, 1, -1, -1, 1, 0, -1, 0, 0};

std::string line(std::initializer_list<fio::Item> items) { return fio::list_write(items) + "\n"; }
std::string rec(std::string_view layout, std::initializer_list<fio::Item> items) {
  std::string s;
  for (const auto& r : fio::format(layout, items)) s += r + "\n";
  return s;
}

class KernelMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    units.set_console(&screen, nullptr);
    units.open(56, "listing.lst");
  }
  std::string listing() {
    units.flush_all();
    return read_file("listing.lst");
  }
  TempDir dir;
  std::ostringstream screen;
  Units units;
};

// The square with its nodes listed clockwise: DET = -1, the report on the
// screen and the listing, and every output still returned.
TEST_F(KernelMessages, QuadNegativeDeterminant) {
  std::array<double, 4> x{}, y{};
  for (int k = 0; k < 4; ++k) x[k] = NODE_R[k], y[k] = -NODE_S[k];  // mirrored: clockwise
  std::array<double, 24> uel{};
  for (int k = 0; k < 4; ++k) uel[k] = x[k];  // vx = x
  QuadPointIn in;
  in.R = 0.2;
  in.S = 0.1;
  in.UEL = uel.data();
  in.X = x.data();
  in.Y = y.data();
  in.N = 4;
  in.NBREL = 12;
  QuadPointOut o;
  SHPQ9(units, in, o);
  EXPECT_EQ(o.DET, -1.0);
  EXPECT_NEAR(o.DVXDX, 1.0, 1e-15);
  const std::string two = line({"DETERMINANTE = ", -1.0}) +
                          line({"DETERMINANTE LESS THEN ZERO FOR ELEMENT NUMBER  ", 12});
  EXPECT_EQ(screen.str(), two);
  std::string table = two + line({"      NODES:       COORDINATES (X,Y):  "});
  for (int k = 0; k < 4; ++k) table += rec("(I10,3X,2D13.5)", {k + 1, x[k], y[k]});
  EXPECT_EQ(listing(), table);
}

// A collapsed element (DET = 0): the same report, zero derivatives, nothing
// infinite.
TEST_F(KernelMessages, QuadZeroDeterminant) {
  for (int N : {4, 9}) {
    screen.str("");
    std::array<double, 9> x{}, y{};
    for (int k = 0; k < N; ++k) x[k] = NODE_R[k], y[k] = 2 * NODE_R[k];  // all on a line
    std::array<double, 5 * 9 + 4> uel{};
    for (int k = 0; k < N; ++k) uel[k] = 1.0 + k, uel[N + k] = 2.0;
    QuadPointIn in;
    in.R = 1.0;
    in.S = 0.3;
    in.KIND = 1;
    in.UEL = uel.data();
    in.X = x.data();
    in.Y = y.data();
    in.N = N;
    in.PENALT = 1e6;
    in.NBREL = 3;
    QuadPointOut o;
    SHPQ9(units, in, o);
    EXPECT_EQ(o.DET, 0.0);
    for (int k = 0; k < N; ++k) {
      EXPECT_EQ(o.SHDX[k], 0.0);
      EXPECT_EQ(o.SHDY[k], 0.0);
    }
    for (double v : {o.VX, o.VY, o.DVXDX, o.DL, o.ANX, o.ANY, o.PGP, o.WSR2D[0], o.WSR2D[1]})
      EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(screen.str(), line({"DETERMINANTE = ", 0.0}) +
                                line({"DETERMINANTE LESS THEN ZERO FOR ELEMENT NUMBER  ", 3}));
  }
}

TEST_F(KernelMessages, PlateKernelNegativeDeterminant) {
  std::array<double, 4> x{}, y{};
  for (int k = 0; k < 4; ++k) x[k] = -NODE_R[k], y[k] = NODE_S[k];
  QuadPlateOut o;
  SHPQ9S(units, 0.0, 0.0, x.data(), y.data(), 4, 8, o);
  EXPECT_EQ(o.DET, -1.0);
  EXPECT_EQ(screen.str(),
            line({"DETERMINANT LESS THEN ZERO!!!"}) + line({"FOR ELEMENT NUMBER ", 8}));
  EXPECT_EQ(listing(), "");
}

// Pure shear vx = y: gamma = 1 and AMIGP = 0.7865^2, printed on IVUNIT.
TEST_F(KernelMessages, CassonViscosityOfPureShear) {
  Visc2dWords w;
  w.NDESC = 4;
  w.IVUNIT = 56;
  std::array<double, 4> x{}, y{};
  for (int k = 0; k < 4; ++k) x[k] = NODE_R[k], y[k] = NODE_S[k];
  std::array<double, 24> uel{};
  for (int k = 0; k < 4; ++k) uel[k] = y[k];
  QuadPointIn in;
  in.UEL = uel.data();
  in.X = x.data();
  in.Y = y.data();
  QuadPointOut o;
  SHPQ9(units, in, o);
  VISC2D(units, o.SHDX.data(), o.SHDY.data(), uel.data(), w);
  EXPECT_NEAR(w.AMIGP, 0.61858225, 1e-15);
  EXPECT_EQ(listing(), line({"GAMA= ", 1.0, " AMI= ", w.AMIGP}));
}

// Tetrahedra: reference corners, mid-edge nodes at the edge middles.
struct Tet {
  int N;
  std::array<double, 63> xyzel{};
  std::array<double, 38> uel{};
  double& x(int k, int j) { return xyzel[(k - 1) + 21 * (j - 1)]; }
};
constexpr double TNODE[10][3] = {{0, 0, 0},     {1, 0, 0},     {0, 1, 0},   {0, 0, 1},
                                 {0.5, 0, 0},   {0.5, 0.5, 0}, {0, 0.5, 0}, {0.5, 0, 0.5},
                                 {0, 0.5, 0.5}, {0, 0, 0.5}};
Tet make_tet(int N, bool swap34, bool flat) {
  Tet t{N};
  for (int k = 1; k <= N; ++k) {
    const double* p = (N == 5 && k == 5) ? nullptr : TNODE[k - 1];
    for (int j = 1; j <= 3; ++j) t.x(k, j) = p ? p[j - 1] : 0.25;
    if (flat) t.x(k, 3) = 0.0;
  }
  if (swap34)
    for (int j = 1; j <= 3; ++j) std::swap(t.x(3, j), t.x(4, j));
  for (double& u : t.uel) u = 1.0;
  return t;
}
TetPointIn tet_in(const Tet& t) {
  TetPointIn in;
  in.R = in.S = in.T = 0.2;
  in.XYZEL = t.xyzel.data();
  in.UEL = t.uel.data();
  in.N = t.N;
  in.NBREL = 31;
  return in;
}

// A 10-node element with nodes 3 and 4 swapped has a negative volume: the run
// stops with "negative volume" and the element number.
TEST_F(KernelMessages, TenNodeNegativeVolumeStops) {
  Tet t = make_tet(10, true, false);
  TetPointOut o;
  EXPECT_THROW(SHPT10(units, tet_in(t), o), RunStop);
  EXPECT_EQ(screen.str(), line({"negative volume", 31}));
}

// A 10-node element whose mid-edge node 5 lies far outside its edge is folded:
// the Jacobian at the point has the other sign than the corner volume, and
// the run stops instead of weighting the point by |det J|.
TEST_F(KernelMessages, TenNodeElementFoldedByACurvedEdgeStops) {
  Tet t = make_tet(10, false, false);
  t.x(5, 1) = -2.0;
  TetPointOut o;
  EXPECT_THROW(SHPT10(units, tet_in(t), o), RunStop);
  EXPECT_EQ(screen.str(), line({"negative Jacobian at a point of element", 31}));
  // The same edge bowed outwards a little is a valid curved element.
  screen.str("");
  t.x(5, 1) = 0.5;
  t.x(5, 2) = -0.1;
  EXPECT_NO_THROW(SHPT10(units, tet_in(t), o));
  EXPECT_EQ(screen.str(), "");
  EXPECT_GT(o.DET, 0.0);
}

// The 4- and 5-node kernels warn and go on with the negative volume; the face
// kernels pass it silently.
TEST_F(KernelMessages, FourNodeNegativeVolumeWarns) {
  for (int N : {4, 5}) {
    screen.str("");
    Tet t = make_tet(N, true, false);
    TetPointOut o;
    N == 4 ? SHPT4(units, tet_in(t), o) : SHPT4B(units, tet_in(t), o);
    EXPECT_EQ(o.DET, -0.1666666716337204);
    EXPECT_EQ(screen.str(), line({"WARNING: negative volume for element", 31}));
  }
}

// |det J| below 1e-15 (a flat element): the message; the 10-node kernels give
// up the point with every output zero, the others go on.
TEST_F(KernelMessages, FlatTetrahedra) {
  for (int N : {4, 5, 10}) {
    SCOPED_TRACE(N);
    screen.str("");
    Tet t = make_tet(N, false, true);
    TetPointOut o;
    o.VX = 5.0;
    o.SHF.fill(3.0);
    N == 4   ? SHPT4(units, tet_in(t), o)
    : N == 5 ? SHPT4B(units, tet_in(t), o)
             : SHPT10(units, tet_in(t), o);
    EXPECT_EQ(screen.str(), line({"determinante less then zero for element", 31}));
    EXPECT_EQ(o.DET, 0.0);
    if (N == 10) {
      for (double v : o.SHF) EXPECT_EQ(v, 0.0);
      for (double v : o.SHD3) EXPECT_EQ(v, 0.0);
      for (double v : o.SHFP) EXPECT_EQ(v, 0.0);
      EXPECT_EQ(o.VX, 0.0);
    } else {
      EXPECT_NEAR(o.VX, 1.0, 1e-15);  // went on
    }
  }
  // The face kernel of the 10-node element likewise.
  screen.str("");
  Tet t = make_tet(10, false, true);
  std::array<double, 12> c{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  TetPointIn in = tet_in(t);
  in.COORD = RMat(c.data(), 3, 4);
  in.FACE3 = {1, 2, 3};
  in.AMI = 1.0;
  TetPointOut o;
  o.TX = 4.0;
  EXPECT_TRUE(SHPT10F(units, in, o));
  EXPECT_EQ(o.TX, 0.0);
  EXPECT_EQ(o.DET, 0.0);
  EXPECT_EQ(screen.str(), line({"determinante less then zero for element", 31}));
}

// Collinear face nodes: message, zero traction, and the caller skips the face.
TEST_F(KernelMessages, CollinearFaceNodes) {
  for (int N : {5, 10}) {
    screen.str("");
    Tet t = make_tet(N, false, false);
    std::array<double, 12> c{0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 1};
    TetPointIn in = tet_in(t);
    in.COORD = RMat(c.data(), 3, 4);
    in.FACE3 = {1, 2, 3};
    in.AMI = 1.0;
    TetPointOut o;
    const bool ok = N == 10 ? SHPT10F(units, in, o) : SHPT4BF(units, in, o);
    EXPECT_FALSE(ok);
    EXPECT_EQ(o.TX, 0.0);
    EXPECT_EQ(o.TY, 0.0);
    EXPECT_EQ(o.TZ, 0.0);
    EXPECT_EQ(screen.str(), line({"COLLINEAR FACE NODES FOR ELEMENT", 31, 1, 2, 3}));
  }
}

}  // namespace
}  // namespace flowfe
