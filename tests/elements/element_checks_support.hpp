// Checks shared by the element tests of both dimensions: the tangent against
// the finite-difference Jacobian of the residual, and the moving-mesh terms
// against the change of the residual when the coordinates move.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "elements/fd_jacobian_support.hpp"
#include "elements/flow3d/elem_fixture_support.hpp"

namespace flowfe::test {

// Node numbers 1..n: the connectivity of a lone element.
inline std::vector<int> iota_nodes(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) v[static_cast<std::size_t>(k)] = k + 1;
  return v;
}

// Numbers `fields` at every node of f (field-major within a node), the
// pressure (field 4) only at the first `pressure_nodes` nodes, the corners
// that carry it.
inline void number_with_corner_pressure(ElemFixture& f, const std::vector<int>& fields,
                                        int pressure_nodes) {
  std::fill(f.id.begin(), f.id.end(), 0);
  int neq = 0;
  for (int n = 1; n <= f.NP; ++n)
    for (int fld : fields)
      if (fld != 4 || n <= pressure_nodes) f.id[11 * (n - 1) + fld - 1] = ++neq;
  f.NEQ = neq;
  f.rhs.assign(static_cast<std::size_t>(neq), 0.0);
  f.rebind();
}

// Both levels of fields first..last at every node, drawn in that order
// (node, field, new level then old) from `draw`.
template <class Draw>
void set_levels(ElemFixture& f, int first, int last, Draw&& draw) {
  for (int n = 1; n <= f.NP; ++n)
    for (int fld = first; fld <= last; ++fld) {
      f.u(2, fld, n) = draw();
      f.u(1, fld, n) = draw();
    }
}

// A row of the flow elements' tangent tables: the element's nodes, the
// moving-mesh switch IALE (-1 for an element that has none), steady
// (NSTAC = 1) or transient, and the penalty.
struct FlowTangentCase {
  int ndim;
  int iale;
  int nstac;
  double penalt;
};

inline std::string case_name(const FlowTangentCase& c) {
  std::string name = "N";
  name += std::to_string(c.ndim);
  if (c.iale >= 0) {
    name += "_ale";
    name += std::to_string(c.iale);
  }
  name += "_stac";
  name += std::to_string(c.nstac);
  name += "_pen";
  name += std::to_string(static_cast<int>(c.penalt * 10));
  return name;
}

inline void PrintTo(const FlowTangentCase& c, std::ostream* os) { *os << case_name(c); }

// The words of a flow tangent check: density and viscosity, a body force in
// y and z, the case's penalty, a step of 0.25 taken with ALFA = 1 (the
// residual whose Jacobian the tangent is), the first pass.
inline void set_tangent_words(ElemFixture& f, const FlowTangentCase& tc) {
  f.c.GUSM() = 1.3;
  f.c.AMI() = 0.7;
  f.c.FB2() = 0.3;
  f.c.FB3() = -0.2;
  f.c.PENALT() = tc.penalt;
  f.c.NSTAC() = tc.nstac;
  f.c.DT = 0.25;
  f.c.ALFA = 1.0;
  f.c.IPASS = 1;
}

// What a tangent check leaves out or adds: `skip(row, col)` leaves an entry
// out (a block that is not the exact Newton tangent), `extra(row, col)` is
// what the matrix holds beyond minus the Jacobian (a capacity over the step).
// An entry passes within rel times the largest entry of the matrix plus abs,
// plus entry times the size of its own Jacobian entry.
struct TangentCheck {
  double rel = 1e-6;
  double abs = 1e-7;
  double entry = 0.0;
};

// The matrix that `assemble()` leaves in f.matrix against minus the
// central-difference Jacobian (step 1e-6) of the vector it returns, entry by
// entry; a failure names the field and node of the row and of the column.
template <class Assemble, class Skip, class Extra>
void expect_tangent_is_minus_jacobian(ElemFixture& f, Assemble&& assemble, Skip&& skip,
                                      Extra&& extra, TangentCheck tol = {}) {
  assemble();
  const auto K = f.matrix;
  double scale = 0;
  for (const auto& [rc, v] : K) scale = std::max(scale, std::fabs(v));
  ASSERT_GT(scale, 0.0) << "the routine assembled no matrix";
  const FdJacobian J(f.NEQ, 1e-6, f.value_of_unknown(), assemble);
  for (int col = 1; col <= f.NEQ; ++col) {
    const auto [cf, cn] = f.unknown(col);
    for (int row = 1; row <= f.NEQ; ++row) {
      if (skip(row, col)) continue;
      const auto [rf, rn] = f.unknown(row);
      const auto it = K.find({row, col});
      ASSERT_NEAR(it == K.end() ? 0.0 : it->second, J(row, col) + extra(row, col),
                  tol.rel * scale + tol.abs + tol.entry * std::fabs(J(row, col)))
          << "row field " << rf << " node " << rn << ", column field " << cf << " node " << cn;
    }
  }
}

template <class Assemble>
void expect_tangent_is_minus_jacobian(ElemFixture& f, Assemble&& assemble) {
  expect_tangent_is_minus_jacobian(
      f, assemble, [](int, int) { return false; }, [](int, int) { return 0.0; });
}

// The moving-mesh terms of a routine against the first-order change of its
// residual on a mesh at rest when the coordinates move by h DT w (central
// differences, h = 1e-5), row by row; the heat rows (field 5) carry no such
// terms and are left out.  `rhs()` assembles and returns the residual;
// `move_mesh()` sets the mesh velocity w in f.wmesh.  The change must show
// (above 1e-2 in some row) for the check to mean anything.
template <class Rhs, class MoveMesh>
void expect_mesh_terms_are_coordinate_change(ElemFixture& f, Rhs&& rhs, MoveMesh&& move_mesh,
                                             const std::string& what) {
  const std::vector<double> r0 = rhs();
  move_mesh();
  const std::vector<double> rw = rhs();
  const std::vector<double> w = f.wmesh;
  std::fill(f.wmesh.begin(), f.wmesh.end(), 0.0);
  const double h = 1e-5, dt = f.c.DT;
  const std::vector<double> x0 = f.ccord;
  for (std::size_t i = 0; i < x0.size(); ++i) f.ccord[i] = x0[i] + h * dt * w[i];
  const std::vector<double> rp = rhs();
  for (std::size_t i = 0; i < x0.size(); ++i) f.ccord[i] = x0[i] - h * dt * w[i];
  const std::vector<double> rm = rhs();
  f.ccord = x0;
  double biggest = 0;
  for (int r = 1; r <= f.NEQ; ++r) {
    if (f.unknown(r).first == 5) continue;
    const double change = (rp[r - 1] - rm[r - 1]) / (2 * h);
    biggest = std::max(biggest, std::abs(change));
    EXPECT_NEAR(rw[r - 1] - r0[r - 1], change, 1e-6) << what << " equation " << r;
  }
  EXPECT_GT(biggest, 1e-2) << what << ": the coordinates change no residual";
}

}  // namespace flowfe::test
