/*
 * Shared steps of the hexahedral element routines, working on one HexElemWork. hex_bind points the
 * kernel input `pin` at W's own coordinate and value arrays, so later gathers reach the kernel
 * without rebinding. hex_gather then fills those arrays for one element. hex_integrate_volume,
 * hex_integrate_penalty and hex_integrate_face each set the reference point in `pin`, call SHPH21
 * and either grow the blocks in W.B or pass the point to a hook. flow3d_terms turns the run's
 * switches into the assembly terms that tangent() and residual() need.
 */
#include "elements/flow3d/hex_element.hpp"

#include "elements/geometry/wall_shear_3d.hpp"

#include <algorithm>

#include "elements/geometry/point_routines_3d.hpp"

namespace flowfe {

// `pin` keeps raw pointers into W's arrays, so W must not be copied or moved after binding.
void hex_bind(ElemCtx& c, HexElemWork& W) {
  W.N = c.NDIM();
  HexPointIn& pin = W.pin;
  pin.N = W.N;
  pin.XYZEL = W.XYZEL.data();
  pin.UEL = W.UEL.data();
  pin.NEL = c.NEL;
  pin.LANG = c.LANG();
  pin.IIZLAZ = c.IIZLAZ();
  pin.IUPW = c.IUPW;
}

void hex_gather(ElemCtx& c, int nbrel, HexElemWork& W, int last_field) {
  const int N = W.N;
  const bool ale = c.IALE() == 1;
  // Clearing all three arrays first leaves fields above last_field, and the pressure slots of
  // mid-side nodes, at zero.
  std::fill(W.UEL.begin(), W.UEL.end(), 0.0);
  std::fill(W.UELP.begin(), W.UELP.end(), 0.0);
  std::fill(W.LM.begin(), W.LM.end(), 0);
  for (int i = 1; i <= N; ++i) {
    const int node = c.NEL(i, nbrel);
    W.node[i] = node;
    for (int a = 1; a <= 3; ++a) {
      // XYZEL strides each coordinate by HEX_NMAX, while WEL below strides by N.
      W.XYZEL[(i - 1) + HEX_NMAX * (a - 1)] = c.CCORD(a, node);
      if (ale) W.WEL[(a - 1) * N + i - 1] = c.WMESH(a, node);
    }
    for (int f = 1; f <= last_field; ++f) {
      // Only nodes 1..8 have pressure slots, at 3N+i. A 21-node element skips field 4 for nodes
      // 9..21.
      if (f == 4 && i > 8) continue;  // pressure at the corners only
      // Example: N = 8, f = 5, i = 2 gives hex_pos = 24 + 8 + 2 = 34, so q = 33.
      const int q = hex_pos(f, i, N) - 1;
      W.LM[q] = c.ID(f, node);
      W.UEL[q] = c.GNODE(2, f, node);
      W.UELP[q] = c.GNODE(1, f, node);
    }
  }
  W.pin.NBREL = nbrel;
}

void hex_integrate_volume(ElemCtx& c, HexElemWork& W, HexVolumeHook* hook, bool casson) {
  Units& units = *c.units;
  const int N = W.N, NG = c.NGAUS;
  const double GUSM = c.GUSM(), CC = c.CC(), AKT = c.AKT();
  const bool ale = c.IALE() == 1;
  // Body force scale: 1 + BETA*TETAO.
  const double fbfac = 1.0 + c.BETA() * c.TETAO();
  // The previous level enters only in a transient run with theta below 1, matching flow3d_terms.
  const bool old = c.NSTAC() == 0 && c.ALFA != 1.0;  // theta below 1
  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  FlowBlocks3D& B = W.B;
  hex_volume_points(units, NG, pin, po, [&](double w) {
    double v[3] = {po.VX, po.VY, po.VZ};
    if (ale) RELV3D(W.UEL.data(), W.WEL.data(), v[0], v[1], v[2], N, po.SHF.data());
    // Runs before add_flow_point, which reads c.AMI() for the viscous weight aw.
    if (casson && c.INDAMI() == 1) VISC3D(po.SHD3.data(), W.UEL.data(), c.AMI(), N);
    const double wt = w * po.DET;
    const double rw = GUSM * wt;
    const double grad[9] = {po.DVXDX, po.DVXDY, po.DVXDZ, po.DVYDX, po.DVYDY,
                            po.DVYDZ, po.DVZDX, po.DVZDY, po.DVZDZ};
    const double tgrad[3] = {po.DTDX, po.DTDY, po.DTDZ};
    B.add_flow_point(N, po.SHF.data(), po.SHD3.data(), v, grad, rw, c.AMI() * wt, AKT * wt);
    B.add_heat_newton(N, po.SHF.data(), tgrad, CC * GUSM * wt);
    // 3N+8 is the 0-based position of T at node 1 (hex_pos(5, 1, N) - 1), for example 32 when N =
    // 8.
    if (old)
      B.add_old_point(N, 3 * N + 8, po.SHF.data(), po.SHD3.data(), W.UELP.data(), rw,
                      CC * GUSM * wt);
    // The hexahedron always couples 8 pressure functions.
    if (c.PENALT() < 1.0) B.add_pressure_coupling(N, 8, po.SHD3.data(), po.SHFP.data(), wt);
    B.add_body_force(N, po.SHF.data(), c.FB2() * fbfac * rw, c.FB3() * fbfac * rw,
                     c.FBZ() * fbfac * rw);
    if (hook) hook->at_point(po, wt);
  });
}

void hex_integrate_penalty(ElemCtx& c, HexElemWork& W) {
  const double PENALT = c.PENALT();
  if (!(PENALT > 0.0)) return;
  // Reduced order: with NGAUS = 3 the penalty is integrated over 2 x 2 x 2 = 8 points.
  const int N = W.N, NR = c.NGAUS - 1;
  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  for (int ir = 1; ir <= NR; ++ir)
    for (int is = 1; is <= NR; ++is)
      for (int it = 1; it <= NR; ++it) {
        pin.R = gauss_x(NR, ir);
        pin.S = gauss_x(NR, is);
        pin.T = gauss_x(NR, it);
        // KFIX = 0 marks a volume point, whereas faces pass their fixed direction.
        pin.KFIX = 0;
        SHPH21(*c.units, pin, po);
        const double pw = PENALT * gauss_w(NR, ir) * gauss_w(NR, is) * gauss_w(NR, it) * po.DET;
        W.B.add_penalty(N, po.SHD3.data(), pw);
      }
}

bool hex_integrate_face(ElemCtx& c, HexElemWork& W, int nbrel, int m, HexFaceHook& hook) {
  const std::array<int, 5> frec{nbrel, c.NGPSI(2, m), c.NGPSI(3, m), c.NGPSI(4, m),
                                c.NGPSI(5, m)};
  const int face = HEXFAC(c.NEL, frec);
  // HEXFAC returns 0 when the record's four nodes do not match a face of this element.
  if (face == 0) return false;  // reported and refused at input
  const int kfix = face_kfix(face);
  const double fixed = face_at(face);
  // With a penalty, the face uses the same reduced order as hex_integrate_penalty.
  const int NGF = c.PENALT() <= 0.0 ? c.NGAUS : c.NGAUS - 1;
  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  for (int i1 = 1; i1 <= NGF; ++i1)
    for (int i2 = 1; i2 <= NGF; ++i2) {
      const double x1 = gauss_x(NGF, i1), x2 = gauss_x(NGF, i2);
      // kfix names the reference coordinate held at `fixed`. The two Gauss abscissae fill the
      // other two in order.
      if (kfix == 1) {
        pin.R = fixed, pin.S = x1, pin.T = x2;
      } else if (kfix == 2) {
        pin.R = x1, pin.S = fixed, pin.T = x2;
      } else {
        pin.R = x1, pin.S = x2, pin.T = fixed;
      }
      pin.KFIX = kfix;
      SHPH21(*c.units, pin, po);
      // The weight includes po.DA, the face's area factor at this point.
      hook.at_face_point(po, gauss_w(NGF, i1) * gauss_w(NGF, i2) * po.DA);
    }
  return true;
}

FlowBlocks3D::Terms flow3d_terms(const ElemCtx& c, int NPRES) {
  FlowBlocks3D::Terms t;
  t.N = c.NDIM();
  t.NPRES = NPRES;
  t.ALFA = c.NSTAC() == 0 ? c.ALFA : 1.0;  // a steady run has no previous level
  t.CC = c.CC();
  t.DT = c.DT;
  t.transient = c.NSTAC() == 0;
  t.penalty = c.PENALT() > 0.0;
  return t;
}

FlowBlocks3D::Terms hex_terms(const ElemCtx& c) { return flow3d_terms(c, 8); }

// Hands the element's arrays to WSS3D. INDEL supplies NWF.
void hex_wall_shear(ElemCtx& c, const HexElemWork& W, int nbrel) {
  Wss3dArgs wa;
  wa.NEL = c.NEL;
  wa.N = c.NDIM();
  wa.ID = c.ID;
  wa.XYZEL = W.XYZEL.data();
  wa.UEL = W.UEL.data();
  wa.AMI = c.AMI();
  wa.LANG = c.LANG();
  wa.IIZLAZ = c.IIZLAZ();
  wa.IUPW = c.IUPW;
  wa.WSS = c.WSS;
  wa.NWF = c.INDEL;
  wa.NBREL = nbrel;
  WSS3D(*c.units, wa);
}

}  // namespace flowfe
