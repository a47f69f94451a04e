// A small driver for element tests: a structured mesh of 4- or 9-node
// quadrilaterals on a rectangle, its global arrays in a full profile, and a
// Newton loop that calls ELEM2D and solves the assembled system densely (with
// pivoting), so the element can be checked against analytic flows without the
// rest of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/element_context.hpp"
#include "core/switches.hpp"

namespace flowfe::testing2d {

struct Mesh2D {
  Mesh2D(int N, int nx, int ny, double x0, double x1, double y0, double y1);

  int N, nx, ny, m, NP, NET;
  double x0, x1, y0, y1;
  // node numbers of the grid (ix fastest)
  int node(int ix, int iy) const { return 1 + ix + iy * (m * nx + 1); }
  double x(int n) const { return cord[3 * (n - 1)]; }
  double y(int n) const { return cord[3 * (n - 1) + 1]; }
  bool corner(int n) const;

  // Fixes field f (1..11) of node n at value v (both levels).
  void fix(int n, int f, double v);
  // A side load record: element, its two end corners, factors.
  void side(int el, int a, int b, int f4, int f5);

  // Run switches and material values.
  Switches sw;
  double GUSM = 0, CC = 0, AKT = 0, AMI = 1, BETA = 0, TETAO = 0, FB2 = 0, FB3 = 0, PENALT = 0;
  int INDAX = 0, NSTAC = 1, KKORAK = 2;
  // With PENALT > 1: the element pressures -PENALT*div v at the reduced
  // points are averaged into GNODE field 4 between iterations.
  bool recover_pressure = false;

  // Newton iterations until the increment norm falls below tol relative to
  // the solution norm; returns the iteration count (-1 without
  // convergence).  norms receives the increment norm of every iteration.
  int solve(int maxit, double tol, std::vector<double>* norms = nullptr);

  double g(int level, int f, int n) const {
    return gnode[(level - 1) + 2 * ((f - 1) + 11 * (n - 1))];
  }
  double& g(int level, int f, int n) { return gnode[(level - 1) + 2 * ((f - 1) + 11 * (n - 1))]; }
  int NEQ = 0;

  std::vector<double> gnode, cord;
  std::vector<std::int32_t> code, id, nel, ngpsi;

 private:
  void number();
  void recover(ElemCtx& c);
};

}  // namespace flowfe::testing2d
