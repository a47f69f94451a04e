#include "elements/geometry/wall_shear_2d.hpp"

#include "core/units.hpp"
#include "elements/geometry/shape_topology.hpp"

namespace flowfe {

void WSS2D(Units& units, const Wss2dArgs& a, QuadPointOut& kern) {
  const int m = a.PENALT <= 1.0 ? a.NG : a.NG - 1;
  if (m < 1) return;

  bool wall[5] = {};
  int node[5] = {};
  for (int k = 1; k <= 4; ++k) {
    node[k] = a.NEL(k, a.NBREL);
    wall[k] = a.ID(1, node[k]) == 0 && a.ID(2, node[k]) == 0;
  }

  QuadPointIn in;
  in.KIND = 1;
  in.UEL = a.UEL;
  in.X = a.X;
  in.Y = a.Y;
  in.N = a.N;
  in.AMI = a.AMI;
  in.PENALT = a.PENALT;
  in.INDAX = a.INDAX;
  in.AKT = a.AKT;
  in.IUPW = a.IUPW;
  in.NBREL = a.NBREL;
  in.IIZLAZ = a.IIZLAZ;

  // The sides of QUAD_SIDES (shape_topology.hpp), each at the points of the
  // m-point rule along it.
  const double scale = 2.0 / m;
  for (int i = 1; i <= m; ++i) {
    for (int f = 1; f <= 4; ++f) {
      const auto [n1, n2] = QUAD_SIDES[static_cast<std::size_t>(f - 1)];
      if (!(wall[n1] && wall[n2])) continue;
      if (face_kfix(f) == 1) {
        in.R = face_at(f);
        in.S = XGQ(m, i);
      } else {
        in.R = XGQ(m, i);
        in.S = face_at(f);
      }
      SHPQ9(units, in, kern);
      for (int n : {node[n1], node[n2]})
        for (int c = 1; c <= 2; ++c)
          a.WSS(c, n) -= scale * (0.5 * a.AMI * kern.WSR2D[c - 1] / a.NWF(n));
    }
  }
}

}  // namespace flowfe
