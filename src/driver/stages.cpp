// The program's own stages, wired into the run spine.
#include "core/element_context.hpp"
#include "coupling/interface_exchange.hpp"
#include "driver/routines.hpp"
#include "driver/run.hpp"
#include "driver/supported_options.hpp"
#include "driver/time_step.hpp"
#include "input/input.hpp"

namespace flowfe {

Stages default_stages() {
  Stages s;
  // A deck that selects an option whose routines are not in this build is
  // refused as soon as the input stage has set the switches.
  s.input = [](Run& run, std::int64_t lint, std::int64_t lreal, std::int64_t& lmax) {
    INPUT(run, lint, lreal, lmax);
    // A pair list left by the interface matching starts the exchange.
    const std::int32_t* ictrl = run.work.ints(lint);
    attach_pair_list(run.units, run.sw, IGET(ictrl, ictrl::NPT), IIZLAZ);
    check_supported_options(run);
  };
  s.step = [](Run& run, int nnper, std::int64_t lmax, double time, int kkorak) {
    TSTEP(run, nnper, lmax, time, kkorak);
  };
  return s;
}

}  // namespace flowfe
