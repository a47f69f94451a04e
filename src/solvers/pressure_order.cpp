// Numbering the pressures after their velocities when the factorisation
// meets a zero pressure pivot.
#include "solvers/pressure_order.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/units.hpp"
#include "solvers/equation_numbering.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/skyline_unsymmetric.hpp"

namespace flowfe {

namespace {

// The node of the pressure equation `zero` whose zero pivot another order
// may mend; 0 when the deck's order is not the cause.
int delayable_pressure(const ElemCtx& c, int zero) {
  if (zero <= 0 || c.sw == nullptr || c.kept_matrix == nullptr || !c.kept_matrix->kept) return 0;
  if (c.sw->MBAND == 1 || c.ISPARS() == 1 || c.PENALT() > 1.0 || c.IPASS != 1) return 0;
  if (c.METOD() != 1 || !corner_pressure_element(c.NETIP(), c.NDIM())) return 0;
  // A zero pivot that nothing couples to is no matter of order.
  if (c.ZEROPV != 0) return 0;
  int node = 0, field = 0;
  equation_owner(c.ID, c.NPT(), zero, 1, 5, node, field);
  return field == 4 ? node : 0;
}

// The skyline of the pass's numbering in ID; its NWK.
std::int64_t size_skyline(ElemCtx& c) {
  std::int64_t nwk = 0;
  if (c.ISYMSK() == 1)
    MAXASY(first_of(c.MAXA), first_of(c.MHT), c.ID.data(), c.NEL.data(), c.NET(), c.NDIM(), c.NEQ,
           nwk, 11);
  else
    MAXATE(first_of(c.MAXA), first_of(c.MHT), c.ID.data(), c.NEL.data(), c.NET(), c.NDIM(), c.NEQ,
           nwk, 11, c.NDIM() + 1, *c.units, *c.sw);
  return nwk;
}

// v(NEW(e)) = v(e) for the NEQ equations.
void reorder(double* v, const std::vector<std::int32_t>& fresh) {
  const std::vector<double> old(v, v + fresh.size());
  for (std::size_t e = 0; e < fresh.size(); ++e) v[fresh[e] - 1] = old[e];
}

}  // namespace

bool delay_pressures_after_zero_pivot(ElemCtx& c, int zero) {
  const int node = delayable_pressure(c, zero);
  if (node == 0) return false;
  const int np = c.NPT();
  const std::vector<std::int32_t> id(c.ID.data(), c.ID.data() + 11L * np);
  const std::vector<std::int32_t> maxa(&c.MAXA(1), &c.MAXA(1) + c.NEQ + 1);
  const std::vector<std::int32_t> mht(&c.MHT(1), &c.MHT(1) + c.NEQ);
  const ElementNodes elements{c.NEL, c.NET(), c.NDIM()};
  const int neq = number_pass(c.ICODE, c.ID, np, 1, &elements);
  const std::int64_t nwk = neq == c.NEQ ? size_skyline(c) : 0;
  const bool fits = nwk <= c.NWKF() || (c.grow_profile && c.grow_profile(nwk));
  if (neq != c.NEQ || !fits) {
    std::copy(id.begin(), id.end(), c.ID.data());
    std::copy(maxa.begin(), maxa.end(), &c.MAXA(1));
    std::copy(mht.begin(), mht.end(), &c.MHT(1));
    return false;
  }
  // The new number of every equation.
  std::vector<std::int32_t> fresh(static_cast<std::size_t>(c.NEQ));
  for (long k = 0; k < 11L * np; ++k)
    if (id[static_cast<std::size_t>(k)] > 0)
      fresh[static_cast<std::size_t>(id[static_cast<std::size_t>(k)] - 1)] = c.ID.data()[k];
  c.NWK = nwk;
  std::fill(&c.ASKYU(1), &c.ASKYU(1) + nwk, 0.0);
  if (c.ISYMSK() != 1) std::fill(&c.ASKYL(1), &c.ASKYL(1) + nwk, 0.0);
  c.kept_matrix->matrix.scatter(fresh.data(), &c.MAXA(1), &c.ASKYU(1),
                                c.ISYMSK() == 1 ? nullptr : &c.ASKYL(1));
  reorder(&c.RHSVEC(1), fresh);
  reorder(&c.TT1(1), fresh);
  c.sw->MBAND = 1;
  c.units->write(c.IIZLAZ(),
                 "(/,/,6X,'THE PRESSURE OF NODE',I8,' GETS NO PIVOT FROM THE VELOCITIES "
                 "NUMBERED BEFORE IT:',/,"
                 "6X,'EACH PRESSURE IS NUMBERED AFTER THE VELOCITIES OF ITS ELEMENTS (AS WITH "
                 "MBAND = 1)',/)",
                 {node});
  return true;
}

}  // namespace flowfe
