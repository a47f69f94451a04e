// The hexahedral point kernel and the Gauss tables that go with it.
//
// Reference cube -1 <= r, s, t <= 1 with the node order and the face
// numbering of shape_topology.hpp (HEX21_NODES, HFACE).  An 8-node element
// uses the trilinear corner functions; any other node count takes the
// 21-node serendipity-plus-bubble set (a 20-node mesh gets all 21).
//
// SHPH21 returns at one point the shape functions, their global derivatives,
// the Jacobian determinant, the velocity with its gradient and the temperature
// gradient; at a point of a face (KFIX > 0) also the face area factor, the
// unit outward normal and WSRATE, the normal derivative of the tangential
// velocity from which the wall shear stress is formed.
#pragma once

#include <array>

#include "core/work.hpp"
#include "elements/geometry/degenerate.hpp"
#include "elements/geometry/shape_topology.hpp"

namespace flowfe {

class Units;

// Packed 1- to 5-point Gauss-Legendre rules, each from the negative to the
// positive abscissa.  The n-point rule occupies positions IGAUS[n-1]+1 ..
// IGAUS[n-1]+n (1-based) of XGAUS and WGAUS.  The non-trivial entries are the
// single-precision values widened to double; they are used as they stand.
inline constexpr std::array<int, 6> IGAUS{0, 1, 3, 6, 10, 15};
inline constexpr std::array<double, 15> XGAUS{0.0,
                                              -0.5773502588272095,
                                              0.5773502588272095,
                                              -0.7745966911315918,
                                              0.0,
                                              0.7745966911315918,
                                              -0.8611363172531128,
                                              -0.3399810492992401,
                                              0.3399810492992401,
                                              0.8611363172531128,
                                              -0.9061798453330994,
                                              -0.5384693145751953,
                                              0.0,
                                              0.5384693145751953,
                                              0.9061798453330994};
inline constexpr std::array<double, 15> WGAUS{2.0,
                                              1.0,
                                              1.0,
                                              0.5555555820465088,
                                              0.8888888955116272,
                                              0.5555555820465088,
                                              0.3478548526763916,
                                              0.6521451473236084,
                                              0.6521451473236084,
                                              0.3478548526763916,
                                              0.2369268834590912,
                                              0.47862866520881653,
                                              0.5688889026641846,
                                              0.47862866520881653,
                                              0.2369268834590912};
// Abscissa and weight of point i (1-based) of the n-point rule.
inline constexpr double gauss_x(int n, int i) { return XGAUS[IGAUS[n - 1] + i - 1]; }
inline constexpr double gauss_w(int n, int i) { return WGAUS[IGAUS[n - 1] + i - 1]; }

// What SHPH21 reads.  The arrays are the caller's; nothing is copied.
struct HexPointIn {
  double R = 0.0, S = 0.0, T = 0.0;
  int KFIX = 0;                   // 0 volume point; 1, 2, 3: r, s or t fixed at +-1
  int N = 8;                      // nodes per element: 8, any other value means 21
  const double* XYZEL = nullptr;  // XYZEL(21,3): x of nodes 1..21, then y, then z
  const double* UEL = nullptr;    // vx(N), vy(N), vz(N), 8 pressure slots, T(N)
  int NBREL = 0;                  // element number, for the messages
  IMat NEL;                       // connectivity NEL(N+1,NET), for the node table
  int LANG = 1;                   // language of the face message (1 English, 0 Serbian)
  int IIZLAZ = 56;                // listing unit
  int IUPW = 0;                   // 1: SHFP(k) += (v . grad C_k)/|v|, C_k the trilinear
                                  // corner function (for 21 nodes as well)
};

// What SHPH21 returns.
struct HexPointOut {
  double DET = 0.0;
  std::array<double, 21> SHF{};
  std::array<double, 8> SHFP{};
  std::array<double, 3 * 21> SHD3{};  // SHD3(3,N): dN/dx, dN/dy, dN/dz node after node
  double VX = 0.0, VY = 0.0, VZ = 0.0;
  double DVXDX = 0.0, DVXDY = 0.0, DVXDZ = 0.0;
  double DVYDX = 0.0, DVYDY = 0.0, DVYDZ = 0.0;
  double DVZDX = 0.0, DVZDY = 0.0, DVZDZ = 0.0;
  double DTDX = 0.0, DTDY = 0.0, DTDZ = 0.0;
  // Face points only (untouched at volume points).
  double DA = 0.0, ANX = 0.0, ANY = 0.0, ANZ = 0.0;
  std::array<double, 3> WSRATE{};  // cleared at every call

  double& shd3(int i, int k) { return SHD3[(i - 1) + 3 * (k - 1)]; }
  double shd3(int i, int k) const { return SHD3[(i - 1) + 3 * (k - 1)]; }
  double shf(int k) const { return SHF[k - 1]; }
};

// Shape functions and reference derivatives only: SHF(1..nn) and
// DSH(i,k) = dN_k/d(r,s,t)_i, nn = 8 for N = 8 and 21 otherwise.  Returns nn.
int hex_shape(double r, double s, double t, int N, std::array<double, 21>& SHF,
              std::array<double, 3 * 21>& DSH);

// The point kernel.  DET degenerate (above): the determinant message with the node
// table goes to the screen and the listing, every output of the call is set to
// zero (the point then contributes nothing), and the kernel returns.  A face
// area factor at or below 1e-15 writes the face message to the screen and the
// listing and stops the run.
void SHPH21(Units& units, const HexPointIn& in, HexPointOut& out);

// Visits the NG*NG*NG volume points of the NG-point rule, r outermost: sets
// in.R, in.S, in.T (in.KFIX = 0), calls SHPH21 into out and then at(w), w the
// product of the three weights (times out.DET: the point's volume weight).
template <class At>
void hex_volume_points(Units& units, int NG, HexPointIn& in, HexPointOut& out, At&& at) {
  for (int ir = 1; ir <= NG; ++ir)
    for (int is = 1; is <= NG; ++is)
      for (int it = 1; it <= NG; ++it) {
        in.R = gauss_x(NG, ir);
        in.S = gauss_x(NG, is);
        in.T = gauss_x(NG, it);
        in.KFIX = 0;
        SHPH21(units, in, out);
        at(gauss_w(NG, ir) * gauss_w(NG, is) * gauss_w(NG, it));
      }
}

// Tangential part of nodal velocities with respect to the unit normal EN:
// d = (n x v) x n, e = d/|d| (d itself when |d| < 1e-9), VT = e (e.v).
// V holds x of the N nodes, then y, then z; VT(3,N) node after node.
void TANV3(const double EN[3], const double* V, double* VT, int N);

// Upwind weighting of the 8-node hexahedron at its centre: SHD3 at the centre,
// and SHF(k) += (2/H) (v.grad N_k)/|v| with v the mean nodal velocity (SHF
// unchanged when |v| < 1e-8).
void SHPH8C(const double* XYZEL, const double* VXN, const double* VYN, const double* VZN,
            double* SHF, double* SHD3, int N, double H);

}  // namespace flowfe
