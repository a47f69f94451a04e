// End-to-end runs of the program with the hexahedral moving-mesh element
// (IALE = 2) on a box channel that no motion mode moves: with no body force
// and face records whose words 6-8 are 1, 1, 1 the answers are those of the
// flow element.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"

namespace {

using flowfe::testing::slurp;

std::string i10(long v) { return flowfe::testing::ifmt(10, v); }
std::string i5(long v) { return flowfe::testing::ifmt(5, v); }

// A channel [0,3] x [0,1] x [0,1] of 3 x 3 x 3 eight-node hexahedra: the
// inflow 16 y(1-y) z(1-z) at x = 0, no slip on the four walls, the outlet
// x = 3 free with a unit outward normal load on one of its faces, the
// pressure coupled at the reduced point with a penalty term, a
// viscosity small enough for the convection to shape the flow.  NSTAC and
// the step count are given.
std::string channel_deck(int iale, int nstac, int steps) {
  const int nx = 3, ny = 3, nz = 3, gx = nx + 1, gy = ny + 1, gz = nz + 1;
  auto node = [&](int i, int j, int k) { return 1 + i + gx * (j + gy * k); };
  std::ostringstream o;
  o << "BOX CHANNEL, EIGHT-NODE HEXAHEDRA\n" << i5(2) << "\n";
  // NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
  o << i10(gx * gy * gz) << i5(1) << i5(1) << i5(nstac) << i5(1) << i5(0) << i5(1) << i5(0)
    << i5(iale) << i5(0) << i5(0) << "\n";
  // IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
  o << "    1    0    0   30      0.00  1.00E-07    1    0    0    0    0\n";
  o << "    1    0\n";
  o << i5(steps) << "     0.100\n";
  std::vector<std::pair<int, double>> inlet;  // the prescribed inflow, node by node
  for (int k = 0; k < gz; ++k)
    for (int j = 0; j < gy; ++j)
      for (int i = 0; i < gx; ++i) {
        const bool wall = j == 0 || j == ny || k == 0 || k == nz;
        const bool fixed = wall || i == 0;
        const int f = fixed ? 1 : 0;
        const double y = static_cast<double>(j) / ny, z = static_cast<double>(k) / nz;
        o << node(i, j, k) << " " << f << " " << f << " " << f << " 0 1 1 1 1 1 1 1 " << i
          << ".0 " << y << " " << z << "\n";
        if (i == 0 && !wall) inlet.emplace_back(node(i, j, k), 16 * y * (1 - y) * z * (1 - z));
      }
  // NETIP NET ...; material count, NDIM, PENALT
  o << i5(3) << i10(nx * ny * nz) << i5(0) << i5(0) << i5(0) << "\n";
  o << "    1    1    8 1.000D+04\n";
  int e = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // nodes 1..4 at t = +1 (z high) from (+x,+y) round, 5..8 at t = -1
        o << flowfe::testing::brick_card(++e, flowfe::testing::brick_nodes(node, i, j, k), 1)
          << "\n";
      }
  flowfe::testing::material_cards(o, 1.0, 0, 0);
  flowfe::testing::gravity_card(o, "%10.2f", 0.0, 0.0, 0.0, 0.05);
  flowfe::testing::counts_card(o, inlet.size(), 1);
  for (const auto& [n, u] : inlet) flowfe::testing::prescribed_card(o, n, 1, u, "%g");
  flowfe::testing::initial_values_card(o, "%10.2f");
  flowfe::testing::constant_time_function(o);
  // The outlet face r = +1 of the last element of the first row.
  flowfe::testing::traction_card(o, std::array{nx, node(nx, 1, 1), node(nx, 0, 1), node(nx, 0, 0),
                                               node(nx, 1, 0), 1, 1, 1});
  o << "STOP\n";
  return o.str();
}

struct Result {
  int status = -1;
  std::string screen, listing;
  std::map<int, std::array<double, 3>> v;
};

// Runs the program on the deck in a fresh directory and reads the last
// nodal velocity dataset of the graphics file.
Result run(const std::string& deck) {
  Result r;
  std::string unv;
  const flowfe::testing::BinaryRun b =
      flowfe::testing::run_binary(deck, "box.dat", [&](const std::filesystem::path& dir) {
        unv = slurp(dir / "box.unv");
      });
  r.status = b.status;
  r.screen = b.screen;
  r.listing = b.listing;
  const auto at = unv.rfind("\nNODAL VELOCITIES AND ANGLE VELOCITIES\n");
  if (at != std::string::npos) {
    std::istringstream in(unv.substr(at + 1));
    std::string line;
    for (int k = 0; k < 7; ++k) std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream nl(line);
      int n = 0;
      if (!(nl >> n) || n == -1 || !std::getline(in, line)) break;
      std::istringstream vl(line);
      auto& v = r.v[n];
      vl >> v[0] >> v[1] >> v[2];
    }
  }
  return r;
}

TEST(Ale3dDeck, BoxChannelGivesTheAnswerOfTheFlowElement) {
  for (int nstac : {1, 0}) {
    const int steps = nstac == 1 ? 1 : 2;
    const Result flow = run(channel_deck(0, nstac, steps));
    ASSERT_EQ(flow.status, 0) << flow.screen.substr(
        flow.screen.size() > 1500 ? flow.screen.size() - 1500 : 0);
    const Result ale = run(channel_deck(2, nstac, steps));
    ASSERT_EQ(ale.status, 0) << ale.screen.substr(
        ale.screen.size() > 1500 ? ale.screen.size() - 1500 : 0);
    ASSERT_EQ(flow.v.size(), 64u);
    ASSERT_EQ(ale.v.size(), 64u);
    double biggest = 0;
    for (const auto& [n, v] : flow.v)
      for (int c = 0; c < 3; ++c) {
        biggest = std::max(biggest, std::abs(v[c]));
        EXPECT_NEAR(ale.v.at(n)[c], v[c], 1e-7)
            << "NSTAC " << nstac << " node " << n << " component " << c;
      }
    EXPECT_GT(biggest, 0.5);  // the flow is not trivial
    EXPECT_GT(std::abs(flow.v.at(27)[1]) + std::abs(flow.v.at(27)[2]), 1e-3);  // nor a plug
  }
}

}  // namespace
