// End-to-end runs of the program on two-dimensional decks, checked against
// analytic flows and published cavity values.  The listing prints the nodal
// values with five significant digits (D13.5), which bounds the comparisons;
// the element-level flow tests check the same flows to 1e-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/test_dir_support.hpp"
#include "core/text_count.hpp"
#include "flow2d_deck_support.hpp"

using namespace flowfe::testing2d;

using flowfe::testing::count_of;

namespace {

std::string tail_of(const std::string& s) {
  return s.size() > 1500 ? s.substr(s.size() - 1500) : s;
}

// Fails a test whose run stopped, reached a part of the program that it does
// not run, or listed no nodal tables.
#define ASSERT_RUN_OK(r)                                                                         \
  do {                                                                                           \
    ASSERT_EQ((r).screen.find("NOT IN THIS BUILD"), std::string::npos) << tail_of((r).screen);   \
    ASSERT_EQ((r).listing.find("NOT IN THIS BUILD"), std::string::npos) << tail_of((r).listing); \
    ASSERT_EQ((r).status, 0) << tail_of((r).screen);                                             \
    ASSERT_FALSE((r).u.empty()) << "no nodal tables in the listing";                             \
  } while (0)

// Listing precision: five significant digits.
void near5(double got, double want, double scale, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-5 * scale) << what;
}

DeckInput channel_deck(int N, int nx, int ny, double (*profile)(double)) {
  DeckInput s;
  s.N = N;
  s.nx = nx;
  s.ny = ny;
  s.x1 = 2.0;
  s.bc = [profile](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (y == 0.0 || y == 1.0 || x == 0.0) {
      fu = fv = true;
      u = (x == 0.0 || y == 1.0) ? profile(y) : 0.0;
      v = 0.0;
    }
  };
  return s;
}

double couette(double y) { return y; }
double poiseuille(double y) { return 4 * y * (1 - y); }
double plug(double y) { return y > 0.0 && y < 1.0 ? 1.0 : 0.0; }

TEST(Elem2DDeck, PlaneCouette) {
  const DeckInput s = channel_deck(9, 3, 2, couette);
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_RUN_OK(r);
  for (int n = 1; n <= d.NP; ++n) {
    near5(r.u.at(n), d.ys[n], 1.0, "u at node " + std::to_string(n));
    near5(r.v.at(n), 0.0, 1.0, "v");
    near5(r.p.at(n), 0.0, 1.0, "p");
  }
}

TEST(Elem2DDeck, PlanePoiseuilleMixedNineNode) {
  // u = 4y(1-y), p = 8 mu U (L - x) / h^2: both in the element's spaces, so
  // exact up to the single-precision Gauss constants.  Checked in the
  // graphics file's results (velocities with twelve decimals, pressures with
  // six digits) and in the listing tables.
  DeckInput s = channel_deck(9, 4, 2, poiseuille);
  s.DENS = 1.0;
  s.AMI = 0.5;
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_RUN_OK(r);
  ASSERT_EQ(r.gu.size(), static_cast<std::size_t>(d.NP));
  for (int ix = 0; ix < d.gx; ++ix)
    for (int iy = 0; iy < d.gy; ++iy) {
      const int n = d.node(ix, iy);
      const std::string at = " at node " + std::to_string(n);
      EXPECT_NEAR(r.gu.at(n), poiseuille(d.ys[n]), 1e-6) << "u" << at;
      EXPECT_NEAR(r.gv.at(n), 0.0, 1e-6) << "v" << at;
      near5(r.u.at(n), poiseuille(d.ys[n]), 1.0, "listed u" + at);
      if (ix % 2 == 0 && iy % 2 == 0) {
        const double p = 4.0 * (2.0 - d.xs[n]);
        EXPECT_NEAR(r.gp.at(n), p, 1e-6 + 5e-6 * p) << "p" << at;
        near5(r.p.at(n), p, 8.0, "listed p" + at);
      }
    }
}

TEST(Elem2DDeck, PlanePoiseuillePenaltyFourNode) {
  // Velocity converges as the mesh is refined; the listed pressure (the
  // average of the element pressures at the nodes) is linear inside.
  double last = 1e30;
  for (int nx : {4, 8}) {
    DeckInput s = channel_deck(4, nx, nx / 2, poiseuille);
    s.IPENAL = 1;
    s.PENALT = 1.0e6;
    const DeckMesh d = deck_mesh(s);
    const RunResult r = run_deck(write_deck(s));
    ASSERT_RUN_OK(r);
    double err = 0;
    for (int n = 1; n <= d.NP; ++n)
      err = std::max(err, std::fabs(r.u.at(n) - poiseuille(d.ys[n])));
    EXPECT_LT(err, 1e-3) << nx;
    EXPECT_LE(err, last + 2e-5) << nx;
    last = err;
    for (int ix = 1; ix + 1 < d.gx; ++ix) {
      const int n = d.node(ix, nx / 4);
      EXPECT_NEAR(r.p.at(n), 8.0 * (2.0 - d.xs[n]), 2e-3 * 16) << "nx " << nx << " x " << d.xs[n];
    }
  }
}

// The system's rounding floor that each factorisation measures, against
// EPSTR, on the 4-node penalty channel at three penalty ratios: far below
// EPSTR nothing is said; above EPSTR the run says so once, on the screen and
// in the listing, with the floor, EPSTR and the ratio, and converges to the
// flow; above the least accuracy an answer may carry it stops, naming the
// cards of PENALT and of the viscosity by their deck lines.
struct FloorCase {
  const char* name;
  double PENALT;  // the viscosity is 1
  double EPSTR;
  bool reported, stops;
};

void PrintTo(const FloorCase& c, std::ostream* os) { *os << c.name; }

class MeasuredFloor : public ::testing::TestWithParam<FloorCase> {};

TEST_P(MeasuredFloor, IsReportedAboveEpstrAndStopsWhereUnreachable) {
  const FloorCase& c = GetParam();
  DeckInput s = channel_deck(4, 8, 4, poiseuille);
  s.IPENAL = 1;
  s.PENALT = c.PENALT;
  s.EPSTR = c.EPSTR;
  const std::string deck = write_deck(s);
  const RunResult r = run_deck(deck);
  const std::string report = "MEASURES ITS ROUNDING FLOOR AT";
  EXPECT_EQ(count_of(r.screen, report), c.reported || c.stops ? 1 : 0) << tail_of(r.screen);
  EXPECT_EQ(count_of(r.listing, report), c.reported || c.stops ? 1 : 0);
  if (c.stops) {
    EXPECT_NE(r.status, 0);
    const std::string penalt =
        "THE PENALTY RATIO PENALT / VISCOSITY IS  1.00E+16: LOWER PENALT "
        "(FIELD 4 OF THE SECOND ELEMENT GROUP CARD, LINE";
    const std::string ami =
        "OR RAISE THE VISCOSITY AMI (FIELD 4 OF THE GRAVITY AND VISCOSITY "
        "CARD, LINE";
    const auto at_penalt = r.listing.find(penalt), at_ami = r.listing.find(ami);
    ASSERT_NE(at_penalt, std::string::npos) << tail_of(r.listing);
    ASSERT_NE(at_ami, std::string::npos) << tail_of(r.listing);
    // The lines named hold those cards: PENALT in columns 16-25, AMI in 31-40.
    auto deck_line = [&](std::size_t k) {
      std::istringstream in(deck);
      std::string line;
      for (std::size_t i = 0; i < k && std::getline(in, line);) ++i;
      return line;
    };
    const std::string pl = deck_line(std::stoul(r.listing.substr(at_penalt + penalt.size(), 6)));
    const std::string al = deck_line(std::stoul(r.listing.substr(at_ami + ami.size(), 6)));
    EXPECT_EQ(std::stod(pl.substr(15, 10)), 1e16) << pl;
    EXPECT_EQ(std::stod(al.substr(30, 10)), 1.0) << al;
    EXPECT_EQ(r.listing.find("END OF CALCULATION"), std::string::npos);
    return;
  }
  ASSERT_RUN_OK(r);
  if (c.reported) {
    EXPECT_NE(r.screen.find("OF THE SOLUTION (PENALT / VISCOSITY =  1.00E+12)\n THE ITERATIONS "
                            "CONVERGE AT THAT FLOOR: THE ANSWER IS ACCURATE TO ABOUT"),
              std::string::npos)
        << tail_of(r.screen);
    EXPECT_NE(r.screen.find(", ABOVE EPSTR =  1.00E-10\n"), std::string::npos);
  }
  const DeckMesh d = deck_mesh(s);
  double err = 0;
  for (int n = 1; n <= d.NP; ++n)
    err = std::max(err, std::fabs(r.gu.at(n) - poiseuille(d.ys[n])));
  EXPECT_LT(err, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(
    PenaltyRatios, MeasuredFloor,
    ::testing::Values(FloorCase{"FarBelowEpstr", 1e6, 1e-8, false, false},
                      FloorCase{"AboveEpstrReported", 1e12, 1e-10, true, false},
                      FloorCase{"UnreachableStopsNamingTheCards", 1e16, 1e-6, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Elem2DDeck, AxisymmetricHagenPoiseuille) {
  // x the radius 0..1, y the axis 0..2: vy = 1 - r^2, p = 4 mu (L - z).
  DeckInput s;
  s.N = 9;
  s.nx = 2;
  s.ny = 4;
  s.y1 = 2.0;
  s.INDAX = 1;
  s.bc = [](double r, double z, bool& fu, double& u, bool& fv, double& v) {
    if (r == 0.0) {
      fu = true;
      u = 0.0;
    }
    if (r == 1.0 || z == 0.0) {
      fu = fv = true;
      u = 0.0;
      v = 1 - r * r;
    }
  };
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_RUN_OK(r);
  ASSERT_EQ(r.gu.size(), static_cast<std::size_t>(d.NP));
  for (int ix = 0; ix < d.gx; ++ix)
    for (int iy = 0; iy < d.gy; ++iy) {
      const int n = d.node(ix, iy);
      const std::string at = " at node " + std::to_string(n);
      EXPECT_NEAR(r.gu.at(n), 0.0, 1e-6) << "vr" << at;
      EXPECT_NEAR(r.gv.at(n), 1 - d.xs[n] * d.xs[n], 1e-6) << "vz" << at;
      if (ix % 2 == 0 && iy % 2 == 0) {
        const double p = 4.0 * (2.0 - d.ys[n]);
        EXPECT_NEAR(r.gp.at(n), p, 1e-6 + 5e-6 * p) << "p" << at;
      }
    }
}

TEST(Elem2DDeck, HydrostaticPressure) {
  DeckInput s;
  s.N = 9;
  s.DENS = 2.0;
  s.GY = -9.81;
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0 || x == 1.0 || y == 0.0) fu = fv = true, u = v = 0.0;
  };
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_RUN_OK(r);
  for (int ix = 0; ix < d.gx; ix += 2)
    for (int iy = 0; iy < d.gy; iy += 2) {
      const int n = d.node(ix, iy);
      near5(r.p.at(n), 2.0 * 9.81 * (1.0 - d.ys[n]), 20.0, "p at node " + std::to_string(n));
      near5(r.u.at(n), 0.0, 1.0, "u");
      near5(r.v.at(n), 0.0, 1.0, "v");
    }
}

TEST(Elem2DDeck, AssemblyPathsGiveTheSameAnswer) {
  // A developing flow behind a plug inlet (not in the element's spaces), with
  // some convection, mild enough for the symmetric part of the tangent.
  DeckInput base = channel_deck(9, 4, 2, plug);
  base.DENS = 1.0;
  base.AMI = 0.2;
  const RunResult ref = run_deck(write_deck(base));
  ASSERT_RUN_OK(ref);
  struct Case {
    int isymsk, ifact1, ispars;
  };
  // IFACT1 = 1 keeps the factor of the first iteration on both paths: the
  // sparse path factorises once and takes the skyline path's iterations.
  long modified_newton = -1;
  for (Case c : {Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{0, 1, 1}}) {
    DeckInput s = base;
    s.ISYMSK = c.isymsk;
    s.IFACT1 = c.ifact1;
    s.ISPARS = c.ispars;
    s.MAXIT = 60;
    const RunResult r = run_deck(write_deck(s));
    ASSERT_RUN_OK(r);
    SCOPED_TRACE(std::to_string(c.isymsk) + std::to_string(c.ifact1) + std::to_string(c.ispars));
    const long iterations = count_of(r.screen, " ITER= ");
    if (c.ispars == 1) {
      EXPECT_NE(r.screen.find("Nonzero count"), std::string::npos);
      EXPECT_EQ(count_of(r.screen, "Starting factorization..."),
                c.ifact1 == 1 ? 1 : iterations - 1);
    }
    if (c.ifact1 == 1 && c.ispars == 0) modified_newton = iterations;
    if (c.ifact1 == 1 && c.ispars == 1) {
      EXPECT_EQ(iterations, modified_newton);
      EXPECT_GT(iterations, count_of(ref.screen, " ITER= "));
    }
    ASSERT_EQ(r.gu.size(), ref.gu.size());
    for (const auto& [n, val] : ref.gu) EXPECT_NEAR(r.gu.at(n), val, 1e-6) << "u " << n;
    for (const auto& [n, val] : ref.gv) EXPECT_NEAR(r.gv.at(n), val, 1e-6) << "v " << n;
    for (const auto& [n, val] : ref.gp) EXPECT_NEAR(r.gp.at(n), val, 1e-5 * (1 + std::fabs(val)));
  }
}

// Grid rows numbered from the no-slip bottom up: a node-order numbering of
// the 9-node elements meets pressure equations before the velocities they
// couple to, where the skyline factorisation meets zero pivots.  The input
// stage sees it and numbers each pressure after the velocities of its
// elements, as MBAND = 1 does, saying so in the listing: the skyline path
// meets no zero pivot and converges to the sparse path's answer, on the
// profile of MBAND = 1.  A run that kept the node order and its zero pivots
// (stalling or converging elsewhere) fails.
TEST(Elem2DDeck, DelayedPressureNumberingOnTheSkylinePath) {
  DeckInput base = channel_deck(9, 4, 2, plug);
  base.DENS = 1.0;
  base.AMI = 0.2;
  base.rows_in_order = true;
  auto nwk = [](const std::string& listing) {
    const auto at = listing.find("NWK=");
    return at == std::string::npos ? -1L : std::stol(listing.substr(at + 4, 12));
  };
  const std::string note = "EACH PRESSURE IS NUMBERED AFTER THE VELOCITIES OF ITS ELEMENTS";
  DeckInput plain = base;
  plain.MAXIT = 3;
  const RunResult r0 = run_deck(write_deck(plain));
  ASSERT_RUN_OK(r0);
  EXPECT_EQ(count_of(r0.listing, note), 1);
  EXPECT_EQ(count_of(r0.screen, "ZERO PIVOT"), 0);
  DeckInput sparse = base;
  sparse.ISPARS = 1;
  const RunResult ref = run_deck(write_deck(sparse));
  ASSERT_RUN_OK(ref);
  EXPECT_EQ(count_of(ref.listing, note), 0);  // the sparse path needs no order
  DeckInput delayed = base;
  delayed.MBAND = 1;
  const RunResult r = run_deck(write_deck(delayed));
  ASSERT_RUN_OK(r);
  EXPECT_EQ(count_of(r.screen, "ZERO PIVOT"), 0);
  EXPECT_EQ(count_of(r.listing, note), 0);
  EXPECT_GT(nwk(r.listing), 0);
  EXPECT_EQ(nwk(r0.listing), nwk(r.listing));
  ASSERT_EQ(r.gu.size(), ref.gu.size());
  for (const auto& [n, val] : ref.gu) {
    EXPECT_NEAR(r.gu.at(n), val, 1e-8) << "u " << n;
    EXPECT_NEAR(r0.gu.at(n), val, 1e-8) << "u " << n;
  }
  for (const auto& [n, val] : ref.gv) {
    EXPECT_NEAR(r.gv.at(n), val, 1e-8) << "v " << n;
    EXPECT_NEAR(r0.gv.at(n), val, 1e-8) << "v " << n;
  }
  for (const auto& [n, val] : ref.gp) EXPECT_NEAR(r0.gp.at(n), val, 1e-5 * (1 + std::fabs(val)));
  for (const auto& [n, val] : ref.gp) EXPECT_NEAR(r.gp.at(n), val, 1e-5 * (1 + std::fabs(val)));
}

TEST(Elem2DDeck, TractionRecordOffTheElementIsRefused) {
  DeckInput s = channel_deck(9, 3, 2, couette);
  const DeckMesh d = deck_mesh(s);
  // Element 1's corners are grid points (2,2), (0,2), (0,0), (2,0): the
  // diagonal (2,2)-(0,0) is no side, and would load nothing.
  s.tractions = {{1, d.node(2, 2), d.node(0, 0), 1, 1}};
  const RunResult r = run_deck(write_deck(s));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("ARE NOT THE CORNERS OF A SIDE OF ELEMENT 1"), std::string::npos)
      << r.screen;
}

TEST(Elem2DDeck, AxisymmetryIndicatorOutsideZeroOneIsRefused) {
  DeckInput s = channel_deck(9, 1, 1, couette);
  s.INDAX = 2;
  const RunResult r = run_deck(write_deck(s));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("INDAX = 2 IS NOT 0 OR 1"), std::string::npos) << r.screen;
}

TEST(Elem2DDeck, NodesPerElementOtherThanFourOrNineAreRefused) {
  DeckInput s = channel_deck(4, 1, 1, couette);
  std::string deck = write_deck(s);
  const auto at = deck.find("    1    1    4");  // second element-group card
  ASSERT_NE(at, std::string::npos);
  deck.replace(at, 15, "    1    1    8");
  const RunResult r = run_deck(deck);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("NP2DMX = 8"), std::string::npos) << r.screen;
}

// ---- lid-driven cavity at Re = 100 -----------------------------------------

// Ghia, Ghia & Shin (1982), Re = 100: u on the vertical centre line x = 0.5
// and v on the horizontal centre line y = 0.5.
struct GhiaPoint {
  double s, value;
};
const GhiaPoint kGhiaU[] = {{0.9766, 0.84123},  {0.9688, 0.78871},  {0.9609, 0.73722},
                            {0.9531, 0.68717},  {0.8516, 0.23151},  {0.7344, 0.00332},
                            {0.6172, -0.13641}, {0.5000, -0.20581}, {0.4531, -0.21090},
                            {0.2813, -0.15662}, {0.1719, -0.10150}, {0.1016, -0.06434},
                            {0.0703, -0.04775}, {0.0625, -0.04192}, {0.0547, -0.03717}};
const GhiaPoint kGhiaV[] = {{0.9688, -0.05906}, {0.9609, -0.07391}, {0.9531, -0.08864},
                            {0.9453, -0.10313}, {0.9063, -0.16914}, {0.8594, -0.22445},
                            {0.8047, -0.24533}, {0.5000, 0.05454},  {0.2344, 0.17527},
                            {0.2266, 0.17507},  {0.1563, 0.16077},  {0.0938, 0.12317},
                            {0.0781, 0.10890},  {0.0703, 0.10091},  {0.0625, 0.09233}};

// Quadratic interpolation along a line of grid values at the position t.
double along(const std::vector<double>& pos, const std::vector<double>& val, double t) {
  std::size_t k = 0;
  while (k + 2 < pos.size() - 1 && pos[k + 2] < t) k += 2;
  const double a = pos[k], b = pos[k + 1], c = pos[k + 2];
  return val[k] * (t - b) * (t - c) / ((a - b) * (a - c)) +
         val[k + 1] * (t - a) * (t - c) / ((b - a) * (b - c)) +
         val[k + 2] * (t - a) * (t - b) / ((c - a) * (c - b));
}

DeckInput cavity_deck(int n) {
  DeckInput s;
  s.title = "LID-DRIVEN CAVITY RE=100";
  s.N = 9;
  s.nx = s.ny = n;
  s.AMI = 0.01;
  s.DENS = 1.0;
  s.EPSTR = 1e-8;
  s.bc = [](double x, double y, bool& fu, double& u, bool& fv, double& v) {
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) {
      fu = fv = true;
      u = (y == 1.0 && x > 0.0 && x < 1.0) ? 1.0 : 0.0;
      v = 0.0;
    }
  };
  s.fixp = {{0, 0}};  // the pressure level of the closed cavity
  return s;
}

// The sparse path over the Newton iterations of a cavity: one analysis for
// the pass (its pattern holds from the zero first iterate on), a
// factorisation per iteration, the answers of the skyline path, and two runs
// with the same listing.
TEST(Elem2DDeck, SparsePathAnalysesOnceAndRepeatsItsListing) {
  DeckInput s = cavity_deck(12);  // over 1000 equations: ordered by PORD
  const RunResult ref = run_deck(write_deck(s));
  ASSERT_RUN_OK(ref);
  s.ISPARS = 1;
  const RunResult a = run_deck(write_deck(s));
  ASSERT_RUN_OK(a);
  const RunResult b = run_deck(write_deck(s));
  EXPECT_EQ(flowfe::without_times(a.listing), flowfe::without_times(b.listing));
  EXPECT_EQ(1, count_of(a.screen, "Starting analysis..."));
  EXPECT_GE(count_of(a.screen, "Starting factorization..."), 3);
  EXPECT_EQ(count_of(a.screen, "Starting factorization..."), count_of(a.screen, " ITER= ") - 1);
  ASSERT_EQ(ref.gu.size(), a.gu.size());
  for (const auto& [n, val] : ref.gu) EXPECT_NEAR(a.gu.at(n), val, 1e-9) << "u " << n;
  for (const auto& [n, val] : ref.gv) EXPECT_NEAR(a.gv.at(n), val, 1e-9) << "v " << n;
}

TEST(Elem2DDeck, LidDrivenCavityRe100) {
  const DeckInput s = cavity_deck(10);
  const DeckMesh d = deck_mesh(s);
  const RunResult r = run_deck(write_deck(s));
  ASSERT_RUN_OK(r);
  const int mid = (d.gx - 1) / 2;
  std::vector<double> pos, uu, vv;
  for (int i = 0; i < d.gx; ++i) {
    pos.push_back(d.xs[d.node(i, 0)]);
    uu.push_back(r.u.at(d.node(mid, i)));
    vv.push_back(r.v.at(d.node(i, mid)));
  }
  // Within 0.01 of the lid speed (the 10 x 10 mesh is off by 0.006 at most).
  for (const GhiaPoint& g : kGhiaU)
    EXPECT_NEAR(along(pos, uu, g.s), g.value, 0.01) << "u at y = " << g.s;
  for (const GhiaPoint& g : kGhiaV)
    EXPECT_NEAR(along(pos, vv, g.s), g.value, 0.01) << "v at x = " << g.s;

  // Newton's quadratic convergence in the norms of the x velocity.
  std::vector<double> norms;
  const std::regex line(R"(ITERATION =\s*(\d+)\s+NORM\s*=\s*([0-9.+\-DE]+))");
  std::string text = r.screen;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    std::string v = (*it)[2];
    for (char& ch : v)
      if (ch == 'D') ch = 'E';
    norms.push_back(std::stod(v));
  }
  ASSERT_GE(norms.size(), 3u);
  bool quadratic = false;
  for (std::size_t k = 1; k + 1 < norms.size(); ++k)
    if (norms[k] < 0.1 * norms[0] && norms[k + 1] < 20.0 * norms[k] * norms[k] / norms[0])
      quadratic = true;
  EXPECT_TRUE(quadratic);
}

}  // namespace
