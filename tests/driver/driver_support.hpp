// Small problems built directly in a run's WORK, and recording fakes of the
// routines the time step dispatches to (a dense solver in place of the skyline
// solvers, a linear "element", a convergence test), for the driver's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/element_context.hpp"
#include "core/text_count.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "driver/iterations.hpp"
#include "driver/routines.hpp"
#include "driver/run.hpp"
#include "driver/supported_options.hpp"
#include "driver/time_step.hpp"

namespace flowfe::drv {

// A strip of 4-node quadrilaterals (2-D) along x, nodes (i,0) and (i,1),
// numbered 2i+1, 2i+2.  Fields 5, 9 and 11 are fixed at every node; `code`
// decides the others (default: fields 1 to 3 free, 4 and 6 to 11 fixed).
struct Problem {
  int nx = 1;
  int netip = 2;
  int ndim = 4;
  int maxit = 5;
  int idprit = 0;
  double penalt = 0.0;
  double epstr = 1e-6;
  std::vector<double> dtper{0.1};
  std::vector<int> nkorp{1};
  std::function<int(int node, int field)> code = [](int, int k) { return k <= 3 ? 0 : 1; };
  std::int64_t neqf = -1;  // -1: the count of free codes
  std::int64_t nwkf = -1;  // -1: neqf*neqf (the dense fake solver)

  int np() const { return 2 * (nx + 1); }
  int net() const { return nx; }
};

// Fills ICTRL, RCTRL and the input-stage arrays from LMAX on (the fake input
// stage of the run spine).
inline void build(Run& run, const Problem& p, std::int64_t lint, std::int64_t lreal,
                  std::int64_t& lmax) {
  Work& w = run.work;
  Units& u = run.units;
  const std::int64_t nt = w.ntot();
  const int np = p.np(), net = p.net(), nper = static_cast<int>(p.dtper.size());
  auto A = [&](std::int64_t n, int kind) { return WALLOC(u, lmax, n, kind, nt, IIZLAZ); };
  std::int64_t nfree = 0;
  for (int n = 1; n <= np; ++n)
    for (int k = 1; k <= 11; ++k) {
      const bool fixed = k == 5 || k == 9 || k == 11 || p.code(n, k) != 0;
      if (!fixed) ++nfree;
    }
  const std::int64_t neqf = p.neqf >= 0 ? p.neqf : nfree;
  const std::int64_t nwkf = p.nwkf >= 0 ? p.nwkf : std::max<std::int64_t>(neqf * neqf, 1);
  const std::int64_t lvreme = A(nper, 2), lntabf = A(nper, 1);
  for (int i = 0; i < nper; ++i) {
    w.reals(lvreme)[i] = p.dtper[i];
    w.ints(lntabf)[i] = p.nkorp[i];
  }
  const std::int64_t lid = A(11LL * np, 1), lcord = A(3LL * np, 2);
  const std::int64_t lnel = A((p.ndim + 1LL) * net, 1);
  const std::int64_t lnzad = A(3, 1), lzadvr = A(1, 2), ltabf = A(4, 2), litfma = A(1, 1);
  const std::int64_t lngpsi = A(8, 1), lmaxa = A(neqf + 1, 1), lmht = A(neqf, 1);
  const std::int64_t ltt1 = A(neqf, 2), ltt10 = A(neqf, 2), lccord = A(3LL * np, 2);
  const std::int64_t lindel = A(np, 1), lnodv = A(static_cast<std::int64_t>(p.netip) * np, 2);
  const std::int64_t lgnode = A(22LL * np, 2), licode = A(11LL * np, 1);
  run.sw.LICODE = licode;
  IMat icode = imat(w, licode, 11, np);
  RMat cord = rmat(w, lcord, 3, np), ccord = rmat(w, lccord, 3, np);
  for (int n = 1; n <= np; ++n) {
    for (int k = 1; k <= 11; ++k) icode(k, n) = (k == 5 || k == 9 || k == 11) ? 1 : p.code(n, k);
    cord(1, n) = ccord(1, n) = (n - 1) / 2;
    cord(2, n) = ccord(2, n) = (n - 1) % 2;
  }
  IMat nel = imat(w, lnel, p.ndim + 1, net);
  for (int e = 1; e <= net; ++e) {
    const int a = 2 * e - 1;  // lower-left node
    nel(1, e) = a;
    nel(2, e) = a + 2;
    nel(3, e) = a + 3;
    nel(4, e) = a + 1;
    nel(5, e) = 1;
  }
  w.ints(litfma)[0] = 2;
  IVec ictrl = ivec(w, lint, 46);
  const std::int64_t ptrs[] = {lvreme, lntabf, lid,    lcord, lnel, lnzad,  lzadvr,
                               ltabf,  litfma, lngpsi, lmaxa, lmht, ltt1,   ltt10,
                               lccord, lmax,   lmax,   lmax,  lmax, lindel, lnodv};
  for (int i = 0; i < 21; ++i) ictrl(i + 1) = static_cast<std::int32_t>(ptrs[i]);
  ictrl(ictrl::LMAX) = static_cast<std::int32_t>(lmax);
  ictrl(ictrl::NTOT) = static_cast<std::int32_t>(nt);
  ictrl(ictrl::MAXIT) = p.maxit;
  ictrl(ictrl::NETIP) = p.netip;
  ictrl(ictrl::IULAZ) = IULAZ;
  ictrl(ictrl::IIZLAZ) = IIZLAZ;
  ictrl(ictrl::NUMZAD) = 0;
  ictrl(ictrl::NPT) = np;
  ictrl(ictrl::NDIM) = p.ndim;
  ictrl(ictrl::MAXSIL) = 0;
  ictrl(ictrl::NEQF) = static_cast<std::int32_t>(neqf);
  ictrl(ictrl::NWKF) = static_cast<std::int32_t>(nwkf);
  ictrl(ictrl::NET) = net;
  ictrl(ictrl::NPER) = nper;
  ictrl(ictrl::NTABFT) = 1;
  ictrl(ictrl::NDES) = p.ndim * 10 + (p.netip == 3 ? 8 : 4);
  ictrl(ictrl::IDPRIT) = p.idprit;
  ictrl(ictrl::LIDVEL) = static_cast<std::int32_t>(lmax);
  ictrl(ictrl::LGNODE) = static_cast<std::int32_t>(lgnode);
  RVec rctrl = rvec(w, lreal, 11);
  rctrl(rctrl::GUSM) = 1.0;
  rctrl(rctrl::AMI) = 0.01;
  rctrl(rctrl::EPSTR) = p.epstr;
  rctrl(rctrl::PENALT) = p.penalt;
  if (run.sw.LANG == 0) run.sw.LANG = 1;
  if (run.sw.flags.METOD == 0) run.sw.flags.METOD = 1;
  run.title = "DRIVER TEST";
}

// What the fakes saw.
struct Record {
  std::vector<std::string> events;        // "ELEM i=ITER p=IPASS", "SOLVE k=KKK", ...
  std::vector<std::vector<double>> incs;  // increments left by the solver (per solve)
  int element_calls = 0, solves = 0, convrg_calls = 0;
};

// A dense solver over NEQ x NEQ column-major ASKYU (no pivoting), a sizing
// that asks for NEQ*NEQ entries, and the convergence test of the program's
// rule (norm of the field's increment against the norm of TT1).
inline Routines dense_routines(Record& rec) {
  Routines r;
  r.MAXATE = r.MAXASY = [](ElemCtx& c) { c.NWK = static_cast<std::int64_t>(c.NEQ) * c.NEQ; };
  r.UACTCL = r.SACTCL = [&rec](ElemCtx& c, int kkk) {
    const int n = c.NEQ;
    double* a = c.ASKYU.data();
    auto A = [&](int i, int j) -> double& {
      return a[(i - 1) + static_cast<std::int64_t>(n) * (j - 1)];
    };
    rec.events.push_back("SOLVE k=" + std::to_string(kkk) + " i=" + std::to_string(c.ITER));
    if (kkk == 1) {
      for (int k = 1; k <= n; ++k)
        for (int i = k + 1; i <= n; ++i) {
          A(i, k) /= A(k, k);
          for (int j = k + 1; j <= n; ++j) A(i, j) -= A(i, k) * A(k, j);
        }
      return;
    }
    ++rec.solves;
    double* b = c.RHSVEC.data();
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j < i; ++j) b[i - 1] -= A(i, j) * b[j - 1];
    for (int i = n; i >= 1; --i) {
      for (int j = i + 1; j <= n; ++j) b[i - 1] -= A(i, j) * b[j - 1];
      b[i - 1] /= A(i, i);
    }
    rec.incs.emplace_back(b, b + n);
  };
  r.SPSOLV = [&rec](ElemCtx& c) {
    ++rec.solves;
    rec.events.push_back("SPSOLV n=" + std::to_string(c.NEQ));
  };
  r.SA_START = [&rec](ElemCtx&) { rec.events.push_back("SA_START"); };
  r.CONVRG = [&rec](ElemCtx& c, int k) {
    ++rec.convrg_calls;
    double su = 0, sd = 0;
    for (int n = 1; n <= c.NPT(); ++n) {
      const int e = c.ID(k, n);
      if (e == 0) continue;
      su += c.TT1(e) * c.TT1(e);
      sd += c.RHSVEC(e) * c.RHSVEC(e);
    }
    if (su < 1e-20) return 1;
    return std::sqrt(sd) > c.EPSTR() * std::sqrt(su) ? 0 : 1;
  };
  return r;
}

// A linear "element": the system K x = f with K tridiagonal (4 on the
// diagonal, -1 beside it) over the equations of the pass and x* = (1, 2, ...),
// assembled as the Newton form K dx = f - K x at the current values.
inline CtxRoutine linear_element(Record& rec) {
  return [&rec](ElemCtx& c) {
    ++rec.element_calls;
    rec.events.push_back("ELEM i=" + std::to_string(c.ITER) + " p=" + std::to_string(c.IPASS));
    const int n = c.NEQ;
    std::vector<double> x(static_cast<std::size_t>(n) + 1, 0.0);
    for (int node = 1; node <= c.NPT(); ++node)
      for (int k = 1; k <= 11; ++k)
        if (c.ID(k, node) != 0) x[c.ID(k, node)] = c.GNODE(2, k, node);
    auto kij = [](int i, int j) { return i == j ? 4.0 : (std::abs(i - j) == 1 ? -1.0 : 0.0); };
    const bool matrix = c.ITER == 0 || c.IFACT1() != 1;
    for (int i = 1; i <= n; ++i) {
      double f = 0, kx = 0;
      for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) {
        f += kij(i, j) * j;
        kx += kij(i, j) * x[j];
        if (matrix) c.ASKYU((i) + static_cast<std::int64_t>(n) * (j - 1)) += kij(i, j);
      }
      c.RHSVEC(i) += f - kx;
    }
  };
}

// Console and listing of a test run: the screen into a string, the listing on
// fort.56 of the current directory.
struct Console {
  std::ostringstream screen;
  std::istringstream keys;
  explicit Console(Run& run) { run.units.set_console(&screen, &keys); }
};

// Stages of the run spine: the problem as input, TSTEP with the given routines.
inline Stages stages_for(const Problem& p, const Routines& r) {
  Stages s;
  s.input = [p](Run& run, std::int64_t lint, std::int64_t lreal, std::int64_t& lmax) {
    build(run, p, lint, lreal, lmax);
  };
  s.step = [&r](Run& run, int nnper, std::int64_t lmax, double time, int kkorak) {
    TSTEP(run, r, nnper, lmax, time, kkorak);
  };
  return s;
}

using flowfe::testing::count_of;

}  // namespace flowfe::drv
