#include "driver/singular_checks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "solvers/convergence.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/skyline_symmetric.hpp"
#include "solvers/skyline_unsymmetric.hpp"

namespace flowfe {

void SolveCheck::keep_rhs(const ElemCtx& c) {
  double s = 0.0;
  for (int i = 1; i <= c.NEQ; ++i) s += c.RHSVEC(i) * c.RHSVEC(i);
  first = reference < 0.0;
  current = std::sqrt(s);
  if (first) reference = current;
  pivot = c.SKIPPV;
  residual = -1.0;
  if (c.SKIPPV != skipped) {
    skipped = c.SKIPPV;
    skipped_since = c.ITER;
  }
  if (c.ZEROPV != undetermined) {
    undetermined = c.ZEROPV;
    undetermined_since = c.ITER;
  }
  if (pivot != 0) rhs.assign(&c.RHSVEC(1), &c.RHSVEC(1) + c.NEQ);
}

void SolveCheck::measure(const ElemCtx& c) {
  if (pivot == 0) return;
  const int n = c.NEQ;
  if (c.ISYMSK() == 1) {
    // Only a zero pivot that something couples to makes the factor wrong;
    // the residual of the values this solve started from is b itself.
    pivot = coupled_zero_pivot_sym(&c.ASKYU(1), &c.MAXA(1), n);
    residual = pivot == 0 ? 0.0 : first ? HUGE_VAL : current;
    return;
  }
  std::vector<double> ax(static_cast<std::size_t>(n));
  unsym_factor_product(&c.ASKYU(1), &c.ASKYL(1), &c.MAXA(1), n, &c.RHSVEC(1), ax.data());
  for (int j : uncoupled_zero_pivots(&c.ASKYU(1), &c.ASKYL(1), &c.MAXA(1), n))
    ax[static_cast<std::size_t>(j - 1)] = rhs[static_cast<std::size_t>(j - 1)];
  double s = 0.0;
  for (std::size_t i = 0; i < ax.size(); ++i) s += (rhs[i] - ax[i]) * (rhs[i] - ax[i]);
  residual = std::sqrt(s);
}

bool SolveCheck::sound() const {
  return residual < 0.0 || residual <= LIMITS.RESIDUAL_LIMIT * std::max(reference, 0.0);
}

SolveSite solve_site(const ElemCtx& c, int since) { return {c.IPASS, since, c.KKORAK()}; }

void stop_as_singular(ElemCtx& c, int since, std::span<const int> equations) {
  const EquationNumbering numbering{{c.ID.data(),
                                     static_cast<std::size_t>(c.ID.dim1() * c.ID.dim2())},
                                    static_cast<int>(c.ID.dim1())};
  stop_singular_system(*c.units, c.IIZLAZ(), solve_site(c, since),
                       first_place(numbering, equations));
}

namespace {

// The values a zero pivot leaves free, the same whichever order the
// equations were eliminated in.  The factors solved for a unit load at the
// pivot's equation give the mode of the system there: with a pivot skipped
// (a unit in its place) A x is zero but at that equation, and with a pivot
// divided by as round-off (or by 1e-15 in its place) the load is divided by
// it and the mode outgrows all else.  The values are those the mode moves
// most (the pivot's own equation when the solve gives nothing finite); the
// sparse solver takes those of its null space the same way.
std::vector<int> free_equations(ElemCtx& c, int pivot) {
  const int n = c.NEQ;
  std::vector<double> mode(static_cast<std::size_t>(n), 0.0);
  mode[static_cast<std::size_t>(pivot - 1)] = 1.0;
  if (c.ISYMSK() == 1)
    SACTCL(&c.ASKYU(1), mode.data(), &c.MAXA(1), n, c.NWK, 2, *c.units, *c.sw);
  else
    UACTCL(&c.ASKYU(1), &c.ASKYL(1), mode.data(), &c.MAXA(1), n, 2, *c.units, *c.sw);
  std::vector<int> moved = mode_equations(mode);
  if (moved.empty()) moved.push_back(pivot);
  return moved;
}

// The first line of both stops: the equation with its field and node, where.
// Returns the field.
int name_pivot(ElemCtx& c, int eq, const char* routine) {
  int node = 0, field = 0;
  equation_owner(c.ID, c.NPT(), eq, 1, 11, node, field);
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit,
                   "(/,' ZERO PIVOT IN EQUATION',I8,' (FIELD',I3,' OF NODE',I8,') IN ITERATION',"
                   "I5,' OF STEP',I6,' (',A,')')",
                   {eq, field, node, c.ITER, c.KKORAK(), routine});
  return field;
}

}  // namespace

void stop_on_lost_pivot(ElemCtx& c, const char* routine) {
  if (c.LOSTPV == 0 || !corner_pressure_element(c.NETIP(), c.NDIM())) return;
  name_pivot(c, c.LOSTPV, routine);
  for (int unit : {SCREEN, c.IIZLAZ()})
    c.units->write(unit,
                   "(' THE PIVOT CANCELS TO ROUND-OFF: THE SOLUTION AT THIS EQUATION IS "
                   "UNDETERMINED (SINGULAR SYSTEM)')",
                   {});
  stop_as_singular(c, c.ITER, free_equations(c, c.LOSTPV));
}

void stop_on_unsound_solve(const SolveCheck& check, ElemCtx& c, const char* routine) {
  if (check.sound()) return;
  const int field = name_pivot(c, check.pivot, routine);
  for (int unit : {SCREEN, c.IIZLAZ()}) {
    if (std::isfinite(check.residual))
      c.units->write(unit,
                     "(' THE SOLUTION LEAVES A RESIDUAL |B - A X| =',1PE10.2,' OF |B| =',1PE10.2,"
                     "': IT SOLVES NO SYSTEM OF THE PASS')",
                     {check.residual, check.reference});
    else
      c.units->write(unit,
                     "(' THE SYMMETRIC SOLVER DIVIDED BY 1E-15 IN ITS PLACE: ITS SOLUTION SOLVES "
                     "NO SYSTEM OF THE PASS')",
                     {});
    // With every pressure numbered after the velocities of its elements the
    // order of elimination is not the cause: the system itself is singular
    // (one layer of 21-node bricks across a duct, a pressure no velocity
    // reaches).
    const bool ordered = c.sw != nullptr && c.sw->MBAND == 1;
    if (field == 4 && ordered)
      c.units->write(unit,
                     "(' (SINGULAR SYSTEM: EVERY PRESSURE IS NUMBERED AFTER THE VELOCITIES OF "
                     "ITS ELEMENTS)')",
                     {});
    else
      c.units->write(unit,
                     "(' (SINGULAR SYSTEM, OR AN EQUATION ELIMINATED BEFORE THOSE THAT MAKE ITS "
                     "PIVOT NONZERO)')",
                     {});
    // The remedies mend the order of elimination of the elements with a
    // stable pressure only: a 4- or 8-node deck whose pressure has modes no
    // velocity sees (a closed box) is singular on those paths as well.
    if (field == 4 && !ordered && corner_pressure_element(c.NETIP(), c.NDIM()))
      c.units->write(unit,
                     "(' NUMBER EACH PRESSURE AFTER THE VELOCITIES OF ITS ELEMENTS (MBAND = 1) "
                     "OR USE THE SPARSE SOLVER (ISPARS = 1).')",
                     {});
  }
  stop_as_singular(c, check.skipped_since, free_equations(c, check.pivot));
}

namespace {

// Union-find root of node n over `parent`, halving the path.
int region_of(std::vector<int>& parent, int n) {
  while (parent[static_cast<std::size_t>(n)] != n) {
    const auto i = static_cast<std::size_t>(n);
    parent[i] = parent[static_cast<std::size_t>(parent[i])];
    n = parent[i];
  }
  return n;
}

}  // namespace

void stop_on_free_region(ElemCtx& c) {
  // A transient step's mass term (density GUSM over DT) holds every velocity.
  if (c.IPASS != 1 || (c.NSTAC() != 1 && c.GUSM() != 0.0) || c.NEQ <= 0) return;
  const int np = c.NPT(), nd = c.NDIM();
  std::vector<int> parent(static_cast<std::size_t>(np) + 1);
  for (int n = 0; n <= np; ++n) parent[static_cast<std::size_t>(n)] = n;
  std::vector<char> used(static_cast<std::size_t>(np) + 1, 0);
  for (int e = 1; e <= c.NET(); ++e) {
    const int first = c.NEL(1, e);
    for (int j = 1; j <= nd; ++j) {
      const int n = c.NEL(j, e);
      if (n < 1 || n > np || first < 1 || first > np) continue;
      used[static_cast<std::size_t>(n)] = 1;
      parent[static_cast<std::size_t>(region_of(parent, n))] = region_of(parent, first);
    }
  }
  // Per region and velocity field: bit 0 a free value, bit 1 a prescribed one.
  std::vector<std::array<unsigned char, 3>> seen(static_cast<std::size_t>(np) + 1);
  for (int n = 1; n <= np; ++n) {
    if (!used[static_cast<std::size_t>(n)]) continue;
    auto& s = seen[static_cast<std::size_t>(region_of(parent, n))];
    for (int k = 1; k <= 3; ++k) s[static_cast<std::size_t>(k - 1)] |= c.ID(k, n) != 0 ? 1U : 2U;
  }
  // Each velocity field free somewhere in a region must be prescribed
  // somewhere in it: a uniform value of that field alone is strained by no
  // viscous or penalty term (a mode of the Stokes system; only a flow that
  // already varies couples it, through Newton's convective term).  The
  // radial velocity of axisymmetric elements is held by the elements
  // themselves (the hoop terms v_r / r^2 and the penalty on v_r / r).
  const int radial = c.NETIP() == 2 && c.INDAX() == 1 ? 1 : 0;
  for (int n = 1; n <= np; ++n) {
    if (!used[static_cast<std::size_t>(n)] || region_of(parent, n) != n) continue;
    const auto& s = seen[static_cast<std::size_t>(n)];
    int unheld = 1;
    while (unheld <= 3 && (unheld == radial || s[static_cast<std::size_t>(unheld - 1)] != 1U))
      ++unheld;
    if (unheld > 3) continue;
    std::vector<int> free;
    for (int m = 1; m <= np; ++m)
      if (used[static_cast<std::size_t>(m)] && region_of(parent, m) == n && c.ID(unheld, m) > 0)
        free.push_back(c.ID(unheld, m));
    stop_as_singular(c, 0, free);
  }
}

}  // namespace flowfe
