#include "coupling/fluid_forces.hpp"

#include <array>
#include <memory>

#include "core/units.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/flow3d/hex_element.hpp"

namespace flowfe {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// The element storage of one FFORC2 call, refilled for every element.
struct Fforc2Work {
  flow2d::Elem2DLocal e;
  flow2d::Flow2DBlocks b;
  flow2d::PBlk Gx, Gy;
  std::array<double, flow2d::MAXND> RHSE;
};

}  // namespace

void FFORC2(ElemCtx& ctx) {
  using namespace flow2d;
  auto w = std::make_unique<Fforc2Work>();
  Elem2DLocal& e = w->e;
  Flow2DBlocks& b = w->b;
  PBlk& Gx = w->Gx;
  PBlk& Gy = w->Gy;
  std::array<double, MAXND>& RHSE = w->RHSE;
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
  const double c = p.INDAX == 1 ? TWO_PI : 1.0;
  for (int iel = 1; iel <= NET; ++iel) {
    // The pressures are the current nodal values whatever the penalty factor:
    // with PENALT >= 1 the pressure blocks are zero and they do not enter.
    const KernelMsg msg = open_element(ctx, p, iel, e, b, ElementOpening{});
    // The pressure coupling of the force is that of the main rule alone; the
    // reduced rule adds the penalty blocks only.
    Gx = b.Bx;
    Gy = b.By;
    integrate_reduced(p, e, b, msg);
    b.Bx = Gx;
    b.By = Gy;
    // The residual of the element is -FEL in the velocity rows:
    // FEL = ALFA K(u) u + (1 - ALFA) K(u_old) u_old + M (u - u_old) / DT + B p,
    // the step's own time weighting.
    fill_elem2d(p, e, b, ctx.SKE, RHSE.data(), NDES);
    for (int a = 1; a <= N; ++a) {
      const int n = ctx.NEL(a, iel);
      ctx.NODV(1, n) += RHSE[a - 1] / c;
      ctx.NODV(2, n) += RHSE[N + a - 1] / c;
    }
  }
  ctx.NBREL = NET + 1;
}

void FFORC3(ElemCtx& c) {
  Units& units = *c.units;
  const int N = c.NDIM();
  const int NET = c.NET();
  const int NDES = c.NDES();

  if (NET > 0) {
    // The hexahedral flow element's steps without the Casson option, body
    // force and upwinding: the force is that of the velocity and pressure rows.
    auto w = std::make_unique<HexElemWork>();
    HexElemWork& W = *w;
    hex_bind(c, W);
    W.pin.IUPW = 0;
    const FlowBlocks3D::Terms terms = hex_terms(c);

    for (int e = 1; e <= NET; ++e) {
      hex_gather(c, e, W, 5);
      W.B.clear();
      hex_integrate_volume(c, W, nullptr, false);
      for (auto& f : W.B.f) f.fill(0.0);  // no body force
      hex_integrate_penalty(c, W);

      // ---- element force: the velocity rows of the residual are -FEL ---------
      W.B.residual(W.RHSE.data(), NDES, W.UEL.data(), W.UELP.data(), terms);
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
