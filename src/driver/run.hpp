// The spine of a run: start-up, the time loop and the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/run_state.hpp"

namespace flowfe {

// The stages the spine calls.  The defaults are the program's own; tests put
// recording fakes in their place.
struct Stages {
  // Reads the deck: fills ICTRL (at LINT) and RCTRL (at LREAL), the title and
  // the switches, and leaves LMAX at the top of its arrays.
  std::function<void(Run&, std::int64_t LINT, std::int64_t LREAL, std::int64_t& LMAX)> input;
  // One time step: TSTEP(WORK, LHEAD, NNPER, LMAX, TIME, KKORAK).
  std::function<void(Run&, int NNPER, std::int64_t LMAX, double TIME, int KKORAK)> step;
};
Stages default_stages();

// Period tables: step size and step count of each period (any number of them).
struct Periods {
  std::vector<double> DTPER;
  std::vector<int> NKORP;
  int NPER = 0;
  bool transient = false;  // NSTAC = 0: a progress line at every step
};

// Sets flush-to-zero and denormals-are-zero (no-op off x86-64).
void set_fp_mode();
void SETUP(Run& run, const Stages& stages, std::int64_t& LMAX, Periods& periods);
// SETUPT: the period-table part of SETUP for a given ICTRL at LINT.
void SETUPT(Run& run, std::int64_t LINT, Periods& periods);
// The end of a run interrupted by signal `sig`: the line of
// interruption_text on the listing and the screen; returns the exit status
// 128 + sig.
int interrupted(Run& run, int sig);
// "RUN INTERRUPTED BY SIGTERM DURING STEP 7: STEP 6 IS THE LAST WHOLE STEP"
// (or AFTER STEP k, THE LAST WHOLE STEP, or BEFORE THE FIRST STEP): the step
// in progress and the last whole one, to which the listing's results and
// the graphics file are cut back.
std::string interruption_text(int sig, int step, int whole_step);
// Before the first step: the question on an earlier series of per-step files
// (confirm_earlier_series), for stages that did not ask it before opening
// their files (the program's own input stage asks it right after the deck
// name, so none is left here).
void confirm_earlier_step_files(Run& run, const Periods& periods);
[[noreturn]] void TIMLOP(Run& run, const Stages& stages, const Periods& periods,
                         std::int64_t LMAX);
[[noreturn]] void ENDRUN(Run& run, int iunit);
// The whole run: returns the process exit status.
int MAINPR(Run& run, const Stages& stages);
int run_main();

}  // namespace flowfe
