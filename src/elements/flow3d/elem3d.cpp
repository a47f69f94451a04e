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

#include "elements/flow3d/flow_blocks_3d.hpp"
#include "elements/flow3d/hex_element.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/point_routines_3d.hpp"
#include "solvers/element_assembly.hpp"

namespace flowfe {

namespace {

// The face load of ELEM3D: a unit outward normal traction on the listed face.
struct UnitTraction final : HexFaceHook {
  FlowBlocks3D* B = nullptr;
  int N = 8;
  void at_face_point(const HexPointOut& po, double fw) override {
    const double n[3] = {po.ANX, po.ANY, po.ANZ};
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < N; ++i) B->t[a][i] += fw * n[a] * po.SHF[i];
  }
};

}  // namespace

void ELEM3D(ElemCtx& c) {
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

  auto w = std::make_unique<HexElemWork>();
  HexElemWork& W = *w;
  hex_bind(c, W);
  auto& LM = W.LM;
  auto& RHSE = W.RHSE;
  ElementAssembler assembler(c, NDES);
  const int nunk = 4 * N + 8;
  RMat SKE = c.SKE;
  const FlowBlocks3D::Terms terms = hex_terms(c);
  UnitTraction traction;
  traction.B = &W.B;
  traction.N = N;

  for (int nbrel = 1; nbrel <= NET; ++nbrel) {
    hex_gather(c, nbrel, W, 5);
    // An element with no equation in this pass adds nothing; with a constant
    // viscosity and outside pass 1 (no wall shear stress) it can be skipped.
    if (c.IPASS != 1 && c.INDAMI() != 1 &&
        std::all_of(LM.begin(), LM.begin() + nunk, [](std::int32_t e) { return e == 0; }))
      continue;

    W.B.clear();
    hex_integrate_volume(c, W);
    hex_integrate_penalty(c, W);
    for (int m = 1; m <= c.MAXSIL(); ++m)
      if (c.NGPSI(1, m) == nbrel) hex_integrate_face(c, W, nbrel, m, traction);

    // ---- tangent and residual ------------------------------------------------------
    // (Fields 1 to 5 gathered: no equation number beyond nunk.)
    W.B.tangent(SKE, NDES, terms, nunk);
    W.B.residual(RHSE.data(), NDES, W.UEL.data(), W.UELP.data(), terms);

    // ---- wall shear stress (pass 1 only) -------------------------------------------
    if (c.IPASS == 1) hex_wall_shear(c, W, nbrel);

    assembler.add(LM.data(), SKE, RHSE.data());
  }
}

}  // namespace flowfe
