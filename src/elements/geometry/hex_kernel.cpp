#include "elements/geometry/hex_kernel.hpp"

#include <algorithm>
#include <cmath>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"

namespace flowfe {

namespace {

// For mid-edge node m (9..20), ALONG[m-9]: the reference coordinate that
// varies along its edge (0 r, 1 s, 2 t), the one that is 0 at the node.
constexpr std::array<int, 12> ALONG = [] {
  std::array<int, 12> along{};
  for (std::size_t m = 9; m <= 20; ++m) {
    const auto& p = HEX21_NODES[m - 1];
    along[m - 9] = p[0] == 0.0 ? 0 : p[1] == 0.0 ? 1 : 2;
  }
  return along;
}();

constexpr const char* FACE_MESSAGE_EN =
    "(' ** ERROR **: JACOBIAN EQUAL OR LESS THEN ZERO',' FOR ELEMENT No.',I5,/,9X,'KFIX=',I5,"
    "/,12X,'R=',F10.5,/,12X,'S=',F10.5,/,12X,'T=',F10.5,/,10X,'DET=',F10.5)";
constexpr const char* FACE_MESSAGE_SR =
    "(' ** GRESKA **: JAKOBIJAN JEDNAK ILI MANJI OD NULE',' ZA ELEMENT No.',I5,/,9X,'KFIX=',I5,"
    "/,12X,'R=',F10.5,/,12X,'S=',F10.5,/,12X,'T=',F10.5,/,10X,'DET=',F10.5)";

void determinant_message(Units& units, const HexPointIn& in, int nn, double det) {
  units.write_list(SCREEN, {"DETERMINANTE LESS THEN ZERO FOR ELEMENT ", in.NBREL});
  units.write_list(in.IIZLAZ, {"DETERMINANTE LESS THEN ZERO FOR ELEMENT ", in.NBREL});
  units.write_list(in.IIZLAZ, {"DETERMINANTE= ", det});
  units.write_list(in.IIZLAZ, {"NODES  COORDINATES"});
  auto X = [&](int k, int j) { return in.XYZEL[(k - 1) + 21 * (j - 1)]; };
  for (int k = 1; k <= nn; ++k) {
    const int node = in.NEL.data() != nullptr ? in.NEL(k, in.NBREL) : k;
    units.write(in.IIZLAZ, "(I5,3(D13.5))", {node, X(k, 1), X(k, 2), X(k, 3)});
    units.write(in.IIZLAZ, "(I5,3(F10.6))", {node, X(k, 1), X(k, 2), X(k, 3)});
  }
}

// The face area stop.  The message goes to the screen and the listing.
[[noreturn]] void face_stop(Units& units, const HexPointIn& in, double da) {
  const char* layout = in.LANG == 1 ? FACE_MESSAGE_EN : in.LANG == 0 ? FACE_MESSAGE_SR : nullptr;
  if (layout != nullptr) {
    for (int unit : {SCREEN, in.IIZLAZ})
      units.write(unit, layout, {in.NBREL, in.KFIX, in.R, in.S, in.T, da});
  }
  stop_run();
}

}  // namespace

int hex_shape(double r, double s, double t, int N, std::array<double, 21>& SHF,
              std::array<double, 3 * 21>& DSH) {
  auto dsh = [&](int i, int k) -> double& { return DSH[(i - 1) + 3 * (k - 1)]; };
  const double xi[3] = {r, s, t};

  // Corners: C_i = (1 + r_i r)(1 + s_i s)(1 + t_i t)/8.
  for (int k = 1; k <= 8; ++k) {
    const auto& p = HEX21_NODES[k - 1];
    const double f0 = 1.0 + p[0] * r, f1 = 1.0 + p[1] * s, f2 = 1.0 + p[2] * t;
    SHF[k - 1] = f0 * f1 * f2 / 8.0;
    dsh(1, k) = p[0] * f1 * f2 / 8.0;
    dsh(2, k) = f0 * p[1] * f2 / 8.0;
    dsh(3, k) = f0 * f1 * p[2] / 8.0;
  }
  if (N == 8) return 8;

  // Centre bubble B = (1 - r^2)(1 - s^2)(1 - t^2).
  const double q0 = 1.0 - r * r, q1 = 1.0 - s * s, q2 = 1.0 - t * t;
  const double B = q0 * q1 * q2;
  const double dB[3] = {-2.0 * r * q1 * q2, -2.0 * s * q0 * q2, -2.0 * t * q0 * q1};
  SHF[20] = B;
  for (int i = 1; i <= 3; ++i) dsh(i, 21) = dB[i - 1];

  // Mid-edge m: (1 - xi^2)(1 + eta_m eta)(1 + zeta_m zeta)/4 - B/4, with xi the
  // coordinate along the edge.
  for (int m = 9; m <= 20; ++m) {
    const auto& p = HEX21_NODES[m - 1];
    const int a = ALONG[static_cast<std::size_t>(m - 9)];
    double f[3], df[3];
    for (int c = 0; c < 3; ++c) {
      if (c == a) {
        f[c] = 1.0 - xi[c] * xi[c];
        df[c] = -2.0 * xi[c];
      } else {
        f[c] = 1.0 + p[c] * xi[c];
        df[c] = p[c];
      }
    }
    SHF[m - 1] = f[0] * f[1] * f[2] / 4.0 - B / 4.0;
    dsh(1, m) = df[0] * f[1] * f[2] / 4.0 - dB[0] / 4.0;
    dsh(2, m) = f[0] * df[1] * f[2] / 4.0 - dB[1] / 4.0;
    dsh(3, m) = f[0] * f[1] * df[2] / 4.0 - dB[2] / 4.0;
  }

  // Corners: C_i - B/8, then minus half of each adjacent (corrected) mid-edge.
  for (int k = 1; k <= 8; ++k) {
    SHF[k - 1] -= B / 8.0;
    for (int i = 1; i <= 3; ++i) dsh(i, k) -= dB[i - 1] / 8.0;
  }
  for (int m = 9; m <= 20; ++m) {
    const MidNode& e = HEX_EDGES[static_cast<std::size_t>(m - 9)];
    for (int k : {e.corners[0], e.corners[1]}) {
      SHF[k - 1] -= 0.5 * SHF[m - 1];
      for (int i = 1; i <= 3; ++i) dsh(i, k) -= 0.5 * dsh(i, m);
    }
  }
  return 21;
}

void TANV3(const double EN[3], const double* V, double* VT, int N) {
  for (int i = 0; i < N; ++i) {
    const double v[3] = {V[i], V[N + i], V[2 * N + i]};
    // n x v, then (n x v) x n = v - (v.n) n for a unit n.
    const double w[3] = {EN[1] * v[2] - EN[2] * v[1], EN[2] * v[0] - EN[0] * v[2],
                         EN[0] * v[1] - EN[1] * v[0]};
    double e[3] = {w[1] * EN[2] - w[2] * EN[1], w[2] * EN[0] - w[0] * EN[2],
                   w[0] * EN[1] - w[1] * EN[0]};
    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    if (len >= 1e-9)
      for (double& c : e) c /= len;
    const double ev = e[0] * v[0] + e[1] * v[1] + e[2] * v[2];
    for (int c = 0; c < 3; ++c) VT[c + 3 * i] = e[c] * ev;
  }
}

namespace {

// SHFP: the trilinear corner functions whatever N is, and their reference
// derivatives DCORNER(i, k).
void corner_functions(const HexPointIn& in, HexPointOut& out,
                      std::array<double, 3 * 8>& DCORNER) {
  for (int k = 0; k < 8; ++k) out.SHFP[k] = 0.0;
  for (int k = 1; k <= 8; ++k) {
    const auto& p = HEX21_NODES[k - 1];
    const double f0 = 1.0 + p[0] * in.R, f1 = 1.0 + p[1] * in.S, f2 = 1.0 + p[2] * in.T;
    out.SHFP[k - 1] = f0 * f1 * f2 / 8.0;
    DCORNER[0 + 3 * (k - 1)] = p[0] * f1 * f2 / 8.0;
    DCORNER[1 + 3 * (k - 1)] = f0 * p[1] * f2 / 8.0;
    DCORNER[2 + 3 * (k - 1)] = f0 * f1 * p[2] / 8.0;
  }
}

// J(i,j) = dx_j/dxi_i from the first N nodes.
void jacobian(const HexPointIn& in, const std::array<double, 3 * 21>& DSH, int N, double J[9]) {
  for (int j = 1; j <= 3; ++j) {
    const double* x = in.XYZEL + 21 * (j - 1);
    for (int i = 1; i <= 3; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= N; ++k) sum += DSH[(i - 1) + 3 * (k - 1)] * x[k - 1];
      J[(i - 1) + 3 * (j - 1)] = sum;
    }
  }
}

// A degenerate point contributes nothing: no value of an earlier call may
// survive into the caller's sums.
void clear_point(const HexPointIn& in, HexPointOut& out) {
  out.DET = 0.0;
  out.SHF.fill(0.0);
  out.SHFP.fill(0.0);
  out.SHD3.fill(0.0);
  out.VX = out.VY = out.VZ = 0.0;
  out.DVXDX = out.DVXDY = out.DVXDZ = 0.0;
  out.DVYDX = out.DVYDY = out.DVYDZ = 0.0;
  out.DVZDX = out.DVZDY = out.DVZDZ = 0.0;
  out.DTDX = out.DTDY = out.DTDZ = 0.0;
  if (in.KFIX > 0) out.DA = out.ANX = out.ANY = out.ANZ = 0.0;
}

// Upwind switch: SHFP(k) += (v . grad C_k)/|v|, with C_k the trilinear
// corner function (for N = 8 its gradient is SHD3(:,k)).
void upwind_corner_functions(HexPointOut& out, const std::array<double, 3 * 8>& DCORNER,
                             const double Jinv[9]) {
  const double vn = std::sqrt(out.VX * out.VX + out.VY * out.VY + out.VZ * out.VZ);
  if (!(vn > 1e-15)) return;
  auto jinv = [&](int i, int j) { return Jinv[(i - 1) + 3 * (j - 1)]; };
  for (int k = 1; k <= 8; ++k) {
    const double* d = &DCORNER[3 * (k - 1)];
    double g[3];
    for (int i = 1; i <= 3; ++i)
      g[i - 1] = jinv(i, 1) * d[0] + jinv(i, 2) * d[1] + jinv(i, 3) * d[2];
    out.SHFP[k - 1] += (out.VX * g[0] + out.VY * g[1] + out.VZ * g[2]) / vn;
  }
}

// The gradient of the nodal values f (N of them) at the point.
void point_gradient(const HexPointOut& out, int N, const double* f, double& gx, double& gy,
                    double& gz) {
  gx = gy = gz = 0.0;
  for (int k = 1; k <= N; ++k) {
    gx += out.shd3(1, k) * f[k - 1];
    gy += out.shd3(2, k) * f[k - 1];
    gz += out.shd3(3, k) * f[k - 1];
  }
}

// Face geometry: c is the cross product of the two tangent vectors of the
// face, DA = |c| its area factor, n = (fixed coordinate) c/|c| the outward
// normal on the faces of HFACE of an element with positive determinant;
// WSRATE(a) = n . grad of component a of the tangential velocity.
void face_geometry(Units& units, const HexPointIn& in, HexPointOut& out, const double J[9],
                   int N) {
  auto a = [&](int i, int j) { return J[(i - 1) + 3 * (j - 1)]; };
  auto cross = [&](int p, int q, double c[3]) {
    c[0] = a(p, 2) * a(q, 3) - a(p, 3) * a(q, 2);
    c[1] = a(p, 3) * a(q, 1) - a(p, 1) * a(q, 3);
    c[2] = a(p, 1) * a(q, 2) - a(p, 2) * a(q, 1);
  };
  double c[3];
  double coord;
  if (in.KFIX == 2) {
    cross(3, 1, c);
    coord = in.S;
  } else if (in.KFIX == 3) {
    cross(1, 2, c);
    coord = in.T;
  } else {
    cross(2, 3, c);
    coord = in.R;
  }
  const double da = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  if (da <= 1e-15) face_stop(units, in, da);
  out.DA = da;
  const double n[3] = {coord * c[0] / da, coord * c[1] / da, coord * c[2] / da};

  std::array<double, 3 * 21> VT;
  TANV3(n, in.UEL, VT.data(), N);
  for (int comp = 0; comp < 3; ++comp) {
    double g[3] = {0.0, 0.0, 0.0};
    for (int k = 1; k <= N; ++k)
      for (int i = 1; i <= 3; ++i) g[i - 1] += out.shd3(i, k) * VT[comp + 3 * (k - 1)];
    out.WSRATE[comp] = n[0] * g[0] + n[1] * g[1] + n[2] * g[2];
  }
  out.ANX = n[0];
  out.ANY = n[1];
  out.ANZ = n[2];
}

}  // namespace

void SHPH21(Units& units, const HexPointIn& in, HexPointOut& out) {
  CLEAR(out.WSRATE.data(), 3);

  std::array<double, 3 * 21> DSH{};
  const int nn = hex_shape(in.R, in.S, in.T, in.N, out.SHF, DSH);
  std::array<double, 3 * 8> DCORNER{};
  corner_functions(in, out, DCORNER);

  // Nodal blocks of UEL (the caller's node count N sets the block offsets and
  // the sums): velocities and temperatures.
  const int N = nn == 8 ? 8 : std::clamp(in.N, 1, 21);
  const double* vx = in.UEL;
  const double* vy = in.UEL + N;
  const double* vz = in.UEL + 2 * N;
  const double* temp = in.UEL + 3 * N + 8;

  // J is kept for the face geometry; a copy is inverted.
  double J[9] = {};
  jacobian(in, DSH, N, J);
  out.VX = DOT(out.SHF.data(), vx, N);
  out.VY = DOT(out.SHF.data(), vy, N);
  out.VZ = DOT(out.SHF.data(), vz, N);

  double Jinv[9];
  for (int i = 0; i < 9; ++i) Jinv[i] = J[i];
  int l[3], m[3];
  out.DET = MINV(Jinv, 3, l, m);
  // Degenerate for the element's size (degenerate.hpp).
  if (!(out.DET > DEGENERATE_RATIO * tangent_product(J))) {
    determinant_message(units, in, N, out.DET);
    clear_point(in, out);
    return;
  }

  // SHD3(:,k) = J^-1 dN_k/dxi.
  auto jinv = [&](int i, int j) { return Jinv[(i - 1) + 3 * (j - 1)]; };
  for (int k = 1; k <= N; ++k) {
    const double* d = &DSH[3 * (k - 1)];
    for (int i = 1; i <= 3; ++i)
      out.shd3(i, k) = jinv(i, 1) * d[0] + jinv(i, 2) * d[1] + jinv(i, 3) * d[2];
  }
  if (in.IUPW == 1) upwind_corner_functions(out, DCORNER, Jinv);

  // Velocity and temperature gradients.
  point_gradient(out, N, vx, out.DVXDX, out.DVXDY, out.DVXDZ);
  point_gradient(out, N, vy, out.DVYDX, out.DVYDY, out.DVYDZ);
  point_gradient(out, N, vz, out.DVZDX, out.DVZDY, out.DVZDZ);
  point_gradient(out, N, temp, out.DTDX, out.DTDY, out.DTDZ);

  if (in.KFIX >= 1) face_geometry(units, in, out, J, N);
}

void SHPH8C(const double* XYZEL, const double* VXN, const double* VYN, const double* VZN,
            double* SHF, double* SHD3, int N, double H) {
  // At the centre every corner function is 1/8 and its reference gradient
  // (r_k, s_k, t_k)/8.
  double v[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < N; ++k) {
    v[0] += VXN[k] / 8.0;
    v[1] += VYN[k] / 8.0;
    v[2] += VZN[k] / 8.0;
  }
  double J[9] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < N; ++k) sum += HEX21_NODES[k][i] / 8.0 * XYZEL[k + 21 * j];
      J[i + 3 * j] = sum;
    }
  int l[3], m[3];
  MINV(J, 3, l, m);
  for (int k = 0; k < N; ++k)
    for (int i = 0; i < 3; ++i) {
      double sum = 0.0;
      for (int j = 0; j < 3; ++j) sum += J[i + 3 * j] * HEX21_NODES[k][j] / 8.0;
      SHD3[i + 3 * k] = sum;
    }
  const double vn = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (vn < 1e-8) return;
  for (int k = 0; k < N; ++k)
    SHF[k] +=
        (2.0 / H) * (v[0] * SHD3[3 * k] + v[1] * SHD3[1 + 3 * k] + v[2] * SHD3[2 + 3 * k]) / vn;
}

}  // namespace flowfe
