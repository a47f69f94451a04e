#include "elements/flow3d/elem3d_ale.hpp"

#include <array>
#include <memory>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/flow3d/hex_element.hpp"
#include "elements/geometry/mesh_motion_terms.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "solvers/element_assembly.hpp"

namespace flowfe {

void ALE3DGP(double* RALE, const Ale3dgpIn& in) {
  const HexPointOut& po = *in.po;
  const int N = in.N;
  MeshMotionPoint<3, HEX_NMAX, 8> t;
  t.N = N;
  t.NPRES = 8;
  t.SHF = po.SHF.data();
  t.PSI = po.SHFP.data();
  for (int k = 0; k < N; ++k) t.dN[k] = {po.SHD3[3 * k], po.SHD3[3 * k + 1], po.SHD3[3 * k + 2]};
  t.W = in.w;
  t.GUSM = in.GUSM;
  t.AMI = in.AMI;
  t.DT = in.DT;
  t.UEL = in.UEL;
  t.UELO = in.UELP;
  t.VS = nullptr;  // no saved velocities: no inertia term on the changing volume
  t.pressure_base = 3 * N;
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < N; ++k) {
      t.WM[a][k] = in.WM[a * N + k];
      t.X2[a][k] = in.X2[a * N + k];
    }
  t.add_to(RALE);
}

namespace {

struct Ale3dWork {
  HexElemWork W;
  std::array<double, HEX_MAXND> RALE{};
  std::array<double, 3 * HEX_NMAX> WM{}, X2{};
};

// ALE3DGP at every volume point.
struct Ale3dgpHook final : HexVolumeHook {
  Ale3dgpIn in;
  double* RALE = nullptr;
  void at_point(const HexPointOut& po, double wt) override {
    in.po = &po;
    in.w = wt;
    ALE3DGP(RALE, in);
  }
};

// The face load of a record: the unit outward normal with its x, y and z
// components scaled by the record's words 6, 7 and 8.
struct ScaledTraction final : HexFaceHook {
  FlowBlocks3D* B = nullptr;
  int N = 8;
  double m[3] = {1, 1, 1};
  void at_face_point(const HexPointOut& po, double fw) override {
    const double n[3] = {po.ANX, po.ANY, po.ANZ};
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < N; ++i) B->t[a][i] += fw * n[a] * m[a] * po.SHF[i];
  }
};

}  // namespace

void ELEM3DALE(ElemCtx& c) {
  Units& units = *c.units;
  const int N = c.NDIM();
  const int NET = c.NET();
  const int NDES = c.NDES();
  const int NP = c.NPT();
  if (NET < 1) return;
  if (N != 8 && N != 21) {
    const char* layout =
        "(' MOVING MESH (IALE = 2) NEEDS HEXAHEDRA OF 8 OR 21 NODES; NDIM =',I5)";
    units.write(SCREEN, layout, {N});
    units.write(c.IIZLAZ(), layout, {N});
    stop_run("ELEM3DALE NDIM");
  }
  // Wall-face counts of every node, for the mean wall shear stress; pass 1
  // only, as in ELEM3D (in pass 2 every face would look like a wall face).
  if (c.IPASS == 1) NWFACE(c.NEL, c.INDEL, NET, NP, N, c.ID);

  auto work = std::make_unique<Ale3dWork>();
  HexElemWork& W = work->W;
  hex_bind(c, W);
  ElementAssembler assembler(c, NDES);
  const int nunk = 4 * N + 8;
  RMat SKE = c.SKE;
  FlowBlocks3D::Terms terms = hex_terms(c);
  terms.ALFA = 1.0;
  const bool have_vale2 = c.VALE2.data() != nullptr;

  Ale3dgpHook hook;
  hook.RALE = work->RALE.data();
  hook.in.N = N;
  hook.in.GUSM = c.GUSM();
  hook.in.AMI = c.AMI();
  hook.in.DT = c.DT;
  hook.in.UEL = W.UEL.data();
  hook.in.UELP = W.UELP.data();
  hook.in.WM = work->WM.data();
  hook.in.X2 = work->X2.data();
  ScaledTraction traction;
  traction.B = &W.B;
  traction.N = N;

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    hex_gather(c, nbrel, W, 5);
    for (int k = 1; k <= N; ++k)
      for (int a = 1; a <= 3; ++a) {
        const int q = (a - 1) * N + k - 1;
        work->WM[q] = c.WMESH(a, W.node[k]);
        work->X2[q] = have_vale2 ? c.VALE2(a, W.node[k]) : 0.0;
      }
    W.B.clear();
    work->RALE.fill(0.0);

    hex_integrate_volume(c, W, &hook, false);
    for (auto& f : W.B.f) f.fill(0.0);  // no body force
    hex_integrate_penalty(c, W);
    for (int m = 1; m <= c.MAXSIL(); ++m) {
      if (c.NGPSI(1, m) != nbrel) continue;
      for (int a = 0; a < 3; ++a) traction.m[a] = c.NGPSI(6 + a, m);
      hex_integrate_face(c, W, nbrel, m, traction);
    }

    W.B.tangent(SKE, NDES, terms);
    W.B.residual(W.RHSE.data(), NDES, W.UEL.data(), W.UELP.data(), terms);
    for (int q = 0; q < nunk; ++q) W.RHSE[q] -= work->RALE[q];

    if (c.IPASS == 1) hex_wall_shear(c, W, nbrel);

    // Nodal fluid forces: minus the velocity rows applied to the unknowns,
    // the inertia taken with the change since the previous step.
    for (int a = 0; a < 3; ++a)
      for (int r = 1; r <= N; ++r) {
        const int row = a * N + r;
        double s = 0.0;
        for (int q = 1; q <= nunk; ++q) s += SKE(row, q) * W.UEL[q - 1];
        if (terms.transient)
          for (int j = 0; j < N; ++j)
            s -= W.B.M[FlowBlocks3D::ij(r - 1, j)] * W.UELP[a * N + j] / c.DT;
        c.NODV(a + 1, W.node[r]) -= s;
      }

    assembler.add(W.LM.data(), SKE, W.RHSE.data());
  }
}

}  // namespace flowfe
