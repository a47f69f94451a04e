#include "control/run.hpp"

#include <iostream>

#include "control/run_stop.hpp"

namespace flowfe {

int run_main() {
  Run run;
  int status = 0;
  try {
    end_run();
  } catch (const RunStop& stop) {
    status = stop.status;
  }
  run.units.close_all();
  return status;
}

}  // namespace flowfe
