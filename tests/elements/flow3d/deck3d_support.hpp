// Input decks of structured three-dimensional meshes for end-to-end runs of
// the program: a box of hexahedral cells, each an 8- or 21-node hexahedron or
// split into six 4-, 5- or 10-node tetrahedra, with velocity constraints and
// prescribed values, fixed pressures, traction records and a body force.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/deck_run_support.hpp"

namespace flowfe::testing3d {

enum class Kind { H8, H21, T4, T5, T10 };

inline int nodes_of(Kind k) {
  switch (k) {
    case Kind::H8:
      return 8;
    case Kind::H21:
      return 21;
    case Kind::T4:
      return 4;
    case Kind::T5:
      return 5;
    case Kind::T10:
      return 10;
  }
  return 0;
}
inline bool is_tet(Kind k) { return k == Kind::T4 || k == Kind::T5 || k == Kind::T10; }

// The velocity constraint of a node at (x, y, z): which components are fixed
// and their values (non-zero values become prescribed-value records).
struct VelFix {
  bool fx = false, fy = false, fz = false;
  double vx = 0, vy = 0, vz = 0;
};

// Free-slip walls x = 0, 1 and y = 0, 1 of the unit box; the ends z = 0, 1
// open along z (the flow of a body force along z accelerates uniformly).
inline VelFix free_slip_box(double x, double y, double z) {
  VelFix f;
  if (x == 0.0 || x == 1.0) f.fx = true;
  if (y == 0.0 || y == 1.0) f.fy = true;
  if (z == 0.0 || z == 1.0) f.fx = f.fy = true;
  return f;
}

// What a 3-D test deck holds (write_deck writes it): the box and its cells,
// the run's switches, the materials and the boundary values.
struct Deck3Input {
  std::string title = "3-D FLOW TEST";
  Kind kind = Kind::H21;
  int nx = 1, ny = 1, nz = 1;  // hexahedral cells along x, y, z
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1, z0 = 0, z1 = 1;
  int NSTAC = 1;  // 1 steady, 0 transient
  int NKORP = 1;  // steps of the one period
  double DT = 1.0;
  int MAXIT = 20;
  double EPSTR = 1e-8;
  int IALFA = 1;      // 2 Crank-Nicolson, 3 theta = 2/3
  bool ramp = false;  // time function 1 is t (constant 1 otherwise)
  // Time function 1 as points (t, f), when not empty (it replaces `ramp`).
  std::vector<std::pair<double, double>> function;
  int IFACT1 = 0, ISYMSK = 0, ISPARS = 0, IVTK = 0;
  int NPRINT = 0;  // print interval of the VTK step files (1 when 0 and IVTK = 1)
  int MBAND = 0;   // 1: each pressure numbered after the velocities of its elements
  // Node numbers: the fully constrained nodes (an inlet, the walls) first;
  // otherwise the nodes with a free velocity component come first.
  bool fixed_first = false;
  // Nodes numbered before all others (before either group), when set.
  std::function<bool(double x, double y, double z)> numbered_first;
  double PENALT = 0.0;  // > 0: penalty formulation, no pressure unknowns
  int IPENAL = 0;       // 1: every pressure code fixed (the penalty switch of the deck)
  double DENS = 1.0, AMI = 1.0;
  int INDAMI = 0;  // 1: Casson viscosity
  // Body force of the y rows and of the z rows: material card words GY and GZ.
  double FY = 0.0, FZ = 0.0;
  std::function<VelFix(double x, double y, double z)> bc;
  // Pressure nodes at which the pressure is fixed to 0 (mixed formulation):
  // the first pressure node for which this returns true, or all of them when
  // fix_all_matching_p.
  std::function<bool(double x, double y, double z)> fixp;
  bool fix_all_matching_p = false;
  // Traction records on every element face whose corners all satisfy this.
  std::function<bool(double x, double y, double z)> traction_face;
};

struct Mesh3 {
  int NP = 0, N = 0;
  std::vector<std::array<double, 3>> xyz;   // by node number (1-based)
  std::vector<char> pressure_node;          // carries a pressure unknown
  std::vector<std::vector<int>> elements;   // node lists (kernel order)
  std::vector<std::vector<int>> tractions;  // element, corner nodes of the face
};

Mesh3 make_mesh(const Deck3Input& s);
std::string write_deck(const Deck3Input& s, const Mesh3& m);
inline std::string write_deck(const Deck3Input& s) { return write_deck(s, make_mesh(s)); }

struct Run3 {
  int status = -1;
  std::string listing, screen;
  std::map<int, double> u, v, w, p;  // fields 1 to 4 of the last nodal tables
  // Point data of the last VTK step file (IVTK = 1), node after node:
  // "Velocities" and "ShearStress" three values a node, "Pressures" one.
  std::map<std::string, std::vector<double>> vtk;
  std::vector<std::string> files;  // names of the files the run left
};

// Runs the deck through the binary; `inspect` sees the run directory.
Run3 run3(const std::string& deck,
          const std::function<void(const std::filesystem::path&)>& inspect = {});

}  // namespace flowfe::testing3d
