#include "coupling/fluid_forces.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "control/units.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/flow3d/flow_blocks_3d.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/point_routines_3d.hpp"

namespace flowfe {

namespace {

constexpr double TWO_PI = 6.283185307179586;

}  // namespace

void FFORC2(ElemCtx& ctx) {
  using namespace flow2d;
  // Fixed storage of the routine, refilled for every element.
  static Elem2DLocal e;
  static Flow2DBlocks b;
  static PBlk Gx, Gy;
  static std::array<double, MAXND> RHSE;
  ctx.NBREL = 1;
  const int NET = ctx.NET();
  const int N = ctx.NDIM();
  const int NDES = ctx.NDES();
  // The flow element's terms without temperature coupling, body force and
  // the Casson option: the force is that of the velocity and pressure rows.
  Flow2DParams p = params_from(ctx);
  p.BETA = 0.0;
  p.FB2 = 0.0;
  p.FB3 = 0.0;
  p.INDAMI = 0;
  p.ALFA = 1.0;
  const double c = p.INDAX == 1 ? TWO_PI : 1.0;
  for (int iel = 1; iel <= NET; ++iel) {
    ctx.NBREL = iel;
    const KernelMsg msg{ctx.units, ctx.IIZLAZ(), iel};
    // The pressures are the current nodal values whatever the penalty factor:
    // with PENALT >= 1 the pressure blocks are zero and they do not enter.
    gather_elem2d(ctx, iel, e, false);
    b.clear();
    integrate_main(p, e, b, msg);
    // The pressure coupling of the force is that of the main rule alone; the
    // reduced rule adds the penalty blocks only.
    Gx = b.Bx;
    Gy = b.By;
    integrate_reduced(p, e, b, msg);
    b.Bx = Gx;
    b.By = Gy;
    // The residual of the element is -FEL in the velocity rows:
    // FEL = K u + M (u - u_old) / DT.
    fill_elem2d(p, e, b, ctx.SKE, RHSE.data(), NDES);
    for (int a = 1; a <= N; ++a) {
      const int n = ctx.NEL(a, iel);
      ctx.NODV(1, n) += RHSE[a - 1] / c;
      ctx.NODV(2, n) += RHSE[N + a - 1] / c;
    }
  }
  ctx.NBREL = NET + 1;
}

namespace {

constexpr int NMAX = FlowBlocks3D::NMAX;

// Fixed work storage of FFORC3, sized for the 21-node element.
struct Force3dWork {
  std::array<double, 4 * NMAX + 8> UEL{}, UELO{};
  std::array<double, 3 * NMAX> XYZEL{}, WEL{};
  FlowBlocks3D B;
  std::array<double, 10 * NMAX + 8> RHSE{};
  HexPointIn pin;
  HexPointOut pout;
};

}  // namespace

void FFORC3(ElemCtx& c) {
  Units& units = *c.units;
  const int N = c.NDIM();
  const int NET = c.NET();
  const int NDES = c.NDES();
  const double AMI = c.AMI(), GUSM = c.GUSM(), PENALT = c.PENALT();
  const bool ale = c.IALE() == 1;
  const int NG = c.NGAUS;

  if (NET > 0) {
    auto w = std::make_unique<Force3dWork>();
    Force3dWork& W = *w;
    FlowBlocks3D::Terms terms;
    terms.N = N;
    terms.NPRES = 8;
    terms.DT = c.DT;
    terms.transient = c.NSTAC() == 0;
    terms.penalty = PENALT > 0.0;
    HexPointIn& pin = W.pin;
    HexPointOut& po = W.pout;
    pin.N = N;
    pin.XYZEL = W.XYZEL.data();
    pin.UEL = W.UEL.data();
    pin.NEL = c.NEL;
    pin.LANG = c.LANG();
    pin.IIZLAZ = c.IIZLAZ();
    pin.IUPW = 0;
    pin.KFIX = 0;
    const int npress = 3 * N, ntemp = 3 * N + 8;

    for (int e = 1; e <= NET; ++e) {
      // ---- gather: current (level 2) and previous (level 1) values ----------
      std::fill(W.UEL.begin(), W.UEL.end(), 0.0);
      std::fill(W.UELO.begin(), W.UELO.end(), 0.0);
      for (int i = 1; i <= N; ++i) {
        const int node = c.NEL(i, e);
        for (int a = 1; a <= 3; ++a) {
          W.XYZEL[(i - 1) + 21 * (a - 1)] = c.CCORD(a, node);
          W.UEL[(a - 1) * N + i - 1] = c.GNODE(2, a, node);
          W.UELO[(a - 1) * N + i - 1] = c.GNODE(1, a, node);
          if (ale) W.WEL[(a - 1) * N + i - 1] = c.WMESH(a, node);
        }
        if (i <= 8) {
          W.UEL[npress + i - 1] = c.GNODE(2, 4, node);
          W.UELO[npress + i - 1] = c.GNODE(1, 4, node);
        }
        W.UEL[ntemp + i - 1] = c.GNODE(2, 5, node);
        W.UELO[ntemp + i - 1] = c.GNODE(1, 5, node);
      }
      W.B.clear();
      pin.NBREL = e;

      // ---- full rule: viscous, convective, mass and pressure blocks ---------
      for (int ir = 1; ir <= NG; ++ir)
        for (int is = 1; is <= NG; ++is)
          for (int it = 1; it <= NG; ++it) {
            pin.R = gauss_x(NG, ir);
            pin.S = gauss_x(NG, is);
            pin.T = gauss_x(NG, it);
            SHPH21(units, pin, po);
            double vx = po.VX, vy = po.VY, vz = po.VZ;
            if (ale) RELV3D(W.UEL.data(), W.WEL.data(), vx, vy, vz, N, po.SHF.data());
            const double wt = gauss_w(NG, ir) * gauss_w(NG, is) * gauss_w(NG, it) * po.DET;
            const double rw = GUSM * wt, aw = AMI * wt;
            for (int j = 0; j < N; ++j) {
              const double dxj = po.SHD3[3 * j], dyj = po.SHD3[3 * j + 1],
                           dzj = po.SHD3[3 * j + 2];
              const double vgrad = vx * dxj + vy * dyj + vz * dzj;
              const double nj = po.SHF[j];
              for (int i = 0; i < N; ++i) {
                const double ni = po.SHF[i];
                const double gg = po.SHD3[3 * i] * dxj + po.SHD3[3 * i + 1] * dyj +
                                  po.SHD3[3 * i + 2] * dzj;
                const int ij = i + NMAX * j;
                W.B.V[ij] += aw * gg;
                W.B.C[ij] += rw * ni * vgrad;
                W.B.M[ij] += rw * ni * nj;
              }
            }
            if (PENALT < 1.0)
              for (int a = 0; a < 3; ++a)
                for (int k = 0; k < 8; ++k)
                  for (int i = 0; i < N; ++i)
                    W.B.G[a][i + NMAX * k] -= wt * po.SHD3[3 * i + a] * po.SHFP[k];
          }

      // ---- reduced rule: penalty blocks ----------------------------------------
      if (PENALT > 0.0 && NG >= 2) {
        const int NR = NG - 1;
        for (int ir = 1; ir <= NR; ++ir)
          for (int is = 1; is <= NR; ++is)
            for (int it = 1; it <= NR; ++it) {
              pin.R = gauss_x(NR, ir);
              pin.S = gauss_x(NR, is);
              pin.T = gauss_x(NR, it);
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

      // ---- element force: the velocity rows of the residual are -FEL ---------
      W.B.residual(W.RHSE.data(), NDES, W.UEL.data(), W.UELO.data(), terms);
      for (int a = 1; a <= N; ++a) {
        const int node = c.NEL(a, e);
        for (int k = 0; k < 3; ++k) c.NODV(k + 1, node) += W.RHSE[k * N + a - 1];
      }
    }
  }

  // ---- totals over all nodes ---------------------------------------------------
  double FTOT[3] = {0.0, 0.0, 0.0};
  for (int n = 1; n <= c.NPT(); ++n)
    for (int k = 0; k < 3; ++k) FTOT[k] += c.NODV(k + 1, n);
  units.write_list(c.IIZLAZ(), {"total force Fx= ", FTOT[0]});
  units.write_list(c.IIZLAZ(), {"total force Fy= ", FTOT[1]});
  units.write_list(c.IIZLAZ(), {"total force Fz= ", FTOT[2]});
}

}  // namespace flowfe
