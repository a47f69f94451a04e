/*
 * Collects the volume and face integrals of a 3D flow-and-heat element into per-node-pair blocks,
 * then builds the element tangent and residual from them. A caller clears the blocks, accumulates
 * each integration point with the add_ methods, and only then calls tangent and residual, which
 * read the blocks but never change them. Velocities are laid out field by field in blocks of N,
 * followed by NPRES pressure slots and then N temperatures. The block k = ij(i, j) couples test
 * node i with trial node j.
 */
#include "elements/flow3d/flow_blocks_3d.hpp"

#include <algorithm>

namespace flowfe {

// Every add_ method accumulates with +=, so this must run before each element; otherwise the
// previous element's integrals would carry over.
void FlowBlocks3D::clear() {
  for (auto* b : {&C, &V, &K, &M}) b->fill(0.0);
  for (auto& b : D) b.fill(0.0);
  for (auto& b : E) b.fill(0.0);
  for (auto& b : P) b.fill(0.0);
  for (auto& b : G) b.fill(0.0);
  for (auto& v : f) v.fill(0.0);
  for (auto& v : t) v.fill(0.0);
  for (auto& v : c0) v.fill(0.0);
  e0.fill(0.0);
}

// Interpolates the previous step's velocity, velocity gradient and temperature gradient from UP,
// where temperatures start at nt. It projects rw (v.grad)v_a into c0 and cw v.grad T into e0, and
// residual uses these as the old-level convection when ALFA is not 1. With cw = 0, e0 stays zero.
void FlowBlocks3D::add_old_point(int N, int nt, const double* SHF, const double* SHD3,
                                 const double* UP, double rw, double cw) {
  double v[3] = {0.0, 0.0, 0.0}, g[9] = {}, tg[3] = {0.0, 0.0, 0.0};
  for (int j = 0; j < N; ++j) {
    for (int a = 0; a < 3; ++a) {
      const double u = UP[a * N + j];
      v[a] += SHF[j] * u;
      for (int b = 0; b < 3; ++b) g[3 * a + b] += SHD3[3 * j + b] * u;
    }
    for (int b = 0; b < 3; ++b) tg[b] += SHD3[3 * j + b] * UP[nt + j];
  }
  double conv[3];
  for (int a = 0; a < 3; ++a)
    conv[a] = rw * (v[0] * g[3 * a] + v[1] * g[3 * a + 1] + v[2] * g[3 * a + 2]);
  const double tconv = cw * (v[0] * tg[0] + v[1] * tg[1] + v[2] * tg[2]);
  for (int i = 0; i < N; ++i) {
    for (int a = 0; a < 3; ++a) c0[a][i] += SHF[i] * conv[a];
    e0[i] += SHF[i] * tconv;
  }
}

void FlowBlocks3D::add_flow_point(int N, const double* SHF, const double* SHD3, const double v[3],
                                  const double grad[9], double rw, double aw, double kw) {
  for (int j = 0; j < N; ++j) {
    const double dxj = SHD3[3 * j], dyj = SHD3[3 * j + 1], dzj = SHD3[3 * j + 2];
    const double vgrad = v[0] * dxj + v[1] * dyj + v[2] * dzj;
    const double nj = SHF[j];
    for (int i = 0; i < N; ++i) {
      const double ni = SHF[i];
      const double gg = SHD3[3 * i] * dxj + SHD3[3 * i + 1] * dyj + SHD3[3 * i + 2] * dzj;
      const int k = ij(i, j);
      const double nn = ni * nj;
      C[k] += rw * ni * vgrad;  // rho N_i (v . grad N_j)
      V[k] += aw * gg;          // mu grad N_i . grad N_j
      K[k] += kw * gg;          // k grad N_i . grad N_j
      M[k] += rw * nn;          // rho N_i N_j
      // D[3a+b] is rho (dv_a/dx_b) N_i N_j, the Newton part of the convection with respect to v_b.
      for (int ab = 0; ab < 9; ++ab) D[ab][k] += rw * grad[ab] * nn;
    }
  }
}

void FlowBlocks3D::add_heat_newton(int N, const double* SHF, const double tgrad[3], double cw) {
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const double nn = SHF[i] * SHF[j];
      for (int b = 0; b < 3; ++b) E[b][ij(i, j)] += cw * tgrad[b] * nn;
    }
}

// Column k of each G[a] starts at NMAX * k, so pressure slot k never overlaps the rows of slot k -
// 1 for any N up to NMAX.
void FlowBlocks3D::add_pressure_coupling(int N, int npk, const double* SHD3, const double* SHFP,
                                         double w) {
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < npk; ++k)
      for (int i = 0; i < N; ++i) G[a][i + NMAX * k] -= w * SHD3[3 * i + a] * SHFP[k];
}

void FlowBlocks3D::add_body_force(int N, const double* SHF, double fx, double fy, double fz) {
  for (int i = 0; i < N; ++i) {
    f[0][i] += fx * SHF[i];
    f[1][i] += fy * SHF[i];
    f[2][i] += fz * SHF[i];
  }
}

// Accumulates the grad-div operator: P[3a+b] gets pw dN_i/dx_a dN_j/dx_b.
void FlowBlocks3D::add_penalty(int N, const double* SHD3, double pw) {
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      auto& Pab = P[3 * a + b];
      for (int j = 0; j < N; ++j) {
        const double dj = pw * SHD3[3 * j + b];
        for (int i = 0; i < N; ++i) Pab[ij(i, j)] += SHD3[3 * i + a] * dj;
      }
    }
}

void FlowBlocks3D::tangent(RMat SKE, int NDES, const Terms& tm, int cleared) const {
  const int N = tm.N, np = 3 * N, nt = 3 * N + tm.NPRES;
  const double A = tm.ALFA;
  const double rdt = tm.transient ? 1.0 / tm.DT : 0.0;
  // With cleared > 0 only the leading cleared-by-cleared block is zeroed. For a 10-node
  // tetrahedron that is 3*10 + 4 + 10 = 44 positions, and anything past it is left as it was.
  const int m = cleared > 0 ? std::min(cleared, NDES) : NDES;
  for (int col = 1; col <= m; ++col) std::fill_n(SKE.col(col), m, 0.0);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) {
          const int k = ij(i, j);
          double v = A * D[3 * a + b][k];  // dR_a/dv_b: rho N_i (dv_a/dx_b) N_j
          // Convection, viscosity and the Newton part are weighted by ALFA, while the capacity
          // M/DT enters in full. A steady run has rdt = 0 and so no capacity.
          if (a == b) v += A * (C[k] + V[k]) + M[k] * rdt;
          if (tm.penalty) v += P[3 * a + b][k];  // at the new level
          SKE(a * N + i + 1, b * N + j + 1) = v;
        }
  // The pressure coupling is written symmetrically and without ALFA. The temperature-pressure and
  // pressure-pressure entries stay at the zeros from the clearing above.
  const int npk = std::min(tm.NPRES, N);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < npk; ++k)
      for (int i = 0; i < N; ++i) {
        const double g = G[a][i + NMAX * k];  // at the new level
        SKE(a * N + i + 1, np + k + 1) = g;   // momentum / pressure
        SKE(np + k + 1, a * N + i + 1) = g;   // continuity / velocity
      }
  for (int b = 0; b < 3; ++b)
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) SKE(nt + i + 1, b * N + j + 1) = A * E[b][ij(i, j)];
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const int k = ij(i, j);
      SKE(nt + i + 1, nt + j + 1) = A * (tm.CC * C[k] + K[k]) + tm.CC * M[k] * rdt;
    }
}

void FlowBlocks3D::residual(double* RHSE, int NDES, const double* U, const double* UP,
                            const Terms& tm) const {
  const int N = tm.N, np = 3 * N, nt = 3 * N + tm.NPRES;
  const double rdt = tm.transient ? 1.0 / tm.DT : 0.0;
  const int npk = std::min(tm.NPRES, N);
  // Each row starts from the loads f + t and subtracts the operator applied to U. The continuity
  // rows are -G^T u, matching the symmetric coupling in the tangent.
  std::fill_n(RHSE, NDES, 0.0);
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < N; ++i) {
      double r = f[a][i] + t[a][i];
      for (int j = 0; j < N; ++j) {
        const int k = ij(i, j);
        if (tm.momentum_operator) {
          const double ua = U[a * N + j];
          r -= (C[k] + V[k]) * ua;
          if (tm.transient) r -= M[k] * (ua - UP[a * N + j]) * rdt;
        }
        if (tm.penalty)
          for (int b = 0; b < 3; ++b) r -= P[3 * a + b][k] * U[b * N + j];
      }
      for (int k = 0; k < npk; ++k) r -= G[a][i + NMAX * k] * U[np + k];
      RHSE[a * N + i] = r;
    }
  for (int k = 0; k < npk; ++k) {
    double r = 0.0;
    for (int a = 0; a < 3; ++a)
      for (int j = 0; j < N; ++j) r -= G[a][j + NMAX * k] * U[a * N + j];
    RHSE[np + k] = r;
  }
  for (int i = 0; i < N; ++i) {
    double r = 0.0;
    for (int j = 0; j < N; ++j) {
      const int k = ij(i, j);
      r -= E[0][k] * U[j] + E[1][k] * U[N + j] + E[2][k] * U[2 * N + j] + K[k] * U[nt + j];
      if (tm.transient) r -= tm.CC * M[k] * (U[nt + j] - UP[nt + j]) * rdt;
    }
    RHSE[nt + i] = r;
  }
  // A steady run, or ALFA = 1, keeps the fully implicit rows.
  if (!(tm.transient && tm.ALFA != 1.0)) return;
  // The rows above take the whole operator at the new level; move the share
  // 1 - ALFA of it to the previous step's values.
  const double w0 = 1.0 - tm.ALFA;
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < N && tm.momentum_operator; ++i) {
      // Adding w0 (C u + V(u - up) - c0) leaves -ALFA C u - c0 w0 for convection and -(ALFA V u +
      // w0 V up) for viscosity. For example, with ALFA = 0.5 each level gets half.
      double d = -c0[a][i];
      for (int j = 0; j < N; ++j) {
        const int k = ij(i, j);
        d += C[k] * U[a * N + j] + V[k] * (U[a * N + j] - UP[a * N + j]);
      }
      RHSE[a * N + i] += w0 * d;
    }
  for (int i = 0; i < N; ++i) {
    double d = -e0[i];
    for (int j = 0; j < N; ++j) {
      const int k = ij(i, j);
      d += E[0][k] * U[j] + E[1][k] * U[N + j] + E[2][k] * U[2 * N + j] +
           K[k] * (U[nt + j] - UP[nt + j]);
    }
    RHSE[nt + i] += w0 * d;
  }
}

}  // namespace flowfe
