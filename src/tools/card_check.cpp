#include "tools/card_check.hpp"

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

void refuse_mesh(Units& units, const std::string& what) {
  units.write_line(SCREEN, what);
  stop_run(what);
}

}  // namespace flowfe
