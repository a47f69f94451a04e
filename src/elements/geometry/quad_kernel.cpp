#include "elements/geometry/quad_kernel.hpp"

#include <cassert>
#include <cmath>

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/geometry/short_dot.hpp"

namespace flowfe {

int quad_shape(double r, double s, int N, double* SHF, double* DSR, double* DSS) {
  const double rp = 1.0 + r, rm = 1.0 - r, sp = 1.0 + s, sm = 1.0 - s;
  if (N < 5) {
    SHF[0] = rp * sp / 4.0;
    SHF[1] = rm * sp / 4.0;
    SHF[2] = rm * sm / 4.0;
    SHF[3] = rp * sm / 4.0;
    DSR[0] = sp / 4.0;
    DSR[1] = -sp / 4.0;
    DSR[2] = -sm / 4.0;
    DSR[3] = sm / 4.0;
    DSS[0] = rp / 4.0;
    DSS[1] = rm / 4.0;
    DSS[2] = -rm / 4.0;
    DSS[3] = -rp / 4.0;
    return 4;
  }
  const double r2 = 1.0 - r * r, s2 = 1.0 - s * s;
  // Centre bubble; the eight-node set drops it.
  double B = r2 * s2, Br = -2.0 * r * s2, Bs = -2.0 * s * r2;
  if (N == 8) B = Br = Bs = 0.0;
  SHF[8] = B;
  DSR[8] = Br;
  DSS[8] = Bs;
  // Mid-side functions.
  SHF[4] = (sp * r2 - B) / 2.0;
  DSR[4] = (sp * (-2.0 * r) - Br) / 2.0;
  DSS[4] = (r2 - Bs) / 2.0;
  SHF[5] = (rm * s2 - B) / 2.0;
  DSR[5] = (-s2 - Br) / 2.0;
  DSS[5] = (rm * (-2.0 * s) - Bs) / 2.0;
  SHF[6] = (sm * r2 - B) / 2.0;
  DSR[6] = (sm * (-2.0 * r) - Br) / 2.0;
  DSS[6] = (-r2 - Bs) / 2.0;
  SHF[7] = (rp * s2 - B) / 2.0;
  DSR[7] = (s2 - Br) / 2.0;
  DSS[7] = (rp * (-2.0 * s) - Bs) / 2.0;
  // Corners: bilinear less the bubble quarter and half the adjacent mid-sides.
  SHF[0] = (rp * sp - B) / 4.0 - (SHF[4] + SHF[7]) / 2.0;
  SHF[1] = (rm * sp - B) / 4.0 - (SHF[4] + SHF[5]) / 2.0;
  SHF[2] = (rm * sm - B) / 4.0 - (SHF[5] + SHF[6]) / 2.0;
  SHF[3] = (rp * sm - B) / 4.0 - (SHF[6] + SHF[7]) / 2.0;
  DSR[0] = (sp - Br) / 4.0 - (DSR[4] + DSR[7]) / 2.0;
  DSR[1] = (-sp - Br) / 4.0 - (DSR[4] + DSR[5]) / 2.0;
  DSR[2] = (-sm - Br) / 4.0 - (DSR[5] + DSR[6]) / 2.0;
  DSR[3] = (sm - Br) / 4.0 - (DSR[6] + DSR[7]) / 2.0;
  DSS[0] = (rp - Bs) / 4.0 - (DSS[4] + DSS[7]) / 2.0;
  DSS[1] = (rm - Bs) / 4.0 - (DSS[4] + DSS[5]) / 2.0;
  DSS[2] = (-rm - Bs) / 4.0 - (DSS[5] + DSS[6]) / 2.0;
  DSS[3] = (-rp - Bs) / 4.0 - (DSS[6] + DSS[7]) / 2.0;
  return 9;
}

void TANV2(const double* V, double* VT, int N, double TX, double TY) {
  for (int i = 0; i < N; ++i) {
    const double vt = TX * V[i] + TY * V[N + i];
    VT[2 * i] = TX * vt;
    VT[2 * i + 1] = TY * vt;
  }
}

void UPWQ9(const double* VXN, const double* VYN, double* SHF, const double* SHDX,
           const double* SHDY, int N, double AUPW) {
  std::array<double, MAXNQ> h{}, hr{}, hs{};
  quad_shape(0.0, -1.0, N < 5 ? 4 : 9, h.data(), hr.data(), hs.data());
  double vx = 0.0, vy = 0.0;
  for (int i = 0; i < N; ++i) {
    vx += h[i] * VXN[i];
    vy += h[i] * VYN[i];
  }
  const double v = std::sqrt(vx * vx + vy * vy);
  if (v < 1e-10) return;
  for (int i = 0; i < N; ++i) SHF[i] = SHF[i] + 2.0 * AUPW * (vx * SHDX[i] + vy * SHDY[i]) / v;
}

namespace {

enum class Variant { Standard, Older };

// The negative (or zero) determinant report of SHPQ9 and SHPQ9V.
void report_det(Units& units, const QuadPointIn& in, double det) {
  units.write_list(SCREEN, {"DETERMINANTE = ", det});
  units.write_list(SCREEN, {"DETERMINANTE LESS THEN ZERO FOR ELEMENT NUMBER  ", in.NBREL});
  units.write_list(in.IIZLAZ, {"DETERMINANTE = ", det});
  units.write_list(in.IIZLAZ, {"DETERMINANTE LESS THEN ZERO FOR ELEMENT NUMBER  ", in.NBREL});
  units.write_list(in.IIZLAZ, {"      NODES:       COORDINATES (X,Y):  "});
  for (int i = 0; i < in.N; ++i)
    units.write(in.IIZLAZ, "(I10,3X,2D13.5)", {i + 1, in.X[i], in.Y[i]});
}

void quad_point(Units& units, const QuadPointIn& in, QuadPointOut& o, Variant variant) {
  const int N = in.N;
#ifdef FLOWFE_CHECKS
  assert(N >= 1 && N <= MAXNQ);
#endif
  const double* U = in.UEL;
  const double* vxn = U;             // x velocities
  const double* vyn = U + N;         // y velocities
  const double* pc = U + 2 * N;      // corner pressures
  const double* tn = U + 2 * N + 4;  // temperatures
  const double* f4 = U + 3 * N + 4;  // fourth block
  const double* f5 = U + 4 * N + 4;  // fifth block (standard kernel only)

  std::array<double, MAXNQ> dsr{}, dss{};
  quad_shape(in.R, in.S, N, o.SHF.data(), dsr.data(), dss.data());
  {
    std::array<double, MAXNQ> dr{}, ds{};
    quad_shape(in.R, in.S, 4, o.SHFP.data(), dr.data(), ds.data());
  }

  double xr = 0.0, yr = 0.0, xs = 0.0, ys = 0.0;
  for (int i = 0; i < N; ++i) {
    xr += dsr[i] * in.X[i];
    yr += dsr[i] * in.Y[i];
    xs += dss[i] * in.X[i];
    ys += dss[i] * in.Y[i];
  }
  const double det = xr * ys - yr * xs;
  o.DET = det;
  if (det <= 0.0) report_det(units, in, det);
  if (det != 0.0) {
    for (int i = 0; i < N; ++i) {
      o.SHDX[i] = (ys * dsr[i] - yr * dss[i]) / det;
      o.SHDY[i] = (xr * dss[i] - xs * dsr[i]) / det;
    }
  } else {
    // A degenerate element: no derivative rather than an infinite one.
    for (int i = 0; i < N; ++i) o.SHDX[i] = o.SHDY[i] = 0.0;
  }

  if (in.IUPW == 1) UPWQ9(vxn, vyn, o.SHF.data(), o.SHDX.data(), o.SHDY.data(), N, in.AKT);

  const double* shf = o.SHF.data();
  const double* shdx = o.SHDX.data();
  const double* shdy = o.SHDY.data();
  o.VX = short_dot(shf, vxn, N);
  o.VY = short_dot(shf, vyn, N);
  o.DTDX = short_dot(shdx, tn, N);
  o.DTDY = short_dot(shdy, tn, N);
  o.DVXDX = short_dot(shdx, vxn, N);
  o.DVYDY = short_dot(shdy, vyn, N);
  o.DVXDY = short_dot(shdy, vxn, N);
  o.DVYDX = short_dot(shdx, vyn, N);
  if (variant == Variant::Standard) {
    o.FLDGP[0] = short_dot(shf, f5, N);
    o.FLDGP[3] = short_dot(shf, f4, N);
    o.FLDGP[1] = short_dot(shdx, f5, N);
    o.FLDGP[2] = short_dot(shdy, f5, N);
  } else {
    o.DF4DX = short_dot(shdx, f4, N);
    o.DF4DY = short_dot(shdy, f4, N);
  }

  if (in.KIND == 0) return;

  // Side point: which side, its length factor, normal and tangent.  The sign
  // of the fixed coordinate makes the normal point outward for counter-
  // clockwise nodes.
  double dl, nx, ny, tx, ty;
  if (std::fabs(in.R - 1.0) < SIDE_TOL || std::fabs(in.R + 1.0) < SIDE_TOL) {
    dl = std::sqrt(xs * xs + ys * ys);
    const double f = dl > 0.0 ? in.R / dl : 0.0;
    nx = f * ys;
    ny = -f * xs;
    tx = f * xs;
    ty = f * ys;
  } else {
    dl = std::sqrt(xr * xr + yr * yr);
    const double f = dl > 0.0 ? in.S / dl : 0.0;
    nx = -f * yr;
    ny = f * xr;
    tx = f * xr;
    ty = f * yr;
  }
  o.DL = dl;

  const double div = o.DVXDX + o.DVYDY;
  if (in.PENALT < 1.0) {
    const int nc = N < 4 ? N : 4;
    o.PGP = short_dot(o.SHFP.data(), pc, nc);
  } else if (in.PENALT == 1.0) {
    o.PGP = 0.0;
  } else if (in.INDAX == 1) {
    const double rho = short_dot(o.SHFP.data(), in.X, 4);
    o.PGP = -in.PENALT * (div + o.VX / rho);
  } else {
    o.PGP = -in.PENALT * div;
  }
  o.QFLUX = 0.0;

  const double dtdn = nx * o.DTDX + ny * o.DTDY;
  if (in.KIND == 1) {
    // Normal derivative of the tangentially projected velocity.
    std::array<double, 2 * MAXNQ> vt{};
    TANV2(vxn, vt.data(), N, tx, ty);
    // TANV2 reads y velocities at V[N + i], which is where they are in UEL.
    double g1 = 0.0, g2 = 0.0, g3 = 0.0, g4 = 0.0;
    for (int i = 0; i < N; ++i) {
      g1 += shdx[i] * vt[2 * i];
      g2 += shdy[i] * vt[2 * i];
      g3 += shdx[i] * vt[2 * i + 1];
      g4 += shdy[i] * vt[2 * i + 1];
    }
    o.WSR2D[0] = nx * g1 + ny * g2;
    o.WSR2D[1] = nx * g3 + ny * g4;
    if (variant == Variant::Standard) {
      o.ANX = nx;
      o.ANY = ny;
    } else {
      o.ANX = in.AMI * (o.DVXDX * nx + o.DVXDY * ny) - o.PGP * nx;
      o.ANY = in.AMI * (o.DVYDX * nx + o.DVYDY * ny) - o.PGP * ny;
    }
  } else {
    o.ANX = 0.0;
    o.ANY = 0.0;
    if (in.KIND == 2) {
      if (variant == Variant::Standard)
        o.ANX = in.AKT * dtdn;
      else
        o.QFLUX = -in.AKT * dtdn;
    }
  }
}

}  // namespace

void SHPQ9(Units& units, const QuadPointIn& in, QuadPointOut& out) {
  quad_point(units, in, out, Variant::Standard);
}

void SHPQ9V(Units& units, const QuadPointIn& in, QuadPointOut& out) {
  quad_point(units, in, out, Variant::Older);
}

void SHPQ9S(Units& units, double R, double S, const double* X, const double* Y, int N, int NBREL,
            QuadPlateOut& o) {
#ifdef FLOWFE_CHECKS
  assert(N >= 1 && N <= MAXNQ);
#endif
  std::array<double, MAXNQ> dsr{}, dss{};
  quad_shape(R, S, N, o.SHF.data(), dsr.data(), dss.data());
  double xr = 0.0, yr = 0.0, xs = 0.0, ys = 0.0;
  for (int i = 0; i < N; ++i) {
    xr += dsr[i] * X[i];
    yr += dsr[i] * Y[i];
    xs += dss[i] * X[i];
    ys += dss[i] * Y[i];
  }
  const double det = xr * ys - yr * xs;
  o.DET = det;
  if (det <= 0.0) {
    units.write_list(SCREEN, {"DETERMINANT LESS THEN ZERO!!!"});
    units.write_list(SCREEN, {"FOR ELEMENT NUMBER ", NBREL});
  }
  for (int i = 0; i < N; ++i) {
    o.SHDX[i] = det != 0.0 ? (ys * dsr[i] - yr * dss[i]) / det : 0.0;
    o.SHDY[i] = det != 0.0 ? (xr * dss[i] - xs * dsr[i]) / det : 0.0;
  }
  o.BMAT.fill(0.0);
  o.GMAT.fill(0.0);
  for (int k = 1; k <= N; ++k) {
    o.bmat(1, 3 * k - 1) = -o.SHDX[k - 1];
    o.bmat(3, 3 * k - 1) = -o.SHDY[k - 1];
    o.bmat(2, 3 * k) = -o.SHDY[k - 1];
    o.bmat(3, 3 * k) = -o.SHDX[k - 1];
    o.gmat(1, 3 * k - 2) = o.SHDX[k - 1];
    o.gmat(2, 3 * k - 2) = o.SHDY[k - 1];
    o.gmat(1, 3 * k - 1) = -o.SHF[k - 1];
    o.gmat(2, 3 * k) = -o.SHF[k - 1];
  }
  for (int row = 1; row <= 3; ++row)
    for (int c = 1; c <= 3 * N; ++c) o.bmatt(c, row) = o.bmat(row, c);
}

}  // namespace flowfe
