#include "output/plane_files.hpp"

#include <algorithm>
#include <cmath>

#include "core/switches.hpp"
#include "core/units.hpp"
#include "output/unv_records.hpp"

namespace flowfe {

namespace {

constexpr double NODE_BAND = 1e-8;
constexpr double FACE_BAND = 1e-5;

bool node_in_plane(RMat CORD, int n, double ZC) {
  return std::fabs(CORD(3, n) - ZC) <= NODE_BAND;
}

}  // namespace

void TGRAFP(Units& units, RMat CORD, int IFIRST, int ILAST, int IUNIT, double ZC) {
  units.rewind(IUNIT);
  unv_open(units, IUNIT, 15);
  const int last = std::min<std::int64_t>(ILAST, CORD.dim2());
  for (int n = std::max(IFIRST, 1); n <= last; ++n)
    if (node_in_plane(CORD, n, ZC))
      units.write(IUNIT, "(4I10,3E13.5)", {n, 0, 0, 8, CORD(1, n), CORD(2, n), CORD(3, n)});
  unv_close(units, IUNIT);
}

void PLNODS(IMat NEL, int NDIM, RMat CORD, double ZC, std::array<int, 21>& LIST, int& COUNT,
            int IEL) {
  COUNT = 0;
  const int n = std::min(NDIM, 21);
  for (int k = 1; k <= n; ++k) {
    const int node = NEL(k, IEL);
    if (std::fabs(CORD(3, node) - ZC) < FACE_BAND) LIST[COUNT++] = node;
  }
  if (COUNT == 4) std::swap(LIST[2], LIST[3]);
}

void TGRELP(Units& units, IMat NEL, int NNOD, int JFIRST, int JLAST, int IUNIT, int NDIM,
            double ZC, RMat CORD) {
  unv_open(units, IUNIT, 71);
  int D = 27, P = 44, N = 4;
  if (NNOD == 8 || NNOD == 9) {
    D = 28, P = 45, N = 8;
  } else if (NNOD > 9) {
    N = NNOD;
  }
  const int last = std::min<std::int64_t>(JLAST, NEL.dim2());
  std::array<int, 21> list{};
  for (int j = std::max(JFIRST, 1); j <= last; ++j) {
    int count = 0;
    PLNODS(NEL, NDIM, CORD, ZC, list, count, j);
    if (count < 4) continue;
    units.write(IUNIT, "(8I10)", {j, D, P, 1, 1, 8, N});
    if (N == 4)
      units.write(IUNIT, "(8I10)", {list[0], list[1], list[2], list[3]});
    else
      units.write(IUNIT, "(8I10)", {NEL(1, j), NEL(5, j), NEL(2, j), NEL(6, j), NEL(3, j),
                                    NEL(7, j), NEL(4, j), NEL(8, j)});
  }
  unv_close(units, IUNIT);
}

void STAGKP(Units& u, const Switches& sw, const StagkpArgs& a) {
  if (sw.IDEBUG > 0) u.write_list(SCREEN, {" STAGP1"});
  const int iu = a.IUNIT;
  int DT = 0;
  const char* title = unv_velocity_title(a.IDTYP, sw.LANG, DT);
  const int nlast = std::min<std::int64_t>(a.ILAST, std::min(a.GNODE.dim3(), a.CORD.dim2()));
  const int nfirst = std::max(a.IFIRST, 1);
  auto head = [&](int dt, int nval) {
    unv_nodal_head(u, iu, sw.LANG, title, a.TITLE, a.KKORAK, a.IANTYP, dt, nval);
  };

  // 1. Velocities vx, vy of the in-plane nodes.
  unv_open(u, iu, 55);
  head(DT, 2);
  u.write(iu, "(6(1P,E13.5))", {a.TIME});
  for (int n = nfirst; n <= nlast; ++n) {
    if (!node_in_plane(a.CORD, n, a.ZC)) continue;
    u.write(iu, "(6I10)", {n});
    u.write(iu, "(6(1P,E13.5))", {a.GNODE(2, 1, n), a.GNODE(2, 2, n)});
  }
  unv_close(u, iu);

  // 2. Pressures of the elements with a face in the plane.
  unv_open(u, iu, 57);
  unv_pressure_head(u, iu, a.TITLE, a.KKORAK, a.TIME);
  if (a.PENALT > 1.0 && a.IDPRIT >= 1) {
    const int jlast = std::min<std::int64_t>(a.JLAST, std::min(a.NEL.dim2(), a.EPRES.dim2()));
    std::array<int, 21> list{};
    for (int j = std::max(a.JFIRST, 1); j <= jlast; ++j) {
      int count = 0;
      PLNODS(a.NEL, a.NDIM, a.CORD, a.ZC, list, count, j);
      if (count < 4) continue;
      u.write(iu, "(6I10)", {j, 1, 4, 6});
      for (int k = 0; k < 4; ++k)
        u.write(iu, "(6(1P,E13.5))", {a.EPRES(1, j), 0.0, 0.0, 0.0, 0.0, 0.0});
    }
  }
  unv_close(u, iu);

  // 3. The leading NCOMP fields, padded with zeros to six.
  unv_open(u, iu, 55);
  head(8, 6);
  u.write(iu, "(6(1P,E13.5))", {a.IANTYP > 1 ? a.TIME : 0.0});
  const int ncomp = std::clamp(a.NCOMP, 0, 6);
  for (int n = nfirst; n <= nlast; ++n) {
    if (!node_in_plane(a.CORD, n, a.ZC)) continue;
    double v[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= ncomp; ++k) v[k - 1] = a.GNODE(2, k, n);
    u.write(iu, "(6I10)", {n});
    u.write(iu, "(6(1P,E13.5))", {v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  unv_close(u, iu);
}

std::string plane_file_name(int KKORAK) {
  std::string name = "PLANE";
  name += unv_tens_digits(KKORAK);
  name += ".UNV";
  return name;
}

void STAGPL(Units& units, const Switches& sw, const StagplArgs& a) {
  constexpr int IUNIT = 31;
  units.open(IUNIT, plane_file_name(a.KKORAK));
  TGRAFP(units, a.CORD, 1, a.NP, IUNIT, 0.0);  // the file is new: its rewind changes nothing
  TGRELP(units, a.NEL, 4, 1, a.NET, IUNIT, a.NDIM, 0.0, a.CORD);
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" STAGP1"});
  StagkpArgs s;
  s.GNODE = a.GNODE;
  s.TITLE = a.TITLE;
  s.TIME = a.TIME;
  s.KKORAK = a.KKORAK;
  s.IANTYP = 1;
  s.IUNIT = IUNIT;
  s.IDTYP = 1;
  s.NEL = a.NEL;
  s.EPRES = a.EPRES;
  s.CORD = a.CORD;
  s.IFIRST = 1, s.ILAST = a.NP, s.JFIRST = 1, s.JLAST = a.NET;
  s.NDIM = a.NDIM;
  s.NCOMP = a.NCOMP;
  s.IDPRIT = a.IDPRIT;
  s.PENALT = a.PENALT;
  s.ZC = 0.0;
  STAGKP(units, sw, s);
  units.close(IUNIT);
}

}  // namespace flowfe
