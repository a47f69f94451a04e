// Small meshes with every array a scheme routine reads, wired into an
// element context; the listing goes to a file of a temporary directory and
// the screen to a string.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"

namespace flowfe::schemes_test {

// The arrays every scheme routine reads, shared by the meshes below: the
// nodal and equation arrays, the skyline storage, the control blocks, and
// a listing in a temporary directory with the screen in a string.  The
// screen outlives the units, which flush it when they close.
struct SchemeArrays {
  int NP = 0, NET = 0;
  TempDir dir;
  std::ostringstream screen;
  Units units;
  Switches sw;
  std::vector<double> cord, gnode, wmesh, w3b, xmlump, au, al, rhs, rctrl;
  std::vector<std::int32_t> nel, id, idv, maxa, mht, ictrl;

  double& g(int level, int f, int n) { return gnode[(level - 1) + 2 * ((f - 1) + 11 * (n - 1))]; }
  int& ID(int f, int n) { return id[(f - 1) + 11 * (n - 1)]; }

  // The nodal arrays of NP nodes (xmlump_len lumped masses), the skyline
  // storage (addresses of profile_len words, sky_len words a triangle, a
  // right-hand side of rhs_len) and the listing on unit 56.
  void size_arrays(int xmlump_len, int profile_len, std::size_t sky_len, int rhs_len) {
    gnode.assign(22 * NP, 0.0);
    id.assign(11 * NP, 0);
    idv.assign(3 * NP, 0);
    wmesh.assign(3 * NP, 0.0);
    w3b.assign(3 * NP, 0.0);
    xmlump.assign(xmlump_len, 0.0);
    maxa.assign(profile_len, 0);
    mht.assign(profile_len, 0);
    au.assign(sky_len, 0.0);
    al.assign(sky_len, 0.0);
    rhs.assign(rhs_len, 0.0);
    ictrl.assign(46, 0);
    rctrl.assign(11, 0.0);
    units.set_console(&screen, nullptr);
    units.open(56, (dir.path() / "test.lst").string());
  }

  // The context over these arrays for a scheme of METOD `metod` on
  // elements of `ndim` nodes and `ndes` element unknowns.
  ElemCtx bind(int metod, int ndim, int ndes) {
    ElemCtx c;
    c.units = &units;
    c.sw = &sw;
    sw.flags.METOD = metod;
    c.ICTRL = IVec(ictrl.data(), 46);
    c.RCTRL = RVec(rctrl.data(), 11);
    c.NDIM() = ndim;
    c.NET() = NET;
    c.NPT() = NP;
    c.NDES() = ndes;
    c.IIZLAZ() = 56;
    c.KKORAK() = 2;
    c.GUSM() = 1.0;
    c.AMI() = 1.0;
    c.GNODE = RArr3(gnode.data(), 2, 11, NP);
    c.NEL = IMat(nel.data(), ndim + 1, NET);
    c.ID = IMat(id.data(), 11, NP);
    c.IDV = IMat(idv.data(), 3, NP);
    c.CCORD = RMat(cord.data(), 3, NP);
    c.CORD = c.CCORD;
    c.WMESH = RMat(wmesh.data(), 3, NP);
    c.W3B = RMat(w3b.data(), 3, NP);
    c.XMLUMP = RVec(xmlump.data(), static_cast<std::int64_t>(xmlump.size()));
    c.MAXA = IVec(maxa.data(), static_cast<std::int64_t>(maxa.size()));
    c.MHT = IVec(mht.data(), static_cast<std::int64_t>(mht.size()));
    c.ASKYU = RVec(au.data(), static_cast<std::int64_t>(au.size()));
    c.ASKYL = RVec(al.data(), static_cast<std::int64_t>(al.size()));
    c.RHSVEC = RVec(rhs.data(), static_cast<std::int64_t>(rhs.size()));
    c.NGAUS = 2;
    return c;
  }

  std::string listing() {
    units.close_all();
    return read_file((dir.path() / "test.lst").string());
  }
};

// A small rectangle of 4-node elements with the arrays of the
// two-dimensional schemes.
struct Rect : SchemeArrays {
  // nx x ny elements on [0,nx*h] x [0,ny*h]; nodes row by row, x fastest.
  Rect(int nx_, int ny_, double h = 1.0) : nx(nx_), ny(ny_) {
    NP = (nx + 1) * (ny + 1);
    NET = nx * ny;
    cord.assign(3 * NP, 0.0);
    for (int iy = 0; iy <= ny; ++iy)
      for (int ix = 0; ix <= nx; ++ix) {
        cord[3 * (node(ix, iy) - 1)] = ix * h;
        cord[3 * (node(ix, iy) - 1) + 1] = iy * h;
      }
    for (int ey = 0; ey < ny; ++ey)
      for (int ex = 0; ex < nx; ++ex) {
        for (int n : {node(ex + 1, ey + 1), node(ex, ey + 1), node(ex, ey), node(ex + 1, ey)})
          nel.push_back(n);
        nel.push_back(1);
      }
    const int n = std::max(NP, NET) + 2;
    size_arrays(2 * NP, n, static_cast<std::size_t>(n) * n, n);
    segcyc.assign(2 * NP + 1, 0.0);
    pelem.assign(2 * NET, 0.0);
    belem.assign(8 * NET, 0.0);
    iplist.assign(NET, 0);
    for (int e = 1; e <= NET; ++e) iplist[e - 1] = e;
  }
  int node(int ix, int iy) const { return 1 + ix + iy * (nx + 1); }

  // The context; xmlump_len NP for METOD 2, 2*NP for METOD 4.
  ElemCtx ctx(int metod) {
    ElemCtx c = bind(metod, 4, 44);
    c.XMLUMP = RVec(xmlump.data(), metod == 2 ? NP : 2 * NP);
    c.SEGCYC = RVec(segcyc.data(), 2 * NP + 1);
    c.PELEM = RMat(pelem.data(), 2, NET);
    c.BELEM = RArr3(belem.data(), 4, 2, NET);
    c.IPLIST = IVec(iplist.data(), NET);
    c.DT = 1.0;
    return c;
  }

  int nx, ny;
  std::vector<double> segcyc, pelem, belem;
  std::vector<std::int32_t> iplist;
};

// A box of 2 x 2 x 2 unit 8-node hexahedra (27 nodes, x fastest, then y, z)
// with the arrays of the three-dimensional fractional step.
struct Box : SchemeArrays {
  Box() {
    NP = 27;
    NET = 8;
    for (int iz = 0; iz <= 2; ++iz)
      for (int iy = 0; iy <= 2; ++iy)
        for (int ix = 0; ix <= 2; ++ix)
          for (double v : {1.0 * ix, 1.0 * iy, 1.0 * iz}) cord.push_back(v);
    for (int ez = 0; ez < 2; ++ez)
      for (int ey = 0; ey < 2; ++ey)
        for (int ex = 0; ex < 2; ++ex) {
          // corners (+,+,+) (-,+,+) (-,-,+) (+,-,+), then the same at t = -1
          for (int dz : {1, 0})
            for (auto [dx, dy] : {std::pair{1, 1}, {0, 1}, {0, 0}, {1, 0}})
              nel.push_back(node(ex + dx, ey + dy, ez + dz));
          nel.push_back(1);
        }
    size_arrays(NP, NP + 2, static_cast<std::size_t>(NP) * NP, NP);
  }
  int node(int ix, int iy, int iz) const { return 1 + ix + 3 * iy + 9 * iz; }
  ElemCtx ctx() {
    ElemCtx c = bind(2, 8, 88);
    c.NETIP() = 3;
    c.DT = 0.01;
    return c;
  }
};

}  // namespace flowfe::schemes_test
