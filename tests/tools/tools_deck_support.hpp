// Flow decks for the tests of flowfe-tools: a deck from node and element lists,
// boxes of 8-node hexahedra in the analysis element's corner order, the
// quarter-tube deck whose boundary nodes the tube tool fills in, and a reader
// of the fragment cards the tools write.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/deck_cards_support.hpp"
#include "core/deck_run_support.hpp"

namespace flowfe::testing {

struct DeckNode {
  double x = 0, y = 0, z = 0;
  std::array<int, 4> fix{0, 0, 0, 0};  // velocity x, y, z and pressure (1 fixed)
};
struct Prescribed {
  int node, field;
  double value;
};
struct DeckMesh {
  std::vector<DeckNode> nodes;  // node n is nodes[n-1]
  std::vector<std::vector<int>> elements;
  int ndim = 8;
  std::vector<Prescribed> zad;
  double FY = 0.0, FZ = 0.0;  // body force of the y rows (word GY) and z rows (word GZ)
  int ISPARS = 0;             // 1: the sparse direct solver (pivots)
  // When not empty, the element cards as a tool wrote them, taken verbatim
  // in place of cards written from `elements`.
  std::string element_cards;
};

inline std::string deck_text(const DeckMesh& m, const std::string& title = "TOOLS TEST DECK") {
  std::ostringstream o;
  o << title << "\n" << ifmt(5, 2) << "\n";
  o << ifmt(10, static_cast<long>(m.nodes.size())) << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, 1)
    << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0)
    << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 20) << fmt("%10.2E", 0.0)
    << fmt("%10.2E", 1e-8) << ifmt(5, 1) << ifmt(5, 0) << ifmt(5, 0) << ifmt(5, 0)
    << ifmt(5, m.ISPARS) << "\n";
  o << ifmt(5, 1) << ifmt(5, 0) << "\n" << ifmt(5, 1) << fmt("%10.3E", 1.0) << "\n";
  o << "C  NODES\n";
  for (std::size_t i = 0; i < m.nodes.size(); ++i) {
    const DeckNode& n = m.nodes[i];
    o << i + 1 << " " << n.fix[0] << " " << n.fix[1] << " " << n.fix[2] << " " << n.fix[3]
      << " 1 1 1 1 1 1 1 " << fmt("%.15g", n.x) << " " << fmt("%.15g", n.y) << " "
      << fmt("%.15g", n.z) << "\n";
  }
  o << ifmt(5, 3) << ifmt(10, static_cast<long>(m.elements.size())) << ifmt(5, 0) << ifmt(5, 0)
    << ifmt(5, 0) << "\n";
  o << ifmt(5, 1) << ifmt(5, 1) << ifmt(5, m.ndim) << fmt("%10.3E", 0.0) << "\n";
  o << m.element_cards;
  for (std::size_t e = 0; m.element_cards.empty() && e < m.elements.size(); ++e) {
    if (m.ndim == 4 || m.ndim == 8) {
      o << ifmt(10, static_cast<long>(e + 1));
      for (int n : m.elements[e]) o << ifmt(10, n);
      o << ifmt(10, 0) << "\n";
    } else if (m.ndim == 21) {
      // Element number and corners 1-8, then the thirteen other nodes.
      o << ifmt(5, static_cast<long>(e + 1));
      for (std::size_t k = 0; k < m.elements[e].size(); ++k)
        o << ifmt(5, m.elements[e][k]) << (k == 7 || k + 1 == m.elements[e].size() ? "\n" : "");
    } else {
      o << ifmt(5, static_cast<long>(e + 1));
      for (int n : m.elements[e]) o << ifmt(5, n);
      o << "\n";
    }
  }
  material_cards(o, 1.0, 0, 0);
  gravity_card(o, "%10.3E", 0.0, m.FY, m.FZ, 1.0);
  counts_card(o, m.zad.size(), 0);
  for (const Prescribed& p : m.zad) prescribed_card(o, p.node, p.field, p.value, "%.15g");
  initial_values_card(o);
  constant_time_function(o);
  o << "STOP\n";
  return o.str();
}

// Corners of the analysis hexahedron on a unit cell: 1 (1,1,1) 2 (0,1,1)
// 3 (0,0,1) 4 (1,0,1) 5 (1,1,0) 6 (0,1,0) 7 (0,0,0) 8 (1,0,0).
inline constexpr std::array<std::array<int, 3>, 8> KERNEL_CORNER{
    {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}};

// nx x ny x nz cells of size h from the origin; node of grid point (i,j,k) is
// 1 + i + (nx+1)(j + (ny+1)k); cells with i fastest.
inline DeckMesh hex_box(int nx, int ny, int nz, double h = 1.0) {
  DeckMesh m;
  for (int k = 0; k <= nz; ++k)
    for (int j = 0; j <= ny; ++j)
      for (int i = 0; i <= nx; ++i) m.nodes.push_back({h * i, h * j, h * k, {}});
  auto node = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        std::vector<int> e;
        for (const auto& c : KERNEL_CORNER) e.push_back(node(i + c[0], j + c[1], k + c[2]));
        m.elements.push_back(e);
      }
  return m;
}

// The records after the comment record `head` up to the next comment record
// (a record starting with a blank), as they stand (each with its newline).
inline std::string group_text(const std::string& text, const std::string& head) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  bool on = false;
  while (std::getline(in, line)) {
    const bool comment =
        !line.empty() && line[0] == ' ' && line.size() > 1 && (line[1] == 'C' || line[1] == 'c');
    if (comment) {
      on = line.substr(1) == head;
      continue;
    }
    if (on) out += line + "\n";
  }
  return out;
}

// The same records, each split into its whitespace-separated words.
inline std::vector<std::vector<std::string>> group(const std::string& text,
                                                   const std::string& head) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(group_text(text, head));
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::vector<std::string> words;
    for (std::string s; w >> s;) words.push_back(s);
    out.push_back(words);
  }
  return out;
}

}  // namespace flowfe::testing
