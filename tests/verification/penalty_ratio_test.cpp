// The convergence decision across the penalty ratios, units and Reynolds
// numbers of real decks, on Kovasznay flow: an exact steady solution of the
// Navier-Stokes equations (u = 1 - e^(lx) cos 2 pi y, v = l/(2 pi) e^(lx)
// sin 2 pi y, l = Re/2 - sqrt(Re^2/4 + 4 pi^2)) on [-0.5, 1] x [-0.5, 1.5],
// its velocity prescribed on the whole boundary, solved from rest with
// 4-node penalty elements.
//   - At Re 40 Newton converges: at every ratio PENALT / viscosity from 1e4
//     to 1e13, in SI-like and CGS-like values (viscosity 1e-3 and 0.035), the
//     answer lies within the discretisation error of the exact flow, or the
//     run stops naming PENALT; the skyline and the sparse path decide alike.
//   - At Re 400 Newton from rest does not converge on this mesh: the run
//     must end nonzero at every ratio (or near the exact flow), never with a
//     wrong answer and exit 0.
// And a duct of Casson blood in CGS units (8-node penalty bricks): its
// viscosity iteration converges linearly at a rate near 0.5, and must run
// on to the tolerance or to the rounding floor of its penalty, whatever
// EPSTR asks, to the answer of a tightly converged run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_cards_support.hpp"
#include "elements/flow2d/flow2d_deck_support.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

struct Kovasznay {
  double Re;
  double lambda() const {
    return 0.5 * Re - std::sqrt(0.25 * Re * Re + 4.0 * std::numbers::pi * std::numbers::pi);
  }
  double u(double x, double y) const {
    return 1.0 - std::exp(lambda() * x) * std::cos(2.0 * std::numbers::pi * y);
  }
  double v(double x, double y) const {
    return lambda() / (2.0 * std::numbers::pi) * std::exp(lambda() * x) *
           std::sin(2.0 * std::numbers::pi * y);
  }
};

struct RatioCase {
  const char* name;
  double Re;
  double AMI;    // viscosity; DENS = Re * AMI (unit velocity and length)
  double ratio;  // PENALT / AMI
  int ISPARS;
  int nx, ny;
  double bound;  // largest |velocity - exact| of a run that ends 0
  // a stop naming PENALT, or an answer kept above the limit naming one, is
  // an answer too
  bool may_stop_on_penalty = false;
  bool must_fail = false;  // Newton from rest cannot converge
};

void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }

testing2d::DeckInput kovasznay_deck(const RatioCase& c) {
  testing2d::DeckInput s;
  s.title = std::string("KOVASZNAY FLOW, ") + c.name;
  s.N = 4;
  s.nx = c.nx;
  s.ny = c.ny;
  s.x0 = -0.5;
  s.x1 = 1.0;
  s.y0 = -0.5;
  s.y1 = 1.5;
  s.IPENAL = 1;
  s.PENALT = c.ratio * c.AMI;
  s.AMI = c.AMI;
  s.DENS = c.Re * c.AMI;
  s.ISPARS = c.ISPARS;
  s.MAXIT = 30;
  s.EPSTR = 1e-6;
  const Kovasznay k{c.Re};
  s.bc = [k](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    const bool edge = x == -0.5 || x == 1.0 || y == -0.5 || y == 1.5;
    fu = fv = edge;
    u = edge ? k.u(x, y) : 0.0;
    v = edge ? k.v(x, y) : 0.0;
  };
  return s;
}

// Largest |velocity - exact| over the nodes, from the graphics file's
// twelve-decimal velocities.
double kovasznay_error(const RatioCase& c, const testing2d::DeckInput& s,
                       const testing2d::RunResult& r) {
  const testing2d::DeckMesh m = testing2d::deck_mesh(s);
  const Kovasznay k{c.Re};
  double e = 0.0;
  for (int n = 1; n <= m.NP; ++n)
    e = std::max({e, std::fabs(r.gu.at(n) - k.u(m.xs[n], m.ys[n])),
                  std::fabs(r.gv.at(n) - k.v(m.xs[n], m.ys[n]))});
  return e;
}

int iterations(const std::string& screen) {
  int n = 0;
  for (std::size_t p = screen.find("ITER="); p != std::string::npos;
       p = screen.find("ITER=", p + 1))
    ++n;
  return n;
}

class VerifyPenaltyRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(VerifyPenaltyRatio, EndsNearTheExactFlowOrStops) {
  const RatioCase& c = GetParam();
  const testing2d::DeckInput s = kovasznay_deck(c);
  const testing2d::RunResult r = testing2d::run_deck(testing2d::write_deck(s));
  const std::string what =
      "iterations " + std::to_string(iterations(r.screen)) + ", exit " + std::to_string(r.status);
  // Kept above the limit: the run ends 3 with its answer written, naming
  // the PENALT that would pass.
  if (r.status == 3) {
    EXPECT_TRUE(c.may_stop_on_penalty) << tail(r.screen);
    EXPECT_NE(r.screen.find("THE LARGEST PENALT THAT WOULD PASS IS"), std::string::npos)
        << tail(r.screen);
    ASSERT_FALSE(r.gu.empty()) << tail(r.screen);
    const double e = kovasznay_error(c, s, r);
    report(c.name, what + ", kept above the limit, |velocity - exact|", e, c.bound);
    EXPECT_LT(e, c.bound) << tail(r.screen);
    return;
  }
  if (r.status != 0) {
    report(c.name, what + ", stopped", 0.0, c.bound);
    const bool named = r.listing.find("LOWER PENALT (FIELD") != std::string::npos;
    const bool limit = r.listing.find("WITHOUT MAKING CONVERGENCE") != std::string::npos;
    // The stop names the largest PENALT that would pass.
    if (named) {
      EXPECT_NE(r.listing.find("THE LARGEST PENALT THAT WOULD PASS IS"), std::string::npos);
    }
    if (c.must_fail)
      EXPECT_TRUE(limit || (c.may_stop_on_penalty && named)) << tail(r.screen);
    else
      EXPECT_TRUE(c.may_stop_on_penalty && named) << tail(r.screen) << tail(r.listing);
    return;
  }
  ASSERT_FALSE(r.gu.empty()) << tail(r.screen);
  const double e = kovasznay_error(c, s, r);
  report(c.name, what + ", |velocity - exact|", e, c.bound);
  EXPECT_LT(e, c.bound) << tail(r.screen);
  // Within the discretisation error is not enough: the answer must be that
  // of the same deck at a ratio of 1e7, to 2e-3.  (Newton converged to
  // EPSTR at a ratio of 1e13 in SI values, had the floor let it, 3.2e-3 off
  // that answer: its residual carries that rounding.)
  RatioCase low = c;
  low.ratio = 1e7;
  low.ISPARS = 0;
  const testing2d::RunResult ref =
      testing2d::run_deck(testing2d::write_deck(kovasznay_deck(low)));
  ASSERT_EQ(ref.status, 0) << tail(ref.screen);
  double d = 0.0;
  for (const auto& [n, u] : ref.gu)
    d = std::max({d, std::fabs(r.gu.at(n) - u), std::fabs(r.gv.at(n) - ref.gv.at(n))});
  report(c.name, "|velocity - velocity at a ratio of 1e7|", d, 2e-3);
  EXPECT_LT(d, 2e-3);
}

constexpr RatioCase kRatioCases[] = {
    {"Re40Ratio1e4Si", 40, 1e-3, 1e4, 0, 24, 32, 2e-2},
    {"Re40Ratio1e7Si", 40, 1e-3, 1e7, 0, 24, 32, 2e-2},
    {"Re40Ratio1e10Si", 40, 1e-3, 1e10, 0, 24, 32, 2e-2},
    {"Re40Ratio1e13Si", 40, 1e-3, 1e13, 0, 24, 32, 2e-2, true},
    {"Re40Ratio1e14Si", 40, 1e-3, 1e14, 0, 24, 32, 2e-2, true},
    {"Re40Ratio1e13SiSparse", 40, 1e-3, 1e13, 1, 24, 32, 2e-2, true},
    {"Re40Ratio1e4Cgs", 40, 0.035, 1e4, 0, 24, 32, 2e-2},
    {"Re40Ratio1e10Cgs", 40, 0.035, 1e10, 0, 24, 32, 2e-2},
    {"Re40Ratio1e13Cgs", 40, 0.035, 1e13, 0, 24, 32, 2e-2, true},
    {"Re40Ratio1e13CgsSparse", 40, 0.035, 1e13, 1, 24, 32, 2e-2, true},
    {"Re40Ratio1e12Sparse", 40, 1e-3, 1e12, 1, 24, 32, 2e-2},
    // Newton from rest at Re 400 must fail at every ratio: at 1e7 and 1e10
    // it reaches MAXIT; at 1e12 the floor of its diverging iterates passes
    // the limit in iteration 7; from 1.7e12 on the floor of the first solve
    // stops it.
    {"Re400Ratio1e7", 400, 1e-3, 1e7, 0, 48, 64, 2e-2, false, true},
    {"Re400Ratio1e10Sparse", 400, 1e-3, 1e10, 1, 48, 64, 2e-2, false, true},
    {"Re400Ratio1e12", 400, 1e-3, 1e12, 0, 48, 64, 2e-2, true, true},
    {"Re400Ratio1e13", 400, 1e-3, 1e13, 0, 48, 64, 2e-2, true, true},
    {"Re400Ratio2p9e12", 400, 3.5e-3, 1e10 / 3.5e-3, 0, 48, 64, 2e-2, true, true},
    {"Re400Ratio1e13Sparse", 400, 1e-3, 1e13, 1, 48, 64, 2e-2, true, true},
    {"Re400Ratio2p9e12Sparse", 400, 3.5e-3, 1e10 / 3.5e-3, 1, 48, 64, 2e-2, true, true},
};

INSTANTIATE_TEST_SUITE_P(Kovasznay, VerifyPenaltyRatio, ::testing::ValuesIn(kRatioCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The rounding floor a run reports or stops on ("ROUNDING FLOOR AT x"), -1
// when it names none.
double reported_floor(const std::string& screen) {
  const std::string key = "ROUNDING FLOOR AT";
  const std::size_t at = screen.find(key);
  return at == std::string::npos ? -1.0 : std::strtod(screen.c_str() + at + key.size(), nullptr);
}

struct PathCase {
  const char* name;
  double Re, AMI, ratio;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class VerifySolverPaths : public ::testing::TestWithParam<PathCase> {};

// The skyline and the sparse path decide alike on the same deck: both run,
// or both stop, on the same rounding floor.  The floor is the system's (the
// spread of its solution under rounding of its data), not either solver's
// own error, which differed up to 14 times between the paths: Re 40 at a
// ratio of 1e13 in CGS values ran on the skyline path and stopped on the
// sparse one.
TEST_P(VerifySolverPaths, DecideAlikeOnTheSameFloor) {
  const PathCase& p = GetParam();
  RatioCase c{p.name, p.Re, p.AMI, p.ratio, 0, 24, 32, 2e-2};
  const testing2d::RunResult skyline =
      testing2d::run_deck(testing2d::write_deck(kovasznay_deck(c)));
  c.ISPARS = 1;
  const testing2d::RunResult sparse =
      testing2d::run_deck(testing2d::write_deck(kovasznay_deck(c)));
  EXPECT_EQ(skyline.status, sparse.status) << tail(skyline.screen) << tail(sparse.screen);
  const double a = reported_floor(skyline.screen), b = reported_floor(sparse.screen);
  report(p.name, "rounding floor, skyline / sparse", a / b, a < 1e-2 ? 1.03 : 1.2);
  ASSERT_GT(a, 0.0) << tail(skyline.screen);
  ASSERT_GT(b, 0.0) << tail(sparse.screen);
  // Each path measures the floor with a solve of its own, whose error is of
  // the floor's size: near the limit of 1e-3 the two agree to 3 % as printed; at a
  // ratio of 1e14 (a floor of 2e-2, far above the limit) to 15 %.
  EXPECT_NEAR(a / b, 1.0, a < 1e-2 ? 0.03 : 0.2);
}

INSTANTIATE_TEST_SUITE_P(Kovasznay, VerifySolverPaths,
                         ::testing::Values(PathCase{"Re40Ratio1e10Cgs", 40, 0.035, 1e10},
                                           PathCase{"Re40Ratio1e12Si", 40, 1e-3, 1e12},
                                           PathCase{"Re40Ratio1e13Cgs", 40, 0.035, 1e13},
                                           PathCase{"Re40Ratio1e13Si", 40, 1e-3, 1e13},
                                           PathCase{"Re40Ratio1e14Si", 40, 1e-3, 1e14}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CassonCase {
  const char* name;
  double PENALT, EPSTR;
};

void PrintTo(const CassonCase& c, std::ostream* os) { *os << c.name; }

class VerifyCasson : public ::testing::TestWithParam<CassonCase> {};

// The reference: PENALT 1e6 (a ratio of 2.9e7, whose floor lies near 1e-9)
// converged to EPSTR 1e-10 (the smallest EPSTR a deck
// takes; below it the default 1e-3 applies) or its floor; the penalty's own error of the velocity, about
// the viscosity over PENALT, is below 1e-7 of it at both penalties.  A
// convergence test blind to the rounding floor stops PENALT 1e9 at an
// increment of 7.7e-4, 2.2e-2 off, whatever EPSTR says.
TEST_P(VerifyCasson, LinearViscosityIterationRunsToTheConvergedAnswer) {
  const CassonCase& c = GetParam();
  const testing3d::Deck3Input ref = casson_duct(1e6, 1e-10);
  const testing3d::Mesh3 m = make_mesh(ref);
  const testing3d::Run3 want = testing3d::run3(write_deck(ref, m));
  ASSERT_EQ(want.status, 0) << tail(want.screen);
  const testing3d::Run3 r = testing3d::run3(write_deck(casson_duct(c.PENALT, c.EPSTR), m));
  ASSERT_EQ(r.status, 0) << tail(r.screen) << tail(r.listing);
  double e = 0.0, peak = 0.0;
  for (int n = 1; n <= m.NP; ++n) {
    e = std::max(e, std::fabs(r.w.at(n) - want.w.at(n)));
    peak = std::max(peak, std::fabs(want.w.at(n)));
  }
  report(c.name, "iterations " + std::to_string(iterations(r.screen)) + ", |w - reference|", e,
         1e-3);
  EXPECT_LT(e, 1e-3) << "peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Cgs, VerifyCasson,
                         ::testing::Values(CassonCase{"Penalt1e9Epstr1e-6", 1e9, 1e-6},
                                           CassonCase{"Penalt1e9Epstr1e-10", 1e9, 1e-10},
                                           CassonCase{"Penalt1e11Epstr1e-6", 1e11, 1e-6}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', 'm');
                           return n;
                         });


// The decision of a pass on the decks artery users run, one row each, on
// both solver paths: a converging deck ends 0 with the answer of its
// low-PENALT twin (within 1e-3 of that answer's largest velocity); a deck
// whose floor puts the accuracy out of reach ends nonzero (or right); a deck
// with a region in which a velocity field is nowhere prescribed stops as a
// singular system, naming that field.
enum class Expect { Converges, StopsOrRight, Singular };

struct DeckRow {
  const char* name;
  std::function<std::string(double PENALT)> deck;  // the deck at a PENALT
  double PENALT, low;  // the PENALT of the row and of its low-PENALT twin
  int axis;            // the velocity compared (1 u, 2 v, 3 w), or the field a stop names
  Expect expect;
};

void PrintTo(const DeckRow& c, std::ostream* os) { *os << c.name; }

// A developed duct flow of blood on 8-node penalty bricks: side 0.01 m in SI
// (density 1050, viscosity 3.5e-3) or 1 cm in CGS (1.05, 0.035), a body
// force along z, walls at rest, open ends.
std::function<std::string(double)> blood_duct(bool si, int n, int ISPARS) {
  return [=](double PENALT) {
    testing3d::Deck3Input s;
    s.title = si ? "BLOOD DUCT, SI" : "BLOOD DUCT, CGS";
    s.kind = testing3d::Kind::H8;
    s.nx = s.ny = s.nz = n;
    const double side = si ? 0.01 : 1.0;
    s.x1 = s.y1 = s.z1 = side;
    s.DENS = si ? 1050.0 : 1.05;
    s.AMI = si ? 3.5e-3 : 0.035;
    s.FZ = si ? 0.1 : 10.0;
    s.PENALT = PENALT;
    s.EPSTR = 1e-6;
    s.MAXIT = 30;
    s.ISPARS = ISPARS;
    s.bc = [side](double x, double y, double z) {
      testing3d::VelFix f;
      if (x == 0.0 || x == side || y == 0.0 || y == side) f.fx = f.fy = f.fz = true;
      if (z == 0.0 || z == side) f.fx = f.fy = true;
      return f;
    };
    return testing3d::write_deck(s);
  };
}

std::function<std::string(double)> kovasznay_re100(int ISPARS) {
  return [=](double PENALT) {
    RatioCase c{"Re100", 100, 1e-3, PENALT / 1e-3, ISPARS, 24, 32, 2e-2};
    return testing2d::write_deck(kovasznay_deck(c));
  };
}

// Two regions of penalty elements that share no node: the first held by
// prescribed velocities, the second by none, or (`half`) by u at one node
// alone, its v (and w) free everywhere; with a body force along y on both
// when `force`.  2x2 4-node quadrilaterals each, or 2x2x2 8-node bricks each.
std::function<std::string(double)> two_regions(bool bricks, bool force, int ISPARS, int MBAND,
                                               bool half = false) {
  return [=](double PENALT) {
    std::ostringstream o;
    const auto i5 = [](long v) { return testing::ifmt(5, v); };
    const auto i10 = [](long v) { return testing::ifmt(10, v); };
    const int g = 3, per = bricks ? g * g * g : g * g;
    o << "TWO REGIONS\n" << i5(2) << "\n" << i10(2 * per);
    for (int v : {1, 1, 1, 1, 0, 1, 1, 0, 0, 0}) o << i5(v);
    o << "\n"
      << i5(1) << i5(0) << i5(0) << i5(30) << "  0.00E+00  1.00E-06" << i5(1) << i5(MBAND)
      << i5(0) << i5(0) << i5(ISPARS) << "\n"
      << i5(1) << i5(0) << "\n"
      << i5(1) << " 1.000E+00\n";
    std::vector<int> inlet;
    for (int region = 0; region < 2; ++region)
      for (int k = 0; k < (bricks ? g : 1); ++k)
        for (int j = 0; j < g; ++j)
          for (int i = 0; i < g; ++i) {
            const int n = 1 + region * per + i + g * (j + g * k);
            const bool held = region == 0 && (i == 0 || i == g - 1);
            if (held && i == 0) inlet.push_back(n);
            const int h = held ? 1 : 0;
            const int hu = half && region == 1 && i + j + k == 0 ? 1 : h;
            o << n << " " << hu << " " << h << " " << (bricks ? h : 1) << " 1 1 1 1 1 1 1 1 "
              << 3 * region + i << " " << j << " " << k << "\n";
          }
    const int cells = bricks ? 8 : 4;
    o << i5(bricks ? 3 : 2) << i10(2 * cells) << i5(0) << i5(0) << i5(0) << "\n";
    char pen[32];
    std::snprintf(pen, sizeof pen, "%10.3E", PENALT);
    o << i5(1) << i5(1) << i5(bricks ? 8 : 4) << pen << "\n";
    int e = 0;
    for (int region = 0; region < 2; ++region)
      for (int k = 0; k < (bricks ? 2 : 1); ++k)
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i) {
            const auto id = [&](int a, int b, int c) {
              return 1 + region * per + a + g * (b + g * c);
            };
            if (bricks)
              o << testing::brick_card(++e, testing::brick_nodes(id, i, j, k), 0) << "\n";
            else
              o << i10(++e) << i10(id(i + 1, j + 1, k)) << i10(id(i, j + 1, k))
                << i10(id(i, j, k)) << i10(id(i + 1, j, k)) << i10(1) << "\n";
          }
    testing::material_cards(o, 1.0, 0, 0);
    testing::gravity_card(o, "%10.3E", 0.0, force ? 1.0 : 0.0, 0.0, 1.0);
    testing::counts_card(o, inlet.size(), 0);
    for (int n : inlet) testing::prescribed_card(o, n, bricks ? 3 : 1, 1.0, "%.1f");
    testing::initial_values_card(o);
    testing::constant_time_function(o);
    o << "STOP\n";
    return o.str();
  };
}

// An axisymmetric annulus 1 < r < 2, 0 < z < 4 of 4-node penalty elements
// (x the radius), driven along the axis by a body force, the axial velocity
// held on both walls and the radial velocity prescribed nowhere: the hoop
// terms of the elements hold it, and the deck runs.
std::function<std::string(double)> annulus_radial_free(int ISPARS) {
  return [=](double PENALT) {
    testing2d::DeckInput s;
    s.title = "ANNULUS, RADIAL VELOCITY FREE";
    s.N = 4;
    s.nx = 4;
    s.ny = 8;
    s.x0 = 1.0;
    s.x1 = 2.0;
    s.y1 = 4.0;
    s.INDAX = 1;
    s.IPENAL = 1;
    s.PENALT = PENALT;
    s.GY = 1.0;
    s.ISPARS = ISPARS;
    s.EPSTR = 1e-6;
    s.bc = [](double x, double, bool& fu, double& u, bool& fv, double& v) {
      fu = false;
      fv = x == 1.0 || x == 2.0;
      u = v = 0.0;
    };
    return testing2d::write_deck(s);
  };
}

class VerifyFloorDecision : public ::testing::TestWithParam<DeckRow> {};

TEST_P(VerifyFloorDecision, EndsAsTheDeckDeserves) {
  const DeckRow& c = GetParam();
  const testing3d::Run3 r = testing3d::run3(c.deck(c.PENALT));
  if (c.expect == Expect::Singular) {
    EXPECT_NE(r.status, 0) << tail(r.screen);
    const std::string stop =
        " SINGULAR SYSTEM: THE SOLUTION AT FIELD  " + std::to_string(c.axis) + " OF NODE";
    EXPECT_NE(r.screen.find(stop), std::string::npos) << tail(r.screen);
    EXPECT_NE(r.listing.find(stop), std::string::npos);
    EXPECT_EQ(r.screen.find("LOWER PENALT"), std::string::npos) << tail(r.screen);
    return;
  }
  const testing3d::Run3 low = testing3d::run3(c.deck(c.low));
  ASSERT_EQ(low.status, 0) << tail(low.screen);
  const auto& want = c.axis == 3 ? low.w : c.axis == 2 ? low.v : low.u;
  const auto& got = c.axis == 3 ? r.w : c.axis == 2 ? r.v : r.u;
  if (r.status != 0) {
    report(c.name, "stopped, iterations " + std::to_string(iterations(r.screen)), 0.0, 1e-3);
    EXPECT_EQ(c.expect, Expect::StopsOrRight) << tail(r.screen);
    return;
  }
  double d = 0.0, peak = 0.0;
  for (const auto& [n, w] : want) {
    d = std::max(d, std::fabs(got.at(n) - w));
    peak = std::max(peak, std::fabs(w));
  }
  report(c.name, "|velocity - low PENALT| / largest", d / peak, 1e-3);
  EXPECT_LT(d, 1e-3 * peak) << tail(r.screen);
}

const DeckRow kDeckRows[] = {
    // The system at rest has a floor of 1.9e-3: a run that judged the first
    // increment by it alone would stop at iteration 0.
    {"KovasznayRe100Ratio1e12", kovasznay_re100(0), 1e9, 1e3, 1, Expect::Converges},
    {"KovasznayRe100Ratio1e12Sparse", kovasznay_re100(1), 1e9, 1e3, 1, Expect::Converges},
    {"DuctSiPenalt1e9", blood_duct(true, 8, 0), 1e9, 3.5e3, 3, Expect::Converges},
    {"DuctSiPenalt1e9Sparse", blood_duct(true, 8, 1), 1e9, 3.5e3, 3, Expect::Converges},
    {"DuctCgsPenalt1e10Sparse", blood_duct(false, 8, 1), 1e10, 3.5e4, 3, Expect::Converges},
    {"DuctSiRatio2p9e12", blood_duct(true, 8, 0), 1e10, 3.5e3, 3, Expect::StopsOrRight},
    {"DuctSiRatio2p9e12Sparse", blood_duct(true, 8, 1), 1e10, 3.5e3, 3, Expect::StopsOrRight},
    // The fault caught: ending 0 with the free region silently 0, or advising
    // LOWER PENALT with a body force on it.
    {"TwoQuadRegions", two_regions(false, false, 0, 0), 1e6, 0, 1, Expect::Singular},
    {"TwoQuadRegionsForceMband1", two_regions(false, true, 0, 1), 1e6, 0, 1, Expect::Singular},
    {"TwoQuadRegionsSparse", two_regions(false, false, 1, 0), 1e6, 0, 1, Expect::Singular},
    {"TwoBrickRegions", two_regions(true, false, 0, 0), 1e6, 0, 1, Expect::Singular},
    {"TwoBrickRegionsForceSparse", two_regions(true, true, 1, 0), 1e6, 0, 1, Expect::Singular},
    // A second region held in u at one node, its v (and w) free everywhere.
    // The fault caught: ending 0 with v = 0 there, or (loaded along y)
    // advising LOWER PENALT, naming 9e2 (quadrilaterals, skyline), 2e2
    // (sparse), 3e2 (bricks, sparse).
    {"HalfHeldQuadRegion", two_regions(false, false, 0, 0, true), 1e6, 0, 2, Expect::Singular},
    {"HalfHeldQuadRegionForceMband1", two_regions(false, true, 0, 1, true), 1e6, 0, 2,
     Expect::Singular},
    {"HalfHeldQuadRegionForceSparse", two_regions(false, true, 1, 0, true), 1e6, 0, 2,
     Expect::Singular},
    {"HalfHeldBrickRegionForce", two_regions(true, true, 0, 0, true), 1e6, 0, 2,
     Expect::Singular},
    {"HalfHeldBrickRegionMband1", two_regions(true, false, 0, 1, true), 1e6, 0, 2,
     Expect::Singular},
    {"HalfHeldBrickRegionSparse", two_regions(true, false, 1, 0, true), 1e6, 0, 2,
     Expect::Singular},
    // A field prescribed nowhere that the elements hold all the same runs.
    {"AnnulusRadialFree", annulus_radial_free(0), 1e8, 1e6, 2, Expect::Converges},
    {"AnnulusRadialFreeSparse", annulus_radial_free(1), 1e8, 1e6, 2, Expect::Converges},
};

INSTANTIATE_TEST_SUITE_P(Decks, VerifyFloorDecision, ::testing::ValuesIn(kDeckRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe::verification
