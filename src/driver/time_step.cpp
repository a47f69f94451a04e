// One time step (TSTEP, TSTEP2).
//
// A step finds its problem in the control blocks of WORK and stamps its
// number and time into them.  It then sets up its storage: it carves its
// slices of WORK above the input stage's top (mesh velocities, explicit
// right-hand side, element matrix, wall shear stresses, element pressures,
// and the arrays of the fractional-step or segregated scheme), sizes and
// creates the global matrix and right-hand side outside WORK, writes the
// memory report at the first step and clears the carved words.  It builds
// the context of the iterations from views of all these arrays and runs the
// passes and iterations (ITERAT, which also lists and writes the step's
// results).  With IBOUND = 1 the step runs twice: a preliminary run whose
// flow-direction switching decides which velocities are fixed, then, from
// the state the previous step left, the real run with the switched codes.
#include "driver/time_step.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/card_reader.hpp"
#include "core/element_context.hpp"
#include "core/run_guards.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "core/work.hpp"
#include "driver/iterations.hpp"
#include "driver/routines.hpp"
#include "driver/run.hpp"
#include "motion/mesh_solve.hpp"
#include "schemes/segregated.hpp"
#include "solvers/convergence.hpp"
#include "solvers/equation_numbering.hpp"
#include "solvers/heap.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/sparse_assembler.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

void MEMREP(Units& units, std::int64_t LMAX, std::int64_t NTOT, int IUNIT, int KKORAK,
            std::int64_t NWK) {
  if (KKORAK != 1) return;
  units.write(IUNIT,
              "(/,/,6X,'D A T A   F O R   M E M O R Y   O C C U P A T I O N',/,6X,51('-'),/,/,/,"
              "8X,'MAXIMUM OCCUPATION MEMORY FOR SOLVING PROBLEM.. LMAX= ',I10,/,/,"
              "8X,'MAXIMUM DEFINITION MEMORY ..................... NTOT= ',I10,/,/,"
              "8X,'MAX. NUM. OF TERMS IN STIFFNESS MATRIX ........  NWK= ',I10,/,/)",
              {LMAX, NTOT, NWK});
  // Word counts times four bytes in single precision, then megabytes.
  const double a = static_cast<double>(static_cast<float>(LMAX) * 4.0f) / 1000000.0;
  const double b = static_cast<double>(static_cast<float>(NTOT) * 4.0f) / 1000000.0;
  const char* need = "(' YOU NEED FOR SOLVING THIS PROBLEM   ',F10.2,'  MB RAM MEMORY')";
  const char* have =
      "(' THIS VERSION OF THE PROGRAM ZUV-E HAS MAXIMUM   ',F10.2,'  MB RAM MEMORY')";
  units.write(IUNIT, need, {a});
  units.write(IUNIT, have, {b});
  units.write(SCREEN, need, {a});
  units.write(SCREEN, have, {b});
  // The BLAS behind the sparse solver: on the screen only, so that the
  // listing does not depend on the machine.
  units.write(SCREEN, "(' BLAS LIBRARY IN USE: ',A)", {loaded_blas()});
}

void HDRPRT(Units& units, int NNPER, int NSTEP, double TIME, int LANG, int IUNIT) {
  if (LANG == 1) {
    units.write(IUNIT, "(11X,'PERIOD NUMBER ......................... NNPER =',I5)", {NNPER});
    units.write(IUNIT, "(11X,'STEP NUMBER ........................... NSTEP =',I5)", {NSTEP});
    units.write(IUNIT, "(11X,'TIME ................................ TIME =',E10.3)", {TIME});
  } else if (LANG == 0) {
    units.write(IUNIT, "(11X,'BROJ PERIODA .......................... NNPER =',I5)", {NNPER});
    units.write(IUNIT, "(11X,'BROJ KORAKA ........................... NSTEP =',I5)", {NSTEP});
    units.write(IUNIT, "(11X,'VREME ............................... TIME =',E10.3)", {TIME});
  }
}

namespace {

// Views of input-stage arrays; a pointer of 0 or an empty extent gives an
// empty view.
IVec iv(Work& w, std::int64_t l, std::int64_t n) {
  return l > 0 && n > 0 ? ivec(w, l, n) : IVec();
}
RVec rv(Work& w, std::int64_t l, std::int64_t n) {
  return l > 0 && n > 0 ? rvec(w, l, n) : RVec();
}
IMat im(Work& w, std::int64_t l, std::int64_t d1, std::int64_t d2) {
  return l > 0 && d1 > 0 && d2 > 0 ? imat(w, l, d1, d2) : IMat();
}
RMat rm(Work& w, std::int64_t l, std::int64_t d1, std::int64_t d2) {
  return l > 0 && d1 > 0 && d2 > 0 ? rmat(w, l, d1, d2) : RMat();
}

// A global array of the step: zero-filled, outside WORK.  The system hands
// out zeroed pages as they are first touched, so that a profile of
// gigabytes is made at once, not page by page while a signal waits (the
// first clear of the iterations touches it in slices that watch for one).
struct GlobalArray {
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  std::unique_ptr<double[], Free> data;
  std::int64_t n = 0;
  void create(std::int64_t count) {
    n = std::max<std::int64_t>(count, 0);
    void* p = std::calloc(static_cast<std::size_t>(std::max<std::int64_t>(n, 1)), sizeof(double));
    if (p == nullptr) throw std::bad_alloc();
    data.reset(static_cast<double*>(p));
  }
  RVec view() const { return data ? RVec(data.get(), n) : RVec(); }
};

// What a preliminary run (IBOUND = 1) changes and the real run of the same
// step must find as the previous step left it: both levels of the nodal
// values, the current coordinates and the carved words of the step (the
// words from the step's base to its top as ITERAT receives them).
struct StepState {
  std::vector<double> gnode, ccord;
  std::vector<std::int32_t> words;
  static void copy(const double* from, std::vector<double>& to, std::int64_t n) {
    to.assign(from, from + std::max<std::int64_t>(n, 0));
  }
  void save(const RArr3& GNODE, const RMat& CCORD, const std::int32_t* base, std::int64_t n) {
    copy(GNODE.data(), gnode, GNODE.data() ? GNODE.dim1() * GNODE.dim2() * GNODE.dim3() : 0);
    copy(CCORD.data(), ccord, CCORD.data() ? CCORD.dim1() * CCORD.dim2() : 0);
    words.assign(base, base + n);
  }
  void restore(const RArr3& GNODE, const RMat& CCORD, std::int32_t* base) const {
    std::copy(gnode.begin(), gnode.end(), GNODE.data());
    std::copy(ccord.begin(), ccord.end(), CCORD.data());
    std::copy(words.begin(), words.end(), base);
  }
};

}  // namespace

void switched_codes(IMat ICODE, IMat ID, int np, std::vector<std::int32_t>& codes, RArr3 GNODE) {
  codes.assign(ICODE.data(), ICODE.data() + 11LL * np);
  IMat C(codes.data(), 11, np);
  for (int n = 1; n <= np; ++n)
    for (int f = 1; f <= 2; ++f) {
      const bool free = ID(f, n) != 0;
      if (free == (ICODE(f, n) == 0)) continue;
      C(f, n) = free ? 0 : 1;
      if (!free) {
        GNODE(1, f, n) = 0.0;
        GNODE(2, f, n) = 0.0;
      }
    }
}

PassRoom switched_room(IMat codes, const ElementNodes& elements, int np, Units& units,
                       const Switches& sw) {
  std::vector<std::int32_t> id(11LL * std::max(np, 0));
  const IMat ID(id.data(), 11, np);
  PassRoom room;
  room.NEQ = number_pass(codes, ID, np, 1, sw.MBAND == 1 ? &elements : nullptr);
  std::vector<std::int32_t> maxa(std::max(room.NEQ + 1, 2)), mht(std::max(room.NEQ, 1));
  if (sw.ISYMSK == 1)
    MAXASY(maxa.data(), mht.data(), id.data(), elements.NEL.data(), elements.NET, elements.NDIM,
           room.NEQ, room.NWK, 11);
  else
    MAXATE(maxa.data(), mht.data(), id.data(), elements.NEL.data(), elements.NET, elements.NDIM,
           room.NEQ, room.NWK, 11, elements.NDIM + 1, units, sw);
  return room;
}

void TSTEP(Run& run, int NNPER, std::int64_t LMAX, double TIME, int KKORAK) {
  TSTEP(run, program_routines(), NNPER, LMAX, TIME, KKORAK);
}

void TSTEP(Run& run, const Routines& R, int NNPER, std::int64_t LMAX, double TIME, int KKORAK) {
  Work& w = run.work;
  const std::int64_t lint = w.word(LHEAD + 2);
  const std::int64_t lreal = w.word(LHEAD + 3);
  const std::string title = TTLGET(w.ints(LHEAD + 4));
  TSTEP2(run, R, w, title, ivec(w, lint, 46), rvec(w, lreal, 11), NNPER, LMAX, TIME, KKORAK);
}

void TSTEP2(Run& run, Work& WORK, const std::string& TITLE, IVec ICTRL, RVec RCTRL, int NNPER,
            std::int64_t LMAX, double TIME, int KKORAK) {
  TSTEP2(run, program_routines(), WORK, TITLE, ICTRL, RCTRL, NNPER, LMAX, TIME, KKORAK);
}

namespace {

// The step's slices of WORK (addresses; 0 where a slice is not carved) and
// the arrays of the equations: those of the input stage, or of a real run
// with more equations than the input stage numbered.
struct StepSlices {
  std::int64_t wmesh = 0, cordo = 0, w3b = 0, xmlump = 0, vold = 0, vale2 = 0, ske = 0, wss = 0,
               epres = 0;
  // The segregated scheme's element lists, lumped masses and skyline.
  std::int64_t iplist = 0, pelem = 0, xmlump4 = 0, belem = 0, segcyc = 0, maxa4 = 0, mht4 = 0;
  std::int64_t maxa = 0, mht = 0, tt1 = 0, tt10 = 0;
};

// The equation and matrix-term counts of one run of the step: those of the
// node cards (put back after the run), those of the run, and the sizes of
// the global arrays.
struct StepCounts {
  int neqf_cards = 0, nwkf_cards = 0;
  int neqf = 0, nwkf = 0;
  SegSizes seg;
};

// The global arrays of the step: zero-filled, outside WORK, gone with the
// run of the step.
struct StepArrays {
  GlobalArray askyu, askyl, rhsvec;
};

// The reference of the convergence test as it was at the start of the step;
// a preliminary run hands it to the second run.
void keep_convergence_reference(Work& w, const IVec& ICTRL) {
  const int neqf = ICTRL(ictrl::NEQF);
  if (neqf > 0) JEDNA1(w.reals(ICTRL(ictrl::LTT10)), w.reals(ICTRL(ictrl::LTT1)), neqf);
}

// The step's slices above the input stage: mesh velocities, coordinates of
// the start of a pass, the explicit right-hand side, the lumped masses of
// the fractional step or the previous velocities of the moving-mesh element,
// the element matrix, the wall shear stresses and the element pressures.
void carve_step_slices(Units& u, const Switches& sw, const IVec& ICTRL, std::int64_t& L,
                       std::int64_t ntot, StepSlices& S) {
  const int np = ICTRL(ictrl::NPT);
  const int net = ICTRL(ictrl::NET);
  const int ndes = ICTRL(ictrl::NDES);
  const int idprit = ICTRL(ictrl::IDPRIT);
  const int iizlaz = ICTRL(ictrl::IIZLAZ);
  S.wmesh = WALLOC(u, L, 3LL * np, 2, ntot, iizlaz);
  S.cordo = WALLOC(u, L, 3LL * np, 2, ntot, iizlaz);
  S.w3b = WALLOC(u, L, 3LL * np, 2, ntot, iizlaz);
  if (sw.flags.METOD == 2) {
    S.xmlump = WALLOC(u, L, np, 2, ntot, iizlaz);
  } else if (sw.flags.IALE == 2) {
    S.vold = WALLOC(u, L, 3LL * np, 2, ntot, iizlaz);
    S.vale2 = WALLOC(u, L, 3LL * np, 2, ntot, iizlaz);
  }
  S.ske = WALLOC(u, L, static_cast<std::int64_t>(ndes) * ndes, 2, ntot, iizlaz);
  S.wss = WALLOC(u, L, 3LL * np, 2, ntot, iizlaz);
  S.epres = WALLOC(u, L, static_cast<std::int64_t>(net) * idprit, 2, ntot, iizlaz);
}

// The counts of the run and the sizes of its global arrays.  The sparse path
// keeps no skyline.  A real run whose switched codes free velocities the node
// cards fixed needs more room than the input stage's numbering gave: the
// counts of the run are raised for it (and put back after it).  The
// segregated scheme solves three systems in turn in the same arrays: the
// velocity systems, the node system of its lumped diagonal and the
// element-pressure system.
StepCounts size_step_systems(Work& w, Units& u, const Switches& sw, IVec ICTRL,
                             std::vector<std::int32_t>* codes) {
  const int np = ICTRL(ictrl::NPT);
  const int net = ICTRL(ictrl::NET);
  StepCounts n;
  if (sw.ISPARS == 1) ICTRL(ictrl::NWKF) = 1;
  n.neqf_cards = ICTRL(ictrl::NEQF);
  n.nwkf_cards = ICTRL(ictrl::NWKF);
  if (codes) {
    const int nd = ICTRL(ictrl::NDIM);
    const PassRoom room =
        switched_room(IMat(codes->data(), 11, np),
                      {im(w, ICTRL(ictrl::LNEL), nd + 1, net), net, nd}, np, u, sw);
    ICTRL(ictrl::NEQF) = std::max(n.neqf_cards, room.NEQ);
    if (sw.ISPARS != 1)
      ICTRL(ictrl::NWKF) = static_cast<int>(std::max<std::int64_t>(n.nwkf_cards, room.NWK));
  }
  n.nwkf = ICTRL(ictrl::NWKF);
  n.neqf = ICTRL(ictrl::NEQF);
  n.seg.NEQ = n.neqf;
  n.seg.NWK = n.nwkf;
  if (sw.flags.METOD == 4) {
    const int nd = ICTRL(ictrl::NDIM);
    const SegSizes z = segprj_sizes(im(w, ICTRL(ictrl::LNEL), nd + 1, net), net, nd, np);
    n.seg.NEQ = std::max(n.seg.NEQ, z.NEQ);
    n.seg.NWK = std::max(n.seg.NWK, z.NWK);
  }
  return n;
}

// The bytes of the step's global arrays: the profile (one triangle with
// ISYMSK = 1, two otherwise) and the right-hand side.
double step_array_mb(const StepCounts& n, const Switches& sw) {
  const double terms = static_cast<double>(n.seg.NWK) * (sw.ISYMSK == 0 ? 2.0 : 1.0);
  return (terms + static_cast<double>(n.seg.NEQ)) * 8.0 / 1e6;
}

[[noreturn]] void no_memory_for_matrix(Units& u, double mb, std::int64_t nwk) {
  no_memory_for(u, "THE GLOBAL MATRIX OF NWK = " + std::to_string(nwk) + " TERMS", mb * 1e6);
}

void create_step_arrays(Units& u, const StepCounts& n, const Switches& sw, StepArrays& a) {
  try {
    a.askyu.create(n.seg.NWK);
    if (sw.ISYMSK == 0) a.askyl.create(n.seg.NWK);
    a.rhsvec.create(n.seg.NEQ);
  } catch (const std::bad_alloc&) {
    a = StepArrays();
    no_memory_for_matrix(u, step_array_mb(n, sw), n.seg.NWK);
  }
}

// The profile the mesh solve after the passes takes, MB: a 3-D penalty run
// whose mesh has wall elements solves a symmetric system of three
// displacements per node after every step (MOVMSH), whose profile is about
// the velocities' (one triangle of NWK terms), reserved in WORK above the
// step's top when the step's own profile is shorter.
double mesh_solve_mb(Work& w, const IVec& ICTRL, const RVec& RCTRL, const StepCounts& n) {
  if (RCTRL(rctrl::PENALT) <= 1.0 || ICTRL(ictrl::NETIP) != 3) return 0.0;
  const int nd = ICTRL(ictrl::NDIM), net = ICTRL(ictrl::NET), np = ICTRL(ictrl::NPT);
  const IMat nel = im(w, ICTRL(ictrl::LNEL), nd + 1, net);
  if (net < 1 || !mesh_solve_factorises(nd, net, nel, np)) return 0.0;
  return static_cast<double>(n.seg.NWK) * 8.0 / 1e6;
}

// The nonzeros of the assembled matrix that the element passes keep for the
// rounding floor while the solver factorises the profile in place
// (solvers/floor_products.hpp: a row number and one or two terms a pair, a
// diagonal and a column start an equation), at most: every pair of
// equations that share an element, in the larger of the two passes (the
// fractional step and the segregated scheme solve their own systems).  The
// measure of the floor takes three vectors of the equations besides while
// it runs (the iterate, the perturbation and its signs), in the iterations
// after the check: their room is checked with the rest.
double kept_matrix_mb(Work& w, const IVec& ICTRL, const Switches& sw) {
  if (sw.flags.METOD == 2 || sw.flags.METOD == 4) return 0.0;
  const int nd = ICTRL(ictrl::NDIM), net = ICTRL(ictrl::NET), np = ICTRL(ictrl::NPT);
  if (net < 1 || np < 1) return 0.0;
  const std::int32_t* id = w.ints(ICTRL(ictrl::LID));
  const std::int32_t* nel = w.ints(ICTRL(ictrl::LNEL));
  const double pair = sw.ISYMSK == 0 ? 20.0 : 12.0;
  double most = 0.0;
  for (const auto& [d0, d1] : {std::pair{1, 5}, std::pair{6, 11}}) {
    const std::int64_t pairs = coupled_pairs(id, nel, net, nd, np, 11, nd + 1, d0, d1);
    std::int64_t neq = 0;
    for (long k = 0; k < 11L * np; ++k)
      if (const long d = k % 11 + 1; d >= d0 && d <= d1 && id[k] > 0) ++neq;
    most = std::max(most, static_cast<double>(pairs) * pair + static_cast<double>(neq) * 40.0);
  }
  return most / 1e6;
}

// What the iterations of a step hold outside WORK besides the profile and
// the kept nonzeros, MB: the coordinates at the start of the step (three a
// node), from which the motion takes the step's mesh velocity; and in a
// transient run the rounding errors its steps carry
// (driver/step_errors.hpp): SAMPLES samples in two vectors of the
// velocity's 3 values a node (the errors carried and their mass product),
// and, of the flow pass's equations, the floor's solve (its 1 + 2 SAMPLES
// right-hand sides, the carried loads and the two row products) and what
// the decision keeps of it (the samples, what the earlier steps leave, the
// errors carried out, the noise of the increments and the iterate).
double step_vectors_mb(Work& w, const IVec& ICTRL) {
  const int np = ICTRL(ictrl::NPT);
  double bytes = 3.0 * np * 8.0;
  if (ICTRL(ictrl::NSTAC) == 0 && np > 0) {
    const std::int32_t* id = w.ints(ICTRL(ictrl::LID));
    std::int64_t neq = 0;
    for (long k = 0; k < 11L * np; ++k)
      if (k % 11 < 5 && id[k] > 0) ++neq;
    const double samples = DecisionLimits{}.SAMPLES;
    bytes += (2.0 * samples * 3.0 * np + (4.0 * samples + 4.0) * static_cast<double>(neq)) * 8.0;
  }
  return bytes / 1e6;
}

// Before the profile is made: what the skyline path needs in all, said at
// the first step, and stopped before it starts when the machine or the
// address-space limit cannot hold it.  The need is what the run holds
// resident now (the program, its libraries, the words of WORK touched), the
// profile, the nonzeros kept for the rounding floor and the right-hand side still to
// come, and the mesh solve's profile (`later_mb`, in WORK, which is mapped
// already), each once, with an allowance of 5 % and 1 MB for what the steps page in besides (element
// routines, output buffers): the figure stays at or above the peak.  Where
// the sparse solver may take the system, the stop names it.
double skyline_need_mb(double arrays_mb, double later_mb) {
  return std::ceil(1.05 * (resident_mb() + arrays_mb + later_mb) + 1.0);
}

void check_skyline_memory(Units& u, const Switches& sw, const StepCounts& n, double later_mb,
                          double kept_mb, int iunit, int KKORAK) {
  if (sw.ISPARS == 1) return;
  const double arrays = step_array_mb(n, sw) + kept_mb;
  const double need = skyline_need_mb(arrays, later_mb);
  // The listing says what the solver's arrays take, the same from run to
  // run; the screen the whole need, which counts what the run holds
  // resident (a page or two more or less from run to run).
  if (KKORAK == 1) {
    u.write(SCREEN, "(' WITH THE SKYLINE SOLVER YOU NEED   ',F10.2,'  MB RAM MEMORY')", {need});
    u.write(iunit,
            "(' WITH THE SKYLINE SOLVER YOU NEED   ',F10.2,'  MB RAM MEMORY FOR ITS ARRAYS, "
            "BESIDES THE PROGRAM ITSELF')",
            {std::ceil(arrays + later_mb)});
  }
  const bool sparse_can = sw.flags.METOD != 2 && sw.flags.METOD != 4;
  // The address space the iterations map besides what is counted (page
  // rounding of each block, output buffers) was at most 0.05 MB over the
  // counted figure on eight decks of 24 to 444 MB; 0.25 MB is allowed.
  check_memory_fits(u, "SKYLINE", need, arrays + 0.25, memory_room(),
                    sparse_can
                        ? "THE SPARSE SOLVER (ISPARS = 1) STORES ONLY THE NONZEROS OF THE "
                          "FACTOR, NOT THE WHOLE PROFILE: SET ISPARS = 1 ON THE CONTROL CARD"
                        : "");
}

// The step's profile arrays made again for NWK terms (the pressures
// numbered after their velocities need a longer profile than the node
// order): the old ones go first, their contents being kept elsewhere; a
// machine that cannot hold the new ones stops the run.
bool grow_step_profile(Units& u, StepArrays& a, ElemCtx& c, const Switches& sw,
                       std::int64_t nwk) {
  if (nwk > INT32_MAX) return false;
  a.askyu = GlobalArray();
  a.askyl = GlobalArray();
  try {
    a.askyu.create(nwk);
    if (sw.ISYMSK == 0) a.askyl.create(nwk);
  } catch (const std::bad_alloc&) {
    no_memory_for_matrix(u, static_cast<double>(nwk) * (sw.ISYMSK == 0 ? 2.0 : 1.0) * 8.0 / 1e6,
                         nwk);
  }
  c.ASKYU = a.askyu.view();
  c.ASKYL = a.askyl.view();
  c.NWKF() = static_cast<std::int32_t>(nwk);
  return true;
}

// The segregated scheme's element lists and lumped masses (kept from step to
// step, above the cleared words) and its skyline addresses and heights for
// the largest of its systems.
void carve_segregated_slices(Units& u, const IVec& ICTRL, std::int64_t& L, std::int64_t ntot,
                             const StepCounts& n, StepSlices& S) {
  const int np = ICTRL(ictrl::NPT);
  const int net = ICTRL(ictrl::NET);
  const int iizlaz = ICTRL(ictrl::IIZLAZ);
  S.iplist = WALLOC(u, L, net, 1, ntot, iizlaz);
  S.pelem = WALLOC(u, L, 2LL * net, 2, ntot, iizlaz);
  S.xmlump4 = WALLOC(u, L, 2LL * np, 2, ntot, iizlaz);
  S.belem = WALLOC(u, L, 8LL * net, 2, ntot, iizlaz);
  S.segcyc = WALLOC(u, L, 2LL * np + 1, 2, ntot, iizlaz);
  S.maxa4 = WALLOC(u, L, n.seg.NEQ + 1LL, 1, ntot, iizlaz);
  S.mht4 = WALLOC(u, L, n.seg.NEQ + 1LL, 1, ntot, iizlaz);
}

// Skyline addresses, heights and the convergence reference of the run: those
// of the input stage, or, for a real run with more equations than the input
// stage numbered, arrays above the step's slices with the reference copied
// in (and back after the run).
void carve_equation_arrays(Work& w, Units& u, const IVec& ICTRL, std::int64_t& L,
                           std::int64_t ntot, const StepCounts& n, StepSlices& S) {
  const int iizlaz = ICTRL(ictrl::IIZLAZ);
  const int neqf = n.neqf, neqf_cards = n.neqf_cards;
  S.maxa = ICTRL(ictrl::LMAXA);
  S.mht = ICTRL(ictrl::LMHT);
  S.tt1 = ICTRL(ictrl::LTT1);
  S.tt10 = ICTRL(ictrl::LTT10);
  if (neqf > neqf_cards) {
    S.maxa = WALLOC(u, L, neqf + 1LL, 1, ntot, iizlaz);
    S.mht = WALLOC(u, L, neqf, 1, ntot, iizlaz);
    S.tt1 = WALLOC(u, L, neqf, 2, ntot, iizlaz);
    S.tt10 = WALLOC(u, L, neqf, 2, ntot, iizlaz);
    for (auto [from, to] :
         {std::pair{ICTRL(ictrl::LTT1), S.tt1}, {ICTRL(ictrl::LTT10), S.tt10}}) {
      double* t = w.reals(to);
      std::fill(t, t + neqf, 0.0);
      if (neqf_cards > 0) std::copy(w.reals(from), w.reals(from) + neqf_cards, t);
    }
  }
}

// The context of the iterations: views of the input stage's arrays, of the
// step's slices and of the global arrays.  A real run after a preliminary
// one numbers its equations from the switched codes.
void fill_context(ElemCtx& c, Run& run, Work& w, const std::string& title, IVec ICTRL, RVec RCTRL,
                  std::int64_t L, const StepCounts& n, const StepSlices& S, const StepArrays& a,
                  std::vector<std::int32_t>* codes) {
  Units& u = run.units;
  Switches& sw = run.sw;
  const std::int64_t ntot = w.ntot();
  const int np = ICTRL(ictrl::NPT);
  const int net = ICTRL(ictrl::NET);
  const int ndes = ICTRL(ictrl::NDES);
  const int idprit = ICTRL(ictrl::IDPRIT);
  const int metod = sw.flags.METOD;
  const int neqf = n.neqf;
  c.units = &u;
  c.sw = &sw;
  c.work = &w;
  c.TITLE = &title;
  c.ICTRL = ICTRL;
  c.RCTRL = RCTRL;
  c.LMAX = L;
  c.NTOT = ntot;
  c.solves = &run.solves;
  if (!run.accuracy) run.accuracy = std::make_shared<RunAccuracy>();
  c.accuracy = run.accuracy.get();
  c.functions_past_end = &run.functions_past_end;
  const int ndim = ICTRL(ictrl::NDIM);
  const int numzad = ICTRL(ictrl::NUMZAD);
  const int ntabft = ICTRL(ictrl::NTABFT);
  const int maxsil = ICTRL(ictrl::MAXSIL);
  const int netip = ICTRL(ictrl::NETIP);
  c.GNODE = np > 0 ? rarr3(w, ICTRL(ictrl::LGNODE), 2, 11, np) : RArr3();
  c.NEL = im(w, ICTRL(ictrl::LNEL), ndim + 1, net);
  c.ID = im(w, ICTRL(ictrl::LID), 11, np);
  c.ICODE = im(w, sw.LICODE, 11, np);
  if (codes) c.ICODE = IMat(codes->data(), 11, np);
  c.CORD = rm(w, ICTRL(ictrl::LCORD), 3, np);
  c.CCORD = rm(w, ICTRL(ictrl::LCCORD), 3, np);
  c.NZAD = im(w, ICTRL(ictrl::LNZAD), 3, numzad);
  c.ZADVR = rv(w, ICTRL(ictrl::LZADVR), numzad);
  c.ITFMA = iv(w, ICTRL(ictrl::LITFMA), ntabft);
  int maxtft = 0;
  for (int i = 1; i <= ntabft; ++i) maxtft = std::max<int>(maxtft, c.ITFMA(i));
  if (ntabft > 0 && maxtft > 0 && ICTRL(ictrl::LTABF) > 0)
    c.TABF = rarr3(w, ICTRL(ictrl::LTABF), 2, ntabft, maxtft);
  c.NGPSI = im(w, ICTRL(ictrl::LNGPSI), 8, maxsil);
  c.MAXA = iv(w, S.maxa, neqf + 1);
  c.MHT = iv(w, S.mht, neqf);
  c.TT1 = rv(w, S.tt1, neqf);
  c.TT10 = rv(w, S.tt10, neqf);
  c.INDEL = iv(w, ICTRL(ictrl::LINDEL), np);
  c.NODV = rm(w, ICTRL(ictrl::LNODV), netip, np);
  if (metod == 2) c.IDV = im(w, ICTRL(ictrl::LIDVEL), 3, np);
  c.DTPER = rv(w, ICTRL(ictrl::LVREME), ICTRL(ictrl::NPER));

  c.WMESH = rm(w, S.wmesh, 3, np);
  c.CORDO = rm(w, S.cordo, 3, np);
  c.W3B = rm(w, S.w3b, 3, np);
  c.VOLD = rm(w, S.vold, 3, np);
  c.VALE2 = rm(w, S.vale2, 3, np);
  c.SKE = rm(w, S.ske, ndes, ndes);
  c.WSS = rm(w, S.wss, 3, np);
  c.EPRES = rm(w, S.epres, idprit, net);
  if (metod == 2) c.XMLUMP = rv(w, S.xmlump, np);
  if (metod == 4) {
    c.XMLUMP = rv(w, S.xmlump4, 2LL * np);
    c.IPLIST = iv(w, S.iplist, net);
    c.PELEM = rm(w, S.pelem, 2, net);
    if (net > 0) c.BELEM = rarr3(w, S.belem, 4, 2, net);
    c.SEGCYC = rv(w, S.segcyc, 2LL * np + 1);
    c.MAXA = iv(w, S.maxa4, n.seg.NEQ + 1LL);
    c.MHT = iv(w, S.mht4, n.seg.NEQ + 1LL);
  }
  c.ASKYU = a.askyu.view();
  c.ASKYL = a.askyl.view();
  c.RHSVEC = a.rhsvec.view();
}

// The sparse path: the elements add into the system of the pass being
// assembled, kept by the run across steps; the step's own assembler serves
// the one-off solves of the mesh motion.
std::unique_ptr<SparseAssembler> attach_sparse(Run& run, ElemCtx& c, std::int64_t L, int KKORAK) {
  Units& u = run.units;
  Switches& sw = run.sw;
  std::unique_ptr<SparseAssembler> sa;
  if (sw.ISPARS == 1) {
    sa = std::make_unique<SparseAssembler>(u);
    c.SA = sa.get();
    if (!run.sparse) run.sparse = std::make_shared<SparsePasses>(u);
    SparsePasses* p = run.sparse.get();
    c.SPASSES = p;
    if (KKORAK == 1) p->work_mb = static_cast<double>(static_cast<float>(L) * 4.0f) / 1e6;
    c.sparse.SA_ADDELM = [p](int nd, const std::int32_t* lm, const double* ske) {
      p->current->assembler().SA_ADDELM(nd, lm, ske);
    };
    c.sparse.SA_SETENT = [p](std::int64_t row, std::int64_t col, double v) {
      p->current->assembler().SA_SETENT(static_cast<std::int32_t>(row),
                                        static_cast<std::int32_t>(col), v);
    };
  }
  return sa;
}

// After a run of the step: the convergence reference of a run with more
// equations goes back to the input stage's array, and the counts of the node
// cards come back.
void put_back_counts(Work& w, IVec ICTRL, const StepCounts& n, const StepSlices& S) {
  if (n.neqf > n.neqf_cards && n.neqf_cards > 0)
    std::copy(w.reals(S.tt1), w.reals(S.tt1) + n.neqf_cards, w.reals(ICTRL(ictrl::LTT1)));
  ICTRL(ictrl::NEQF) = n.neqf_cards;
  ICTRL(ictrl::NWKF) = n.nwkf_cards;
}

}  // namespace

void TSTEP2(Run& run, const Routines& R, Work& WORK, const std::string& TITLE, IVec ICTRL,
            RVec RCTRL, int NNPER, std::int64_t LMAX, double TIME, int KKORAK) {
  Work& w = WORK;
  Units& u = run.units;
  Switches& sw = run.sw;
  const std::int64_t ntot = w.ntot();
  keep_convergence_reference(w, ICTRL);

  // With IBOUND = 1 the step runs twice.  The preliminary run's state is put
  // back before the real run, which numbers its equations from the switched
  // codes.
  StepState before;
  std::vector<std::int32_t> codes;

  for (int iprelm = 1;; iprelm = 0) {
    // Stamp the step and carve its slices above the input stage's top.
    ICTRL(ictrl::KKORAK) = KKORAK;
    RCTRL(rctrl::VVREME) = TIME;
    std::int64_t L = LMAX;
    const int iizlaz = ICTRL(ictrl::IIZLAZ);
    StepSlices slices;
    carve_step_slices(u, sw, ICTRL, L, ntot, slices);

    // Size and create the global arrays of the step.
    std::vector<std::int32_t>* switched = iprelm == 0 && !codes.empty() ? &codes : nullptr;
    const StepCounts counts = size_step_systems(w, u, sw, ICTRL, switched);
    const int nwkf = counts.nwkf;
    // Memory report, and the check that the profile fits before it is made.
    MEMREP(u, L, ntot, iizlaz, KKORAK, nwkf);
    if (sw.ISPARS != 1)
      check_skyline_memory(u, sw, counts, mesh_solve_mb(w, ICTRL, RCTRL, counts),
                           kept_matrix_mb(w, ICTRL, sw) + step_vectors_mb(w, ICTRL), iizlaz,
                           KKORAK);
    StepArrays arrays;
    create_step_arrays(u, counts, sw, arrays);

    // Clear the carved words (not with IFACT1 = 1).
    if (sw.IFACT1 != 1) WCLEAR(w.ints(LMAX), L - LMAX + 1);

    if (sw.flags.METOD == 4) carve_segregated_slices(u, ICTRL, L, ntot, counts, slices);
    carve_equation_arrays(w, u, ICTRL, L, ntot, counts, slices);

    // The context of the iterations.
    ElemCtx c;
    fill_context(c, run, w, TITLE, ICTRL, RCTRL, L, counts, slices, arrays, switched);
    const std::unique_ptr<SparseAssembler> sa = attach_sparse(run, c, L, KKORAK);
    c.NNPER = NNPER;
    c.IPRELM = iprelm;
    c.IFACT1v = sw.IFACT1;

    std::int64_t grown = 0;
    c.grow_profile = [&](std::int64_t nwk) {
      return grow_step_profile(u, arrays, c, sw, nwk) && (grown = nwk) > 0;
    };
    const bool preliminary = iprelm == 1 && sw.IBOUND == 1;
    if (preliminary) before.save(c.GNODE, c.CCORD, w.ints(LMAX), L - LMAX + 1);

    ITERAT(R, c);

    put_back_counts(w, ICTRL, counts, slices);
    // The numbering that needed a larger profile holds in the later steps.
    if (grown > ICTRL(ictrl::NWKF)) ICTRL(ictrl::NWKF) = static_cast<std::int32_t>(grown);

    // A preliminary run is followed by the real one: the state of the
    // previous step comes back, and the codes the flow-direction switching
    // left in ID (fields 1 and 2) become the codes of the real run.  The
    // global arrays go with each run.
    if (!preliminary) return;
    before.restore(c.GNODE, c.CCORD, w.ints(LMAX));
    if (R.FLWDIR) switched_codes(c.ICODE, c.ID, ICTRL(ictrl::NPT), codes, c.GNODE);
  }
}

}  // namespace flowfe
