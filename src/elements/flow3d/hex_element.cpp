#include "elements/flow3d/hex_element.hpp"

#include "elements/geometry/wall_shear_3d.hpp"

#include <algorithm>

#include "elements/geometry/point_routines_3d.hpp"

namespace flowfe {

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
  std::fill(W.UEL.begin(), W.UEL.end(), 0.0);
  std::fill(W.UELP.begin(), W.UELP.end(), 0.0);
  std::fill(W.LM.begin(), W.LM.end(), 0);
  for (int i = 1; i <= N; ++i) {
    const int node = c.NEL(i, nbrel);
    W.node[i] = node;
    for (int a = 1; a <= 3; ++a) {
      W.XYZEL[(i - 1) + HEX_NMAX * (a - 1)] = c.CCORD(a, node);
      if (ale) W.WEL[(a - 1) * N + i - 1] = c.WMESH(a, node);
    }
    for (int f = 1; f <= last_field; ++f) {
      if (f == 4 && i > 8) continue;  // pressure at the corners only
      const int q = hex_pos(f, i, N) - 1;
      W.LM[q] = c.ID(f, node);
      W.UEL[q] = c.GNODE(2, f, node);
      W.UELP[q] = c.GNODE(1, f, node);
    }
  }
  W.pin.NBREL = nbrel;
}

void hex_integrate_volume(ElemCtx& c, HexElemWork& W, HexVolumeHook* hook, bool casson) {
  constexpr int NMAX = FlowBlocks3D::NMAX;
  Units& units = *c.units;
  const int N = W.N, NG = c.NGAUS;
  const double GUSM = c.GUSM(), CC = c.CC(), AKT = c.AKT();
  const bool ale = c.IALE() == 1;
  const double fbfac = 1.0 + c.BETA() * c.TETAO();
  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  FlowBlocks3D& B = W.B;
  for (int ir = 1; ir <= NG; ++ir)
    for (int is = 1; is <= NG; ++is)
      for (int it = 1; it <= NG; ++it) {
        pin.R = gauss_x(NG, ir);
        pin.S = gauss_x(NG, is);
        pin.T = gauss_x(NG, it);
        pin.KFIX = 0;
        SHPH21(units, pin, po);
        double vx = po.VX, vy = po.VY, vz = po.VZ;
        if (ale) RELV3D(W.UEL.data(), W.WEL.data(), vx, vy, vz, N, po.SHF.data());
        if (casson && c.INDAMI() == 1) VISC3D(po.SHD3.data(), W.UEL.data(), c.AMI(), N);
        const double wt = gauss_w(NG, ir) * gauss_w(NG, is) * gauss_w(NG, it) * po.DET;
        const double rw = GUSM * wt, aw = c.AMI() * wt, kw = AKT * wt, cw = CC * GUSM * wt;
        const double grad[9] = {po.DVXDX, po.DVXDY, po.DVXDZ, po.DVYDX, po.DVYDY,
                                po.DVYDZ, po.DVZDX, po.DVZDY, po.DVZDZ};
        const double tgrad[3] = {po.DTDX, po.DTDY, po.DTDZ};
        for (int j = 0; j < N; ++j) {
          const double dxj = po.SHD3[3 * j], dyj = po.SHD3[3 * j + 1], dzj = po.SHD3[3 * j + 2];
          const double vgrad = vx * dxj + vy * dyj + vz * dzj;
          const double nj = po.SHF[j];
          for (int i = 0; i < N; ++i) {
            const double ni = po.SHF[i];
            const double gg =
                po.SHD3[3 * i] * dxj + po.SHD3[3 * i + 1] * dyj + po.SHD3[3 * i + 2] * dzj;
            const int ij = i + NMAX * j;
            const double nn = ni * nj;
            B.C[ij] += rw * ni * vgrad;  // rho N_i (v . grad N_j)
            B.V[ij] += aw * gg;          // mu grad N_i . grad N_j
            B.K[ij] += kw * gg;          // k grad N_i . grad N_j
            B.M[ij] += rw * nn;          // rho N_i N_j
            for (int ab = 0; ab < 9; ++ab) B.D[ab][ij] += rw * grad[ab] * nn;
            for (int b = 0; b < 3; ++b) B.E[b][ij] += cw * tgrad[b] * nn;
          }
        }
        if (c.PENALT() < 1.0)
          for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 8; ++k)
              for (int i = 0; i < N; ++i)
                B.G[a][i + NMAX * k] -= wt * po.SHD3[3 * i + a] * po.SHFP[k];
        for (int i = 0; i < N; ++i) {
          B.f[1][i] += c.FB2() * fbfac * rw * po.SHF[i];
          B.f[2][i] += c.FB3() * fbfac * rw * po.SHF[i];
        }
        if (hook) hook->at_point(po, wt);
      }
}

void hex_integrate_penalty(ElemCtx& c, HexElemWork& W) {
  constexpr int NMAX = FlowBlocks3D::NMAX;
  const double PENALT = c.PENALT();
  if (!(PENALT > 0.0)) return;
  const int N = W.N, NR = c.NGAUS - 1;
  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  for (int ir = 1; ir <= NR; ++ir)
    for (int is = 1; is <= NR; ++is)
      for (int it = 1; it <= NR; ++it) {
        pin.R = gauss_x(NR, ir);
        pin.S = gauss_x(NR, is);
        pin.T = gauss_x(NR, it);
        pin.KFIX = 0;
        SHPH21(*c.units, pin, po);
        const double pw = PENALT * gauss_w(NR, ir) * gauss_w(NR, is) * gauss_w(NR, it) * po.DET;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            auto& Pab = W.B.P[3 * a + b];
            for (int j = 0; j < N; ++j) {
              const double dj = pw * po.SHD3[3 * j + b];
              for (int i = 0; i < N; ++i) Pab[i + NMAX * j] += po.SHD3[3 * i + a] * dj;
            }
          }
      }
}

bool hex_integrate_face(ElemCtx& c, HexElemWork& W, int nbrel, int m, HexFaceHook& hook) {
  const std::array<int, 5> frec{nbrel, c.NGPSI(2, m), c.NGPSI(3, m), c.NGPSI(4, m),
                                c.NGPSI(5, m)};
  const int face = HEXFAC(c.NEL, frec);
  if (face == 0) return false;  // reported and refused at input
  const int kfix = hface_kfix(face);
  const double fixed = hface_coord(face);
  const int NGF = c.PENALT() <= 0.0 ? c.NGAUS : c.NGAUS - 1;
  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  for (int i1 = 1; i1 <= NGF; ++i1)
    for (int i2 = 1; i2 <= NGF; ++i2) {
      const double x1 = gauss_x(NGF, i1), x2 = gauss_x(NGF, i2);
      if (kfix == 1) {
        pin.R = fixed, pin.S = x1, pin.T = x2;
      } else if (kfix == 2) {
        pin.R = x1, pin.S = fixed, pin.T = x2;
      } else {
        pin.R = x1, pin.S = x2, pin.T = fixed;
      }
      pin.KFIX = kfix;
      SHPH21(*c.units, pin, po);
      hook.at_face_point(po, gauss_w(NGF, i1) * gauss_w(NGF, i2) * po.DA);
    }
  return true;
}

FlowBlocks3D::Terms hex_terms(const ElemCtx& c) {
  FlowBlocks3D::Terms t;
  t.N = c.NDIM();
  t.NPRES = 8;
  t.ALFA = c.ALFA;
  t.CC = c.CC();
  t.DT = c.DT;
  t.transient = c.NSTAC() == 0;
  t.penalty = c.PENALT() > 0.0;
  return t;
}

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
