// The convergence decision on the decks users run at blood-flow settings,
// each against a twin at a low PENALT (or a tightly converged Newton run):
//   - a run that ends 0 lies within the accuracy it states at its end
//     ("ITS ANSWER IS ACCURATE TO ABOUT", and for a transient what its steps
//     carried), of the twin's largest velocity;
//   - a run whose floor or whose steps' rounding is above the limit ends 3
//     with its answers written, within their statement (past ten times the
//     limit it stops), naming a PENALT, and the same deck at that PENALT
//     ends 0 within its own statement;
//   - a Newton iteration that diverges says so and names no PENALT.
// Modified Newton falling at a rate of 0.93, a Casson viscosity iteration,
// a transient that starts from rest, and a floor just under the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <numbers>
#include <string>

#include "elements/flow2d/flow2d_deck_support.hpp"
#include "verification_support.hpp"

namespace flowfe::verification {
namespace {

using Deck = std::function<std::string(double PENALT)>;

// Kovasznay flow at Re 100 on 24 x 32 4-node penalty elements, viscosity
// 1e-3: steady, or one Crank-Nicolson step of DT from rest with modified
// Newton (IFACT1 = 1) when DT > 0.
Deck kovasznay(double DT, int IFACT1, double EPSTR = 1e-6) {
  return [=](double PENALT) {
    const double Re = 100.0, lambda = 0.5 * Re - std::sqrt(0.25 * Re * Re +
                                                           4.0 * std::pow(std::numbers::pi, 2));
    testing2d::DeckInput s;
    s.title = "KOVASZNAY RE 100";
    s.N = 4;
    s.nx = 24;
    s.ny = 32;
    s.x0 = -0.5;
    s.x1 = 1.0;
    s.y0 = -0.5;
    s.y1 = 1.5;
    s.IPENAL = 1;
    s.PENALT = PENALT;
    s.AMI = 1e-3;
    s.DENS = Re * 1e-3;
    s.MAXIT = DT > 0.0 ? 300 : 30;
    s.EPSTR = EPSTR;
    if (DT > 0.0) {
      s.NSTAC = 0;
      s.DT = DT;
      s.IALFA = 2;
      s.IFACT1 = IFACT1;
    }
    s.bc = [lambda](double x, double y, bool& fu, double& u, bool& fv, double& v) {
      const bool edge = x == -0.5 || x == 1.0 || y == -0.5 || y == 1.5;
      fu = fv = edge;
      const double e = std::exp(lambda * x), t = 2.0 * std::numbers::pi * y;
      u = edge ? 1.0 - e * std::cos(t) : 0.0;
      v = edge ? lambda / (2.0 * std::numbers::pi) * e * std::sin(t) : 0.0;
    };
    return testing2d::write_deck(s);
  };
}

// The Casson duct of 8 x 8 x 2 bricks (verification_support.hpp).
Deck casson(double EPSTR) {
  return [=](double PENALT) { return testing3d::write_deck(casson_duct(PENALT, EPSTR)); };
}

// SI blood along a square duct of side 1 cm on nx x ny x nz 8-node
// penalty bricks, driven by a body force of 0.1: steady (STEPS 0), or from
// rest over STEPS Crank-Nicolson steps of 0.5 s.
Deck duct(int nx, int ny, int nz, int steps, int ISPARS) {
  return [=](double PENALT) {
    testing3d::Deck3Input s;
    s.title = steps > 0 ? "BLOOD DUCT FROM REST, SI" : "BLOOD DUCT, SI";
    s.kind = testing3d::Kind::H8;
    s.nx = nx;
    s.ny = ny;
    s.nz = nz;
    s.x1 = s.y1 = s.z1 = 0.01;
    s.DENS = 1050.0;
    s.AMI = 3.5e-3;
    s.FZ = 0.1;
    s.PENALT = PENALT;
    s.EPSTR = 1e-6;
    s.MAXIT = 30;
    if (steps > 0) {
      s.NSTAC = 0;
      s.NKORP = steps;
      s.DT = 0.5;
      s.IALFA = 2;
    }
    s.ISPARS = ISPARS;
    s.bc = [](double x, double y, double z) {
      testing3d::VelFix f;
      if (x == 0.0 || x == 0.01 || y == 0.0 || y == 0.01) f.fx = f.fy = f.fz = true;
      if (z == 0.0 || z == 0.01) f.fx = f.fy = true;
      return f;
    };
    return testing3d::write_deck(s);
  };
}

// The axisymmetric pipe of 10 x 20 4-node penalty elements (radius 0.5,
// length L), blood: SI (radius 0.005 m) driven from rest by a body force of
// 0.1 over `steps` steps of DT (Crank-Nicolson, or theta 2/3 with IALFA
// 3), both ends open; or CGS (radius 1 cm, length 30 cm) with a parabolic
// inflow of 10 cm/s, steady.
Deck pipe(bool si, int steps, double DT, int ISPARS, int IALFA = 2) {
  return [=](double PENALT) {
    testing2d::DeckInput s;
    s.title = si ? "PIPE FROM REST, SI" : "PIPE WITH AN INFLOW, CGS";
    s.N = 4;
    s.nx = 10;
    s.ny = si ? 20 : 30;
    const double R = si ? 0.005 : 1.0, L = si ? 0.05 : 30.0, U = si ? 0.0 : 10.0;
    s.x1 = R;
    s.y1 = L;
    s.INDAX = 1;
    s.IPENAL = 1;
    s.PENALT = PENALT;
    s.DENS = si ? 1050.0 : 1.05;
    s.AMI = si ? 3.5e-3 : 0.035;
    s.GY = si ? 0.1 : 0.0;
    s.EPSTR = 1e-6;
    s.MAXIT = 30;
    s.ISPARS = ISPARS;
    if (steps > 0) {
      s.NSTAC = 0;
      s.NKORP = steps;
      s.DT = DT;
      s.IALFA = IALFA;
    }
    s.bc = [=](double x, double y, bool& fu, double& u, bool& fv, double& v) {
      const bool wall = x == R, axis = x == 0.0, inlet = y == 0.0,
                 end = si && (y == 0.0 || y == L);
      fu = wall || axis || inlet || end;
      fv = wall || (inlet && !si);
      u = 0.0;
      v = inlet && !wall && !si ? U * (1.0 - (x / R) * (x / R)) : 0.0;
    };
    return testing2d::write_deck(s);
  };
}

// WithinStatement: exit 0 within the accuracy the run states.  KeptAbove:
// exit 3, the answer written and within its statement, naming a PENALT
// that passes (ends 0 within its own statement).  StopsNamingPenalty: an
// estimate past ten times the limit stops the run, naming a PENALT that
// passes.  Diverges: says so and names no PENALT.
enum class Expect { WithinStatement, KeptAbove, StopsNamingPenalty, Diverges };

struct StatedRow {
  const char* name;
  Deck deck;
  double PENALT;
  std::function<std::string()> twin;  // the reference (empty: none)
  int axis;                           // the velocity compared: 1 u, 2 v, 3 w
  Expect expect;
};

void PrintTo(const StatedRow& c, std::ostream* os) { *os << c.name; }

// The number after `key` in `text` (the last one), -1 when there is none.
double number_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.rfind(key);
  return at == std::string::npos ? -1.0 : std::strtod(text.c_str() + at + key.size(), nullptr);
}

// The accuracy a run states at its end: its largest pass's, or what the
// steps of a transient carried when larger.
double stated(const std::string& screen) {
  return std::max(number_after(screen, "ITS ANSWER IS ACCURATE TO ABOUT"),
                  number_after(screen, "CARRY CAME TO"));
}

const std::map<int, double>& velocity(const testing3d::Run3& r, int axis) {
  return axis == 1 ? r.u : axis == 2 ? r.v : r.w;
}

// The largest difference of `got` from `want` over want's largest velocity.
double distance(const testing3d::Run3& got, const testing3d::Run3& want, int axis) {
  double d = 0.0, peak = 0.0;
  for (const auto& [n, w] : velocity(want, axis)) {
    d = std::max(d, std::fabs(velocity(got, axis).at(n) - w));
    peak = std::max(peak, std::fabs(w));
  }
  return d / peak;
}

void expect_within_statement(const StatedRow& c, const testing3d::Run3& r, const char* what,
                             int status = 0) {
  ASSERT_EQ(r.status, status) << tail(r.screen);
  const testing3d::Run3 want = testing3d::run3(c.twin());
  ASSERT_EQ(want.status, 0) << tail(want.screen);
  const double bound = stated(r.screen), d = distance(r, want, c.axis);
  report(c.name, what, d, bound);
  ASSERT_GT(bound, 0.0) << tail(r.screen);
  EXPECT_LE(d, bound) << tail(r.screen);
}

class StatedAccuracy : public ::testing::TestWithParam<StatedRow> {};

TEST_P(StatedAccuracy, RunEndsWithinItsStatementOrStopsWithAnAdviceThatPasses) {
  const StatedRow& c = GetParam();
  const testing3d::Run3 r = testing3d::run3(c.deck(c.PENALT));
  switch (c.expect) {
    case Expect::WithinStatement:
      expect_within_statement(c, r, "|velocity - twin| / largest");
      return;
    case Expect::Diverges:
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.screen.find("THE ITERATION DIVERGES"), std::string::npos) << tail(r.screen);
      EXPECT_EQ(r.screen.find("LOWER PENALT"), std::string::npos) << tail(r.screen);
      return;
    case Expect::KeptAbove:
      expect_within_statement(c, r, "kept above the limit: |velocity - twin| / largest", 3);
      break;
    case Expect::StopsNamingPenalty:
      EXPECT_EQ(r.status, 1) << tail(r.screen);
      break;
  }
  const double named = number_after(r.screen, "THE LARGEST PENALT THAT WOULD PASS IS");
  ASSERT_GT(named, 0.0) << tail(r.screen);
  EXPECT_LT(named, c.PENALT);
  // The PENALT named passes: the deck at that value ends 0 within its own
  // statement.
  const testing3d::Run3 again = testing3d::run3(c.deck(named));
  expect_within_statement(c, again, "at the PENALT named");
}

std::function<std::string()> at(const Deck& d, double PENALT) {
  return [=] { return d(PENALT); };
}

const StatedRow kRows[] = {
    // A floor of 7e-4 with the answer 2.2e-3 off: the estimate of a plane
    // element's error, 1.5 times its floor, is above the limit; the answer
    // is kept.
    {"KovasznayRe100Ratio1e13", kovasznay(0, 0), 1e10, at(kovasznay(0, 0), 1e3), 1,
     Expect::KeptAbove},
    // Ten times that PENALT: past ten times the limit, the answer is lost.
    {"KovasznayRe100Ratio1e14", kovasznay(0, 0), 1e11, at(kovasznay(0, 0), 1e3), 1,
     Expect::StopsNamingPenalty},
    // Modified Newton at a rate of 0.93: its answer carries the floor 15
    // times over, past ten times the limit.
    {"KovasznayCnIfact1Ratio2e12", kovasznay(0.085, 1), 2e9, at(kovasznay(0.085, 0, 1e-10), 1e6),
     1, Expect::StopsNamingPenalty},
    // Modified Newton whose ratio rises (0.21, 0.30, 0.35): it iterates on
    // until its increment, not only its model's rest, lies within the floor.
    {"KovasznayCnIfact1Ratio8e12Dt003", kovasznay(0.03, 1), 8e9,
     at(kovasznay(0.03, 0, 1e-10), 1e6), 1, Expect::WithinStatement},
    // The same at 1e11: a trend whose rest lies within the floor ends the
    // step.
    {"KovasznayCnIfact1Ratio1e11", kovasznay(0.085, 1), 1e8, at(kovasznay(0.085, 0, 1e-10), 1e6),
     1, Expect::WithinStatement},
    // The Casson viscosity iteration at a rate of 0.6 to 0.7, falling
    // steadily into its noise.
    {"CassonCgsPenalt3e11", casson(1e-6), 3e11, at(casson(1e-10), 1e6), 3,
     Expect::WithinStatement},
    {"CassonCgsPenalt1e9", casson(1e-6), 1e9, at(casson(1e-10), 1e6), 3, Expect::WithinStatement},
    // Transients from rest at blood settings: every step settles in its
    // noise, the run judged over its steps.
    {"PipeFromRestSi1e9", pipe(true, 40, 0.5, 0), 1e9, at(pipe(true, 40, 0.5, 0), 3.5e3), 2,
     Expect::WithinStatement},
    {"PipeFromRestSi1e9Sparse", pipe(true, 40, 0.5, 1), 1e9, at(pipe(true, 40, 0.5, 0), 3.5e3), 2,
     Expect::WithinStatement},
    {"PipeFromRestSi1e9ThetaTwoThirds", pipe(true, 40, 0.5, 0, 3), 1e9,
     at(pipe(true, 40, 0.5, 0, 3), 3.5e3), 2, Expect::WithinStatement},
    {"DuctFromRestSi1e9", duct(8, 8, 4, 40, 1), 1e9, at(duct(8, 8, 4, 40, 1), 3.5e3), 3,
     Expect::WithinStatement},
    // Floors of 6e-5 step after step: random roundings that do not add up
    // as copies of one another, on both paths.
    {"Duct4x8x8FromRestSi1e9Sparse", duct(4, 8, 8, 40, 1), 1e9, at(duct(4, 8, 8, 40, 1), 3.5e3),
     3, Expect::WithinStatement},
    {"Duct4x8x8FromRestSi1e9Skyline", duct(4, 8, 8, 40, 0), 1e9, at(duct(4, 8, 8, 40, 1), 3.5e3),
     3, Expect::WithinStatement},
    // A steady duct whose floor, 7.3e-4 of its largest velocity, lies within
    // the limit though the accuracy it states (twice the floor) does not:
    // it runs, 2.2e-4 off.
    {"DuctSteadySi2e9", duct(8, 8, 8, 0, 1), 2e9, at(duct(8, 8, 8, 0, 1), 3.5e3), 3,
     Expect::WithinStatement},
    // Bricks at blood settings whose coherent floor, 1.1e-3, lies above the
    // limit while their answers are 3e-4 off: the random floor of a solid
    // element's rows tracks the error.
    {"DuctSteadySi16x16x32", duct(16, 16, 32, 0, 1), 1e9, at(duct(16, 16, 32, 0, 1), 3.5e3), 3,
     Expect::WithinStatement},
    // A pipe from rest over 60 steps of 0.05 s: the errors the steps carry
    // level off as the flow forgets them.
    {"PipeFromRestSi1e9Long", pipe(true, 60, 0.05, 0), 1e9, at(pipe(true, 60, 0.05, 0), 3.5e3), 2,
     Expect::WithinStatement},
    // At a ratio of 2.9e12 the steps' rounding adds up past the limit: the
    // run goes on and keeps every step.
    {"PipeFromRestSi1e10", pipe(true, 40, 0.25, 1), 1e10, at(pipe(true, 40, 0.25, 0), 3.5e3), 2,
     Expect::KeptAbove},
    // Newton from rest at Re 600 diverges whatever the PENALT.
    {"PipeInflowCgsRe600", pipe(false, 0, 0.0, 0), 1e10, {}, 2, Expect::Diverges},
};

INSTANTIATE_TEST_SUITE_P(Decks, StatedAccuracy, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe::verification
