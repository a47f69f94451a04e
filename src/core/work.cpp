/*
 * Owns the zeroed WORK array and hands out space in it. WALLOC moves the top pointer up by each
 * reservation, and MEMCHK checks a stated need against the size. Both share one overflow path that
 * writes the messages to the screen and to the given unit and then ends the run through stop_run.
 */
#include "core/work.hpp"

#include <cstdlib>
#include <new>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

Work::Work(std::int64_t ntot) : ntot_(ntot) {
  // calloc gives zeroed, lazily committed pages and 16-byte alignment, so word 1
  // (and every odd word) is 8-byte aligned for reals.
  base_ = static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(ntot) + 2, 4));
  // A failed allocation is thrown as std::bad_alloc, not reported through the units.
  if (!base_) throw std::bad_alloc();
}

Work::~Work() { std::free(base_); }

namespace {
[[noreturn]] void overflow(Units& units, std::int64_t need, std::int64_t ntot, int iunit) {
  units.write_list(SCREEN, {"NO MEMORY FOR SOLVING THE PROBLEM!!!"});
  units.write_list(iunit, {"NOT ENOUGH FOR WORKING VECTOR", ntot, "MEMORY"});
  units.write_list(iunit, {"IT IS NEED MEMORY MORE THEN: ", need});
  stop_run("work array overflow");
}
}  // namespace

std::int64_t WALLOC(Units& units, std::int64_t& lmax, std::int64_t n, int ikind,
                    std::int64_t ntot, int iunit) {
  // Making the top odd puts every array on an odd word, where a real is aligned. For example, lmax
  // = 10 starts the array at 11, and 5 reals (ikind 2) leave lmax at 21.
  if (lmax % 2 == 0) ++lmax;
  const std::int64_t lout = lmax;
  // A negative count is reported with the top that it would reach, before `lmax` is moved.
  if (n < 0) overflow(units, lmax + n * ikind, ntot, iunit);
  lmax += n * ikind;
  // Here `lmax` has already moved, so the overflow message shows the top the reservation needed.
  if (lmax > ntot) overflow(units, lmax, ntot, iunit);
  return lout;
}

void MEMCHK(Units& units, std::int64_t lneed, std::int64_t ntot, int iunit) {
  if (ntot < lneed) overflow(units, lneed, ntot, iunit);
}

}  // namespace flowfe
