/*
 * Factorises and solves a pass's skyline system held in ElemCtx, and keeps what later checks need.
 * With a KeptMatrix attached, the assembled nonzeros are copied before the in-place factorisation.
 * A zero pressure pivot may renumber the pressures (delay_pressures_after_zero_pivot), after which
 * the matrix is kept again and factorised once more. The factorisation records ZEROPV, SKIPPV and
 * LOSTPV, and skyline_floor reuses the kept matrix with the factors only while SKIPPV is 0.
 */
#include "solvers/pass_solvers.hpp"

#include <algorithm>

#include "solvers/convergence.hpp"
#include "solvers/floor_products.hpp"
#include "solvers/pressure_order.hpp"
#include "solvers/skyline_symmetric.hpp"
#include "solvers/skyline_unsymmetric.hpp"

namespace flowfe {

bool corner_pressure_element(int NETIP, int NDIM) {
  // In two dimensions only the 9-node element qualifies; in three, the 21-, 10- and 5-node ones.
  if (NETIP == 2) return NDIM == 9;
  return NETIP == 3 && (NDIM == 21 || NDIM == 10 || NDIM == 5);
}

int first_undetermined(const ElemCtx& c, const std::vector<int>& open) {
  if (open.empty()) return 0;
  // Outside a penalty run with element pressures, no equation is left out, so the first open one
  // is the answer.
  if (!(c.PENALT() > 1.0 && c.IDPRIT() > 0)) return open.front();
  // Flags indexed by equation number 1..NEQ, with slot 0 unused; field-4 numbers outside that
  // range are ignored.
  std::vector<char> pressure(static_cast<std::size_t>(c.NEQ) + 1, 0);
  for (int n = 1; n <= c.NPT(); ++n)
    if (const int q = c.ID(4, n); q > 0 && q <= c.NEQ) pressure[static_cast<std::size_t>(q)] = 1;
  for (int q : open)
    if (!pressure[static_cast<std::size_t>(q)]) return q;
  return 0;
}

void KeptMatrix::keep(const ElemCtx& c) {
  // An empty system keeps nothing, so skyline_floor returns false for it.
  kept = c.NEQ > 0;
  if (!kept) return;
  if (c.ISYMSK() == 1)
    matrix.keep_sym(&c.ASKYU(1), &c.MAXA(1), c.NEQ);
  else
    matrix.keep_unsym(&c.ASKYU(1), &c.ASKYL(1), &c.MAXA(1), c.NEQ);
}

namespace {

void unsym_back_substitute(ElemCtx& c, double* v) {
  UACTCL(first_of(c.ASKYU), first_of(c.ASKYL), v, first_of(c.MAXA), c.NEQ, 2, *c.units, *c.sw);
}

void sym_back_substitute(ElemCtx& c, double* v) {
  SACTCL(first_of(c.ASKYU), v, first_of(c.MAXA), c.NEQ, c.NWK, 2, *c.units, *c.sw);
}

}  // namespace

bool skyline_floor(ElemCtx& c, const double* U, const FloorSamples& f, std::vector<double>& z,
                   std::vector<double>* w) {
  z.clear();
  // Clearing first makes every false return leave z and *w empty.
  if (w != nullptr) w->clear();
  // A factor made with a skipped zero pivot is no factor of the kept matrix.
  if (c.kept_matrix == nullptr || !c.kept_matrix->kept || c.SKIPPV != 0 || c.NEQ <= 0 ||
      f.samples < 0)
    return false;
  const auto n = static_cast<std::size_t>(c.NEQ);
  const int ld = static_cast<int>(c.ID.dim1());
  // Each n-value column is reduced and back-substituted in turn (KKK = 2); a tail shorter than n
  // is left untouched.
  const auto substitute = [&c, n](std::vector<double>& v) {
    for (std::size_t at = 0; at + n <= v.size(); at += n) {
      if (c.ISYMSK() == 1)
        sym_back_substitute(c, v.data() + at);
      else
        unsym_back_substitute(c, v.data() + at);
    }
  };
  std::vector<double> absolute(n), squares(n);
  c.kept_matrix->matrix.product(U, absolute.data(), Terms::Absolute);
  c.kept_matrix->matrix.product(U, squares.data(), Terms::Squares);
  // One rounding column plus one per sample: for example, 2 samples and NEQ 100 give 300 values.
  z.resize(static_cast<std::size_t>(1 + f.samples) * n);
  rounding_loads(absolute.data(), squares.data(), c.NEQ, c.ID.data(), ld, c.NPT(), f, z.data());
  substitute(z);
  if (f.carried != nullptr && w != nullptr) {
    w->assign(f.carried, f.carried + static_cast<std::size_t>(f.samples) * n);
    substitute(*w);
  }
  return true;
}

void pass_unsym_solve(ElemCtx& c, int KKK) {
  // The copy must come before UACTCL, which overwrites ASKYU and ASKYL with the factors.
  if (c.kept_matrix && KKK == 1) c.kept_matrix->keep(c);
  int lost = 0;
  int zero = UACTCL(first_of(c.ASKYU), first_of(c.ASKYL), first_of(c.RHSVEC), first_of(c.MAXA),
                    c.NEQ, KKK, *c.units, *c.sw, &lost);
  // On success the kept matrix has been scattered into the new profile, so it is kept again in the
  // new order and refactorised. A false result without a kept matrix guards the dereference.
  if (KKK == 1 &&
      (delay_pressures_after_zero_pivot(c, zero) || delay_pressures_after_zero_pivot(c, lost))) {
    c.kept_matrix->keep(c);
    zero = UACTCL(first_of(c.ASKYU), first_of(c.ASKYL), first_of(c.RHSVEC), first_of(c.MAXA),
                  c.NEQ, 1, *c.units, *c.sw, &lost);
  }
  const std::vector<int> open =
      zero == 0
          ? std::vector<int>()
          : uncoupled_zero_pivots(first_of(c.ASKYU), first_of(c.ASKYL), first_of(c.MAXA), c.NEQ);
  // The pivot counts as coupled unless it is itself the first uncoupled zero pivot.
  const bool coupled = open.empty() || open.front() != zero;
  report_zero_pivot(*c.units, *c.sw, c.ID, c.NPT(), zero,
                    coupled && corner_pressure_element(c.NETIP(), c.NDIM()));
  if (KKK == 1) {
    c.ZEROPV = first_undetermined(c, open);
    c.SKIPPV = zero;
    c.LOSTPV = lost;
  }
}

void pass_sym_solve(ElemCtx& c, int KKK) {
  if (c.kept_matrix && KKK < 2) c.kept_matrix->keep(c);
  int lost = 0;
  int zero = SACTCL(first_of(c.ASKYU), first_of(c.RHSVEC), first_of(c.MAXA), c.NEQ, c.NWK, KKK,
                    *c.units, *c.sw, &lost);
  if (KKK == 1 &&
      (delay_pressures_after_zero_pivot(c, zero) || delay_pressures_after_zero_pivot(c, lost))) {
    c.kept_matrix->keep(c);
    zero = SACTCL(first_of(c.ASKYU), first_of(c.RHSVEC), first_of(c.MAXA), c.NEQ, c.NWK, 1,
                  *c.units, *c.sw, &lost);
  }
  // A solve alone leaves the pivots recorded by the factorisation unchanged.
  if (KKK != 1) return;
  c.SKIPPV = zero;
  c.LOSTPV = lost;
  c.ZEROPV = zero == 0
                 ? 0
                 : first_undetermined(c, uncoupled_zero_pivots_sym(first_of(c.ASKYU),
                                                                   first_of(c.MAXA), c.NEQ));
}

}  // namespace flowfe
