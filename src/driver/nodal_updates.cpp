/*
 * Moves nodal values between the solver's equations and GNODE, counts the elements at each node,
 * keeps coordinates and mesh velocities, averages element pressures and wall shear stresses onto
 * nodes, and lists element pressures. ID(k, n) gives field k of node n a 1-based equation number,
 * or 0 for no equation, while the solution arrays are indexed from 0. PRSNOD and WSSMID depend on
 * the per-node element counts.
 */
#include "driver/nodal_updates.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "core/record_io.hpp"
#include "core/units.hpp"
#include "elements/geometry/mid_node_values.hpp"

namespace flowfe {

// Adds each increment to the current level of GNODE for fields 1 to 11, so ID(3, 7) = 12 adds
// DX[11] to GNODE(2, 3, 7).
void GNUPD(RArr3 GNODE, const double* DX, IMat ID, int NP) {
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 11; ++k) {
      const int eq = ID(k, n);
      if (eq != 0) GNODE(2, k, n) += DX[eq - 1];
    }
}

// Does the same as GNUPD, but only for fields 1 to 9.
void GNUPD9(RArr3 GNODE, const double* DX, IMat ID, int NP) {
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 9; ++k) {
      const int eq = ID(k, n);
      if (eq != 0) GNODE(2, k, n) += DX[eq - 1];
    }
}

// Overwrites fields 1 to 5 with the solution instead of adding to them.
void GNSCAT(RArr3 GNODE, const double* X, IMat ID, int NP) {
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 5; ++k) {
      const int eq = ID(k, n);
      if (eq != 0) GNODE(2, k, n) = X[eq - 1];
    }
}

// Counts how many elements list each node among their NDIM nodes, starting every count at zero.
void ELNODC(IMat NEL, IVec INDEL, int NET, int NP, int NDIM) {
  for (int n = 1; n <= NP; ++n) INDEL(n) = 0;
  for (int e = 1; e <= NET; ++e)
    for (int j = 1; j <= NDIM; ++j) ++INDEL(NEL(j, e));
}

// Gives each component the speed (A - B) / DT, for example (1.2 - 1.0) / 0.1 = 2.
void MESHVL(RMat V, RMat A, RMat B, int NP, int NC, double DT) {
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= NC; ++k) V(k, n) = (A(k, n) - B(k, n)) / DT;
}

void SAVCRD(RMat A, RMat B, int NP, int NC) {
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= NC; ++k) B(k, n) = A(k, n);
}

void PRSNOD(RArr3 GNODE, IVec INDEL, int NP, RVec /*TT1*/, IMat /*ID*/, int NDIM, double PENALT,
            RMat EPRES, int IDPRIT, IMat NEL, int NET, int /*NETIP*/, RMat /*CORD*/,
            int /*IUNIT*/) {
  // The negated test also returns when PENALT is NaN.
  if (!(PENALT > 1.0)) return;
  // Without element pressures there is nothing to average; the nodal
  // pressures stay as they are rather than being built from words that do not
  // belong to EPRES.
  if (IDPRIT <= 0) return;
  // Each node takes the mean of EPRES(1, e) over its elements, so elements holding 1, 2, 3 and 6
  // give 3. A node in no element stays at 0.
  for (int n = 1; n <= NP; ++n) {
    GNODE(2, 4, n) = 0.0;
    INDEL(n) = 0;
  }
  ELNODC(NEL, INDEL, NET, NP, NDIM);
  for (int e = 1; e <= NET; ++e)
    for (int j = 1; j <= NDIM; ++j) {
      const int m = NEL(j, e);
      GNODE(2, 4, m) += EPRES(1, e) / static_cast<double>(INDEL(m));
    }
}

// A node counts as on the wall only when every one of its velocity ICODE entries is nonzero. The
// sum has NP + 1 slots, so node numbers index it directly.
void WSSMID(RMat WSS, IMat NEL, IMat ICODE, int NP, int NDIM, int NET, int NETIP) {
  if (!has_mid_nodes(NETIP, NDIM)) return;
  const int velocities = NETIP == 3 || NETIP == 33 ? 3 : 2;
  auto wall = [&](int n) {
    for (int k = 1; k <= velocities; ++k)
      if (ICODE(k, n) == 0) return false;
    return true;
  };
  // An element gives a node on its wall the mean of its corners' values.
  auto on_wall = [&](int e, const MidNode& b) {
    bool all = wall(NEL(b.node, e));
    for (int k = 0; k < b.n; ++k)
      all = all && wall(NEL(b.corners[static_cast<std::size_t>(k)], e));
    return all;
  };
  std::vector<double> sum(3 * (static_cast<std::size_t>(NP) + 1), 0.0);
  auto add = [&](int m, int e, const MidNode& b) {
    for (int k = 0; k < b.n; ++k)
      for (int c = 1; c <= 3; ++c)
        sum[3 * static_cast<std::size_t>(m) + static_cast<std::size_t>(c - 1)] +=
            WSS(c, NEL(b.corners[static_cast<std::size_t>(k)], e)) / b.n;
  };
  auto set = [&](int n, int count) {
    for (int c = 1; c <= 3; ++c)
      WSS(c, n) = sum[3 * static_cast<std::size_t>(n) + static_cast<std::size_t>(c - 1)] / count;
  };
  average_mid_nodes(NEL, NET, NDIM, NETIP, NP, on_wall, add, set);
}

// A 2-D element lists (NGAUS-1)² values, capped at IDPRIT, so NGAUS 3 gives 4. A 3-D element lists
// one value.
void ELPRES(Units& units, int IMOTN, RMat EPRES, int NET, int NETIP, int IUNIT, int NGAUS,
            int IDPRIT, double PENALT) {
  if (IMOTN != 0 || !(PENALT > 0.0)) return;
  units.write_list(IUNIT, {"   ELEMENT   ", "  PRESSURE  "});
  // With no room for element pressures only the heading is written.
  if (IDPRIT <= 0) return;
  int nval = 0;
  if (NETIP == 2)
    nval = std::min((NGAUS - 1) * (NGAUS - 1), IDPRIT);
  else if (NETIP == 3)
    nval = 1;
  if (nval <= 0) return;
  std::vector<fio::Item> items;
  items.reserve(static_cast<std::size_t>(nval) + 1);
  for (int e = 1; e <= NET; ++e) {
    items.clear();
    items.emplace_back(e);
    for (int i = 1; i <= nval; ++i) items.emplace_back(EPRES(i, e));
    units.write(IUNIT, "(I10,4(D13.5))", items);
  }
}

}  // namespace flowfe
