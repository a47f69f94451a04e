#include "output/stream_function.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "core/run_stop.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "elements/geometry/quad_kernel.hpp"
#include "output/unv_records.hpp"
#include "solvers/assembly.hpp"
#include "solvers/convergence.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/skyline_symmetric.hpp"

namespace flowfe {

namespace {

constexpr int MAXND = 3 * MAXNQ;  // 27 unknowns of a nine-node element

// Plate rigidities: bending diag(1/12, 1/12, 1/24), shear diag(0.5, 0.5).
constexpr double DBEND[3] = {1.0 / 12.0, 1.0 / 12.0, 1.0 / 24.0};
constexpr double DSHEAR[2] = {0.5, 0.5};

// Element storage of one solve, refilled for every element.
struct Scratch {
  std::array<std::int32_t, MAXND> LM{};
  std::array<double, MAXNQ> XE{}, YE{};
  std::array<double, MAXND> ROTEL{}, RHSE{};
  QuadPlateOut plate;
};

}  // namespace

void STRNUM(IMat IDST, int NP, int& NEQ) {
  for (int n = 1; n <= NP; ++n) {
    IDST(1, n) = 0;
    IDST(2, n) = 1;
    IDST(3, n) = 1;
  }
  if (NP >= 1) IDST(1, NP) = 1;  // the datum: the last node's stream function is 0
  NEQ = 0;
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 3; ++k) IDST(k, n) = IDST(k, n) == 0 ? ++NEQ : 0;
}

void STRSOL(Units& units, const Switches& sw, const StrsolArgs& a) {
  if (a.NET > 0 && (a.NDIM < 1 || a.NDIM > MAXNQ)) {
    units.write_list(SCREEN, {"STREAM FUNCTION: ELEMENTS OF ", a.NDIM, " NODES ARE NOT HANDLED"});
    stop_run("stream function: element node count");
  }
  Scratch s;
  const int ND = a.ND;
  CLEAR(a.RHSVEC, a.NEQ);
  CLEAR(a.A, a.NWK);
  Mat<double> SKE(a.SKE, ND, ND);
  const int NG = a.NDIM == 4 ? 2 : 3;
  for (int iel = 1; iel <= a.NET; ++iel) {
    s.LM.fill(0);
    s.ROTEL.fill(0.0);
    s.RHSE.fill(0.0);
    CLEAR(a.SKE, static_cast<std::int64_t>(ND) * ND);
    CLEAR(a.SP, static_cast<std::int64_t>(ND) * (ND + 1) / 2);
    for (int j = 1; j <= a.NDIM; ++j) {
      const int n = a.NEL(j, iel);
      s.XE[j - 1] = a.CORD(1, n);
      s.YE[j - 1] = a.CORD(2, n);
      for (int k = 1; k <= 3; ++k) s.LM[3 * j - 3 + k - 1] = a.IDST(k, n);
    }
    for (int i = 0; i < NG; ++i) {
      const double r = XGQ(NG, i + 1);
      for (int j = 0; j < NG; ++j) {
        const double sv = XGQ(NG, j + 1);
        SHPQ9S(units, r, sv, s.XE.data(), s.YE.data(), a.NDIM, iel, s.plate);
        const double w = WGQ(NG, i + 1) * WGQ(NG, j + 1) * s.plate.DET;
        for (int k = 1; k <= ND; ++k)
          for (int l = 1; l <= ND; ++l) {
            double b = 0.0;
            for (int m = 1; m <= 3; ++m)
              b += s.plate.bmat(m, l) * DBEND[m - 1] * s.plate.bmat(m, k);
            for (int m = 1; m <= 2; ++m)
              b += s.plate.gmat(m, l) * DSHEAR[m - 1] * s.plate.gmat(m, k);
            SKE(l, k) += w * b;
          }
      }
    }
    for (int j = 1; j <= a.NDIM; ++j) {
      const int n = a.NEL(j, iel);
      const double x = a.INDAX == 1 ? a.CORD(1, n) : 1.0;
      s.ROTEL[3 * j - 2] = a.GNODE(2, 2, n) * x;
      s.ROTEL[3 * j - 1] = -a.GNODE(2, 1, n) * x;
    }
    for (int l = 1; l <= ND; ++l) {
      double sum = 0.0;
      for (int k = 1; k <= ND; ++k) sum += SKE(l, k) * s.ROTEL[k - 1];
      s.RHSE[l - 1] = -sum;
    }
    UTPACK(a.SKE, a.SP, ND);
    ADDSYM(a.A, a.MAXA, a.RHSVEC, a.SP, s.RHSE.data(), s.LM.data(), ND, 1);
  }
  SACTCL(a.A, a.STRV, a.MAXA, a.NEQ, a.NWK, 1, units, sw);
  SACTCL(a.A, a.RHSVEC, a.MAXA, a.NEQ, a.NWK, 2, units, sw);
  JEDNA1(a.STRV, a.RHSVEC, a.NEQ);
  const int iter = 0;
  units.write_list(SCREEN, {"ITER_S= ", iter});
  for (int k = 1; k <= 3; ++k) {
    int iconv = 0;
    CONVRG(a.STRV, a.RHSVEC, iconv, k, a.IDST.data(), iter, a.NP, 0.01, 1, 3, a.KKORAK, units);
  }
}

void WRSTRM(Units& units, RArr3 GNODE, IMat IDST, const double* STRV, int IUNIT,
            const std::string& TITLE, int KKORAK, double TIME, int NP, int NOWRT) {
  for (int n = 1; n <= NP; ++n) {
    const int e = IDST(1, n);
    GNODE(2, 11, n) = e != 0 ? STRV[e - 1] : 0.0;
  }
  if (NOWRT != 0) return;
  unv_open(units, IUNIT, 55);
  unv_title(units, IUNIT, TITLE);
  units.write(IUNIT, "(A)", {" NODAL STREAMLINES"});
  unv_dates(units, IUNIT, UnvDates::Short, KKORAK);
  units.write(IUNIT, "(6I10)", {2, 1, 1, 35, 2, 1});
  units.write(IUNIT, "(6I10)", {1, 1, KKORAK, KKORAK});
  units.write(IUNIT, "(1P,E13.5)", {TIME});
  for (int n = 1; n <= NP; ++n) {
    units.write(IUNIT, "(6I10)", {n});
    units.write(IUNIT, "(1P,E13.5)", {GNODE(2, 11, n)});
  }
  unv_close(units, IUNIT);
}

void STRMLN(Units& units, Switches& sw, Work& work, std::int64_t& LMAX, std::int64_t NTOT,
            const StrmlnArgs& a) {
  constexpr int LISTING = 56;
  constexpr int GRAPHICS = 59;
  sw.INDFOR = 2;
  sw.IDEBUG = 0;
  const std::int64_t lentry = LMAX;
  const std::int64_t lidst = WALLOC(units, LMAX, 3LL * a.NP, 1, NTOT, LISTING);
  IMat IDST = imat(work, lidst, 3, a.NP);
  int NEQ = 0;
  STRNUM(IDST, a.NP, NEQ);
  const std::int64_t lmht = WALLOC(units, LMAX, NEQ + 1, 1, NTOT, LISTING);
  const std::int64_t lmaxa = WALLOC(units, LMAX, NEQ + 1, 1, NTOT, LISTING);
  const std::int64_t lclear = LMAX;
  std::int64_t NWK = 0;
  MAXASY(work.ints(lmaxa), work.ints(lmht), IDST.data(), a.NEL.data(), a.NET, a.NDIM, NEQ, NWK,
         3);
  const int ND = 3 * a.NDIM;
  const std::int64_t lsp =
      WALLOC(units, LMAX, static_cast<std::int64_t>(ND) * (ND + 1) / 2, 2, NTOT, LISTING);
  const std::int64_t lske =
      WALLOC(units, LMAX, static_cast<std::int64_t>(ND) * ND, 2, NTOT, LISTING);
  const std::int64_t la = WALLOC(units, LMAX, NWK, 2, NTOT, LISTING);
  const std::int64_t lrhs = WALLOC(units, LMAX, NEQ, 2, NTOT, LISTING);
  const std::int64_t lstrv = WALLOC(units, LMAX, NEQ, 2, NTOT, LISTING);
  // Every word from the top after MAXA up to and including the new top.
  WCLEAR(work.ints(lclear), std::min<std::int64_t>(LMAX - lclear + 1, NTOT - lclear + 1));

  StrsolArgs s;
  s.GNODE = a.GNODE;
  s.IDST = IDST;
  s.CORD = a.CORD;
  s.NEL = a.NEL;
  s.MAXA = work.ints(lmaxa);
  s.STRV = work.reals(lstrv);
  s.A = work.reals(la);
  s.SP = work.reals(lsp);
  s.RHSVEC = work.reals(lrhs);
  s.SKE = work.reals(lske);
  s.NP = a.NP;
  s.NET = a.NET;
  s.NDIM = a.NDIM;
  s.ND = ND;
  s.NEQ = NEQ;
  s.NWK = NWK;
  s.INDAX = a.INDAX;
  s.KKORAK = a.KKORAK;
  STRSOL(units, sw, s);
  WRSTRM(units, a.GNODE, IDST, s.STRV, GRAPHICS, a.TITLE, a.KKORAK, a.TIME, a.NP, a.NOWRT);
  LMAX = lentry;
}

}  // namespace flowfe
