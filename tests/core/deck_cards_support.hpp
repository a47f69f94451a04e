// The cards the tests' deck writers share: the element card of an 8-node
// brick of a structured box, and the card groups after the element cards
// (the material cards, the count card, the prescribed values, the initial
// values, one time function and the traction records).  Each writer keeps
// its own fields (the format of its reals); the cards are written here once.
// Header only, so that every test folder can use it.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/deck_run_support.hpp"

namespace flowfe::testing {

// The nodes of cell (i, j, k) of a structured box of bricks in the order of
// a brick card, `node(a, b, c)` the node at grid point (a, b, c): the face
// k + 1 from (i + 1, j + 1) round through (i, j + 1), (i, j) and (i + 1, j),
// then the same corners of the face k.
template <class Node>
std::array<long, 8> brick_nodes(const Node& node, int i, int j, int k) {
  return {
      node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1), node(i, j, k + 1), node(i + 1, j, k + 1),
      node(i + 1, j + 1, k),     node(i, j + 1, k),     node(i, j, k),     node(i + 1, j, k)};
}

// The element card of an 8-node brick, (11I10), without its line end: its
// number IEL, its nodes N1 to N8 (brick_nodes) and its type word.
inline std::string brick_card(long IEL, const std::array<long, 8>& nodes, long type) {
  std::string card = ifmt(10, IEL);
  for (const long n : nodes) card += ifmt(10, n);
  return card + ifmt(10, type);
}

// The material cards of a fluid: DENS INDAMI INDLDL; with a transport model
// (INDLDL not 0) its constants PARLDL[1..19] on two cards; CONDUC (0) and
// SPECH when SPECH > 0 (heat transfer).
inline void material_cards(std::ostream& o, double DENS, int INDAMI, int INDLDL,
                           const std::array<double, 20>* PARLDL = nullptr, double SPECH = 0.0) {
  o << fmt("%10.2f", DENS) << ifmt(5, INDAMI) << ifmt(5, INDLDL) << "\n";
  if (INDLDL != 0 && PARLDL != nullptr) {
    for (int k = 1; k <= 9; ++k) o << fmt("%10.3E", (*PARLDL)[k]);
    o << "\n";
    for (int k = 10; k <= 19; ++k) o << fmt("%10.3E", (*PARLDL)[k]);
    o << "\n";
  }
  if (SPECH > 0.0) o << fmt("%10.2f", 0.0) << "\n" << fmt("%10.2f", SPECH) << "\n";
}

// The gravity and viscosity card GX GY GZ AMI BETA TETA0 (BETA and TETA0 0),
// each real by the format `real` ("%10.2E", "%10.3E").
inline void gravity_card(std::ostream& o, const char* real, double GX, double GY, double GZ,
                         double AMI) {
  o << fmt(real, GX) << fmt(real, GY) << fmt(real, GZ) << fmt(real, AMI) << fmt(real, 0.0)
    << fmt(real, 0.0) << "\n";
}

// The card of the prescribed-value and traction-record counts.
inline void counts_card(std::ostream& o, std::size_t prescribed, std::size_t tractions) {
  o << ifmt(5, static_cast<long>(prescribed)) << ifmt(5, static_cast<long>(tractions)) << "\n";
}

// A prescribed value, free format: node, field, time function 1, the value by
// the format `real` ("%.12g", "%.15g").
inline void prescribed_card(std::ostream& o, int node, int field, double value,
                            const char* real) {
  o << node << " " << field << " 1 " << fmt(real, value) << "\n";
}

// The initial-values card: five zeros, each by the format `real`.
inline void initial_values_card(std::ostream& o, const char* real = "%10.3f") {
  for (int k = 0; k < 5; ++k) o << fmt(real, 0.0);
  o << "\n";
}

// One time function (NTABFT 1) of the points given, each coordinate written
// by `field(value)`.
template <class Field>
void time_function_cards(std::ostream& o, const std::vector<std::pair<double, double>>& points,
                         Field&& field) {
  const long n = static_cast<long>(points.size());
  o << ifmt(5, 1) << ifmt(5, n) << "\n";  // NTABFT MAXTFT
  o << ifmt(5, 1) << ifmt(5, n) << "\n";  // function 1
  for (const auto& [t, f] : points) o << field(t) << field(f) << "\n";
}

// The points (0, 1) and (1e6, 1): a function of 1 at every time.
inline const std::vector<std::pair<double, double>> CONSTANT_FUNCTION = {{0.0, 1.0},
                                                                         {1.0e6, 1.0}};

// One time function of 1 at every time, its points in D10.3 fields.
inline void constant_time_function(std::ostream& o) {
  time_function_cards(o, CONSTANT_FUNCTION, [](double v) { return fmt("%10.3E", v); });
}

// A traction record: its words in I10 fields, zeros after them up to
// `words` fields.
template <class Words>
void traction_card(std::ostream& o, const Words& w, std::size_t words = 0) {
  std::size_t k = 0;
  for (int v : w) {
    o << ifmt(10, v);
    ++k;
  }
  for (; k < words; ++k) o << ifmt(10, 0);
  o << "\n";
}

}  // namespace flowfe::testing
