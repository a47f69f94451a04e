// The integration blocks of the three-dimensional flow and heat elements and
// the assembly of the element tangent and residual from them.
//
// Local order of unknowns: vx(1..N), vy(1..N), vz(1..N), NPRES pressure slots,
// T(1..N).  Each block is accumulated at the integration points by the element
// routine; tangent() and residual() then build SKE and RHSE once per element.
//   C(i,j)    rho N_i (v . grad N_j)           convection
//   V(i,j)    mu grad N_i . grad N_j           viscous
//   K(i,j)    k grad N_i . grad N_j            conduction
//   M(i,j)    rho N_i N_j                      mass
//   D_ab(i,j) rho (dv_a/dx_b) N_i N_j          Newton term of the convection
//   E_b(i,j)  c rho (dT/dx_b) N_i N_j          Newton term of the heat convection
//   G_a(i,k)  -(dN_i/dx_a) psi_k               pressure coupling
//   P_ab(i,j) penalty (dN_i/dx_a)(dN_j/dx_b)   penalty
//   f_a(i), t_a(i)                             body force and face loads
#pragma once

#include <array>
#include <cstdint>

#include "core/work.hpp"

namespace flowfe {

struct FlowBlocks3D {
  static constexpr int NMAX = 21;
  static constexpr int NN = NMAX * NMAX;
  static constexpr int PMAX = 8;
  static int ij(int i, int j) { return i + NMAX * j; }  // 0-based (i, j)

  std::array<double, NN> C{}, V{}, K{}, M{};
  std::array<std::array<double, NN>, 9> D{};  // D[3a+b]
  std::array<std::array<double, NN>, 3> E{};
  std::array<std::array<double, NN>, 9> P{};           // P[3a+b]
  std::array<std::array<double, NMAX * PMAX>, 3> G{};  // G[a](i,k) at i + NMAX*k
  std::array<std::array<double, NMAX>, 3> f{}, t{};
  // Convection of the previous step's values, rho N_i (u0 . grad u0_a) in
  // c0[a] and c rho N_i (u0 . grad T0) in e0, when the step weights the
  // previous level (ALFA below 1 in a transient run).
  std::array<std::array<double, NMAX>, 3> c0{};
  std::array<double, NMAX> e0{};

  void clear();

  // Accumulation at one volume point, shared by the hexahedral and the
  // tetrahedral elements.  SHF holds the N shape functions, SHD3 their x, y, z
  // derivatives node after node; w below is the point weight times det J.
  // C, V, K, M and the Newton blocks D: v the convecting velocity, grad the
  // velocity gradient dv_a/dx_b at 3a+b, rw = rho w, aw = mu w, kw = k w.
  void add_flow_point(int N, const double* SHF, const double* SHD3, const double v[3],
                      const double grad[9], double rw, double aw, double kw);
  // Heat-convection Newton blocks E: tgrad the temperature gradient, cw = c rho w.
  void add_heat_newton(int N, const double* SHF, const double tgrad[3], double cw);
  // Pressure coupling G with the first npk pressure functions SHFP.
  void add_pressure_coupling(int N, int npk, const double* SHD3, const double* SHFP, double w);
  // Body force: f_x += fx N_i, f_y += fy N_i, f_z += fz N_i (the words GX, GY,
  // GZ times the buoyancy factor, rho and w).
  void add_body_force(int N, const double* SHF, double fx, double fy, double fz);
  // Old-level convection c0, e0 at one point from the previous step's element
  // values UP (0-based, temperature from position nt); rw = rho w, cw =
  // c rho w (0 leaves e0 alone).
  void add_old_point(int N, int nt, const double* SHF, const double* SHD3, const double* UP,
                     double rw, double cw);
  // Penalty blocks P with pw = PENALT w.
  void add_penalty(int N, const double* SHD3, double pw);

  struct Terms {
    int N = 8;      // nodes
    int NPRES = 8;  // pressure slots
    // Theta of the time integration: in a transient run the convection,
    // viscous and conduction terms are taken ALFA at the new level and
    // 1 - ALFA at the previous step's values (c0, e0); the mass, pressure,
    // continuity and penalty terms at the new level.  1 is backward Euler.
    double ALFA = 1.0;
    double CC = 0.0;  // specific heat
    double DT = 1.0;  // step size
    bool transient = false;
    bool penalty = false;  // PENALT > 0
    // The velocity rows of the residual subtract the convection, viscous and
    // time terms of the current values; without them they hold the loads
    // less the pressure and penalty terms alone.
    bool momentum_operator = true;
  };
  // SKE(NDES,NDES) is cleared and filled; with `cleared` > 0 only its
  // leading cleared x cleared block is cleared, for a caller whose element
  // has no equation number beyond it (nothing reads the rest: the element
  // matrix of NDES = 88 rows of an 8-node brick holds 40 x 40 of them).
  void tangent(RMat SKE, int NDES, const Terms& t, int cleared = 0) const;
  // RHSE(1..NDES) is cleared and filled from the current (U) and previous-step
  // (UP) element values.
  void residual(double* RHSE, int NDES, const double* U, const double* UP, const Terms& t) const;
};

}  // namespace flowfe
