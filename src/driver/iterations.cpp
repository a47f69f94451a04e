#include "driver/iterations.hpp"

#include <algorithm>
#include <array>

#include "driver/after_passes.hpp"
#include "driver/nodal_updates.hpp"
#include "input/node_cards.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "schemes/idv_save.hpp"
#include "core/time_functions.hpp"
#include "solvers/finite_check.hpp"
#include "solvers/skyline_unsymmetric.hpp"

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

int number_pass(IMat ICODE, IMat ID, int NP, int ipass, const ElementNodes* delayed) {
  if (delayed) {
    static constexpr std::array<int, 5> pass1 = {1, 2, 3, 4, 5};
    static constexpr std::array<int, 6> pass2 = {6, 7, 8, 9, 10, 11};
    for (int n = 1; n <= NP; ++n)
      for (int k = 1; k <= 11; ++k) ID(k, n) = 0;
    return ipass == 1 ? number_delayed(ID, ICODE, true, pass1, *delayed, NP)
                      : number_delayed(ID, ICODE, true, pass2, *delayed, NP);
  }
  int neq = 0;
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 11; ++k) {
      const bool in_pass = ipass == 1 ? k <= 5 : k >= 6;
      const int code = in_pass ? ICODE(k, n) : 1;
      ID(k, n) = code == 0 ? ++neq : 0;
    }
  return neq;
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

void start_pass(const Routines& R, ElemCtx& c) {
  const int np = c.NPT();
  c.ZEROPV = 0;
  // 1. Numbering of the pass; the step's arrays were sized for NEQF equations.
  // With MBAND = 1 every pressure follows the velocities of its elements.
  const int pass = c.IPASS >= 2 ? 2 : 1;
  const ElementNodes elements{c.NEL, c.NET(), c.NDIM()};
  c.NEQ = number_pass(c.ICODE, c.ID, np, pass, c.sw->MBAND == 1 ? &elements : nullptr);
  // The fractional step solves for the pressure only: the velocity numbers go
  // to IDV and the pressure (and temperature) are numbered again.  The
  // segregated scheme numbers each velocity component by itself.
  if (c.METOD() == 2 && c.IDV.data() != nullptr) IDVSAV(c.IDV.data(), c.ID.data(), np, c.NEQ);
  if (c.METOD() == 4 && c.IPASS == 1) number_per_field(c.ID, np);
  if (c.NEQ > c.NEQF()) arrays_too_small(c);
  // 2. Skyline sizing in the layout of the solver in use.
  const CtxRoutine& sizing = c.ISYMSK() == 1 ? R.MAXASY : R.MAXATE;
  if (!sizing) not_in_build(c, c.ISYMSK() == 1 ? "MAXASY" : "MAXATE");
  sizing(c);
  if (c.ISPARS() != 1 && c.NWK > c.NWKF()) arrays_too_small(c);
  // 3. Previous-level velocities of the moving-mesh element.
  if (c.IALE() == 2 && c.METOD() != 2)
    for (int n = 1; n <= np; ++n)
      for (int k = 1; k <= 3; ++k) c.VOLD(k, n) = c.GNODE(1, k, n);
  // 4. Prescribed values at the current time.  5. Level shift of fields
  // 1..9; W3B starts the pass at zero.  A transient theta step weights the
  // previous level, prescribed values included, so it shifts first.
  const bool theta = (c.IALFA() == 2 || c.IALFA() == 3) && c.NSTAC() == 0;
  if (R.ZADVAL && !theta) R.ZADVAL(c);
  for (int n = 1; n <= np; ++n) {
    for (int k = 1; k <= 9; ++k) c.GNODE(1, k, n) = c.GNODE(2, k, n);
    for (int k = 1; k <= 3; ++k) c.W3B(k, n) = 0.0;
  }
  if (R.ZADVAL && theta) R.ZADVAL(c);
  const int nc = std::min(c.NETIP(), 3);
  // 6. Coordinates at the start of the pass for the moving mesh.
  if (c.IALE() == 2) SAVCRD(c.CCORD, c.CORDO, np, nc);
  // 7. Interface displacements (only with interface nodes).
  if (c.sw->NFSI > 0 && c.KKORAK() > 1) {
    if (!R.RDSOLD) not_in_build(c, "RDSOLD");
    R.RDSOLD(c);
    MESHVL(c.WMESH, c.CORDO, c.CCORD, np, nc, c.DT);
  }
}

void skyline_solve(const Routines& R, ElemCtx& c, bool reuse_factor) {
  auto& solver = c.ISYMSK() == 1 ? R.SACTCL : R.UACTCL;
  if (!solver) not_in_build(c, c.ISYMSK() == 1 ? "SACTCL" : "UACTCL");
  if (!reuse_factor) solver(c, 1);
  solver(c, 2);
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
// naming the equation and its node and field (among K1..K2 of ID).
void stop_on_zero_pivot(ElemCtx& c, const char* routine, int K1, int K2) {
  if (c.ZEROPV == 0) return;
  int node = 0, field = 0;
  equation_owner(c.ID, c.NPT(), c.ZEROPV, K1, K2, node, field);
  static constexpr const char* layout =
      "(/,' ZERO PIVOT IN EQUATION',I8,' (FIELD',I3,' OF NODE',I8,') IN ITERATION',I5,"
      "' OF STEP',I6,' (',A,')',/,' NO ELEMENT TERM REACHES THIS EQUATION: ITS VALUE IS "
      "UNDETERMINED',/,' STOPPING CALCULATION')";
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit, layout, {c.ZEROPV, field, node, c.ITER, c.KKORAK(), routine});
  stop_run("zero pivot");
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
  PRSNOD(c.GNODE, c.INDEL, c.NPT(), c.TT1, c.ID, c.NDIM(), c.PENALT(), c.EPRES, c.IDPRIT(),
         c.NEL, c.NET(), c.NETIP(), c.CORD, c.IIZLAZ());
}

}  // namespace

void ITERAT(const Routines& R, ElemCtx& c) {
  Units& u = *c.units;
  Switches& sw = *c.sw;
  const int np = c.NPT();
  const int net = c.NET();

  // Entry.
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

  const Selection sel = select_routines(c.NETIP(), c.NDIM(), c.METOD(), c.IALE(), c.INDLDL());
  const CtxRoutine* motion = sel.motion ? &(R.*sel.motion) : nullptr;
  const CtxRoutine* element = sel.element ? &(R.*sel.element) : nullptr;
  if (element && !*element) not_in_build(c, sel.element_name);

  const std::int64_t nodv_len = static_cast<std::int64_t>(c.NETIP()) * np;
  const std::int64_t epres_len = static_cast<std::int64_t>(net) * c.IDPRIT();

  bool pass_start = true;
  for (;;) {
    if (pass_start) {
      start_pass(R, c);
      pass_start = false;
    }
    // 1. Iteration limit.
    if (c.ITER > c.MAXIT()) {
      static constexpr const char* layout =
          "(/,/,'IT IS ACHIEVED MAXIMUM ',I5,' ITERATIONS WITHOUT MAKING CONVERGENCE !!',/,/)";
      for (int unit : {c.IIZLAZ(), SCREEN}) u.write(unit, layout, {c.MAXIT()});
      stop_run("iteration limit");
    }
    // 2. An empty Sparse Assembler for this iteration.
    if (c.ISPARS() == 1) {
      if (!R.SA_START) not_in_build(c, "SA_INIT");
      R.SA_START(c);
    }
    // 3. Clearing.  With IFACT1 = 1 the matrix arrays keep the factor of the
    // pass's first iteration.
    CLEAR(c.NODV.data(), nodv_len);
    if (c.ITER == 0 || c.IFACT1() != 1) {
      CLEAR(first_of(c.ASKYU), c.ASKYU.size());
      if (c.ISYMSK() == 0) CLEAR(first_of(c.ASKYL), c.ASKYL.size());
    }
    CLEAR(first_of(c.RHSVEC), c.RHSVEC.size());
    if (c.IPASS == 1) CLEAR(c.WSS.data(), 3LL * np);
    CLEAR(c.EPRES.data(), epres_len);
    // 4, 5. Integration order and time-integration factor.
    set_ngaus(c.NETIP(), c.NDIM(), c.NGAUS);
    c.IUPW = 0;
    c.ALFA = c.IALFA() == 2 ? 0.5 : c.IALFA() == 3 ? 2.0 / 3.0 : 1.0;
    // 6. Elements at each node.
    ELNODC(c.NEL, c.INDEL, net, np, c.NDIM());
    // 7. Motion and assembly.
    if (motion && *motion) (*motion)(c);
    if (element) (*element)(c);

    if (sel.kind == Selection::Kind::Segregated) {
      // Stages of the segregated projection scheme: IPASS is the stage.
      // The cycle ends after stage 5; the step's results are then listed and
      // written like those of any other step.
      if (c.IPASS == 5) {
        after_passes(R, c);
        return;
      }
      if (c.IPASS == 1 || c.IPASS == 2) {
        const int k = c.IPASS;
        int neqk = 0;
        for (int n = 1; n <= np; ++n)
          if (c.ID(k, n) != 0) ++neqk;
        c.NEQ = neqk;
        unsym_solve(R, c);
        stop_on_zero_pivot(c, sel.element_name, k, k);
        for (int n = 1; n <= np; ++n)
          if (c.ID(k, n) != 0) c.GNODE(2, k, n) = c.RHSVEC(c.ID(k, n));
        check_finite_fields(u, c.IIZLAZ(), {c.KKORAK(), c.ITER, sel.element_name, "STAGE", k},
                            c.GNODE, np, k, k);
        for (int n = 1; n <= np; ++n) u.write_list(c.IIZLAZ(), {"GNODE = ", n, c.GNODE(2, k, n)});
        ++c.IPASS;
        continue;
      }
      unsym_solve(R, c);
      screen_lines(c);
      if (c.IPASS >= 3) {
        after_passes(R, c);
        return;
      }
      ++c.IPASS;
      c.ITER = 0;
      pass_start = true;
      continue;
    }

    if (sel.kind == Selection::Kind::Element) {
      // 9. Solve; the increment is left in RHSVEC.
      if (c.ISPARS() == 1) {
        // A pass without equations has nothing to solve: its increment is zero.
        if (c.NEQ > 0) {
          if (!R.SPSOLV) not_in_build(c, "SPSOLV");
          R.SPSOLV(c);
        }
      } else {
        skyline_solve(R, c, c.IFACT1() == 1 && c.ITER > 0);
      }
      // 10. Update.
      for (int i = 1; i <= c.NEQ; ++i) c.TT1(i) += c.ALFA * c.RHSVEC(i);
      GNUPD(c.GNODE, first_of(c.RHSVEC), c.ID, np);
      if (c.ZEROPV != 0 && !fields_finite(c.GNODE, np, 1, 11))
        stop_on_zero_pivot(c, sel.element_name, 1, 11);
      check_pass_values(c, sel);
    }
    // Element types 22 and 33 assemble nothing: the increment is zero and
    // nothing is solved.  The fractional-step drivers have solved and updated.

    // 11. Screen.
    screen_lines(c);

    // 12, 13. Convergence (METOD 1 only).
    bool converged = true;
    if (c.METOD() == 1) {
      if (!R.CONVRG) not_in_build(c, "CONVRG");
      for (int k = 1; k <= 11; ++k)
        if (R.CONVRG(c, k) == 0) converged = false;
    }
    if (!converged) {
      // 14. Next iteration; in two dimensions the element pressures first.
      ++c.ITER;
      if (c.NETIP() == 2) pressures_2d(R, c);
      continue;
    }
    stop_on_zero_pivot(c, sel.element_name, 1, 11);
    // One call of the fractional step advances the whole step: its second
    // pass would repeat the explicit sub-steps without a pressure system.
    if (c.IPASS == 1 && sel.kind != Selection::Kind::FractionalStep) {
      c.IPASS = 2;
      c.ITER = 0;
      pass_start = true;
      continue;
    }
    after_passes(R, c);
    return;
  }
}

}  // namespace flowfe
