#include "elements/geometry/wall_shear_2d.hpp"

#include "core/units.hpp"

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

  // Sides: corner nodes, fixed coordinate (1 r, 2 s) and its value.
  struct Side {
    int n1, n2, fixed;
    double at;
  };
  static constexpr Side sides[4] = {{1, 4, 1, 1.0},
                                    {2, 3, 1, -1.0},
                                    {1, 2, 2, 1.0},
                                    {3, 4, 2, -1.0}};
  const double scale = 2.0 / m;
  for (int i = 1; i <= m; ++i) {
    for (const Side& sd : sides) {
      if (!(wall[sd.n1] && wall[sd.n2])) continue;
      if (sd.fixed == 1) {
        in.R = sd.at;
        in.S = XGQ(m, i);
      } else {
        in.R = XGQ(m, i);
        in.S = sd.at;
      }
      SHPQ9(units, in, kern);
      for (int n : {node[sd.n1], node[sd.n2]})
        for (int c = 1; c <= 2; ++c)
          a.WSS(c, n) -= scale * (0.5 * a.AMI * kern.WSR2D[c - 1] / a.NWF(n));
    }
  }
}

}  // namespace flowfe
