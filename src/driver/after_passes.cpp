#include "driver/after_passes.hpp"

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "core/work.hpp"
#include "driver/nodal_updates.hpp"
#include "solvers/finite_check.hpp"

#include "motion/mesh_solve.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

bool is_print_step(int NPRINT, int KKORAK) { return NPRINT == 0 || KKORAK % NPRINT == 0; }

void after_passes(const Routines& R, ElemCtx& c) {
  Switches& sw = *c.sw;
  const int np = c.NPT();

  // At the end of a preliminary run: switch the velocity constraints by the flow
  // direction (the switched flags stay in ID for the time step, which puts
  // back the nodal values, coordinates and slices of the previous step) and
  // start the second run from the reference TT1 had at the start of the step.
  if (sw.IBOUND == 1 && c.IPRELM == 1) {
    if (R.FLWDIR) R.FLWDIR(c);
    if (c.TT1.size() > 0) JEDNA1(c.TT1.data(), c.TT10.data(), c.NEQF());
    return;
  }

  // Nodal fluid forces of the force element types.
  if (c.NETIP() == 22 && R.FFORC2) R.FFORC2(c);
  if (c.NETIP() == 33 && R.FFORC3) R.FFORC3(c);

  // Recover the pressures of a penalty formulation; in three dimensions the
  // wall growth and the mesh solve follow.
  if (c.PENALT() > 1.0) {
    const FinitePlace recovery{c.KKORAK(), c.ITER, c.NETIP() == 2 ? "PRES2D" : "PRES3D", {}, 0};
    if (c.NETIP() == 2) {
      if (R.PRES2D) R.PRES2D(c);
      check_finite_element_pressures(*c.units, c.IIZLAZ(), recovery, c.EPRES, c.IDPRIT(),
                                     c.NET());
    } else if (c.NETIP() == 3) {
      if (R.PRES3D) R.PRES3D(c);
      check_finite_element_pressures(*c.units, c.IIZLAZ(), recovery, c.EPRES, c.IDPRIT(),
                                     c.NET());
      // WALGRW moves the wall by FACTOR = -(DT*PARLDL(16)) times the growth term.
      if (R.WALGRW) R.WALGRW(c);
      Units& u = *c.units;
      const std::int64_t l4 = WALLOC(u, c.LMAX, 4LL * np, 1, c.NTOT, c.IIZLAZ());
      const std::int64_t l3 = WALLOC(u, c.LMAX, 3LL * np, 1, c.NTOT, c.IIZLAZ());
      const std::int64_t l1 = WALLOC(u, c.LMAX, np, 1, c.NTOT, c.IIZLAZ());
      c.I4 = ivec(*c.work, l4, 4LL * np);
      c.I3 = ivec(*c.work, l3, 3LL * np);
      c.I1 = ivec(*c.work, l1, np);
      // A mesh solve that factorises takes the memory that the factors of
      // the passes held; otherwise the passes keep their systems (and their
      // analyses) for the next step.
      if (c.SPASSES && R.MOVMSH && mesh_solve_factorises(c.NDIM(), c.NET(), c.NEL, np))
        c.SPASSES->release_solvers();
      if (R.MOVMSH) R.MOVMSH(c);
    }
  }

  // The step's tables in the listing: element and nodal pressures, nodal
  // values.
  ELPRES(*c.units, sw.IMOTN(), c.EPRES, c.NET(), c.NETIP(), c.IIZLAZ(), c.NGAUS, c.IDPRIT(),
         c.PENALT());
  PRSNOD(c.GNODE, c.INDEL, np, c.TT1, c.ID, c.NDIM(), c.PENALT(), c.EPRES, c.IDPRIT(), c.NEL,
         c.NET(), c.NETIP(), c.CORD, c.IIZLAZ());
  WSSMID(c.WSS, c.NEL, c.ICODE, np, c.NDIM(), c.NET(), c.NETIP());
  if (R.PRNODV) R.PRNODV(c);

  // Result files are written only at print steps.
  if (!is_print_step(sw.NPRINT, c.KKORAK())) return;

  // Result files: the step file, or the post-processing files.
  if (sw.INDSC == 1) {
    if (R.WRSTPN) R.WRSTPN(c);
  } else {
    if (c.NETIP() == 3 && (c.NDIM() == 4 || c.NDIM() == 10) && R.WRPOSV) R.WRPOSV(c);
    if (R.STAGP1) R.STAGP1(c);
  }

  // The next step starts its penalty pressures from zero.
  if (c.PENALT() > 1.0)
    for (int n = 1; n <= np; ++n) c.GNODE(2, 4, n) = 0.0;

  // Hand the interface forces to the solid solver.
  if (sw.NFSI > 0 && R.WRZFLU) R.WRZFLU(c);
}

}  // namespace flowfe
