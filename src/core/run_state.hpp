// The state a run owns (the unit table, the work array and the shared
// switches), the logical units every stage writes to, and the small helpers
// for words of the control blocks and the heading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/run_guards.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/work.hpp"

namespace flowfe {

class SparsePasses;
struct RunAccuracy;

inline constexpr int IULAZ = 57;   // input deck
inline constexpr int IIZLAZ = 56;  // listing
inline constexpr int IGRAF = 59;   // graphics file

// Deck lines of the cards that select the options a build may lack (0: the
// card was not read), so that the refusal of an option names its card.
struct OptionLines {
  long basic = 0;       // BASIC DATA card: IALE, IBOUND
  long control = 0;     // CONTROL card: METOD
  long group = 0;       // ELEMENT GROUP card: NETIP, NDIM, IMOTN
  long material = 0;    // MATERIAL card: INDLDL
  long transport2 = 0;  // SECOND TRANSPORT-MODEL card: PARLDL(16)
};

struct Run {
  explicit Run(std::int64_t ntot = NTOT_DEFAULT) : work(ntot) {}
  Units units;
  Work work;
  Switches sw;
  std::string title;        // the 80-character problem heading
  bool check_only = false;  // IREST = 0: the run stops before its first step
  // The sparse path's systems (pattern and solver instance of each pass),
  // kept from step to step; made by the first step that needs them.
  std::shared_ptr<SparsePasses> sparse;
  // Equation solves of the run so far (the iterations of every pass), for
  // the progress line of a transient run.
  long solves = 0;
  // The accuracies the passes of the run ended with (made by the first step).
  std::shared_ptr<RunAccuracy> accuracy;
  // The time functions the run has said it is past the last point of (one
  // flag per function, 1-based), so that each is said once.
  std::vector<char> functions_past_end;
  // Where the input stage read the option switches.
  OptionLines option_lines;
  // The files of an earlier series the analyst let go: removed at the
  // hand-over of the run's files (its first whole step), never before.
  std::vector<std::string> earlier_series;
  // The step in progress (0 before the first) and the last whole step (its
  // files flushed and marked whole), for the line of an interrupted run.
  int step = 0;
  int whole_step = 0;
  // The locks of the folders the run writes into, held from the start of
  // the run to its end; taken only when lock_folder is set (the program's
  // own runs).
  RunLocks locks;
  bool lock_folder = false;
};


// Positions in WORK fixed by the start-up.
inline constexpr std::int64_t LHEAD = 1;

inline std::int32_t IGET(const std::int32_t* ia, std::int64_t i) { return ia[i - 1]; }
inline void ICOPY(std::int32_t& idst, std::int32_t isrc) { idst = isrc; }
inline void ICOPY2(std::int32_t& idst, std::int32_t isrc) { idst = isrc; }
// TITLE <-> 80 words of WORK, one character code per word.
std::string TTLGET(const std::int32_t* iw);
void TTLPUT(std::int32_t* iw, const std::string& title);

}  // namespace flowfe
