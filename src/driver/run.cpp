#include "driver/run.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#define FLOWFE_HAVE_MXCSR 1
#endif

#include "core/console_files.hpp"
#include "core/run_guards.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "input/control_cards.hpp"
#include "output/step_files.hpp"
#include "solvers/convergence.hpp"

namespace flowfe {

void set_fp_mode() {
#ifdef FLOWFE_HAVE_MXCSR
  // FTZ (bit 15) flushes denormal results, DAZ (bit 6) reads denormal inputs as 0.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

void SETUPT(Run& run, std::int64_t LINT, Periods& periods) {
  Work& w = run.work;
  const std::int32_t* ictrl = w.ints(LINT);
  periods.NPER = IGET(ictrl, 36);
  periods.transient = IGET(ictrl, 41) == 0;
  const int nper = std::max(periods.NPER, 0);
  periods.DTPER.assign(static_cast<std::size_t>(nper), 0.0);
  periods.NKORP.assign(static_cast<std::size_t>(nper), 0);
  if (nper > 0) JEDNA1(periods.DTPER.data(), w.reals(IGET(ictrl, 1)), nper);
  for (int i = 1; i <= nper; ++i) periods.NKORP[i - 1] = IGET(w.ints(IGET(ictrl, 2)), i);
}

void SETUP(Run& run, const Stages& stages, std::int64_t& LMAX, Periods& periods) {
  Work& w = run.work;
  run.sw.NFSI = 0;
  const std::int64_t lhead = WALLOC(run.units, LMAX, 0, 1, w.ntot(), 51);
  LMAX += 4;
  const std::int64_t ltitle = WALLOC(run.units, LMAX, 80, 1, w.ntot(), 51);
  const std::int64_t lint = WALLOC(run.units, LMAX, 46, 1, w.ntot(), 51);
  const std::int64_t lreal = WALLOC(run.units, LMAX, 11, 2, w.ntot(), 51);
  ICOPY(w.word(lhead), 46);
  ICOPY(w.word(lhead + 1), 11);
  ICOPY(w.word(lhead + 2), static_cast<std::int32_t>(lint));
  ICOPY(w.word(lhead + 3), static_cast<std::int32_t>(lreal));
  if (stages.input) stages.input(run, lint, lreal, LMAX);
  // A check-only deck has passed every check a run makes before its first
  // step: its files take their names when it ends (Units::close_all).
  if (run.check_only) {
    run.units.write(SCREEN, "(' THE DECK PASSED THE INPUT CHECK (IREST = 0: NO ANALYSIS)')");
    RSTCHK(run.units, 0, IIZLAZ);
  }
  SETUPT(run, lint, periods);
  TTLPUT(w.ints(ltitle), run.title);
}

void confirm_earlier_step_files(Run& run, const Periods& /*periods*/) {
  // The run's own staged listing and graphics file are not an earlier run's,
  // and the series the input stage let go goes with its first step.
  std::vector<std::string> own = run.earlier_series;
  for (int n : {IIZLAZ, IGRAF})
    if (run.units.is_open(n)) own.push_back(run.units.path(n));
  // VTK files named after the graphics file are no ZUVEnnnn series.
  confirm_earlier_series(run.units, run.sw.own_vtk_steps ? 0 : run.sw.NPRINT, run.sw.INDSC,
                         IIZLAZ, own);
}

namespace {

// The console line of a transient step: where the run is, the step's
// iterations (equation solves of both passes) and the time left at the mean
// pace of the steps so far.
void progress_line(Units& u, int kkorak, int nsteps, double time, long iterations,
                   double elapsed) {
  const double left = elapsed / kkorak * (nsteps - kkorak);
  u.write(SCREEN,
          "(' STEP ',I6,' OF ',I6,'   TIME ',1P,E12.5,'   ITERATIONS ',I4,'   ELAPSED ',0P,"
          "F10.1,' s   LEFT ',F10.1,' s')",
          {kkorak, nsteps, time, iterations, elapsed, left});
}

}  // namespace

void TIMLOP(Run& run, const Stages& stages, const Periods& periods, std::int64_t LMAX) {
  confirm_earlier_step_files(run, periods);
  // The run's files replace the earlier ones at its first step with
  // results: a print step, or every step without a print interval.
  run.units.results_every(run.sw.NPRINT);
  double time = 0.0;
  int kkorak = 0;
  int nsteps = 0;
  for (int n : periods.NKORP) nsteps += std::max(n, 0);
  // The input stage has ended: what the files held then is the base from
  // which the hand-over reckons the disk the steps need.
  run.units.mark_input_end();
  const auto start = std::chrono::steady_clock::now();
  for (int nnper = 1; nnper <= periods.NPER; ++nnper) {
    for (int k = 1; k <= periods.NKORP[nnper - 1]; ++k) {
      check_interrupt();
      ++kkorak;
      run.step = kkorak;
      time += periods.DTPER[nnper - 1];
      const long solves = run.solves;
      if (stages.step) stages.step(run, nnper, LMAX, time, kkorak);
      if (periods.transient)
        progress_line(
            run.units, kkorak, nsteps, time, run.solves - solves,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      // The step is whole: the first one with results hands the run's files
      // over (until then the earlier files stand as they were); a run killed
      // later keeps every finished step in the listing and the graphics
      // file, and one that fails later cuts them back to this point.
      run.units.step_whole(kkorak, nsteps);
      run.whole_step = run.units.whole_step();
    }
  }
  ENDRUN(run, IIZLAZ);
}

namespace {

// The end of a run whose answers are less accurate than EPSTR says how
// accurate: the largest accuracy its passes stated with its step, and for a
// transient what the rounding errors its steps carry came to.  A run whose
// answers ended above the limit says so in one line, with the step from
// which they did and the PENALT that would keep them within it.
void say_run_accuracy(Run& run, int iunit) {
  if (!run.accuracy || !run.accuracy->worth_saying()) return;
  const RunAccuracy& a = *run.accuracy;
  for (int unit : {iunit, SCREEN}) {
    run.units.write(
        unit,
        "(/,' THE LARGEST ROUNDING FLOOR OF THE RUN IS',1PE10.2,' OF THE SOLUTION, IN "
        "STEP',I6,' (PASS',I2,'):',/,' ITS ANSWER IS ACCURATE TO ABOUT',1PE10.2)",
        {a.largest_floor, a.largest_step, a.largest_pass, a.largest});
    if (a.largest_built > 0.0)
      run.units.write(unit,
                      "(' THE ROUNDING ERRORS THE STEPS CARRY CAME TO',1PE10.2,' OF THE LARGEST "
                      "SOLUTION OF THE RUN (STEP',I6,')')",
                      {a.largest_built, a.built_step});
    if (a.above_limit() && a.named_penalty() > 0.0)
      run.units.write(unit,
                      "(' THE ANSWERS ARE ACCURATE TO ABOUT',1PE10.2,' FROM STEP',I6,"
                      "' ON, ABOVE THE LIMIT',1PE10.2,': THE LARGEST PENALT THAT WOULD PASS "
                      "IS',1PE10.2)",
                      {a.largest, a.above_step, std::max(a.EPSTR, LIMITS.ACCURACY_LIMIT),
                       a.named_penalty()});
    else if (a.above_limit())
      run.units.write(unit,
                      "(' THE ANSWERS ARE ACCURATE TO ABOUT',1PE10.2,' FROM STEP',I6,"
                      "' ON, ABOVE THE LIMIT',1PE10.2,': NO LOWER PENALT TRIED WOULD PASS')",
                      {a.largest, a.above_step, std::max(a.EPSTR, LIMITS.ACCURACY_LIMIT)});
  }
}

}  // namespace

void ENDRUN(Run& run, int iunit) {
  say_run_accuracy(run, iunit);
  run.units.write(iunit,
                  "(/,/,78('*'),/,'.............................END OF ANALYSIS"
                  "....................................',/,78('*'),/)",
                  {});
  // Every file is on disk before the run says it has ended.
  run.units.flush_all();
  run.units.write_list(SCREEN, {"END OF CALCULATION"});
  end_run();
}

void tell_run_end(Run& run, const std::string& text) {
  try {
    if (run.units.is_open(IIZLAZ)) run.units.write_list(IIZLAZ, {text});
    run.units.write_list(SCREEN, {text});
  } catch (const RunStop&) {
    // the listing or the screen cannot take it; the status says it all the same
  }
}

int MAINPR(Run& run, const Stages& stages) {
  int status = 0;
  bool finished = false;
  try {
    set_fp_mode();
    // The run's files stay staged until its first step with results.
    run.units.hold_names_until_hand_over();
    if (run.lock_folder) {
      run.locks.lock_working_folder(run.units);
      run.units.watch_folders(&run.locks);
    }
    std::int64_t lmax = 1;
    Periods periods;
    SETUP(run, stages, lmax, periods);
    if (IFRAC(lmax, 2) == 0) ++lmax;
    TIMLOP(run, stages, periods, lmax);
  } catch (const RunStop& stop) {
    status = stop.status;
    finished = stop.normal_end;
  } catch (const std::bad_alloc&) {
    // Memory that ran out where no check foresaw it: what was being made,
    // and the room the address-space limit left.
    tell_run_end(run,
                 no_memory_text(run.step > 0 ? "THE ARRAYS OF STEP " + std::to_string(run.step)
                                             : std::string("THE ARRAYS OF THE INPUT STAGE"),
                                -1.0));
    status = 2;
  } catch (const std::exception& e) {
    // Not a condition the program reports itself (a programming error):
    // say so on the screen and in the listing, and fail, with every file
    // still closed.
    tell_run_end(run, std::string("RUN STOPPED: ") + e.what());
    status = 2;
  }
  // A signal: the run stopped at its next safe point (or at a write to a
  // screen that went away).
  if (const int sig = interrupt_signal(); sig != 0) {
    status = interrupted(run, sig);
    finished = false;
  }
  // The files of a run that came to its normal end are complete, whatever
  // its status; the staged files of a failed run are dropped: a file under
  // its own name is always whole, and before the hand-over every earlier
  // file stays.
  if (!run.units.close_all(finished) && status == 0) status = 1;
  // A run that finished with answers above the accuracy limit has written
  // and handed over every file as any finished run does; its status says
  // what its end lines say.
  if (status == 0 && run.accuracy && run.accuracy->above_limit()) status = 3;
  return status;
}

std::string interruption_text(int sig, int step, int whole_step) {
  const std::string head = "RUN INTERRUPTED BY " + signal_name(sig);
  if (step <= 0) return head + " BEFORE THE FIRST STEP";
  if (whole_step >= step)
    return head + " AFTER STEP " + std::to_string(step) + ", THE LAST WHOLE STEP";
  return head + " DURING STEP " + std::to_string(step) + ": " +
         (whole_step > 0 ? "STEP " + std::to_string(whole_step) + " IS THE LAST WHOLE STEP"
                         : std::string("NO STEP IS WHOLE"));
}

int interrupted(Run& run, int sig) {
  // The files are whole at the step the units last marked, which a step
  // that stopped while its files were being marked may have reached.
  const int whole = std::max(run.whole_step, run.units.whole_step());
  tell_run_end(run, interruption_text(sig, run.step, whole));
  return 128 + sig;
}

int run_main() {
  // Every block of 128 KB and more is mapped on its own and unmapped when
  // freed: the address space the run holds is then what it has in use, as
  // the memory checks count it (the default threshold grows with the blocks
  // freed and leaves them in the heap).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  watch_interrupts();
  std::unique_ptr<Run> run;
  try {
    run = std::make_unique<Run>();
  } catch (const std::bad_alloc&) {
    // The work array is the first and largest block a run takes.
    const std::string text =
        no_memory_text("THE WORK ARRAY OF " + std::to_string(NTOT_DEFAULT) + " WORDS",
                       static_cast<double>(NTOT_DEFAULT) * 4);
    std::printf(" %s\n", text.c_str());
    std::fflush(stdout);
    return 1;
  }
  run->lock_folder = true;
  return MAINPR(*run, default_stages());
}

}  // namespace flowfe
