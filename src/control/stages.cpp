// The program's own stages, wired into the run spine.
#include "control/input.hpp"
#include "control/run.hpp"

namespace flowfe {

Stages default_stages() {
  Stages s;
  s.input = INPUT;
  return s;
}

}  // namespace flowfe
