#include "tools/half_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "tools/card_check.hpp"
#include "tools/deck_cards.hpp"
#include "tools/surface_cards.hpp"
#include "tools/tool_output.hpp"

namespace flowfe {

namespace {

// The tolerances of the cut are parts of the size of the elements (their
// largest extent), so that a mesh in metres is cut as the same mesh in
// millimetres: a node within ON_PLANE of z = 0 is on the plane, an element
// with a node ABOVE over it reaches above the plane, and a kept node within
// ABOVE of z = 0 gets the symmetry condition.  For elements of unit size
// they are the lengths 1e-5 and 1e-4.
constexpr double ON_PLANE = 1e-5, ABOVE = 1e-4;

// The largest extent of element e's box.
double element_size(const RMat& X, const IMat& NEL, int NDIM, int e) {
  double size = 0.0;
  for (int a = 1; a <= 3; ++a) {
    double lo = X(a, NEL(1, e)), hi = lo;
    for (int k = 2; k <= NDIM; ++k) {
      lo = std::min(lo, X(a, NEL(k, e)));
      hi = std::max(hi, X(a, NEL(k, e)));
    }
    size = std::max(size, hi - lo);
  }
  return size;
}

// The size of the elements at each node (1-based): the least size of the
// elements that hold it; 1 for a node that none holds.
std::vector<double> node_sizes(const RMat& X, const IMat& NEL, int NDIM, int NP, int NET) {
  std::vector<double> size(static_cast<std::size_t>(NP) + 1, HUGE_VAL);
  for (int e = 1; e <= NET; ++e) {
    const double h = element_size(X, NEL, NDIM, e);
    for (int k = 1; k <= NDIM; ++k) {
      double& s = size[static_cast<std::size_t>(NEL(k, e))];
      s = std::min(s, h);
    }
  }
  for (double& s : size)
    if (s == HUGE_VAL) s = 1.0;
  return size;
}

// Elements that the plane z = 0 cuts through their middle (nodes above it and
// below, too few above to pull the others onto it) would be left out, and the
// half model would begin above them: refused, naming the layer.
void refuse_cut_layer(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NET,
                      const IMat& IWNUM) {
  int cut = 0, first = 0, last = 0;
  double lo = 0.0, hi = 0.0;
  for (int e = 1; e <= NET; ++e) {
    int kept = 0;
    bool above = false, below = false;
    double zlo = X(3, NEL(1, e)), zhi = zlo;
    const double high = ABOVE * element_size(X, NEL, NDIM, e);
    for (int k = 1; k <= NDIM; ++k) {
      const double z = X(3, NEL(k, e));
      kept += IWNUM(1, NEL(k, e)) == 1 ? 1 : 0;
      above = above || z >= high;
      below = below || IWNUM(1, NEL(k, e)) == 0;
      zlo = std::min(zlo, z);
      zhi = std::max(zhi, z);
    }
    if (!above || !below || kept >= 5) continue;
    lo = cut == 0 ? zlo : std::min(lo, zlo);
    hi = cut == 0 ? zhi : std::max(hi, zhi);
    first = cut++ == 0 ? e : first;
    last = e;
  }
  if (cut == 0) return;
  char b[160];
  if (cut == 1)
    std::snprintf(b, sizeof b, "element %d, the layer from z = %g to z = %g,", first, lo, hi);
  else
    std::snprintf(b, sizeof b, "%d elements (%d to %d), the layer from z = %g to z = %g,", cut,
                  first, last, lo, hi);
  refuse_mesh(units, std::string("half: the plane z = 0 cuts ") + b +
                         " through the middle: nodes above it and below, which the half model "
                         "would leave out; move the nodes so that a layer of nodes lies on z = "
                         "0, or cut the mesh elsewhere");
}

}  // namespace

void HALFZ(Units& units, const RMat& X, const IMat& NEL, int NDIM, int NP, int NET,
           const IMat& ID, const IMat& IWNUM, const IMat& NZAD, const RVec& ZADVR, int NUMZAD,
           HalfzCodes& carried) {
  ICLEAR(IWNUM.data(), 2 * static_cast<std::int64_t>(NP));
  const std::vector<double> size = node_sizes(X, NEL, NDIM, NP, NET);
  for (int n = 1; n <= NP; ++n)
    if (std::abs(X(3, n)) < ON_PLANE * size[static_cast<std::size_t>(n)] || X(3, n) > 0.0)
      IWNUM(1, n) = 1;
  refuse_cut_layer(units, X, NEL, NDIM, NET, IWNUM);

  // Elements cut by the plane pull their nodes below it onto the plane.
  for (int e = 1; e <= NET; ++e) {
    int kept = 0;
    for (int k = 1; k <= NDIM; ++k) kept += IWNUM(1, NEL(k, e)) == 1 ? 1 : 0;
    if (kept < 5 || kept > 7) continue;
    for (int k = 1; k <= NDIM; ++k) {
      const int h = NEL(k, e);
      if (IWNUM(1, h) != 0) continue;
      const int before = NEL(k > 1 ? k - 1 : NDIM, e);
      const int after = NEL(k < NDIM ? k + 1 : 1, e);
      X(3, h) = 0.0;
      X(1, h) = 0.5 * (X(1, before) + X(1, after));
      X(2, h) = 0.5 * (X(2, before) + X(2, after));
      ID(1, h) = 1;
      ID(2, h) = 1;
      IWNUM(1, h) = 2;
    }
  }

  open_tool_output(units, IUOGR, "OGRANIC.DAT");
  DeckCards cards("OGRANIC.DAT");
  int nnode = 0;
  for (int n = 1; n <= NP; ++n) {
    if (IWNUM(1, n) == 0) continue;
    IWNUM(2, n) = ++nnode;
    auto& c = carried.code;
    for (int k = 1; k <= 5; ++k) {
      if (ID(k, n) == 0)
        c[k - 1] = 1;
      else if (ID(k, n) > 0)
        c[k - 1] = 0;
    }
    if (std::abs(X(3, n)) < ABOVE * size[static_cast<std::size_t>(n)]) c[2] = 1;
    cards.list_card("(6I5,3F10.7,I5)",
                    {nnode, c[0], c[1], c[2], c[3], c[4], X(1, n), X(2, n), X(3, n)},
                    "node card of input node", n);
  }
  cards.line(fio::list_write({"C NODES", nnode}));

  int nelem = 0;
  for (int e = 1; e <= NET; ++e) {
    if (NDIM != 8) break;
    bool all = true;
    for (int k = 1; k <= 8; ++k) all = all && IWNUM(1, NEL(k, e)) != 0;
    if (!all) continue;
    ++nelem;
    cards.card("(10I5)",
               {nelem, IWNUM(2, NEL(1, e)), IWNUM(2, NEL(2, e)), IWNUM(2, NEL(3, e)),
                IWNUM(2, NEL(4, e)), IWNUM(2, NEL(5, e)), IWNUM(2, NEL(6, e)),
                IWNUM(2, NEL(7, e)), IWNUM(2, NEL(8, e)), 1},
               "element card of input element", e);
  }
  cards.line(fio::list_write({"C ELEMENTS", nelem}));

  int nzad = 0;
  for (int j = 1; j <= NUMZAD; ++j) {
    const int h = NZAD(1, j);
    if (X(3, h) < 0.0) continue;
    ++nzad;
    cards.list_card("(3I5,F10.7)", {IWNUM(2, h), NZAD(2, j), NZAD(3, j), ZADVR(j)},
                    "prescribed-velocity card of input node", h);
  }
  cards.line(fio::list_write({"C PRESCRIBED VELOCITY ", nzad}));
  cards.write(units, IUOGR);
  units.close(IUOGR);
}

}  // namespace flowfe
