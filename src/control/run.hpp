// The state a run owns (the unit table, the work array and the shared
// switches) and the spine of a run: start-up, the time loop and the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "control/switches.hpp"
#include "control/units.hpp"
#include "control/work.hpp"

namespace flowfe {

inline constexpr int IULAZ = 57;   // input deck
inline constexpr int IIZLAZ = 56;  // listing
inline constexpr int IGRAF = 59;   // graphics file

struct Run {
  explicit Run(std::int64_t ntot = NTOT_DEFAULT) : work(ntot) {}
  Units units;
  Work work;
  Switches sw;
  std::string title;  // the 80-character problem heading
};

// Positions in WORK fixed by the start-up.
inline constexpr std::int64_t LHEAD = 1;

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
};

// Sets flush-to-zero and denormals-are-zero (no-op off x86-64).
void set_fp_mode();
void SETUP(Run& run, const Stages& stages, std::int64_t& LMAX, Periods& periods);
// SETUPT: the period-table part of SETUP for a given ICTRL at LINT.
void SETUPT(Run& run, std::int64_t LINT, Periods& periods);
[[noreturn]] void TIMLOP(Run& run, const Stages& stages, const Periods& periods,
                         std::int64_t LMAX);
[[noreturn]] void ENDRUN(Run& run, int iunit);
// The whole run: returns the process exit status.
int MAINPR(Run& run, const Stages& stages);
int run_main();

inline std::int32_t IGET(const std::int32_t* ia, std::int64_t i) { return ia[i - 1]; }
inline void ICOPY(std::int32_t& idst, std::int32_t isrc) { idst = isrc; }
inline void ICOPY2(std::int32_t& idst, std::int32_t isrc) { idst = isrc; }
// TITLE <-> 80 words of WORK, one character code per word.
std::string TTLGET(const std::int32_t* iw);
void TTLPUT(std::int32_t* iw, const std::string& title);

}  // namespace flowfe
