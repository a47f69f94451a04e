// Tiny meshes and result fields for the writer tests.  Every element has nodes
// of its own (node (e-1)*NDIM + k is node k of element e), so a mesh is just a
// list of element shapes; the second element of each mesh is the mirror image
// of the first, numbered the same way, so that it is turned inside out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/work.hpp"
#include "output/results_unv.hpp"

namespace flowfe::test {

using P = std::array<double, 3>;

struct Fixture {
  int NP = 0, NET = 0, NDIM = 0, NETIP = 0, IDPRIT = 1, MAXSIL = 0;
  std::vector<double> cord, ccord, gnode, wss, epres;
  std::vector<std::int32_t> nel, id, ngpsi;

  RMat CORD() { return RMat(cord.data(), 3, NP); }
  RMat CCORD() { return RMat(ccord.data(), 3, NP); }
  RArr3 GNODE() { return RArr3(gnode.data(), 2, 11, NP); }
  RMat WSS() { return RMat(wss.data(), 3, NP); }
  RMat EPRES() { return RMat(epres.data(), IDPRIT > 0 ? IDPRIT : 1, NET); }
  IMat NEL() { return IMat(nel.data(), NDIM + 1, NET); }
  IMat ID() { return IMat(id.data(), 11, NP); }

  // Field values: GNODE(2,k,n) = k*100 + n, WSS(j,n) = j + n/10, displacement
  // CCORD - CORD = (n/100, -n/100, n/1000).
  void fill_values() {
    gnode.assign(static_cast<std::size_t>(22) * NP, 0.0);
    wss.assign(static_cast<std::size_t>(3) * NP, 0.0);
    ccord = cord;
    for (int n = 1; n <= NP; ++n) {
      for (int k = 1; k <= 11; ++k) GNODE()(2, k, n) = k * 100 + n;
      for (int j = 1; j <= 3; ++j) WSS()(j, n) = j + n / 10.0;
      CCORD()(1, n) += n / 100.0;
      CCORD()(2, n) -= n / 100.0;
      CCORD()(3, n) += n / 1000.0;
    }
    epres.assign(static_cast<std::size_t>(IDPRIT > 0 ? IDPRIT : 1) * (NET > 0 ? NET : 1), 0.0);
    for (int e = 1; e <= NET; ++e)
      for (int j = 1; j <= IDPRIT; ++j) EPRES()(j, e) = 10 * e + j;
  }

  Stagp1Args args(int kkorak, double time) {
    Stagp1Args a;
    a.mesh.CORD = CORD();
    a.mesh.ID = ID();
    a.mesh.NEL = NEL();
    a.mesh.NGPSI = IMat(ngpsi.data(), 8, MAXSIL);
    a.mesh.NP = NP, a.mesh.NET = NET, a.mesh.NDIM = NDIM, a.mesh.NETIP = NETIP;
    a.mesh.MAXSIL = MAXSIL;
    a.GNODE = GNODE();
    a.TITLE = "TEST RUN";
    a.VVREME = time;
    a.KKORAK = kkorak;
    a.EPRES = EPRES();
    a.CCORD = CCORD();
    a.WSS = WSS();
    a.PENALT = 0.0;
    a.IDPRIT = IDPRIT;
    return a;
  }
};

// A mesh of the given element shapes (each a list of NDIM node positions).
inline Fixture make_mesh(int netip, int ndim, const std::vector<std::vector<P>>& elements) {
  Fixture f;
  f.NETIP = netip;
  f.NDIM = ndim;
  f.NET = static_cast<int>(elements.size());
  f.NP = f.NET * ndim;
  f.cord.assign(static_cast<std::size_t>(3) * f.NP, 0.0);
  f.nel.assign(static_cast<std::size_t>(ndim + 1) * f.NET, 0);
  f.id.assign(static_cast<std::size_t>(11) * f.NP, 0);
  f.ngpsi.assign(8, 0);
  for (int e = 1; e <= f.NET; ++e)
    for (int k = 1; k <= ndim; ++k) {
      const int n = (e - 1) * ndim + k;
      f.NEL()(k, e) = n;
      for (int j = 1; j <= 3; ++j) f.CORD()(j, n) = elements[e - 1][k - 1][j - 1];
    }
  for (int e = 1; e <= f.NET; ++e) f.NEL()(ndim + 1, e) = 2;
  f.fill_values();
  return f;
}

inline P mid(P a, P b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}; }

inline std::vector<P> mirrored(std::vector<P> v, int axis) {
  for (P& p : v) p[axis] = -p[axis];
  return v;
}

// Reference quadrilateral: corners counter-clockwise, mid-sides 1-2, 2-3, 3-4,
// 4-1, then the centre.
inline std::vector<P> quad_shape(int ndim) {
  std::vector<P> c = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  if (ndim >= 8)
    for (int k = 0; k < 4; ++k) c.push_back(mid(c[k], c[(k + 1) % 4]));
  if (ndim == 9) c.push_back({0.5, 0.5, 0});
  return c;
}

// Reference tetrahedron; 5 nodes: the bubble at the centroid; 10 nodes: the
// mid-edge nodes of edges 1-2, 2-3, 1-3, 2-4, 3-4, 1-4.
inline std::vector<P> tet_shape(int ndim) {
  std::vector<P> c = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (ndim == 5) c.push_back({0.25, 0.25, 0.25});
  if (ndim == 10) {
    const int e[6][2] = {{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}};
    for (auto& p : e) c.push_back(mid(c[p[0]], c[p[1]]));
  }
  return c;
}

// Reference hexahedron of the element kernel: corners 1-4 at t = +1, 5-8 at
// t = -1; mid-edges 9-16 along the two faces, 17-20 between them; 21 centre.
inline std::vector<P> hex_shape(int ndim) {
  std::vector<P> c = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                      {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
  if (ndim >= 20) {
    for (int f = 0; f < 2; ++f)
      for (int k = 0; k < 4; ++k) c.push_back(mid(c[4 * f + k], c[4 * f + (k + 1) % 4]));
    for (int k = 0; k < 4; ++k) c.push_back(mid(c[k], c[k + 4]));
  }
  if (ndim == 21) c.push_back({0, 0, 0});
  return c;
}

// Splits a text into lines (no line ends).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

}  // namespace flowfe::test
