// Decks of the element types 22 and 33 through the program: the iterations
// assemble nothing, and after the passes of every step the force routine runs
// on the prescribed flow field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coupling/force_deck_support.hpp"

namespace flowfe {
namespace {

using test::ForceDeck;
using P3 = std::array<double, 3>;

bool has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The values of every "total force F?= " line of the listing, in order.
std::vector<double> totals(const std::string& listing, const char* axis) {
  std::vector<double> out;
  const std::string label = std::string("total force F") + axis + "= ";
  for (auto at = listing.find(label); at != std::string::npos; at = listing.find(label, at + 1))
    out.push_back(std::stod(listing.substr(at + label.size())));
  return out;
}

TEST(ForceDecks, QuadrilateralCouetteRuns) {
  for (int N : {4, 9}) {
    SCOPED_TRACE(N);
    ForceDeck d;
    d.NETIP = 22;
    d.N = N;
    d.hi = {2, 1, 0};
    d.NKORP = 2;
    d.vel = [](const P3& x) { return P3{3.0 * x[1], 0, 0}; };
    const auto r = test::run_force_deck(test::write_force_deck(d));
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_FALSE(has(r.screen, "NOT IN THIS BUILD")) << r.screen;
    EXPECT_FALSE(has(r.screen, "DETERMINANTE")) << r.screen;
    EXPECT_TRUE(has(r.listing, "END OF ANALYSIS"));
    EXPECT_FALSE(has(r.listing, "total force"));
  }
}

// Couette flow u = U z / H in a box: the wall forces +-mu U A / H cancel, so
// every step lists zero totals; stagnation flow u = (a x, -a y, 0) in the unit
// cube lists the convective momentum rate -rho a^2 (1/2, 1/2, 0).
TEST(ForceDecks, HexahedronTotalsOnTheListingAtEveryStep) {
  struct Case {
    const char* name;
    std::function<P3(const P3&)> vel;
    P3 want;
  };
  const double U = 2.0, H = 0.5, a = 1.5, rho = 0.8;
  const Case cases[] = {
      {"Couette",
       [&](const P3& x) {
         return P3{U * x[2] / H, 0, 0};
       },
       {0, 0, 0}},
      {"stagnation",
       [&](const P3& x) {
         return P3{a * x[0], -a * x[1], 0};
       },
       {-rho * a * a / 2, -rho * a * a / 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForceDeck d;
    d.NETIP = 33;
    d.N = 8;
    d.hi = {1, 1, c.name[0] == 'C' ? H : 1.0};
    d.NKORP = 3;
    d.DENS = rho;
    d.AMI = 0.3;
    d.vel = c.vel;
    const auto r = test::run_force_deck(test::write_force_deck(d));
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_FALSE(has(r.screen, "DETERMINANTE")) << r.screen;
    EXPECT_TRUE(has(r.listing, "END OF ANALYSIS"));
    EXPECT_EQ(count(r.listing, "total force Fx= "), 3);
    const char* axes[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
      const auto t = totals(r.listing, axes[k]);
      ASSERT_EQ(t.size(), 3u);
      for (double v : t) EXPECT_NEAR(v, c.want[k], 1e-9) << axes[k];
    }
  }
}

}  // namespace
}  // namespace flowfe
