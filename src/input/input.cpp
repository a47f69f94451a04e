#include "input/input.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "core/card_reader.hpp"
#include "core/console_files.hpp"
#include "core/file_identity.hpp"
#include "core/run_guards.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "input/control_cards.hpp"
#include "input/element_cards.hpp"
#include "input/input_checks.hpp"
#include "input/load_cards.hpp"
#include "input/mesh_conformity.hpp"
#include "input/node_cards.hpp"
#include "output/mesh_records.hpp"
#include "output/step_files.hpp"
#include "schemes/idv_save.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/skyline_layout.hpp"

namespace flowfe {

namespace {

// The count of the last counted cards before the end card, as the refusal of
// a card found in its place names it.
std::string last_count(Work& w, const InputData& d) {
  if (d.NUMST > 0) return "NUMST = " + std::to_string(d.NUMST);
  if (d.NTABFT > 0) {
    IVec ITFMA = ivec(w, d.LITFMA, d.NTABFT);
    int last = d.NTABFT;
    long at = 0;
    for (int k = 1; k <= d.NTABFT; ++k)
      if (static_cast<std::size_t>(k) < d.function_lines.size() &&
          d.function_lines[static_cast<std::size_t>(k)] > at) {
        at = d.function_lines[static_cast<std::size_t>(k)];
        last = k;
      }
    return "IMAX = " + std::to_string(ITFMA(last)) + " OF TIME FUNCTION " + std::to_string(last) +
           " (NUMST = 0)";
  }
  return "NTABFT = 0 AND NUMST = 0";
}

// A mixed deck on the skyline path whose node-order numbering would put a
// pressure before every velocity of its elements (the profile factorisation
// then meets a zero pivot there) numbers every pressure after the velocities
// of its elements, as MBAND = 1 does, and says so in the listing.  Any other
// order keeps the profile of the node order; a zero pressure pivot that it
// meets all the same is mended by the pass solvers
// (solvers/pressure_order.hpp).  The fractional step and the segregated
// scheme number their own systems; the 4- and 8-node elements carry no
// stable pressure, and a zero pivot of theirs is a singular system.
void delay_first_pressures(Units& u, Switches& sw, const InputData& d,
                           const ElementNodes& elements, IMat ICODE) {
  if (sw.MBAND == 1 || sw.ISPARS == 1 || d.PENALT > 1.0) return;
  if (!corner_pressure_element(d.NETIP, d.NDIM)) return;
  if (sw.flags.METOD == 2 || sw.flags.METOD == 4) return;
  const int node = pressure_before_velocities(ICODE, d.NP, elements);
  if (node == 0) return;
  u.write(IIZLAZ,
          "(/,/,6X,'THE PRESSURE OF NODE',I8,' WOULD BE NUMBERED BEFORE EVERY VELOCITY OF ITS "
          "ELEMENTS:',/,6X,'EACH PRESSURE IS NUMBERED AFTER THE VELOCITIES OF ITS ELEMENTS "
          "(AS WITH MBAND = 1)',/)",
          {node});
  sw.MBAND = 1;
}

}  // namespace

void set_deck_defaults(Switches& sw) {
  sw.IALE() = 0;
  sw.LANG = 1;
  sw.IDEBUG = 0;
  sw.INDFOR = 2;
}

std::string read_whole_deck(Units& u, Work& w, Switches& sw, InputData& d, std::int64_t& LMAX,
                            DeckLines* lines) {
  set_deck_defaults(sw);
  std::string title = RDHEAD(u, IULAZ, IIZLAZ);
  RDFORM(u, IULAZ, IIZLAZ, sw);
  read_deck_cards(u, w, sw, d, LMAX, lines);
  return title;
}

void read_deck_cards(Units& u, Work& w, Switches& sw, InputData& d, std::int64_t& LMAX,
                     DeckLines* lines) {
  const std::int64_t ntot = w.ntot();
  // Each array of the cards is sized by a count; one that does not fit names it.
  auto alloc = [&](std::int64_t n, int kind, const CountField& count) {
    return alloc_for_count(u, LMAX, ntot, n, kind, count, IIZLAZ);
  };
  RDBASC(u, IULAZ, IIZLAZ, sw, d);
  RDCTRL(u, IULAZ, IIZLAZ, sw, d);
  RDREST(u, IULAZ, IIZLAZ, sw, d);

  const CountField nper{"BASIC DATA", d.basic_line, "NPER", d.NPER};
  d.LVREME = alloc(d.NPER, 2, nper);
  d.LNTABF = alloc(d.NPER, 1, nper);
  RDSTEP(u, w, IULAZ, IIZLAZ, d);

  const std::int64_t np = d.NP;
  // The nodal arrays of the input stage take about 85 words a node.
  const CountField nodes{"BASIC DATA", d.basic_line, "NP", d.NP};
  check_count_words(u, LMAX, ntot, 85 * np, nodes);
  d.LID = alloc(11 * np, 1, nodes);
  d.LCORD = alloc(3 * np, 2, nodes);
  d.LICODE = alloc(11 * np, 1, nodes);
  sw.LICODE = static_cast<long>(d.LICODE);
  if (lines) lines->before_nodes = u.line_number(IULAZ);
  RDNODE(u, w, IULAZ, IIZLAZ, sw, d);
  if (lines) lines->last_node = u.line_number(IULAZ);

  RDGRUP(u, IULAZ, IIZLAZ, sw, d);
  NDESCD(d.NDIM, d.NP2DMX, d.NDES, d.NETIP);
  d.LNEL = alloc(static_cast<std::int64_t>(d.NDIM + 1) * d.NET, 1,
                 {"ELEMENT GROUP", d.group_line, "NET", d.NET});
  RDELEM(u, w, IULAZ, IIZLAZ, d);
  RDMATR(u, IULAZ, IIZLAZ, sw, d);

  sw.MBAND = d.MBAND;
  {
    ElementNodes elements;
    if (d.NET > 0) elements = {imat(w, d.LNEL, d.NDIM + 1, d.NET), d.NET, d.NDIM};
    delay_first_pressures(u, sw, d, elements, imat(w, d.LICODE, 11, np));
    if (sw.MBAND == 1) NUMPRL(imat(w, d.LID, 11, np), d.NEQF, d.NP, d.PENALT, elements);
  }

  RDNZST(u, IULAZ, IIZLAZ, d);
  const CountField numzad{"PRESCRIBED VALUE COUNT", d.zad_count_line, "NUMZAD", d.NUMZAD};
  d.LNZAD = alloc(3 * static_cast<std::int64_t>(d.NUMZAD), 1, numzad);
  d.LZADVR = alloc(d.NUMZAD, 2, numzad);
  RDZAD(u, w, IULAZ, IIZLAZ, d, d.zad_lines);
  check_repeated_prescribed(u, w, d, d.zad_lines);

  RDINIT(u, IULAZ, IIZLAZ, d);
  RDNTF(u, IULAZ, IIZLAZ, d);
  check_zad_functions(u, w, d, d.zad_lines);
  d.LTABF = alloc(2 * static_cast<std::int64_t>(d.NTABFT) * d.MAXTFT, 2,
                  {"TIME FUNCTION COUNT", d.function_count_line, "NTABFT * MAXTFT",
                   static_cast<long long>(d.NTABFT) * d.MAXTFT});
  d.LITFMA =
      alloc(d.NTABFT, 1, {"TIME FUNCTION COUNT", d.function_count_line, "NTABFT", d.NTABFT});
  RDTABF(u, w, IULAZ, IIZLAZ, d);

  d.LNGPSI = alloc(8 * static_cast<std::int64_t>(d.NUMST), 1,
                   {"PRESCRIBED VALUE COUNT", d.zad_count_line, "NUMST", d.NUMST});
  RDSURF(u, w, IULAZ, IIZLAZ, d, sw.INDLDL);

  RDEND(u, IULAZ, last_count(w, d));
}

namespace {

// The first cards of the deck (up to the periods), read through the input
// stage's own readers with every message silenced; `ok` false when they do
// not read (the input stage then says why).
struct DeckPreview {
  bool ok = false;
  int IREST = 0, NPRINT = 0, IVTK = 0, INDSC = 0, INIUNV = 0, NSTEPS = 0;
  bool own_vtk_steps = false;  // VTK files named after the graphics file
};

// The words of the work array the preview reads the first cards into.
constexpr std::int64_t PREVIEW_WORDS = 200000;

DeckPreview preview_deck(Units& units, const std::string& deck) {
  DeckPreview p;
  std::ostringstream quiet;
  std::istringstream none;
  std::unique_ptr<Run> made;
  try {
    made = std::make_unique<Run>(PREVIEW_WORDS);
  } catch (const std::bad_alloc&) {
    no_memory_for(units, "THE WORK ARRAY OF " + std::to_string(PREVIEW_WORDS) + " WORDS",
                  static_cast<double>(PREVIEW_WORDS) * 4,
                  " THAT READS THE FIRST CARDS OF THE DECK");
  }
  Run& pre = *made;
  Units& u = pre.units;
  u.set_console(&quiet, &none);
  try {
    u.open_read(IULAZ, deck);
    u.open(IIZLAZ, "/dev/null");
    Switches& sw = pre.sw;
    InputData d;
    set_deck_defaults(sw);
    RDHEAD(u, IULAZ, IIZLAZ);
    RDFORM(u, IULAZ, IIZLAZ, sw);
    RDBASC(u, IULAZ, IIZLAZ, sw, d);
    RDCTRL(u, IULAZ, IIZLAZ, sw, d);
    RDREST(u, IULAZ, IIZLAZ, sw, d);
    std::int64_t lmax = 1;
    d.LVREME = WALLOC(u, lmax, d.NPER, 2, pre.work.ntot(), IIZLAZ);
    d.LNTABF = WALLOC(u, lmax, d.NPER, 1, pre.work.ntot(), IIZLAZ);
    RDSTEP(u, pre.work, IULAZ, IIZLAZ, d);
    IVec NKORP = ivec(pre.work, d.LNTABF, d.NPER);
    long steps = 0;
    for (int i = 1; i <= d.NPER; ++i) steps += std::max(NKORP(i), 0);
    p = {true,
         d.IREST,
         sw.NPRINT,
         sw.IVTK,
         sw.INDSC,
         sw.INIUNV,
         static_cast<int>(std::min<long>(steps, 1'000'000'000L)),
         sw.own_vtk_steps};
  } catch (const std::exception&) {
    p.ok = false;
  }
  u.close_all(false);
  return p;
}

}  // namespace

std::vector<std::string> plan_run_files(Units& u, FileNames& names) {
  const std::string deck = names.FILINP;
  const DeckPreview p = preview_deck(u, deck);
  if (!p.ok) return {};
  std::vector<std::string> inputs = {deck};
  if (p.INIUNV == 1) inputs.push_back("INITIAL.UNV");  // read by the check too
  std::error_code ec;
  if (std::filesystem::exists("ZIZUVI", ec)) inputs.push_back("ZIZUVI");
  names.busy = inputs;
  if (p.IREST != 1) return {};  // a check writes no per-step file
  // IVTK 1 without a print interval: VTK files named after the graphics
  // file, asked about with it (OTVOUT).
  names.graphics_steps = p.own_vtk_steps;
  names.graphics_last = p.NSTEPS;
  // The print interval of the ZUVEnnnn files (0: none).
  const int nprint = p.own_vtk_steps ? 0 : p.NPRINT;
  if (nprint != 0 && p.INDSC == 0) {
    // The step files go into the working folder: one this user cannot
    // write is named now, not at the first print step.
    if (const std::string why = unwritable_reason("ZUVE0001.UNV"); !why.empty()) {
      const std::string text =
          "THE STEP FILES ZUVEnnnn CANNOT BE WRITTEN INTO THE WORKING FOLDER: " + why +
          ": RUN STOPPED";
      u.write_list(SCREEN, {text});
      stop_run(text);
    }
    names.steps = {std::abs(nprint), p.NSTEPS, p.IVTK == 1};
    for (const std::string& in : inputs) {
      if (!is_series_file(names.steps, in)) continue;
      const std::string text = "FILE " + in +
                               " IS IN USE BY THIS RUN: IT IS AN INPUT, AND "
                               "STEP " +
                               std::to_string(series_step(in)) +
                               " WOULD WRITE ITS RESULTS UNDER "
                               "THAT NAME; RENAME THE INPUT";
      u.write_list(SCREEN, {text});
      stop_run(text);
    }
  }
  return ask_earlier_series(u, nprint, p.INDSC, IIZLAZ, inputs);
}

namespace {

// The switches a deck starts from, the files of the run, the heading cards
// and the deck's cards.  Before any output is opened: what the run will read
// and write, from the first cards of the deck, and the question on the files
// of an earlier series.  Every file is acted on only at the hand-over, when
// the first step is whole (Units::step_whole): the listing and the graphics
// file are staged.
void read_input_deck(Run& run, InputData& d, std::int64_t& LMAX) {
  Units& u = run.units;
  Switches& sw = run.sw;
  set_deck_defaults(sw);  // the dialogue already reads them

  FileNames names;
  if (run.lock_folder) names.locks = &run.locks;
  OTVORI(u, sw, IULAZ, names);
  run.earlier_series = plan_run_files(u, names);
  u.remove_at_hand_over(run.earlier_series);
  OTVOUT(u, sw, IIZLAZ, IGRAF, names);
  BANNER(u, IIZLAZ);
  run.title = read_whole_deck(u, run.work, sw, d, LMAX);
}

// The mesh to the graphics file: coordinates, boundary codes and elements,
// whole on disk before the first step.
void write_mesh_graphics(Units& u, Work& w, const Switches& sw, const InputData& d) {
  TGRAFC(u, sw, w.reals(d.LCORD), d.NP, IGRAF);
  TGRBFC(u, sw, d.NP, IGRAF, w.ints(d.LID));
  TGRELE(u, w.ints(d.LNEL), d.NDIM, d.NET, 1, IGRAF, d.NETIP, d.NDIM, w.ints(d.LNGPSI), d.NUMST);
  u.flush(IGRAF);
}

// The arrays of the flow system in WORK: the skyline addresses and the
// profile length for the solver the switches choose, the velocity numbers
// of the fractional-step scheme, and the nodal arrays of the steps.
void reserve_flow_arrays(Units& u, Work& w, Switches& sw, InputData& d, std::int64_t& LMAX) {
  const std::int64_t ntot = w.ntot();
  const std::int64_t np = d.NP;
  auto alloc = [&](std::int64_t n, int kind) { return WALLOC(u, LMAX, n, kind, ntot, IIZLAZ); };
  // MAXA always has room for two entries (the symmetric layout writes MAXA(2)).
  d.LMAXA = alloc(std::max<std::int64_t>(static_cast<std::int64_t>(d.NEQF) + 1, 2), 1);
  d.LMHT = alloc(d.NEQF, 1);
  // The schemes of METOD 2 and 4 assemble and solve their own skyline
  // systems (unsymmetric and symmetric profile) whatever the solver switches.
  if (sw.METOD() == 2 || sw.METOD() == 4) {
    if (sw.ISYMSK == 1 || sw.ISPARS == 1)
      input_warning(u,
                    "WARNING: METOD = " + std::to_string(sw.METOD()) +
                        " SOLVES ITS OWN SKYLINE SYSTEMS: ISYMSK = " + std::to_string(sw.ISYMSK) +
                        " AND ISPARS = " + std::to_string(sw.ISPARS) + " ARE SWITCHED OFF");
    sw.ISYMSK = 0;
    sw.ISPARS = 0;
  }
  // The fractional-step scheme keeps its velocity numbers apart whether or not
  // the mesh moves: it needs them to tell free from prescribed components.
  if (sw.METOD() == 2) {
    d.LIDVEL = alloc(3 * np, 1);
    IDVSAV(w.ints(d.LIDVEL), w.ints(d.LID), d.NP, d.NEQF);
  } else {
    d.LIDVEL = LMAX;
  }
  std::int64_t nwk = 0;
  if (sw.ISYMSK == 1)
    MAXASY(w.ints(d.LMAXA), w.ints(d.LMHT), w.ints(d.LID), w.ints(d.LNEL), d.NET, d.NDIM, d.NEQF,
           nwk, 11);
  else
    MAXATE(w.ints(d.LMAXA), w.ints(d.LMHT), w.ints(d.LID), w.ints(d.LNEL), d.NET, d.NDIM, d.NEQF,
           nwk, 11, d.NDIM + 1, u, sw);
  d.NWKF = static_cast<int>(nwk);

  d.LTT1 = alloc(d.NEQF, 2);
  d.LTT10 = alloc(d.NEQF, 2);
  d.IDPRIT = IDPRCD(d.PENALT, d.NETIP, d.NDIM);

  d.LCCORD = alloc(3 * np, 2);
  d.LSPAR1 = LMAX;

  d.LINDEL = alloc(np, 1);
  d.LNODV = alloc(static_cast<std::int64_t>(d.NETIP) * np, 2);
  d.LGNODE = alloc(22 * np, 2);
}

// The state of the first step (INISTA) and the control block of the run
// (CTLSET).
void start_state(Units& u, Work& w, Switches& sw, const InputData& d, std::int64_t LINT,
                 std::int64_t LREAL, std::int64_t& LMAX) {
  const std::int64_t np = d.NP;
  InistaArgs a;
  a.CORD = rmat(w, d.LCORD, 3, np);
  a.CCORD = rmat(w, d.LCCORD, 3, np);
  a.NEL = imat(w, d.LNEL, d.NDIM + 1, d.NET);
  a.TT1 = rvec(w, d.LTT1, d.NEQF);
  a.INDEL = ivec(w, d.LINDEL, np);
  a.NODV = rmat(w, d.LNODV, d.NETIP, np);
  a.GNODE = rarr3(w, d.LGNODE, 2, 11, np);
  a.ID = imat(w, d.LID, 11, np);
  a.NET = d.NET;
  a.NP = d.NP;
  a.NEQF = d.NEQF;
  a.NDIM = d.NDIM;
  a.NETIP = d.NETIP;
  int kkorak = 0;
  double vvreme = 0.0;
  INISTA(u, sw, a, kkorak, vvreme);

  CTLSET(w, LINT, LREAL, d, LMAX, kkorak, vvreme);
}

}  // namespace

void INPUT(Run& run, std::int64_t LINT, std::int64_t LREAL, std::int64_t& LMAX) {
  Units& u = run.units;
  Work& w = run.work;
  Switches& sw = run.sw;

  InputData d;
  read_input_deck(run, d, LMAX);
  // The tools read decks whose mesh is still to be made; an analysis needs
  // every element in shape.
  check_read_deck(u, w, sw, d);
  ZATVOF(u, sw, 0, 0, IULAZ);
  write_mesh_graphics(u, w, sw, d);

  // A check-only deck (IREST = 0) goes on through every check that a run
  // makes before its first step; the start-up stops it there.
  run.check_only = d.IREST == 0;
  run.option_lines = {d.basic_line, d.control_line, d.group_line, d.material_line,
                      d.transport2_line};
  input_warnings(u, w, sw, d);

  reserve_flow_arrays(u, w, sw, d, LMAX);
  start_state(u, w, sw, d, LINT, LREAL, LMAX);
}

void check_read_deck(Units& units, Work& work, const Switches& sw, const InputData& d) {
  check_axisymmetric_radius(units, work, d);
  check_element_shapes(units, work, d);
  check_mesh_conformity(units, work, d);
  check_equations_built(units, work, sw, d);
  check_axis_radial_velocity(units, work, d);
  check_motion_deck(units, work, sw, d);
  check_prescribed_on_free(units, work, d, d.zad_lines);
  check_used_time_functions(units, work, d, d.zad_lines);
}

void input_warnings(Units& units, Work& work, const Switches& sw, const InputData& d) {
  if (d.PENALT > 0.0 && d.PENALT < 1.0) {
    IMat ID = imat(work, d.LID, 11, d.NP);
    bool pressure = false;
    for (int n = 1; n <= d.NP && !pressure; ++n) pressure = ID(4, n) != 0;
    if (pressure) {
      input_warning(units, "WARNING: PENALT =" + real_text(d.PENALT) +
                               " IS BETWEEN 0 AND 1 WITH PRESSURE EQUATIONS: THE PRESSURE "
                               "COMES OUT HALVED");
    }
  }
  if (sw.flags.IALFA == 2 && d.NSTAC == 1)
    input_warning(units,
                  "WARNING: IALFA = 2 ON A STEADY RUN (NSTAC = 1): A STEADY STEP HAS NO "
                  "PREVIOUS LEVEL; IT IS SOLVED AS WITH IALFA = 1");
}

void INISTA(Units& units, Switches& sw, const InistaArgs& a, int& KKORAK, double& VVREME) {
  KKORAK = 0;
  VVREME = 0.0;
  for (int node = 1; node <= a.NP; ++node) {
    for (int k = 1; k <= a.NETIP; ++k) a.NODV(k, node) = 0.0;
    for (int k = 1; k <= 3; ++k) a.CCORD(k, node) = a.CORD(k, node);
    a.INDEL(node) = 0;
    for (int f = 1; f <= 6; ++f) {
      a.GNODE(1, f, node) = 0.0;
      a.GNODE(2, f, node) = 0.0;
    }
  }
  if (a.NETIP == 3) {
    // A node is fixed when it has no velocity equation; a hexahedron face
    // (HFACE, shape_topology.hpp) whose four nodes are all fixed counts once
    // for each of them.
    const int npos = std::min(8, a.NDIM);
    for (int e = 1; e <= a.NET; ++e) {
      std::array<bool, 9> fixed{};
      for (int p = 1; p <= npos; ++p) {
        const int n = a.NEL(p, e);
        fixed[static_cast<std::size_t>(p)] =
            a.ID(1, n) == 0 && a.ID(2, n) == 0 && a.ID(3, n) == 0;
      }
      for (const auto& f : HFACE) {
        bool all = true;
        for (int p : f) all = all && fixed[static_cast<std::size_t>(p)];
        if (all)
          for (int p : f) a.INDEL(a.NEL(p, e)) += 1;
      }
    }
  } else {
    for (int e = 1; e <= a.NET; ++e) {
      bool any = false;
      for (int p = 1; p <= std::min(4, a.NDIM); ++p) {
        const int n = a.NEL(p, e);
        any = any || a.ID(1, n) != 0 || a.ID(2, n) != 0;
      }
      if (any)
        for (int p = 1; p <= a.NDIM; ++p) a.INDEL(a.NEL(p, e)) += 1;
    }
  }
  for (int i = 1; i <= a.NEQF; ++i) a.TT1(i) = 0.0;
  if (sw.INIUNV == 1) RDIUNV(units, a.GNODE, a.NP, sw.TSTART);
}

void RDIUNV(Units& units, RArr3 GNODE, int NP, double& TSTART) {
  units.open_read(88, "INITIAL.UNV");
  units.read_list(88, {TSTART});
  // Every node once: NP records of distinct nodes 1 to NP leave none out.
  std::vector<long> given(static_cast<std::size_t>(NP) + 1, 0);
  int repeat_node = 0;
  long repeat_line = 0, repeat_first = 0;
  for (int i = 1; i <= NP; ++i) {
    int n = 0;
    units.read(88, "(I10)", {n});
    const long line = units.line_number(88);
    if (n < 1 || n > NP)
      input_fault(units, "INITIAL.UNV NODE", line, outside("NODE NUMBER", n, 1, NP));
    if (given[static_cast<std::size_t>(n)] != 0 && repeat_line == 0) {
      repeat_node = n;
      repeat_line = line;
      repeat_first = given[static_cast<std::size_t>(n)];
    }
    given[static_cast<std::size_t>(n)] = line;
    double t = 0.0;
    units.read_list(88, {t});
    GNODE(1, 5, n) = t;
    GNODE(2, 5, n) = t;
  }
  if (repeat_line != 0) {
    int never = 1;
    while (never <= NP && given[static_cast<std::size_t>(never)] != 0) ++never;
    input_fault(units, "INITIAL.UNV NODE", repeat_line,
                "NODE " + std::to_string(repeat_node) + " IS ALREADY GIVEN AT LINE " +
                    std::to_string(repeat_first) + "; NODE " + std::to_string(never) +
                    " IS NOT GIVEN");
  }
  units.close(88);
}

void CTLSET(Work& work, std::int64_t LINT, std::int64_t LREAL, const InputData& d,
            std::int64_t LMAX, int KKORAK, double VVREME) {
  std::int32_t* ic = work.ints(LINT);
  const std::array<std::int64_t, 46> v = {
      d.LVREME, d.LNTABF, d.LID,    d.LCORD,  d.LNEL,   d.LNZAD, d.LZADVR,    d.LTABF,
      d.LITFMA, d.LNGPSI, d.LMAXA,  d.LMHT,   d.LTT1,   d.LTT10, d.LCCORD,    d.LSPAR1,
      d.LSPAR1, d.LSPAR1, d.LSPAR1, d.LINDEL, d.LNODV,  LMAX,    work.ntot(), d.MAXIT,
      d.NETIP,  IULAZ,    IIZLAZ,   d.INDAMI, d.NUMZAD, d.NP,    d.NDIM,      d.NUMST,
      d.NEQF,   d.NWKF,   d.NET,    d.NPER,   d.NTABFT, d.NDES,  d.IDPRIT,    d.IFORM,
      d.NSTAC,  d.INDAX,  KKORAK,   d.IPENAL, d.LIDVEL, d.LGNODE};
  for (std::size_t k = 0; k < v.size(); ++k) ic[k] = static_cast<std::int32_t>(v[k]);
  double* rc = work.reals(LREAL);
  const std::array<double, 11> r = {d.DENS,  d.SPECH, d.CONDUC, d.EPSTR,  d.AMI, d.BETA,
                                    d.TETA0, d.GX,    d.GY,     d.PENALT, VVREME};
  std::copy(r.begin(), r.end(), rc);
}

}  // namespace flowfe
