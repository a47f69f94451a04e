// A channel of 8-node hexahedra on the sparse path, shared by the tests that
// run the program binary on a deck larger than the examples: the memory
// report, the address-space guards and the runs under mpirun.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "core/deck_cards_support.hpp"

namespace flowfe::testing {

// A channel of NX x NY x NZ 8-node hexahedra along z on the sparse path,
// penalty formulation, one steady step of 8 Newton iterations: inflow 1 at
// z = 0, no slip on the four walls, a free outlet.  The elements along the
// walls are of the second group, so the step ends with the mesh solve (a
// symmetric system of its own) after the unsymmetric iterations.
inline std::string hex_channel(int NX, int NY, int NZ) {
  auto nid = [&](int i, int j, int k) { return 1 + i + (NX + 1) * (j + (NY + 1) * k); };
  const int NP = (NX + 1) * (NY + 1) * (NZ + 1);
  char b[200];
  std::string d = "HEXAHEDRAL CHANNEL\n    2\n";
  std::snprintf(b, sizeof b, "%10d    1    1    1    1    0    1    1    0    0    0\n", NP);
  d += b;
  d += "    1    0    0    8      0.00      0.00    1    0    0    0    1\n";
  d += "    1    0\n    1 1.000E+00\n";
  std::string inflow;
  int ninflow = 0;
  for (int k = 0; k <= NZ; ++k)
    for (int j = 0; j <= NY; ++j)
      for (int i = 0; i <= NX; ++i) {
        const bool wall = i == 0 || i == NX || j == 0 || j == NY, inlet = k == 0;
        const int f = wall || inlet ? 1 : 0;
        std::snprintf(b, sizeof b, "%d %d %d %d 1 1 1 1 1 1 1 1 %.6f %.6f %.6f\n", nid(i, j, k),
                      f, f, f, 1.0 * i / NX, 1.0 * j / NY, 2.0 * k / NZ);
        d += b;
        if (inlet && !wall) {
          inflow += std::to_string(nid(i, j, k)) + " 3 1 1.0\n";
          ++ninflow;
        }
      }
  std::snprintf(b, sizeof b, "    3%10d    0    0    0\n    1    1    8 1.000E+06\n",
                NX * NY * NZ);
  d += b;
  int e = 0;
  for (int k = 0; k < NZ; ++k)
    for (int j = 0; j < NY; ++j)
      for (int i = 0; i < NX; ++i) {
        const bool wall = i == 0 || i == NX - 1 || j == 0 || j == NY - 1;
        d += brick_card(++e, brick_nodes(nid, i, j, k), wall ? 2 : 1) + "\n";
      }
  std::ostringstream tail;
  material_cards(tail, 1.0, 0, 0);
  gravity_card(tail, "%10.2E", 0.0, 0.0, 0.0, 1.0e-2);
  counts_card(tail, static_cast<std::size_t>(ninflow), 0);
  tail << inflow;
  initial_values_card(tail);
  constant_time_function(tail);
  return d + tail.str() + "STOP\n";
}

// The same channel on the skyline path (ISPARS 0 on its control card).
inline std::string skyline_hex_channel(int NX, int NY, int NZ) {
  std::string deck = hex_channel(NX, NY, NZ);
  const std::string control =
      "    1    0    0    8      0.00      0.00    1    0    0    0    1\n";
  const auto at = deck.find(control);
  if (at == std::string::npos) return {};
  deck[at + control.size() - 2] = '0';
  return deck;
}

}  // namespace flowfe::testing
