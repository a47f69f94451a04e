// The check that a deck selects only options whose routines are in the
// routine table: the input stage runs it once the switches and the control
// blocks are set, before any step.
#include "driver/supported_options.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "core/record_io.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "driver/iterations.hpp"
#include "driver/routines.hpp"

namespace flowfe {

namespace {

// ", CONTROL CARD AT LINE 5, FIELD METOD": where the switch was read, or
// nothing for a switch that no deck card gave.
std::string where(const Run& run, std::string_view sw) {
  const OptionLines& l = run.option_lines;
  const char* card = nullptr;
  long line = 0;
  if (sw == "METOD") {
    card = "CONTROL", line = l.control;
  } else if (sw == "IALE" || sw == "IBOUND") {
    card = "BASIC DATA", line = l.basic;
  } else if (sw == "NETIP" || sw == "NDIM" || sw == "IMOTN") {
    card = "ELEMENT GROUP", line = l.group;
  } else if (sw == "INDLDL") {
    card = "MATERIAL", line = l.material;
  } else if (sw == "PARLDL(16)") {
    card = "SECOND TRANSPORT-MODEL", line = l.transport2;
  }
  if (card == nullptr || line <= 0) return "";
  return ", " + std::string(card) + " CARD AT LINE " + std::to_string(line) + ", FIELD " +
         std::string(sw);
}

// The refusal on the screen and the listing: `layout` writes the switch and
// its value and ends with one A edit for the place it was read.
[[noreturn]] void refuse_with(Run& run, int iizlaz, const char* layout, const char* sw,
                              std::vector<fio::Item> values) {
  const std::string place = where(run, sw);
  values.emplace_back(place);
  run.units.write(SCREEN, layout, values);
  run.units.write(iizlaz, layout, values);
  stop_run(sw);
}

[[noreturn]] void refuse(Run& run, int iizlaz, const char* sw, int value) {
  refuse_with(run, iizlaz, "(' ',A,' =',I5,' : THIS OPTION IS NOT IN THIS BUILD',A)", sw,
              {sw, value});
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
      refuse_with(run, iizlaz, "(' METOD =',I5,' NEEDS',I3,'-NODE ELEMENTS; NDIM =',I5,A)",
                  "METOD", {sw.flags.METOD, need, ndim});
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
    refuse_with(run, iizlaz, "(' PARLDL(16) =',1PE12.4,' : THIS OPTION IS NOT IN THIS BUILD',A)",
                "PARLDL(16)", {sw.PARLDL[16]});
  }
}

}  // namespace flowfe
