/*
 * Saves and restores a run's restart state: the title, N1 integer control words at LINT, N2 real
 * control words at LREAL, and LEN real words of WORK from word 1. RSTWRT writes the control words
 * as labelled lines to the formatted unit IU1 and the WORK image to the unformatted unit IU2, then
 * rewinds both. RSTRD reads the pair in the same order and closes them. It does not open the
 * units, so they must already be open, as RSTWRT leaves them. RSTCLR zeroes the same state.
 */
#include "driver/restart_files.hpp"

#include <array>

#include "core/units.hpp"
#include "core/utilities.hpp"
#include "core/work.hpp"

namespace flowfe {

namespace {

// Labels of the ICTRL lines; the lines past the 42nd carry the names of the
// last control-block slots.
constexpr std::array<const char*, 46> kIntLabels = {
    "LVREME", "LNTABF", "LID",    "LCORD",  "LNEL",   "LNZAD",  "LZADVR", "LTABF",
    "LITFMA", "LNGPSI", "LMAXA",  "LMHT",   "LTT1",   "LTT10",  "LCCORD", "LSPAR1",
    "LAKc",   "LIKc",   "LROW",   "LINDEL", "LMAX",   "NTOT",   "MAXIT",  "NETIP",
    "IULAZ",  "IIZLAZ", "INDAMI", "NUMZAD", "NPT",    "NDIM",   "MAXSIL", "NEQF",
    "NWKF",   "NET",    "NPER",   "NTABFT", "NDES",   "IDPRIT", "IFORM",  "NSTAC",
    "INDAX",  "KKORAK", "KKORAK", "IPENAL", "LIDVEL", "LGNODE"};
constexpr std::array<const char*, 11> kRealLabels = {"GUSM", "CC",     "AKT",   "EPSTR",
                                                     "AMI",  "BETA",   "TETAO", "FB2",
                                                     "FB3",  "PENALT", "VVREME"};

// The label is padded or cut to exactly six characters, and a slot past the table gets six blanks,
// so every line keeps its columns.
std::string label(const char* const* labels, std::size_t count, int k) {
  std::string s = static_cast<std::size_t>(k) < count ? labels[k] : "";
  s.resize(6, ' ');
  return s;
}

}  // namespace

void RSTWRT(Units& units, const std::string& title, Work& work, std::int64_t LINT,
            std::int64_t LREAL, int IU1, int IU2, int N1, int N2, std::int64_t LEN) {
  units.open(IU1, "DATA.FLU", Access::Formatted, true);
  units.open(IU2, "VECTOR.FLU", Access::Unformatted, true);
  std::string t = title;
  t.resize(80, ' ');
  units.write(IU1, "(A80)", {t});
  const std::int32_t* ic = work.ints(LINT);
  // Each integer line is the six-character label, '=' and a ten-digit field, the layout RSTRD
  // reads back with A7 and I10.
  for (int k = 0; k < N1; ++k)
    units.write(IU1, "(A6,A1,I10)", {label(kIntLabels.data(), kIntLabels.size(), k), "=", ic[k]});
  const double* rc = work.reals(LREAL);
  for (int k = 0; k < N2; ++k)
    units.write(IU1, "(A6,A1,D13.5)",
                {label(kRealLabels.data(), kRealLabels.size(), k), "=", rc[k]});
  WRITED(units, work.reals(1), LEN, IU2);
  // Rewinding instead of closing leaves both files open at their start, ready for RSTRD.
  units.rewind(IU1);
  units.rewind(IU2);
}

void RSTRD(Units& units, std::string& title, Work& work, std::int64_t LINT, std::int64_t LREAL,
           int IU1, int IU2, int N1, int N2, std::int64_t LEN) {
  units.read(IU1, "(A80)", {title});
  title.resize(80, ' ');
  std::int32_t* ic = work.ints(LINT);
  std::string skip;
  for (int k = 0; k < N1; ++k) {
    int v = 0;
    // The seven characters of label and '=' are read into a scratch string and dropped, so the
    // label's text never affects the value.
    units.read(IU1, "(A7,I10)", {skip, v});
    ic[k] = v;
  }
  double* rc = work.reals(LREAL);
  for (int k = 0; k < N2; ++k) units.read(IU1, "(A7,D13.5)", {skip, rc[k]});
  READD(units, work.reals(1), LEN, IU2);
  units.close(IU1);
  units.close(IU2);
}

void RSTCLR(std::string& title, Work& work, std::int64_t LINT, std::int64_t LREAL, int N1, int N2,
            std::int64_t LEN) {
  title.assign(80, ' ');
  for (int k = 0; k < N1; ++k) work.ints(LINT)[k] = 0;
  for (int k = 0; k < N2; ++k) work.reals(LREAL)[k] = 0.0;
  // The WORK image is cleared over the same LEN real words RSTWRT writes and RSTRD reads.
  CLEAR(work.reals(1), LEN);
}

}  // namespace flowfe
