// The moving-mesh point terms of the flow elements on a moving mesh (the
// quadrilateral ALEINR and the hexahedral ALE3DGP): at one volume point they
// add into the element's correction vector F the first-order change of the
// element's internal terms under the mesh displacement of one step,
// U = DT * w (w the nodal mesh velocity), plus the convection by the mesh.
//
// With D(m,j) = dU_m/dx_j and d = tr D, a moving configuration changes
//   the volume element       dOmega -> (1 + d) dOmega
//   a gradient               d f/dx_j -> d f/dx_j - sum_m D(m,j) d f/dx_m
// and so, for the velocity row of node k, component i (G the velocity
// gradient, G(i,j) = dv_i/dx_j):
//   inertia     rho N_k a_i                 ->  rho d a_i N_k
//   convection  rho N_k c . grad v_i        ->  rho N_k c_j (d G(i,j) - G(i,m) D(m,j))
//   pressure   -p dN_k/dx_i                 ->  p (dN_k/dx_m D(m,i) - d dN_k/dx_i)
//   viscous     mu grad N_k . grad v_i      ->  mu [dN_k/dx_j (d G(i,j) - G(i,m) D(m,j))
//                                                   - dN_k/dx_m G(i,j) D(m,j)]
// and for the continuity row of corner K (pressure function psi_K):
//   -psi_K div v                            -> -psi_K (d G(i,i) - G(i,m) D(m,i)).
// The mesh convection adds -rho N_k e . grad v_i - rho N_k w . grad (v_i - vo_i),
// e = w - X the mesh velocity less a second nodal velocity (zero in a run),
// and vo the previous-step velocity.  Here c = v - w is the fluid velocity
// relative to the mesh, a = (vo - vs)/DT the change of the previous-step
// velocities at the start of the pass (vs saved then), and p the pressure
// interpolated with the corner functions psi.
//
// All element vectors are 0-based in the local order of the element: velocity
// component i (0-based) of node k (0-based) at i*N + k, the pressure of corner
// K (0-based) at pressure_base + K (2N in 2-D, 3N in 3-D).
#pragma once

#include <array>

namespace flowfe {

template <int KD, int NMAXN, int NMAXP>
struct MeshMotionPoint {
  // Point values (0-based node index).
  int N = 0;                                       // element nodes
  int NPRES = 0;                                   // pressure (corner) functions
  const double* SHF = nullptr;                     // N_k
  const double* PSI = nullptr;                     // psi_K
  std::array<std::array<double, KD>, NMAXN> dN{};  // dN_k/dx_j, filled by the caller
  double W = 0.0;                                  // point weight (with the Jacobian)
  double GUSM = 0.0, AMI = 0.0, DT = 1.0;
  // Element values (0-based, the element's local order); VS may be null (no
  // saved velocities: a = 0).
  const double* UEL = nullptr;
  const double* UELO = nullptr;
  const double* VS = nullptr;
  int pressure_base = 0;  // position of the first corner's pressure
  // Nodal mesh velocities and the second velocity array at the element nodes:
  // WM[a][k], X2[a][k].
  std::array<std::array<double, NMAXN>, KD> WM{}, X2{};

  // Adds the point's terms into F (0-based, the element's local order).
  void add_to(double* F) const {
    std::array<std::array<double, KD>, KD> G{}, H{}, D{};
    std::array<double, KD> a{}, c{}, w{}, e{};
    double p = 0.0;
    for (int k = 0; k < N; ++k) {
      const double Nk = SHF[k];
      for (int i = 0; i < KD; ++i) {
        const int q = i * N + k;
        const double v = UEL[q], vo = UELO[q];
        if (VS) a[i] += Nk * (vo - VS[q]) / DT;
        c[i] += Nk * (v - WM[i][k]);
        w[i] += Nk * WM[i][k];
        e[i] += Nk * (WM[i][k] - X2[i][k]);
        for (int j = 0; j < KD; ++j) {
          G[i][j] += v * dN[k][j];
          H[i][j] += (v - vo) * dN[k][j];
          D[i][j] += DT * WM[i][k] * dN[k][j];
        }
      }
    }
    for (int K = 0; K < NPRES; ++K) p += PSI[K] * UEL[pressure_base + K];
    double d = 0.0;
    for (int m = 0; m < KD; ++m) d += D[m][m];
    // GD(i,j) = d G(i,j) - sum_m G(i,m) D(m,j): the changed velocity gradient.
    std::array<std::array<double, KD>, KD> GD{};
    for (int i = 0; i < KD; ++i)
      for (int j = 0; j < KD; ++j) {
        double s = d * G[i][j];
        for (int m = 0; m < KD; ++m) s -= G[i][m] * D[m][j];
        GD[i][j] = s;
      }
    const double rw = GUSM * W, mw = AMI * W;
    for (int k = 0; k < N; ++k) {
      const double Nk = SHF[k];
      for (int i = 0; i < KD; ++i) {
        double conv = d * a[i];       // inertia on the changing volume
        double pres = -d * dN[k][i];  // pressure on the changing volume
        double visc = 0.0;            // viscous term on the changing volume
        for (int j = 0; j < KD; ++j) {
          conv += c[j] * GD[i][j] - e[j] * G[i][j] - w[j] * H[i][j];
          pres += dN[k][j] * D[j][i];
          visc += dN[k][j] * GD[i][j];
          for (int m = 0; m < KD; ++m) visc -= dN[k][m] * G[i][j] * D[m][j];
        }
        F[i * N + k] += rw * Nk * conv + W * p * pres + mw * visc;
      }
    }
    double div = 0.0;  // change of the divergence
    for (int i = 0; i < KD; ++i) div += GD[i][i];
    for (int K = 0; K < NPRES; ++K) F[pressure_base + K] -= W * PSI[K] * div;
  }
};

}  // namespace flowfe
