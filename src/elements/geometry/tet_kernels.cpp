#include "elements/geometry/tet_kernels.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <string>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/geometry/shape_topology.hpp"

namespace flowfe {

namespace {

// CORNER_EDGES[k-1]: the mid-edge nodes of the three edges at corner k, in
// the order of TET_EDGES (shape_topology.hpp).
constexpr std::array<std::array<int, 3>, 4> CORNER_EDGES = [] {
  std::array<std::array<int, 3>, 4> at{};
  std::array<std::size_t, 4> count{};
  for (const MidNode& e : TET_EDGES)
    for (int i = 0; i < 2; ++i) {
      const auto k = static_cast<std::size_t>(e.corners[static_cast<std::size_t>(i)] - 1);
      at[k][count[k]++] = e.node;
    }
  return at;
}();

}  // namespace

void tet_shape(double r, double s, double t, int N, double* SHF, double* DSH) {
  auto d = [DSH](int i, int k) -> double& { return DSH[(i - 1) + 3 * (k - 1)]; };
  const double L1 = 1.0 - r - s - t;
  const double L[4] = {L1, r, s, t};
  // dL_k/d(r,s,t)
  const double DL[4][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  if (N == 10) {
    // Mid-edge functions 4 L_a L_b of the edges from corner a to corner b.
    for (const MidNode& e : TET_EDGES) {
      const int k = e.node, a = e.corners[0] - 1, b = e.corners[1] - 1;
      SHF[k - 1] = 4.0 * L[a] * L[b];
      for (int i = 1; i <= 3; ++i) d(i, k) = 4.0 * (DL[a][i - 1] * L[b] + L[a] * DL[b][i - 1]);
    }
    // Corner k less half of the mid-edge functions of its three edges.
    for (int k = 1; k <= 4; ++k) {
      const auto& m = CORNER_EDGES[static_cast<std::size_t>(k - 1)];
      SHF[k - 1] = L[k - 1] - (SHF[m[0] - 1] + SHF[m[1] - 1] + SHF[m[2] - 1]) / 2.0;
      for (int i = 1; i <= 3; ++i)
        d(i, k) = DL[k - 1][i - 1] - (d(i, m[0]) + d(i, m[1]) + d(i, m[2])) / 2.0;
    }
    return;
  }

  for (int k = 1; k <= 4; ++k) {
    SHF[k - 1] = L[k - 1];
    for (int i = 1; i <= 3; ++i) d(i, k) = DL[k - 1][i - 1];
  }
  if (N == 5) {
    const double B = 256.0 * L1 * r * s * t;
    const double dB[3] = {256.0 * s * t * (L1 - r), 256.0 * r * t * (L1 - s),
                          256.0 * r * s * (L1 - t)};
    SHF[4] = B;
    for (int i = 1; i <= 3; ++i) d(i, 5) = dB[i - 1];
    for (int k = 1; k <= 4; ++k) {
      SHF[k - 1] -= B / 4.0;
      for (int i = 1; i <= 3; ++i) d(i, k) -= dB[i - 1] / 4.0;
    }
  }
}

namespace {

enum class Family { Linear, Bubble, Quadratic };

// How the members of the family differ.
struct Member {
  Family fam;
  double sixth;        // factor of the corner volume
  bool stop_negative;  // a negative volume stops the run (SHPT10)
  bool warn_negative;  // a negative volume prints a warning (SHPT4, SHPT4B)
};
constexpr Member M_SHPT4{Family::Linear, SIXTH_4, false, true};
constexpr Member M_SHPT4B{Family::Bubble, SIXTH_4, false, true};
constexpr Member M_SHPT10{Family::Quadratic, SIXTH_10, true, false};
constexpr Member M_SHPT10F{Family::Quadratic, SIXTH_10, false, false};
constexpr Member M_SHPT4BF{Family::Bubble, SIXTH_4, false, false};

void small_det_message(Units& units, int nbrel) {
  units.write_list(SCREEN, {"determinante less then zero for element", nbrel});
}

void zero_all(TetPointOut& o) {
  const TetPointOut zero{};
  o = zero;
}

// Steps common to all kernels: shape functions, Jacobian and its inverse, the
// small-determinant message, the volume and the global derivatives.  Returns
// false when a 10-node kernel has to give up the point (outputs zeroed).
bool tet_common(Units& units, const TetPointIn& in, TetPointOut& o, const Member& mem) {
  const Family fam = mem.fam;
  const int N = in.N;
#ifdef FLOWFE_CHECKS
  assert(N >= 1 && N <= MAXNT);
#endif
  const int nclear = fam == Family::Quadratic ? N : N + 1;
  for (int k = 0; k < nclear && k <= MAXNT; ++k) o.SHF[k] = 0.0;
  std::array<double, 3 * MAXNT> dsh{};
  tet_shape(in.R, in.S, in.T, N, o.SHF.data(), dsh.data());
  o.SHFP = {1.0 - in.R - in.S - in.T, in.R, in.S, in.T};

  auto xyz = [&](int k, int j) { return in.XYZEL[(k - 1) + 21 * (j - 1)]; };
  // J(i,j) = dx_j/dxi_i, by columns for MINV.
  double aj[9];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= N; ++k) sum += dsh[(i - 1) + 3 * (k - 1)] * xyz(k, j);
      aj[(i - 1) + 3 * (j - 1)] = sum;
    }
  // The element's size for the degenerate test (degenerate.hpp), taken
  // before MINV inverts aj in place.
  const double tangents = tangent_product(aj);
  int l3[3], m3[3];
  const double detj = MINV(aj, 3, l3, m3);
  o.DET = detj;
  if (!(std::fabs(detj) > DEGENERATE_RATIO * tangents)) {
    small_det_message(units, in.NBREL);
    if (fam == Family::Quadratic) {
      zero_all(o);
      return false;
    }
  }

  // Volume from the corners.
  double a4[16];
  for (int i = 1; i <= 4; ++i) {
    a4[4 * (i - 1)] = 1.0;
    for (int j = 1; j <= 3; ++j) a4[j + 4 * (i - 1)] = xyz(i, j);
  }
  int l4[4], m4[4];
  const double vol = MINV(a4, 4, l4, m4) * mem.sixth;
  o.DET = vol;
  if (vol < 0.0 && mem.stop_negative) {
    units.write_list(SCREEN, {"negative volume", in.NBREL});
    stop_run("negative volume");
  }
  if (vol < 0.0 && mem.warn_negative)
    units.write_list(SCREEN, {"WARNING: negative volume for element", in.NBREL});
  // A curved element folded by its mid-edge nodes: the point's Jacobian has
  // the other sign than the corner volume, and weighting the point by |det J|
  // would integrate over a volume counted twice.
  if (fam == Family::Quadratic && mem.stop_negative && vol > 0.0 && detj < 0.0) {
    units.write_list(SCREEN, {"negative Jacobian at a point of element", in.NBREL});
    stop_run("negative Jacobian at a point of element " + std::to_string(in.NBREL) +
             ": its curved edges fold it");
  }
  // A quadratic element may have curved edges: its points are weighted by
  // their own |det J| / 6, which on a straight-sided element is the corner
  // volume.
  if (fam == Family::Quadratic) o.DET = std::fabs(detj) * mem.sixth;

  for (int k = 1; k <= N; ++k)
    for (int i = 1; i <= 3; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= 3; ++j) sum += aj[(i - 1) + 3 * (j - 1)] * dsh[(j - 1) + 3 * (k - 1)];
      o.shd3(i, k) = sum;
    }
  return true;
}

void velocities(const TetPointIn& in, TetPointOut& o) {
  const int N = in.N;
  const double* vx = in.UEL;
  const double* vy = in.UEL + N;
  const double* vz = in.UEL + 2 * N;
  o.VX = DOT(o.SHF.data(), vx, N);
  o.VY = DOT(o.SHF.data(), vy, N);
  o.VZ = DOT(o.SHF.data(), vz, N);
  double g[3][3] = {};
  const double* v[3] = {vx, vy, vz};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double sum = 0.0;
      for (int k = 1; k <= N; ++k) sum += o.shd3(b + 1, k) * v[a][k - 1];
      g[a][b] = sum;
    }
  o.DVXDX = g[0][0];
  o.DVXDY = g[0][1];
  o.DVXDZ = g[0][2];
  o.DVYDX = g[1][0];
  o.DVYDY = g[1][1];
  o.DVYDZ = g[1][2];
  o.DVZDX = g[2][0];
  o.DVZDY = g[2][1];
  o.DVZDZ = g[2][2];
}

void volume_kernel(Units& units, const TetPointIn& in, TetPointOut& o, const Member& mem) {
  if (!tet_common(units, in, o, mem)) return;
  velocities(in, o);
}

bool face_kernel(Units& units, const TetPointIn& in, TetPointOut& o, const Member& mem) {
  o.TX = o.TY = o.TZ = 0.0;
  if (!tet_common(units, in, o, mem)) return true;
  const int N = in.N;
  double p1[3], e1[3], e2[3];
  for (int j = 1; j <= 3; ++j) {
    p1[j - 1] = in.COORD(j, in.FACE3[0]);
    e1[j - 1] = in.COORD(j, in.FACE3[1]) - p1[j - 1];
    e2[j - 1] = in.COORD(j, in.FACE3[2]) - p1[j - 1];
  }
  double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                 e1[0] * e2[1] - e1[1] * e2[0]};
  const double an = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
  const double l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
  // Collinear (or coincident) nodes: the sine of the angle at P1 vanishes.
  if (!(an > 1e-12 * l1 * l2) || an == 0.0) {
    units.write_list(SCREEN, {"COLLINEAR FACE NODES FOR ELEMENT", in.NBREL, in.FACE3[0],
                              in.FACE3[1], in.FACE3[2]});
    return false;
  }
  for (double& c : n) c /= an;
  if (in.NORMAL != nullptr)
    for (int a = 0; a < 3; ++a) n[a] = in.NORMAL[a];
  const double p = DOT(o.SHFP.data(), in.UEL + 3 * N, 4);
  double g[3][3] = {};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double sum = 0.0;
      for (int k = 1; k <= N; ++k) sum += o.shd3(b + 1, k) * in.UEL[a * N + k - 1];
      g[a][b] = sum;
    }
  double t[3];
  for (int a = 0; a < 3; ++a)
    t[a] = in.AMI * (g[a][0] * n[0] + g[a][1] * n[1] + g[a][2] * n[2]) - p * n[a];
  o.TX = t[0];
  o.TY = t[1];
  o.TZ = t[2];
  return true;
}

}  // namespace

void SHPT4(Units& units, const TetPointIn& in, TetPointOut& out) {
  volume_kernel(units, in, out, M_SHPT4);
}
void SHPT4B(Units& units, const TetPointIn& in, TetPointOut& out) {
  volume_kernel(units, in, out, M_SHPT4B);
}
void SHPT10(Units& units, const TetPointIn& in, TetPointOut& out) {
  volume_kernel(units, in, out, M_SHPT10);
}
bool SHPT10F(Units& units, const TetPointIn& in, TetPointOut& out) {
  return face_kernel(units, in, out, M_SHPT10F);
}
bool SHPT4BF(Units& units, const TetPointIn& in, TetPointOut& out) {
  return face_kernel(units, in, out, M_SHPT4BF);
}

}  // namespace flowfe
