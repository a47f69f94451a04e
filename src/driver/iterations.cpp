// The passes and equilibrium iterations of one time step (ITERAT).
//
// A step solves its nonlinear equations in two passes: pass 1 for the
// fields 1 to 5 (velocities, pressure, temperature), pass 2 for the
// transport fields 6 to 11.  The routines of the step are chosen once
// (choose_routines): a boundary-motion routine and an element routine or
// scheme driver, by the element type NETIP, the method METOD, the
// moving-mesh switch IALE, the transport model INDLDL and the node count
// NDIM.
//
// A pass (run_pass) starts by numbering its equations and bringing the
// nodal values to the start of the pass (start_pass).  Each iteration then
//   - assembles: tests the iteration limit, clears the iteration arrays,
//     moves the boundary and runs the element loop (assemble);
//   - solves the Newton system and adds the increment to the nodal values
//     (solve_and_update; the fractional step solves inside its own driver);
//   - prints its screen lines and tests convergence (converged, METOD 1
//     field by field; other methods take one iteration).
// An iteration that has not converged is followed by the next one, in two
// dimensions after the element pressures are evaluated.  The fractional
// step (METOD 2) advances the whole step in pass 1; every other method runs
// pass 2 after pass 1.  The segregated projection scheme (METOD 4) uses the
// pass counter as its stage counter instead (run_segregated_stages).  After
// the passes, the step's results are listed and written (after_passes).
#include "driver/iterations.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/run_guards.hpp"
#include "core/run_stop.hpp"
#include "core/time_functions.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "driver/after_passes.hpp"
#include "driver/nodal_updates.hpp"
#include "driver/pass_decision.hpp"
#include "driver/singular_checks.hpp"
#include "schemes/idv_save.hpp"
#include "solvers/convergence.hpp"
#include "solvers/equation_numbering.hpp"
#include "solvers/finite_check.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/skyline_unsymmetric.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

Selection select_routines(int NETIP, int NDIM, int METOD, int IALE, int INDLDL) {
  using K = Selection::Kind;
  Selection s;
  auto pick = [&](K kind, CtxRoutine Routines::*el, const char* name, const char* sw, int v) {
    s.kind = kind;
    s.element = el;
    s.element_name = name;
    s.swname = sw;
    s.swvalue = v;
  };
  if (NETIP == 2) {
    s.motion = &Routines::MOVBND;
    if (METOD == 2)
      pick(K::FractionalStep, &Routines::FRSTEP2D, "FRSTEP2D", "METOD", METOD);
    else if (IALE == 2)
      pick(K::Element, &Routines::ELEM2DALE, "ELEM2DALE", "IALE", IALE);
    else if (METOD == 4)
      pick(K::Segregated, &Routines::SEGPRJ2D, "SEGPRJ2D", "METOD", METOD);
    else if (INDLDL == 1)
      pick(K::Element, &Routines::ELEM2DM1, "ELEM2DM1", "INDLDL", INDLDL);
    else if (INDLDL == 2)
      pick(K::Element, &Routines::ELEM2DM2, "ELEM2DM2", "INDLDL", INDLDL);
    else
      pick(K::Element, &Routines::ELEM2D, "ELEM2D", "NETIP", NETIP);
  } else if (NETIP == 3) {
    s.motion = &Routines::PULS3D;
    if (METOD == 2)
      pick(K::FractionalStep, &Routines::FRSTEP3D, "FRSTEP3D", "METOD", METOD);
    else if (IALE == 2)
      pick(K::Element, &Routines::ELEM3DALE, "ELEM3DALE", "IALE", IALE);
    else if (NDIM == 8 || NDIM == 21) {
      if (INDLDL == 1)
        pick(K::Element, &Routines::ELEM3DM1, "ELEM3DM1", "INDLDL", INDLDL);
      else
        pick(K::Element, &Routines::ELEM3D, "ELEM3D", "NETIP", NETIP);
    } else {
      pick(K::Element, &Routines::ELEM3DTET, "ELEM3DTET", "NDIM", NDIM);
    }
  }
  return s;
}

void set_ngaus(int NETIP, int NDIM, int& ngaus) {
  if (NETIP == 2 || NETIP == 22) {
    if (NDIM == 4) ngaus = 2;
    if (NDIM == 9) ngaus = 3;
  } else if (NETIP == 3 || NETIP == 33) {
    if (NDIM == 8) ngaus = 2;
    if (NDIM == 21) ngaus = 3;
  }
}

namespace {

[[noreturn]] void arrays_too_small(ElemCtx& c) {
  Units& u = *c.units;
  const char* layout =
      "(' PASS',I2,' NEEDS',I10,' EQUATIONS AND',I12,' MATRIX TERMS;',"
      "' THE ARRAYS OF THE STEP HOLD',I10,' AND',I12)";
  const std::int64_t nwk = c.ISPARS() == 1 ? 0 : c.NWK;
  u.write(SCREEN, layout, {c.IPASS, c.NEQ, nwk, c.NEQF(), c.NWKF()});
  u.write(c.IIZLAZ(), layout, {c.IPASS, c.NEQ, nwk, c.NEQF(), c.NWKF()});
  stop_run("pass arrays");
}

[[noreturn]] void not_in_build(ElemCtx& c, const char* routine) {
  Units& u = *c.units;
  const char* layout = "(' ROUTINE ',A,' IS NOT IN THIS BUILD')";
  u.write(SCREEN, layout, {routine});
  u.write(c.IIZLAZ(), layout, {routine});
  stop_run(routine);
}

// Sets up a pass: numbers its equations, sizes its skyline, and brings the
// nodal values, the prescribed values and the moving-mesh coordinates to the
// start of the pass.
void start_pass(const Routines& R, ElemCtx& c) {
  const int np = c.NPT();
  c.ZEROPV = 0;
  c.SKIPPV = 0;
  c.LOSTPV = 0;
  // Number the equations of the pass; the step's arrays were sized for NEQF
  // equations.  With MBAND = 1 every pressure follows the velocities of its
  // elements.
  const int pass = c.IPASS >= 2 ? 2 : 1;
  const ElementNodes elements{c.NEL, c.NET(), c.NDIM()};
  c.NEQ = number_pass(c.ICODE, c.ID, np, pass, c.sw->MBAND == 1 ? &elements : nullptr);
  // The fractional step solves for the pressure only: the velocity numbers go
  // to IDV and the pressure (and temperature) are numbered again.  The
  // segregated scheme numbers each velocity component by itself.
  if (c.METOD() == 2 && c.IDV.data() != nullptr) IDVSAV(c.IDV.data(), c.ID.data(), np, c.NEQ);
  if (c.METOD() == 4 && c.IPASS == 1) number_per_field(c.ID, np);
  if (c.NEQ > c.NEQF()) arrays_too_small(c);
  // Skyline addresses and heights in the layout of the solver in use.
  const CtxRoutine& sizing = c.ISYMSK() == 1 ? R.MAXASY : R.MAXATE;
  if (!sizing) not_in_build(c, c.ISYMSK() == 1 ? "MAXASY" : "MAXATE");
  sizing(c);
  if (c.ISPARS() != 1 && c.NWK > c.NWKF()) arrays_too_small(c);
  // The moving-mesh element keeps the velocities of the previous level.
  if (c.IALE() == 2 && c.METOD() != 2)
    for (int n = 1; n <= np; ++n)
      for (int k = 1; k <= 3; ++k) c.VOLD(k, n) = c.GNODE(1, k, n);
  // The shift of fields 1..11 from the current to the previous level, and the
  // prescribed values at the current time; W3B starts the pass at zero.  A
  // transient step shifts first, so that the previous level keeps the
  // prescribed values of the previous step and the mass term sees their
  // motion.  A steady step, and the first step of a backward Euler run, set
  // the prescribed values first: the previous level then starts from them,
  // as a flow already at its boundary values.  The second pass of a
  // transient step shifts the fields 1..5 only: pass 1 shifted the transport
  // fields 6..11 and left them at the previous step's values, except for
  // their prescribed values of the current time, which the previous level
  // must not take.  Fields 10 and 11 shift with the others: the capacity
  // term of the wall element compares each transport field with its own
  // previous step, not with its initial value.
  const bool theta = c.IALFA() == 2 || c.IALFA() == 3;
  const bool shift_first = c.NSTAC() == 0 && (theta || c.KKORAK() > 1);
  const int last_shifted = c.IPASS >= 2 && c.NSTAC() == 0 ? 5 : 11;
  if (R.ZADVAL && !shift_first) R.ZADVAL(c);
  for (int n = 1; n <= np; ++n) {
    for (int k = 1; k <= last_shifted; ++k) c.GNODE(1, k, n) = c.GNODE(2, k, n);
    for (int k = 1; k <= 3; ++k) c.W3B(k, n) = 0.0;
  }
  if (R.ZADVAL && shift_first) R.ZADVAL(c);
  const int nc = std::min(c.NETIP(), 3);
  // The moving mesh keeps the coordinates of the start of the pass.
  if (c.IALE() == 2) SAVCRD(c.CCORD, c.CORDO, np, nc);
  // Interface displacements from the solid solver (only with interface
  // nodes, from the second step on) and the mesh velocity they give.
  if (c.sw->NFSI > 0 && c.KKORAK() > 1) {
    if (!R.RDSOLD) not_in_build(c, "RDSOLD");
    R.RDSOLD(c);
    MESHVL(c.WMESH, c.CORDO, c.CCORD, np, nc, c.DT);
  }
}

// Factorises (unless the pass keeps its first factor) and solves; a pivot
// that cancelled to round-off stops the run, and `check` measures the
// residual of a solve whose factor has a zero pivot.
void skyline_solve(const Routines& R, ElemCtx& c, bool reuse_factor, SolveCheck& check,
                   const char* routine) {
  auto& solver = c.ISYMSK() == 1 ? R.SACTCL : R.UACTCL;
  if (!solver) not_in_build(c, c.ISYMSK() == 1 ? "SACTCL" : "UACTCL");
  if (!reuse_factor) {
    solver(c, 1);
    stop_on_lost_pivot(c, routine);
  }
  check.keep_rhs(c);
  solver(c, 2);
  check.measure(c);
}

void unsym_solve(const Routines& R, ElemCtx& c) {
  if (!R.UACTCL) not_in_build(c, "UACTCL");
  R.UACTCL(c, 1);
  R.UACTCL(c, 2);
}

// The nodal values an iteration of a pass has just computed: fields 1 to 5
// in pass 1, the transport fields 6 to 11 in pass 2.
void check_pass_values(ElemCtx& c, const Selection& sel) {
  const bool first = c.IPASS == 1;
  check_finite_fields(*c.units, c.IIZLAZ(),
                      {c.KKORAK(), c.ITER, sel.element_name, "PASS", c.IPASS}, c.GNODE, c.NPT(),
                      first ? 1 : 6, first ? 5 : 11);
}

// The solver goes on past a zero pivot, and a pass may still converge.  A
// zero pivot of an equation that nothing couples to (a node of no element, a
// free field that no element builds, a group without elements) leaves that
// value open: whatever the solver leaves there is no answer of the problem.
// When the factor of the step's last solution has one, or a solution with
// one is not finite (the symmetric solver divides by the zero), the run stops
// naming the equation and its node and field (among K1..K2 of ID), and then
// as a singular system from iteration `since` (the first whose factor had it).
void stop_on_zero_pivot(ElemCtx& c, const char* routine, int K1, int K2, int since) {
  if (c.ZEROPV == 0) return;
  int node = 0, field = 0;
  equation_owner(c.ID, c.NPT(), c.ZEROPV, K1, K2, node, field);
  constexpr const char* layout =
      "(/,' ZERO PIVOT IN EQUATION',I8,' (FIELD',I3,' OF NODE',I8,') IN ITERATION',I5,"
      "' OF STEP',I6,' (',A,')',/,' NO ELEMENT TERM REACHES THIS EQUATION: ITS VALUE IS "
      "UNDETERMINED')";
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit, layout, {c.ZEROPV, field, node, c.ITER, c.KKORAK(), routine});
  stop_singular_system(*c.units, c.IIZLAZ(), solve_site(c, since), {node, field});
}

void screen_lines(ElemCtx& c) {
  Units& u = *c.units;
  if (c.solves) ++*c.solves;
  u.write_list(SCREEN, {"ITER= ", c.ITER});
  u.write_list(SCREEN, {"PERIOD= ", c.NNPER});
  u.write_list(SCREEN, {"STEP= ", c.KKORAK()});
  u.write_list(SCREEN, {"TIME= ", c.VVREME()});
}

void pressures_2d(const Routines& R, ElemCtx& c) {
  if (R.PRES2D) R.PRES2D(c);
  PRSNOD(c.GNODE, c.INDEL, c.NPT(), c.TT1, c.ID, c.NDIM(), c.PENALT(), c.EPRES, c.IDPRIT(), c.NEL,
         c.NET(), c.NETIP(), c.CORD, c.IIZLAZ());
}

// The routines of the step: chosen once, from the element type and the
// switches, and used by every iteration.
struct StepRoutines {
  const Routines& R;
  Selection sel;
  const CtxRoutine* motion = nullptr;
  const CtxRoutine* element = nullptr;
};

StepRoutines choose_routines(const Routines& R, ElemCtx& c) {
  StepRoutines s{R, select_routines(c.NETIP(), c.NDIM(), c.METOD(), c.IALE(), c.INDLDL())};
  s.motion = s.sel.motion ? &(R.*s.sel.motion) : nullptr;
  s.element = s.sel.element ? &(R.*s.sel.element) : nullptr;
  if (s.element && !*s.element) not_in_build(c, s.sel.element_name);
  return s;
}

// Sets up the iterations of the step: the time of a restarted run, the
// element pressures and lists of the segregated scheme at the first step,
// the step size of the period, and pass 1 at iteration 0.
void set_up_iterations(ElemCtx& c) {
  Switches& sw = *c.sw;
  const int net = c.NET();
  if (sw.INIUNV == 1) c.VVREME() += sw.TSTART;
  if (c.METOD() == 4 && c.KKORAK() == 1 && net > 0) {
    for (int e = 1; e <= net; ++e) {
      c.PELEM(1, e) = 0.0;
      c.PELEM(2, e) = 0.0;
      c.IPLIST(e) = e;
    }
  }
  c.DT = c.DTPER(c.NNPER);
  c.IPASS = 1;
  c.ITER = 0;
}

// Stops the run at the iteration limit: MAXIT iterations after the first
// have not converged (the last, `last`, says which fields did not, and
// whether the iteration diverges).
[[noreturn]] void stop_at_iteration_limit(ElemCtx& c, int last) {
  static constexpr const char* layout =
      "(/,/,'IT IS ACHIEVED MAXIMUM ',I5,' ITERATIONS WITHOUT MAKING CONVERGENCE !!',/,/)";
  for (int unit : {c.IIZLAZ(), SCREEN}) {
    c.units->write(unit, layout, {c.MAXIT()});
    if (c.convergence) {
      report_unconverged(*c.convergence, last, *c.units, unit);
      report_limit_decision(*c.convergence, c, unit);
    }
  }
  stop_run("iteration limit");
}

// Clears a profile in slices of 16 MB with a look for a signal between
// them: clearing gigabytes takes seconds, the first time page by page.
void clear_watching(double* a, std::int64_t n) {
  constexpr std::int64_t SLICE = std::int64_t{1} << 21;
  for (std::int64_t i = 0; i < n; i += SLICE) {
    check_interrupt();
    CLEAR(a + i, std::min(SLICE, n - i));
  }
}

// Clears what an iteration assembles: the nodal averages, the matrix (kept
// with IFACT1 = 1 after the pass's first iteration, which holds its factor),
// the right-hand side, the wall shear stresses (pass 1) and the element
// pressures.  The sparse path starts an empty Sparse Assembler.
void clear_iteration(const Routines& R, ElemCtx& c) {
  const int np = c.NPT();
  if (c.ISPARS() == 1) {
    if (!R.SA_START) not_in_build(c, "SA_INIT");
    R.SA_START(c);
  }
  CLEAR(c.NODV.data(), static_cast<std::int64_t>(c.NETIP()) * np);
  if (c.ITER == 0 || c.IFACT1() != 1) {
    clear_watching(first_of(c.ASKYU), c.ASKYU.size());
    if (c.ISYMSK() == 0) clear_watching(first_of(c.ASKYL), c.ASKYL.size());
  }
  CLEAR(first_of(c.RHSVEC), c.RHSVEC.size());
  if (c.IPASS == 1) CLEAR(c.WSS.data(), 3LL * np);
  CLEAR(c.EPRES.data(), static_cast<std::int64_t>(c.NET()) * c.IDPRIT());
}

// One iteration up to its system: the clearing, the integration order and time-integration factor, the elements at each node,
// then the boundary motion and the element loop (or the scheme driver).
void assemble(const StepRoutines& s, ElemCtx& c) {
  clear_iteration(s.R, c);
  set_ngaus(c.NETIP(), c.NDIM(), c.NGAUS);
  c.IUPW = 0;
  c.ALFA = c.IALFA() == 2 ? 0.5 : c.IALFA() == 3 ? 2.0 / 3.0 : 1.0;
  ELNODC(c.NEL, c.INDEL, c.NET(), c.NPT(), c.NDIM());
  if (s.motion && *s.motion) (*s.motion)(c);
  if (s.element) (*s.element)(c);
}

// Solves the system the element loop assembled and adds the increment, left
// in RHSVEC, to TT1 (weighted by ALFA) and to GNODE.  A pass without
// equations on the sparse path has nothing to solve: its increment is zero.
void solve_and_update(const StepRoutines& s, ElemCtx& c, SolveCheck& check) {
  const Routines& R = s.R;
  if (c.ISPARS() == 1) {
    if (c.NEQ > 0) {
      if (!R.SPSOLV) not_in_build(c, "SPSOLV");
      R.SPSOLV(c);
    }
  } else {
    skyline_solve(R, c, c.IFACT1() == 1 && c.ITER > 0, check, s.sel.element_name);
  }
  for (int i = 1; i <= c.NEQ; ++i) c.TT1(i) += c.ALFA * c.RHSVEC(i);
  GNUPD(c.GNODE, first_of(c.RHSVEC), c.ID, c.NPT());
  if (c.ZEROPV != 0 && !fields_finite(c.GNODE, c.NPT(), 1, 11))
    stop_on_zero_pivot(c, s.sel.element_name, 1, 11, check.undetermined_since);
  check_pass_values(c, s.sel);
}

// The decision of the iteration (solvers/convergence.hpp), in its three
// steps: the norms field by field with METOD 1 (the other methods take one
// iteration), the rounding floor measured when the decision needs it (the
// elements' own systems only), and the outcome.  A last solve on a factor
// with a zero pivot must also have left a small residual: small increments
// alone may be a stall.
Decision decide_iteration(const Routines& R, ElemCtx& c, const SolveCheck& check, bool element) {
  ConvergenceRecord& record = *c.convergence;
  std::array<bool, ConvergenceRecord::FIELDS> failed{};
  if (c.METOD() == 1) {
    if (!R.CONVRG) not_in_build(c, "CONVRG");
    for (int k = 1; k <= 11; ++k) failed[static_cast<std::size_t>(k - 1)] = R.CONVRG(c, k) == 0;
  }
  PassFacts facts = pass_facts(c);
  facts.sound = check.sound();
  if (element && record.needs_floor(c.ITER, facts)) measure_solution_floor(c);
  return record.decide(c.ITER, facts, c.NEQ > 0 ? &c.RHSVEC(1) : nullptr, c.NEQ, failed);
}

// What the element loop writes besides the system, and the pivots the
// factorisation notes: kept while a trial assembles and factorises the
// pass's system again, and put back after it.
struct PassOutputs {
  std::vector<double> nodv, wss, epres, rhs;
  int ITER = 0, ZEROPV = 0, SKIPPV = 0, LOSTPV = 0;
  double PENALT = 0.0;

  static std::vector<double> copy(const double* p, std::int64_t n) {
    return p != nullptr && n > 0 ? std::vector<double>(p, p + n) : std::vector<double>();
  }
  static void put(const std::vector<double>& v, double* p) {
    if (p != nullptr) std::copy(v.begin(), v.end(), p);
  }
  explicit PassOutputs(const ElemCtx& c)
      : nodv(copy(c.NODV.data(), c.NODV.dim1() * c.NODV.dim2())),
        wss(copy(c.WSS.data(), c.WSS.dim1() * c.WSS.dim2())),
        epres(copy(c.EPRES.data(), c.EPRES.dim1() * c.EPRES.dim2())),
        rhs(copy(c.RHSVEC.data(), c.RHSVEC.size())),
        ITER(c.ITER),
        ZEROPV(c.ZEROPV),
        SKIPPV(c.SKIPPV),
        LOSTPV(c.LOSTPV),
        PENALT(c.PENALT()) {}
  void restore(ElemCtx& c) const {
    put(nodv, c.NODV.data());
    put(wss, c.WSS.data());
    put(epres, c.EPRES.data());
    put(rhs, c.RHSVEC.data());
    c.ITER = ITER;
    c.ZEROPV = ZEROPV;
    c.SKIPPV = SKIPPV;
    c.LOSTPV = LOSTPV;
    c.PENALT() = PENALT;
  }
};

// The floor of the pass's answer were its PENALT `penalt`, measured: the
// element loop assembles the system again at the current iterate with that
// PENALT, the system is factorised and the floor's samples solved (as
// ConvergenceRecord::take_floor sizes them).  Nothing the pass leaves
// changes: the nodal values stay, and what the element loop writes besides
// the system is put back (the next pass or step assembles and factorises
// its own system).  0 when the floor cannot be measured.
double floor_at_penalty(const StepRoutines& s, ElemCtx& c, double penalt) {
  const PassOutputs kept(c);
  c.PENALT() = penalt;
  c.ITER = 0;  // a system of its own: no factor is kept from before
  clear_iteration(s.R, c);
  (*s.element)(c);
  std::vector<double> u(static_cast<std::size_t>(std::max(c.NEQ, 0)), 0.0);
  for (int n = 1; n <= c.NPT(); ++n)
    for (int k = 1; k <= 11; ++k)
      if (const int e = c.ID(k, n); e > 0 && e <= c.NEQ)
        u[static_cast<std::size_t>(e - 1)] = c.GNODE(2, k, n);
  FloorSamples f;
  f.samples = c.convergence->limits.SAMPLES;
  std::vector<double> z;
  if (c.ISPARS() == 1) {
    s.R.SPSOLV(c);
    SparseSystem& system = *c.SPASSES->current;
    system.measure_floor(u.data(), c.NEQ, f);
    z = system.samples();
  } else {
    (c.ISYMSK() == 1 ? s.R.SACTCL : s.R.UACTCL)(c, 1);
    skyline_floor(c, u.data(), f, z);
  }
  ConvergenceRecord scratch;
  ConvergenceRule rule;
  rule.velocity = 3;
  scratch.take_floor(std::move(z), f.samples, std::move(u), c.ID.data(), c.NPT(), 11, rule, 0);
  kept.restore(c);
  return scratch.relative;
}

// One pass: iterations until convergence.  Element types 22 and 33 assemble
// nothing, so nothing is solved and the increment is zero; the
// fractional-step drivers have solved and updated themselves.  Before the
// next iteration, the element pressures of a two-dimensional element.  The
// decision ends no pass on a solve that left a large residual on a factor
// with a zero pivot: such a pass stops as singular at the iteration limit.
void run_pass(const StepRoutines& s, ElemCtx& c) {
  start_pass(s.R, c);
  SolveCheck check;
  // The matrix of the skyline factor, for the rounding floor of the
  // solution that the decisions of the pass measure when they need it.
  KeptMatrix kept_matrix;
  // The pass's convergence decisions, for the history of its increments, the
  // floor and the report at the iteration limit; the context holds them
  // while the pass runs.
  ConvergenceRecord record;
  struct Holder {
    ElemCtx& c;
    ~Holder() {
      c.convergence = nullptr;
      c.kept_matrix = nullptr;
    }
  } holder{c};
  c.convergence = &record;
  const bool element = s.sel.kind == Selection::Kind::Element;
  if (element) {
    c.kept_matrix = &kept_matrix;
    stop_on_free_region(c);
  }
  for (;;) {
    check_interrupt();  // SIGINT or SIGTERM: stop between iterations
    assemble(s, c);
    if (element) solve_and_update(s, c, check);
    screen_lines(c);
    const Decision d = decide_iteration(s.R, c, check, element);
    if (element)
      act_on_decision(c, d, [&s, &c](double penalt) { return floor_at_penalty(s, c, penalt); });
    if (ends_pass(d.outcome)) break;
    // At the iteration limit: a last solve on a factor with a zero pivot
    // that solved no system of the pass is a singular system; otherwise the
    // pass has not converged.
    if (d.outcome == Outcome::Diverging || d.outcome == Outcome::IterationLimit) {
      stop_on_unsound_solve(check, c, s.sel.element_name);
      stop_at_iteration_limit(c, c.ITER);
    }
    ++c.ITER;
    if (c.NETIP() == 2) pressures_2d(s.R, c);
  }
  stop_on_zero_pivot(c, s.sel.element_name, 1, 11, check.undetermined_since);
}

// Solves the momentum system of velocity component k (stages 1 and 2 of the
// segregated scheme), which has one equation per free value of the
// component, and puts the solution into GNODE.
void solve_velocity_stage(const StepRoutines& s, ElemCtx& c, int k) {
  Units& u = *c.units;
  const int np = c.NPT();
  int neqk = 0;
  for (int n = 1; n <= np; ++n)
    if (c.ID(k, n) != 0) ++neqk;
  c.NEQ = neqk;
  unsym_solve(s.R, c);
  stop_on_zero_pivot(c, s.sel.element_name, k, k, c.ITER);
  for (int n = 1; n <= np; ++n)
    if (c.ID(k, n) != 0) c.GNODE(2, k, n) = c.RHSVEC(c.ID(k, n));
  check_finite_fields(u, c.IIZLAZ(), {c.KKORAK(), c.ITER, s.sel.element_name, "STAGE", k},
                      c.GNODE, np, k, k);
  // The first cycle of the step lists the solution.
  if (c.ITER == 0)
    for (int n = 1; n <= np; ++n) u.write_list(c.IIZLAZ(), {"GNODE = ", n, c.GNODE(2, k, n)});
}

// The segregated projection scheme: IPASS is its stage.  The scheme's call
// returns at stage 1 or 2 with the momentum system of that velocity
// component, which the driver solves before calling it at the next stage;
// the scheme runs stages 3 to 5 in its own call and either ends the step's
// cycles (IPASS 5) or returns with the next cycle's stage 1.
void run_segregated_stages(const StepRoutines& s, ElemCtx& c) {
  start_pass(s.R, c);
  for (;;) {
    // The cycles of the step count against MAXIT as iterations do.
    if (c.ITER > c.MAXIT()) stop_at_iteration_limit(c, c.ITER - 1);
    assemble(s, c);
    if (c.IPASS == 5) return;
    solve_velocity_stage(s, c, c.IPASS);
    ++c.IPASS;
  }
}

}  // namespace

void ITERAT(const Routines& R, ElemCtx& c) {
  set_up_iterations(c);
  // The coordinates at the start of the step: the motion gives the mesh the
  // step's velocity from them, the same in every iteration and pass.
  const std::int64_t ncoord = c.CCORD.data() != nullptr ? 3LL * c.NPT() : 0;
  std::vector<double> start(c.CCORD.data(), c.CCORD.data() + ncoord);
  if (ncoord > 0) c.CSTEP = RMat(start.data(), 3, c.NPT());
  const StepRoutines s = choose_routines(R, c);
  if (s.sel.kind == Selection::Kind::Segregated) {
    run_segregated_stages(s, c);
  } else {
    run_pass(s, c);
    // One call of the fractional step advances the whole step: its second
    // pass would repeat the explicit sub-steps without a pressure system.
    if (s.sel.kind != Selection::Kind::FractionalStep) {
      c.IPASS = 2;
      c.ITER = 0;
      run_pass(s, c);
    }
  }
  c.CSTEP = RMat();
  after_passes(R, c);
}

}  // namespace flowfe
