#include "elements/geometry/pressure_2d.hpp"

#include <array>

#include "core/units.hpp"
#include "elements/geometry/quad_kernel.hpp"

namespace flowfe {

void PRES2D(Units& units, const Pres2dArgs& a) {
  if (a.NET < 1) return;
  const int N = a.NDIM;
  const int ng = N == 4 ? 2 : 3;
  const int nr = ng - 1;  // reduced points per direction

  // Element work arrays, refilled per element.
  std::array<double, 5 * MAXNQ + 4> uel{};
  std::array<double, MAXNQ> x{}, y{};
  QuadPointOut out;
  QuadPointIn in;
  in.KIND = 1;
  in.UEL = uel.data();
  in.X = x.data();
  in.Y = y.data();
  in.N = N;
  in.PENALT = a.PENALT;
  in.INDAX = a.INDAX;
  in.AKT = a.AKT;
  in.IUPW = a.IUPW;
  in.IIZLAZ = a.IUNIT;

  for (int e = 1; e <= a.NET; ++e) {
    uel.fill(0.0);
    for (int k = 1; k <= N; ++k) {
      const int n = a.NEL(k, e);
      x[k - 1] = a.CCORD(1, n);
      y[k - 1] = a.CCORD(2, n);
      uel[k - 1] = a.GNODE(2, 1, n);
      uel[N + k - 1] = a.GNODE(2, 2, n);
      if (k <= 4) uel[2 * N + k - 1] = a.GNODE(2, 4, n);
      uel[2 * N + 4 + k - 1] = a.GNODE(2, 5, n);
    }
    in.NBREL = e;
    for (int i = 1; i <= nr; ++i)
      for (int j = 1; j <= nr; ++j) {
        in.R = XGQ(nr, i);
        in.S = XGQ(nr, j);
        SHPQ9(units, in, out);
        const int pos = (i - 1) * nr + j;
        if (pos <= a.IDPRIT) a.EPRES(pos, e) = out.PGP;
      }
  }
}

}  // namespace flowfe
