// Input decks of the force-evaluation element types (22 quadrilaterals, 33
// hexahedra) on a structured box mesh with every unknown prescribed, and the
// run of the program on such a deck in a fresh directory.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace flowfe::test {

struct ForceDeck {
  int NETIP = 22;
  int N = 4;                      // nodes per element: 4 or 9 (22), 8 (33)
  int nx = 2, ny = 2, nz = 2;     // elements per direction (nz unused in 2-D)
  std::array<double, 3> lo{0, 0, 0}, hi{1, 1, 1};
  int NKORP = 1;                  // steps
  double DT = 1.0;
  double DENS = 1.0, AMI = 1.0;
  // The velocity prescribed at every node.
  std::function<std::array<double, 3>(const std::array<double, 3>&)> vel;
};

std::string write_force_deck(const ForceDeck& d);

struct DeckRun {
  int status = -1;
  std::string listing, screen;
};

// Runs the program on the deck: the deck name, then blank answers.
DeckRun run_force_deck(const std::string& deck);

}  // namespace flowfe::test
