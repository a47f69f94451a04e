// ELEM3D: the standard hexahedral flow and heat element (8 or 21 nodes).
//
// For every element it forms the Newton-Raphson tangent SKE and the residual
// RHSE of the incompressible Navier-Stokes equations with heat convection and
// conduction, and adds them to the global system.  Unknowns per element, in
// local order: vx(1..N), vy(1..N), vz(1..N), p of the 8 corners, T(1..N).
//
// Each integrand is accumulated into its own block at the points (C
// convection, V viscous, K conduction, M mass, D_ab convection Newton terms,
// E_b heat-convection Newton terms, G_a pressure coupling, P_ab penalty,
// body-force and face-load vectors), and SKE and RHSE are built from the blocks
// once per element.  Only the first N columns are integrated; the clearing and
// the assembly run over NDES.
#include "elements/flow3d/elem3d.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "control/units.hpp"
#include "solvers/element_assembly.hpp"
#include "elements/flow3d/flow_blocks_3d.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "elements/geometry/wall_shear_3d.hpp"

namespace flowfe {

namespace {

constexpr int NMAX = FlowBlocks3D::NMAX;

// Fixed work storage of the routine, sized for the 21-node element and made
// once per call; nothing is allocated per element or per point.
struct Elem3dWork {
  std::array<double, 4 * NMAX + 8> UEL{}, UELP{};
  std::array<double, 3 * NMAX> XYZEL{}, WEL{};
  FlowBlocks3D B;
  std::array<std::int32_t, 10 * NMAX + 8> LM{};
  std::array<double, 10 * NMAX + 8> RHSE{};
  HexPointIn pin;
  HexPointOut pout;
};

}  // namespace

void ELEM3D(ElemCtx& c) {
  Units& units = *c.units;
  const int N = c.NDIM();
  const int NET = c.NET();
  const int NDES = c.NDES();
  const int NP = c.NPT();

  // Wall-face counts of every node.  In pass 2 no field 1-3 carries an
  // equation, so every face would look like a wall face: the counts (and the
  // wall shear stress below) are formed in pass 1 only, and INDEL keeps the
  // element counts the driver put there.
  if (c.IPASS == 1) NWFACE(c.NEL, c.INDEL, NET, NP, N, c.ID);
  if (NET < 1) return;

  auto w = std::make_unique<Elem3dWork>();
  auto& W = *w;
  auto& LM = W.LM;
  auto& RHSE = W.RHSE;
  ElementAssembler assembler(c, NDES);

  const double GUSM = c.GUSM(), CC = c.CC(), AKT = c.AKT();
  const double PENALT = c.PENALT();
  const double DT = c.DT;
  const double ALFA = c.ALFA;
  const bool transient = c.NSTAC() == 0;
  const bool ale = c.IALE() == 1;
  const double fbfac = 1.0 + c.BETA() * c.TETAO();
  const int NG = c.NGAUS;
  const int npress = 3 * N;       // offset of the pressure slots
  const int ntemp = 3 * N + 8;    // offset of the temperatures
  const int nunk = 4 * N + 8;
  RMat SKE = c.SKE;
  FlowBlocks3D::Terms terms;
  terms.N = N;
  terms.NPRES = 8;
  terms.ALFA = ALFA;
  terms.CC = CC;
  terms.DT = DT;
  terms.transient = transient;
  terms.penalty = PENALT > 0.0;

  HexPointIn& pin = W.pin;
  HexPointOut& po = W.pout;
  pin.N = N;
  pin.XYZEL = W.XYZEL.data();
  pin.UEL = W.UEL.data();
  pin.NEL = c.NEL;
  pin.LANG = c.LANG();
  pin.IIZLAZ = c.IIZLAZ();
  pin.IUPW = c.IUPW;

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    // ---- gather ----------------------------------------------------------
    std::fill(W.UEL.begin(), W.UEL.end(), 0.0);
    std::fill(W.UELP.begin(), W.UELP.end(), 0.0);
    std::fill(LM.begin(), LM.end(), 0);
    for (int i = 1; i <= N; ++i) {
      const int node = c.NEL(i, nbrel);
      for (int a = 1; a <= 3; ++a) {
        W.XYZEL[(i - 1) + 21 * (a - 1)] = c.CCORD(a, node);
        const int pos = (a - 1) * N + i;
        LM[pos - 1] = c.ID(a, node);
        W.UEL[pos - 1] = c.GNODE(2, a, node);
        W.UELP[pos - 1] = c.GNODE(1, a, node);
        if (ale) W.WEL[(a - 1) * N + i - 1] = c.WMESH(a, node);
      }
      if (i <= 8) {
        LM[npress + i - 1] = c.ID(4, node);
        W.UEL[npress + i - 1] = c.GNODE(2, 4, node);
        W.UELP[npress + i - 1] = c.GNODE(1, 4, node);
      }
      LM[ntemp + i - 1] = c.ID(5, node);
      W.UEL[ntemp + i - 1] = c.GNODE(2, 5, node);
      W.UELP[ntemp + i - 1] = c.GNODE(1, 5, node);
    }
    // An element with no equation in this pass adds nothing; with a constant
    // viscosity and outside pass 1 (no wall shear stress) it can be skipped.
    if (c.IPASS != 1 && c.INDAMI() != 1 &&
        std::all_of(LM.begin(), LM.begin() + nunk, [](std::int32_t e) { return e == 0; }))
      continue;

    W.B.clear();
    pin.NBREL = nbrel;

    // ---- volume integration ------------------------------------------------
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
          if (c.INDAMI() == 1) VISC3D(po.SHD3.data(), W.UEL.data(), c.AMI(), N);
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
              const double gg = po.SHD3[3 * i] * dxj + po.SHD3[3 * i + 1] * dyj +
                                po.SHD3[3 * i + 2] * dzj;
              const int ij = i + NMAX * j;
              const double nn = ni * nj;
              W.B.C[ij] += rw * ni * vgrad;  // rho N_i (v . grad N_j)
              W.B.V[ij] += aw * gg;          // mu grad N_i . grad N_j
              W.B.K[ij] += kw * gg;          // k grad N_i . grad N_j
              W.B.M[ij] += rw * nn;          // rho N_i N_j
              for (int ab = 0; ab < 9; ++ab) W.B.D[ab][ij] += rw * grad[ab] * nn;
              for (int b = 0; b < 3; ++b) W.B.E[b][ij] += cw * tgrad[b] * nn;
            }
          }
          if (PENALT < 1.0)
            for (int a = 0; a < 3; ++a)
              for (int k = 0; k < 8; ++k)
                for (int i = 0; i < N; ++i)
                  W.B.G[a][i + NMAX * k] -= wt * po.SHD3[3 * i + a] * po.SHFP[k];
          for (int i = 0; i < N; ++i) {
            W.B.f[1][i] += c.FB2() * fbfac * rw * po.SHF[i];
            W.B.f[2][i] += c.FB3() * fbfac * rw * po.SHF[i];
          }
        }

    // ---- penalty integration, one order lower ---------------------------------
    if (PENALT > 0.0) {
      const int NR = NG - 1;
      for (int ir = 1; ir <= NR; ++ir)
        for (int is = 1; is <= NR; ++is)
          for (int it = 1; it <= NR; ++it) {
            pin.R = gauss_x(NR, ir);
            pin.S = gauss_x(NR, is);
            pin.T = gauss_x(NR, it);
            pin.KFIX = 0;
            SHPH21(units, pin, po);
            const double pw =
                PENALT * gauss_w(NR, ir) * gauss_w(NR, is) * gauss_w(NR, it) * po.DET;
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

    // ---- face loads: a unit outward normal traction on each listed face ------
    for (int m = 1; m <= c.MAXSIL(); ++m) {
      if (c.NGPSI(1, m) != nbrel) continue;
      const std::array<int, 5> frec{nbrel, c.NGPSI(2, m), c.NGPSI(3, m), c.NGPSI(4, m),
                                    c.NGPSI(5, m)};
      const int face = HEXFAC(c.NEL, frec);
      if (face == 0) continue;  // reported and refused at input
      const int kfix = hface_kfix(face);
      const double fixed = hface_coord(face);
      const int NGF = PENALT <= 0.0 ? NG : NG - 1;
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
          SHPH21(units, pin, po);
          const double fw = gauss_w(NGF, i1) * gauss_w(NGF, i2) * po.DA;
          const double n[3] = {po.ANX, po.ANY, po.ANZ};
          for (int a = 0; a < 3; ++a)
            for (int i = 0; i < N; ++i) W.B.t[a][i] += fw * n[a] * po.SHF[i];
        }
    }

    // ---- tangent and residual ------------------------------------------------------
    W.B.tangent(SKE, NDES, terms);
    W.B.residual(RHSE.data(), NDES, W.UEL.data(), W.UELP.data(), terms);

    // ---- wall shear stress (pass 1 only) -------------------------------------------
    if (c.IPASS == 1) {
      Wss3dArgs wa;
      wa.NEL = c.NEL;
      wa.N = N;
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
      WSS3D(units, wa);
    }

    assembler.add(LM.data(), SKE, RHSE.data());
  }
}

}  // namespace flowfe
