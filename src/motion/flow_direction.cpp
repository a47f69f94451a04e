#include "motion/flow_direction.hpp"

#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "solvers/skyline_layout.hpp"

namespace flowfe {

namespace {

// A quarter of the sum of the y velocities (level 2) at the nodes of element e.
double quarter_vy(const FlwdirArgs& a, int e) {
  double s = 0.0;
  for (int j = 1; j <= a.NDIM; ++j) s += a.GNODE(2, 2, a.NEL(j, e));
  return 0.25 * s;
}

}  // namespace

void FLWDIR(Units& units, const Switches& sw, FlwdirArgs& a) {
  const int type = a.NDIM + 1;
  // Rows of elements: k nodes per row of nodes, e elements per row.  A mesh
  // whose first element does not span one row (e < 1) has no rows.
  const int k = a.NET > 0 ? a.NEL(4, 1) - a.NEL(1, 1) : 0;
  const int e = k - 1;
  const int rows = e >= 1 ? (a.NET + e - 1) / e : 0;

  if (k >= 3) {
    for (int r = 0; r < rows; ++r) {
      const int F = 1 + r * e;
      if (a.NEL(type, F) != 1) continue;
      double s = 0.0;
      for (int el = F; el <= F + e - 2 && el <= a.NET; ++el) {
        const int tw = a.NEL(type, el);
        if (tw == 1) {
          s += quarter_vy(a, el);
        } else if (tw == 2) {
          const int flag = s >= 0.0 ? 1 : 0;
          for (int j = 1; j <= a.NDIM; ++j) {
            a.ID(1, a.NEL(j, el)) = flag;
            a.ID(2, a.NEL(j, el)) = flag;
          }
        }
      }
    }
  }

  // A mesh of wall elements only takes the direction from the first element
  // of its last row.
  bool fluid = false, wall = false;
  for (int el = 1; el <= a.NET && !fluid; ++el) {
    if (a.NEL(type, el) == 1) fluid = true;
    if (a.NEL(type, el) == 2) wall = true;
  }
  if (!fluid && wall && rows > 0) {
    const double s = quarter_vy(a, 1 + (rows - 1) * e);
    const int flag = s >= 0.0 ? 1 : 0;
    for (int el = 1; el <= a.NET; ++el) {
      if (a.NEL(type, el) != 2) continue;
      for (int j = 1; j <= a.NDIM; j += 3) a.ID(2, a.NEL(j, el)) = flag;
    }
  }

  FLWNUM(units, sw, a);
}

void FLWNUM(Units& units, const Switches& sw, FlwdirArgs& a) {
  // Renumbering of the velocity equations node by node.
  int neq = 0;
  for (int n = 1; n <= a.NPT; ++n)
    for (int f = 1; f <= 2; ++f) {
      if (a.ID(f, n) != 0) {
        a.ID(f, n) = ++neq;
      } else {
        a.GNODE(1, f, n) = 0.0;
        a.GNODE(2, f, n) = 0.0;
      }
    }
  a.NEQ = neq;

  for (int q = 1; q <= neq; ++q) a.MHT(q) = 0;
  for (int n = 1; n <= a.NPT; ++n) {
    a.IDV2(2 * n - 1) = a.ID(1, n);
    a.IDV2(2 * n) = a.ID(2, n);
  }
  MAXATE(first_of(a.MAXA), first_of(a.MHT), first_of(a.IDV2), a.NEL.data(), a.NET, a.NDIM, neq,
         a.NWK, 2, a.NDIM + 1, units, sw);
}

}  // namespace flowfe
