// The program's own stages, wired into the run spine.
#include "control/run.hpp"

namespace flowfe {

Stages default_stages() {
  Stages s;
  return s;
}

}  // namespace flowfe
