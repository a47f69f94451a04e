// The program's own stages, wired into the run spine.
#include "control/input.hpp"
#include "control/run.hpp"
#include "control/time_step.hpp"

namespace flowfe {

Stages default_stages() {
  Stages s;
  s.input = INPUT;
  s.step = [](Run& run, int nnper, std::int64_t lmax, double time, int kkorak) {
    TSTEP(run, nnper, lmax, time, kkorak);
  };
  return s;
}

}  // namespace flowfe
