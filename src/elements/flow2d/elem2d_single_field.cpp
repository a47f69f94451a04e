#include "elements/flow2d/elem2d_single_field.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "elements/flow2d/elem2d.hpp"
#include "solvers/assembly.hpp"

namespace flowfe {

void ELEM2D1F(ElemCtx& ctx, int IFIELD) {
  using namespace flow2d;
  ctx.NBREL = 1;
  const int NET = ctx.NET();
  if (NET < 1) return;
  RVec W = ctx.ASKYL;
  std::fill_n(W.data(), NET, 0.0);  // CLEAR

  // The operator's blocks are the mass, convection and viscous blocks of the
  // quadrilateral's main rule: rho N N w, rho N (v . grad N) w with v
  // relative to the mesh when IALE = 1, mu grad N . grad N w.  The radius
  // enters none of them.
  Flow2DParams p = params_from(ctx);
  p.INDAX = 0;
  const int N = p.N;
  const double DT = ctx.DT;
  // The element's values and blocks, refilled for every element.
  const auto work = std::make_unique<Elem2DWork>();
  Elem2DLocal& e = work->e;
  Flow2DBlocks& b = work->b;
  const ElementOpening how;
  for (int iel = 1; iel <= NET; ++iel) {
    open_element(ctx, p, iel, e, b, how);
    if (ctx.IPASS != 0) continue;
    double F = 0.0;
    for (int j = 1; j <= N; ++j) {
      const double Sjj = b.M[j][j] / DT + b.C[j][j] + b.V[j][j];
      F -= Sjj * e.UEL[(IFIELD - 1) * N + j];
    }
    W(iel) = 0.0;
    const std::int32_t pos = ctx.IPLIST(iel);
    ADDRHS(W.data(), &F, &pos, 1);  // W(IPLIST(e)) += F when IPLIST(e) > 0
  }
  ctx.NBREL = NET + 1;

  // Right-hand side of the element-pressure equation.  BELEM has entries for
  // the four corner nodes only.
  const int nc = std::min(N, 4);
  for (int iel = 1; iel <= NET; ++iel)
    for (int j = 1; j <= nc; ++j) {
      const int eq = ctx.ID(IFIELD, ctx.NEL(j, iel));
      if (eq == 0) continue;
      const double lump = ctx.XMLUMP(IFIELD + 2 * (eq - 1));
      if (lump == 0.0) continue;
      ctx.RHSVEC(iel) -= ctx.BELEM(j, IFIELD, iel) / lump * W(eq);
    }
}

}  // namespace flowfe
