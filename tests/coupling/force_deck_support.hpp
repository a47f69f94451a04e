// Input decks of the force-evaluation element types (22 quadrilaterals, 33
// hexahedra) on a structured box mesh with every unknown prescribed, and the
// run of the program on such a deck in a fresh directory.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace flowfe::test {

struct ForceDeck {
  int NETIP = 22;
  int N = 4;                   // nodes per element: 4 or 9 (22), 8 (33)
  int nx = 2, ny = 2, nz = 2;  // elements per direction (nz unused in 2-D)
  std::array<double, 3> lo{0, 0, 0}, hi{1, 1, 1};
  int NKORP = 1;  // steps
  double DT = 1.0;
  double DENS = 1.0, AMI = 1.0;
  // The velocity prescribed at every node.
  std::function<std::array<double, 3>(const std::array<double, 3>&)> vel;
};

std::string write_force_deck(const ForceDeck& d);

// A deck of one element group in which every nodal field is fixed: node n
// at xyz[n-1], the element cards as they are to stand, and the prescribed
// values as "node field 1 value" cards; one period of NKORP steps of DT, one
// time function equal to 1.
struct FixedDeck {
  std::string title;
  int NETIP = 3, N = 8;
  std::vector<std::array<double, 3>> xyz;
  std::vector<std::string> element_cards, prescribed;
  int NET = 0;
  int NKORP = 1;
  double DT = 1.0, DENS = 1.0, AMI = 1.0;
};
std::string write_fixed_deck(const FixedDeck& d);

struct DeckRun {
  int status = -1;
  std::string listing, screen;
};

// Runs the program on the deck: the deck name, then blank answers.
DeckRun run_force_deck(const std::string& deck);

}  // namespace flowfe::test
