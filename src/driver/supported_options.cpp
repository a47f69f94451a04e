// The check that a deck selects only options whose routines are in the
// routine table: the input stage runs it once the switches and the control
// blocks are set, before any step.
#include "driver/supported_options.hpp"

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "driver/iterations.hpp"
#include "driver/routines.hpp"

namespace flowfe {

namespace {

[[noreturn]] void refuse(Run& run, int iizlaz, const char* sw, int value) {
  const char* layout = "(' ',A,' =',I5,' : THIS OPTION IS NOT IN THIS BUILD')";
  run.units.write(SCREEN, layout, {sw, value});
  run.units.write(iizlaz, layout, {sw, value});
  stop_run(sw);
}

}  // namespace

void check_supported_options(Run& run) { check_supported_options(run, program_routines()); }

void check_supported_options(Run& run, const Routines& R) {
  Work& w = run.work;
  const Switches& sw = run.sw;
  IVec ICTRL = ivec(w, w.word(LHEAD + 2), 46);
  RVec RCTRL = rvec(w, w.word(LHEAD + 3), 11);
  const int netip = ICTRL(ictrl::NETIP);
  const int ndim = ICTRL(ictrl::NDIM);
  const int iizlaz = ICTRL(ictrl::IIZLAZ) != 0 ? ICTRL(ictrl::IIZLAZ) : IIZLAZ;

  // The routine the iterations would run.
  const Selection sel = select_routines(netip, ndim, sw.flags.METOD, sw.flags.IALE, sw.INDLDL);
  if (sel.element && !(R.*sel.element)) refuse(run, iizlaz, sel.swname, sel.swvalue);
  // The schemes are built for 4-node quadrilaterals and 8-node hexahedra only
  // (lumped mass, corner pressures, one pressure per element).
  if (sel.kind == Selection::Kind::FractionalStep || sel.kind == Selection::Kind::Segregated) {
    const int need = netip == 3 ? 8 : 4;
    if (ndim != need) {
      const char* layout = "(' METOD =',I5,' NEEDS',I3,'-NODE ELEMENTS; NDIM =',I5)";
      run.units.write(SCREEN, layout, {sw.flags.METOD, need, ndim});
      run.units.write(iizlaz, layout, {sw.flags.METOD, need, ndim});
      stop_run("METOD");
    }
  }
  // Force evaluation.
  if ((netip == 22 && !R.FFORC2) || (netip == 33 && !R.FFORC3))
    refuse(run, iizlaz, "NETIP", netip);
  // Motion modes.
  if (sw.motion.IMOTN != 0 && sel.motion && !(R.*sel.motion))
    refuse(run, iizlaz, "IMOTN", sw.motion.IMOTN);
  // Flow-direction switching.
  if (sw.IBOUND == 1 && !R.FLWDIR) refuse(run, iizlaz, "IBOUND", sw.IBOUND);
  // Interface exchange.
  if (sw.NFSI > 0 && (!R.RDSOLD || !R.WRZFLU)) refuse(run, iizlaz, "NFSI", sw.NFSI);
  // Wall growth after the pressure recovery of three-dimensional penalty runs.
  if (netip == 3 && RCTRL(rctrl::PENALT) > 1.0 && sw.PARLDL[16] != 0.0 &&
      (!R.WALGRW || !R.MOVMSH)) {
    const char* layout = "(' PARLDL(16) =',1PE12.4,' : THIS OPTION IS NOT IN THIS BUILD')";
    run.units.write(SCREEN, layout, {sw.PARLDL[16]});
    run.units.write(iizlaz, layout, {sw.PARLDL[16]});
    stop_run("PARLDL(16)");
  }
}

}  // namespace flowfe
