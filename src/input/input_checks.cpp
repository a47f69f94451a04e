#include "input/input_checks.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/axis_rounding.hpp"
#include "core/card_reader.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "input/motion_layout.hpp"

namespace flowfe {

namespace {

// "0 OR 1", "0, 1 OR 2".
std::string alternatives(std::initializer_list<int> allowed) {
  std::string t;
  std::size_t i = 0;
  for (int v : allowed) {
    if (i > 0) t += i + 1 == allowed.size() ? " OR " : ", ";
    t += std::to_string(v);
    ++i;
  }
  return t;
}

}  // namespace

long line_of(const std::vector<long>& lines, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)]
                                                              : 0;
}

void check_switch(Units& units, const Card& card, std::string_view name, int value,
                  std::initializer_list<int> allowed) {
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return;
  input_fault(units, card,
              std::string(name) + " = " + std::to_string(value) + " IS NOT " +
                  alternatives(allowed));
}

void check_count_words(Units& units, std::int64_t lmax, std::int64_t ntot, std::int64_t words,
                       const CountField& count) {
  const std::int64_t need = (lmax | 1) + words;
  if (words > 0 && need > ntot)
    input_fault(units, count.card, count.line,
                std::string(count.name) + " = " + std::to_string(count.value) +
                    ": ITS ARRAYS NEED " + std::to_string(need) +
                    " WORDS OF MEMORY; THE WORK ARRAY HOLDS " + std::to_string(ntot));
}

std::int64_t alloc_for_count(Units& units, std::int64_t& lmax, std::int64_t ntot, std::int64_t n,
                             int kind, const CountField& count, int iunit) {
  check_count_words(units, lmax, ntot, n * kind, count);
  return WALLOC(units, lmax, n, kind, ntot, iunit);
}

namespace {

// The rounding of the radii of an axisymmetric mesh: a node on the axis
// written by a mesh generator may come out a few millionths of the mesh's
// radial extent off it.  The extent, not the size of the coordinates: the
// axial coordinate of a long pipe says nothing of how well its radii are
// written.
double axis_tolerance(RMat CORD, int np) {
  double lo = CORD(1, 1), hi = CORD(1, 1);
  for (int n = 2; n <= np; ++n) {
    lo = std::min(lo, CORD(1, n));
    hi = std::max(hi, CORD(1, n));
  }
  return axis_rounding(lo, hi);
}

// The part of the largest prescribed velocity below which a radial value
// on the axis is rounding of a zero.
constexpr double VELOCITY_ROUNDING = 1e-6;

bool axisymmetric_deck(const InputData& d) { return d.NETIP == 2 && d.INDAX == 1 && d.NP > 0; }

}  // namespace

void check_axisymmetric_radius(Units& units, Work& work, const InputData& d) {
  if (!axisymmetric_deck(d)) return;
  RMat CORD = rmat(work, d.LCORD, 3, d.NP);
  const double tolerance = axis_tolerance(CORD, d.NP);
  for (int n = 1; n <= d.NP; ++n) {
    if (!(CORD(1, n) < -tolerance)) continue;
    input_fault(units, "NODE", line_of(d.node_lines, n),
                "NODE " + std::to_string(n) + ": RADIUS X =" + real_text(CORD(1, n)) +
                    " IS NEGATIVE IN AN AXISYMMETRIC DECK (INDAX = 1 ON THE ELEMENT GROUP "
                    "CARD AT LINE " +
                    std::to_string(d.group_line) + "): X IS THE DISTANCE FROM THE AXIS");
  }
}

void check_axis_radial_velocity(Units& units, Work& work, const InputData& d) {
  // A heat-only analysis (INDFL = 2) builds no velocity.
  if (!axisymmetric_deck(d) || d.INDFL == 2) return;
  RMat CORD = rmat(work, d.LCORD, 3, d.NP);
  IMat ID = imat(work, d.LID, 11, d.NP);
  const double tolerance = axis_tolerance(CORD, d.NP);
  for (int n = 1; n <= d.NP; ++n) {
    if (ID(1, n) == 0 || std::fabs(CORD(1, n)) > tolerance) continue;
    input_fault(units, "NODE", line_of(d.node_lines, n),
                "NODE " + std::to_string(n) + " IS ON THE AXIS (X =" + real_text(CORD(1, n)) +
                    ") OF AN AXISYMMETRIC DECK (INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE " +
                    std::to_string(d.group_line) +
                    "), BUT ITS FIELD 1, THE RADIAL VELOCITY, IS FREE (CODE 0): THE RADIAL "
                    "VELOCITY ON THE AXIS MUST BE PRESCRIBED 0 (CODE 1)");
  }
  if (d.NUMZAD == 0) return;
  IMat NZAD = imat(work, d.LNZAD, 3, d.NUMZAD);
  RVec ZADVR = rvec(work, d.LZADVR, d.NUMZAD);
  // A radial value of rounding size (U cos(pi/2) written as 6.1E-17 U, or
  // a value computed in single precision) is a zero: the rounding is a
  // millionth of the largest velocity the deck prescribes.
  double largest = 0.0;
  for (int i = 1; i <= d.NUMZAD; ++i)
    if (NZAD(2, i) >= 1 && NZAD(2, i) <= 3) largest = std::max(largest, std::fabs(ZADVR(i)));
  for (int i = 1; i <= d.NUMZAD; ++i) {
    const int n = NZAD(1, i);
    if (NZAD(2, i) != 1 || !(std::fabs(ZADVR(i)) > VELOCITY_ROUNDING * largest) || n < 1 ||
        n > d.NP || std::fabs(CORD(1, n)) > tolerance)
      continue;
    input_fault(units, "PRESCRIBED VALUE", line_of(d.zad_lines, i - 1),
                "NODE " + std::to_string(n) + " IS ON THE AXIS (X =" + real_text(CORD(1, n)) +
                    ") OF AN AXISYMMETRIC DECK (INDAX = 1 ON THE ELEMENT GROUP CARD AT LINE " +
                    std::to_string(d.group_line) +
                    "), BUT ITS FIELD 1, THE RADIAL VELOCITY, IS PRESCRIBED" +
                    real_text(ZADVR(i), "(1X,1PE0.3)") +
                    ": THE RADIAL VELOCITY ON THE AXIS MUST BE PRESCRIBED 0 (OR A MILLIONTH OF "
                    "THE LARGEST PRESCRIBED VELOCITY AT MOST)");
  }
}

void check_basic_card(Units& units, const Card& card, const Switches& sw, const InputData& d) {
  if (d.NGET != 1)
    input_fault(units, card,
                "NGET = " + std::to_string(d.NGET) +
                    ": THIS PROGRAM READS ONE ELEMENT GROUP (NGET = 0 OR 1)");
  check_switch(units, card, "INDFL", d.INDFL, {0, 1, 2});
  check_switch(units, card, "IPENAL", d.IPENAL, {0, 1});
  check_switch(units, card, "IALE", sw.flags.IALE, {0, 1, 2});
  check_switch(units, card, "IBOUND", sw.IBOUND, {0, 1});
  check_switch(units, card, "IVTK", sw.IVTK, {0, 1});
  if (sw.NPRINT < 0)
    input_fault(units, card, "NPRINT = " + std::to_string(sw.NPRINT) + " IS NEGATIVE");
}

void check_control_card(Units& units, const Card& card, const Switches& sw, const InputData& d) {
  check_switch(units, card, "IALFA", sw.flags.IALFA, {0, 1, 2, 3});
  check_switch(units, card, "INDSC", sw.INDSC, {0, 1});
  check_switch(units, card, "IFORM", d.IFORM, {0, 1});
  if (d.MAXIT < 0)
    input_fault(units, card, "MAXIT = " + std::to_string(d.MAXIT) + " IS NEGATIVE");
  check_switch(units, card, "METOD", sw.flags.METOD, {0, 1, 2, 3, 4});
  check_switch(units, card, "MBAND", d.MBAND, {0, 1});
  check_switch(units, card, "IFACT1", sw.IFACT1, {0, 1});
  check_switch(units, card, "ISYMSK", sw.ISYMSK, {0, 1});
  check_switch(units, card, "ISPARS", sw.ISPARS, {0, 1});
  // EPSTR is the relative change a converged pass stays below: 1 or more
  // takes the first pass as converged (in a free deck "100" is 100, not the
  // 1.00 its columns give in a fixed one).  EPSTR 0 with EPSTA given is a
  // value of its own (the default does not replace it).
  if (!(d.EPSTA >= 0.0) || !std::isfinite(d.EPSTA))
    input_fault(units, card,
                "EPSTA =" + real_text(d.EPSTA) +
                    " IS NOT A TOLERANCE: A NEGATIVE ONE IS NEVER MET");
  if (!(d.EPSTR >= 0.0 && d.EPSTR < 1.0))
    input_fault(units, card,
                "EPSTR =" + real_text(d.EPSTR) +
                    (d.EPSTR >= 1.0 ? " IS NOT BELOW 1: A RELATIVE TOLERANCE OF 1 OR MORE TAKES "
                                      "THE FIRST PASS AS CONVERGED"
                                    : " IS NOT A TOLERANCE: A NEGATIVE ONE IS NEVER MET"));
}

void check_motion(Units& units, const Card& card, const Switches& sw, const InputData& d) {
  const Motion& m = sw.motion;
  check_switch(units, card, "IMOTN", m.IMOTN, {0, 1, 2, 3, 4, 5, 11});
  // The periodic laws divide by the period at every iteration of the run;
  // which of them a deck reaches follows the element family and the mode.
  const bool solid = d.NETIP == 3 || d.NETIP == 33;
  bool periodic = false;
  if (solid)
    periodic = m.IMOTN != 0;
  else if (d.NETIP == 2 || d.NETIP == 22)
    periodic = (m.IMOTN == 1 && d.NSTAC == 0 && !(m.KMOT6 == 1 && m.KMOT4 <= 0)) ||
               m.IMOTN == 5 || (m.IMOTN == 3 && m.KMOT1 > 1);
  if (periodic && !(m.TPER != 0.0 && std::isfinite(m.TPER)))
    input_fault(units, card,
                "MOTION MODE IMOTN = " + std::to_string(m.IMOTN) +
                    (m.IMOTN == 11 ? " READS NO MOTION CARD, BUT THE THREE-DIMENSIONAL LAW NEEDS "
                                     "A PERIOD TPER"
                                   : ": THE PERIOD TPER ON THE FIRST MOTION CARD IS " +
                                         std::string(m.TPER == 0.0 ? "ZERO" : "NOT A NUMBER")));
}

void check_motion_deck(Units& units, Work& work, const Switches& sw, const InputData& d) {
  const Motion& m = sw.motion;
  if (d.NETIP != 2) return;
  auto refuse = [&](const std::string& text) {
    input_fault(units, "ELEMENT GROUP", d.group_line,
                "MOTION MODE IMOTN = " + std::to_string(m.IMOTN) + ": " + text);
  };
  const bool mode1 = m.IMOTN != 0 && m.IMOTN != 2 && m.IMOTN != 3 && m.IMOTN != 4 &&
                     m.IMOTN != 5 && m.IMOTN != 11 && d.NSTAC == 0;
  if (mode1 && m.KMOT6 == 1 && m.KMOT4 > 0 && (m.KMOT4 > d.NUMZAD || m.KMOT4 > d.NP - 1))
    refuse("NMOVE = " + std::to_string(m.KMOT4) + " EXCEEDS THE PRESCRIBED VALUES (NUMZAD = " +
           std::to_string(d.NUMZAD) + ") OR THE NODES OF THE MESH LESS ONE");
  if (m.IMOTN == 3 && m.KMOT1 > 1 && d.NP - 2 * m.KMOT1 - 1 < 1)
    refuse("NJETN = " + std::to_string(m.KMOT1) + " NEEDS AT LEAST " +
           std::to_string(2 * m.KMOT1 + 2) + " NODES; NP = " + std::to_string(d.NP));
  std::error_code ec;
  if (m.IMOTN == 5 && d.NP >= 1 && !std::filesystem::is_regular_file("CONST.TXT", ec))
    refuse("THE LAW READS ITS COEFFICIENTS FROM \"CONST.TXT\", WHICH IS NOT IN THE FOLDER");
  check_motion_layout(units, work, sw, d);
}

void check_used_time_functions(Units& units, Work& work, const InputData& d,
                               const std::vector<long>& zad_lines) {
  if (d.NUMZAD == 0 || d.NTABFT == 0) return;
  IMat NZAD = imat(work, d.LNZAD, 3, d.NUMZAD);
  IVec ITFMA = ivec(work, d.LITFMA, d.NTABFT);
  for (int i = 1; i <= d.NUMZAD; ++i) {
    const int k = NZAD(3, i);
    if (k < 1 || k > d.NTABFT || ITFMA(k) >= 2) continue;
    input_fault(units, "PRESCRIBED VALUE", line_of(zad_lines, i - 1),
                "TIME FUNCTION " + std::to_string(k) + " (CARD AT LINE " +
                    std::to_string(line_of(d.function_lines, k)) + ") HAS " +
                    std::to_string(ITFMA(k)) + " POINT(S), IMAX; IT NEEDS AT LEAST 2");
  }
}

void check_prescribed_on_free(Units& units, Work& work, const InputData& d,
                              const std::vector<long>& zad_lines) {
  if (d.NUMZAD == 0) return;
  IMat NZAD = imat(work, d.LNZAD, 3, d.NUMZAD);
  IMat ID = imat(work, d.LID, 11, d.NP);
  for (int i = 1; i <= d.NUMZAD; ++i) {
    const int node = NZAD(1, i), field = NZAD(2, i);
    if (node < 1 || node > d.NP || field < 1 || field > 11 || ID(field, node) == 0) continue;
    input_fault(units, "PRESCRIBED VALUE", line_of(zad_lines, i - 1),
                "NODE " + std::to_string(node) + " FIELD " + std::to_string(field) +
                    " IS FREE (CODE 0 ON ITS NODE CARD, LINE " +
                    std::to_string(line_of(d.node_lines, node)) +
                    "): A PRESCRIBED VALUE THERE WOULD NOT BE ENFORCED");
  }
}

namespace {

// The transport models tell fluid (1) from wall (2) elements by the type
// word: a blank one would be neither, an element that builds nothing.
void check_transport_type_words(Units& units, IMat NEL, const Switches& sw, const InputData& d) {
  const bool typed = d.NDIM == 4 || (d.NETIP == 3 && d.NDIM == 8);
  if (sw.INDLDL == 0 || !typed) return;
  for (int e = 1; e <= d.NET; ++e)
    if (NEL(d.NDIM + 1, e) == 0)
      input_fault(units, "ELEMENT", line_of(d.element_lines, e),
                  "ELEMENT " + std::to_string(e) +
                      ": TYPE WORD 0 (BLANK); THE TRANSPORT MODEL (INDLDL = " +
                      std::to_string(sw.INDLDL) + ") NEEDS 1 (FLUID) OR 2 (WALL)");
}

// What the elements of the deck build at each node, for the refusal of a
// free code that no element gives an equation.
struct BuiltFields {
  bool plane = false;  // plane elements (NETIP = 2)
  // Plane decks: the last field the elements build.
  int plane_last = 5;
  // 3-D elements that build the pressure of some nodes only.
  bool solid = false;
  // 3-D transport model 1 on 8-node bricks: the transport fields in the
  // wall elements, the flow fields in the fluid elements.
  bool solid_transport = false;
  // Per node: 0 no element holds it; 1 only as a mid-side or centre node of a
  // plane element; 2 as a corner (a plane element builds the pressure of its
  // corners only).
  std::vector<char> use;
  std::vector<char> pressure, wall, fluid;  // per node, 1 where built
};

void mark_node_use(IMat NEL, const InputData& d, BuiltFields& b) {
  const int np = d.NP;
  b.use.assign(static_cast<std::size_t>(np) + 1, 0);
  for (int e = 1; e <= d.NET; ++e)
    for (int k = 1; k <= d.NDIM; ++k) {
      const int n = NEL(k, e);
      if (n < 1 || n > np) continue;
      char& u = b.use[static_cast<std::size_t>(n)];
      u = std::max<char>(u, (!b.plane || k <= 4) ? 2 : 1);
    }
}

// In three dimensions only transport model 1 on 8-node bricks (Newton
// scheme, fixed mesh) builds the transport fields, and only in the wall
// elements (type word 2): the fluid elements leave those rows empty, and
// the wall elements leave the flow rows (fields 1 to 4) empty.
void mark_wall_and_fluid(IMat NEL, const InputData& d, BuiltFields& b) {
  const int np = d.NP;
  b.wall.assign(static_cast<std::size_t>(np) + 1, 0);
  b.fluid.assign(static_cast<std::size_t>(np) + 1, 0);
  if (!b.solid_transport) return;
  for (int e = 1; e <= d.NET; ++e) {
    const int type = NEL(d.NDIM + 1, e);
    for (int k = 1; k <= d.NDIM; ++k) {
      const int n = NEL(k, e);
      if (n < 1 || n > np) continue;
      if (type == 2) b.wall[static_cast<std::size_t>(n)] = 1;
      if (type == 1) b.fluid[static_cast<std::size_t>(n)] = 1;
    }
  }
}

// Some three-dimensional elements build the pressure of some nodes only: the
// 21-node brick that of its 8 corners, the 10-node tetrahedron that of its 4
// corners, the 5-node one that of its 4 corners, or of the one node its type
// word names, and the 4-node one its one pressure, held by its first node.
void mark_solid_pressures(IMat NEL, const InputData& d, BuiltFields& b) {
  const int np = d.NP;
  b.pressure.assign(static_cast<std::size_t>(np) + 1, 0);
  if (!b.solid) return;
  for (int e = 1; e <= d.NET; ++e) {
    int corners = d.NDIM == 21 ? 8 : d.NDIM == 4 ? 1 : 4;
    const int named = d.NDIM == 5 ? NEL(d.NDIM + 1, e) : 0;
    if (named >= 1 && named <= np) {
      b.pressure[static_cast<std::size_t>(named)] = 1;
      corners = 0;
    }
    for (int k = 1; k <= corners; ++k) {
      const int n = NEL(k, e);
      if (n >= 1 && n <= np) b.pressure[static_cast<std::size_t>(n)] = 1;
    }
  }
}

BuiltFields built_fields(IMat NEL, const Switches& sw, const InputData& d) {
  BuiltFields b;
  b.plane = d.NETIP == 2;
  // The plane flow elements build fields 1, 2, 4 and 5; only the transport
  // models (INDLDL 1 and 2, with the Newton scheme on a fixed mesh) build the
  // transport fields, model 1 up to field 11 and model 2 up to field 9.
  if (sw.flags.METOD != 2 && sw.flags.METOD != 4 && sw.flags.IALE != 2)
    b.plane_last = sw.INDLDL == 1 ? 11 : sw.INDLDL == 2 ? 9 : 5;
  b.solid = d.NETIP == 3 && (d.NDIM == 4 || d.NDIM == 5 || d.NDIM == 10 || d.NDIM == 21);
  b.solid_transport =
      d.NETIP == 3 && d.NDIM == 8 && sw.INDLDL == 1 && sw.flags.METOD != 2 && sw.flags.IALE != 2;
  mark_node_use(NEL, d, b);
  mark_wall_and_fluid(NEL, d, b);
  mark_solid_pressures(NEL, d, b);
  return b;
}

// Why a plane deck builds no equation for field f of a node the elements use
// as `use` says ("" when it builds one).
std::string plane_field_not_built(const BuiltFields& b, int f, char use, const InputData& d) {
  if (f == 3) return "PLANE ELEMENTS BUILD NO FIELD 3 (Z VELOCITY)";
  if (f > b.plane_last)
    return "THE PLANE ELEMENTS OF THIS DECK BUILD NO FIELD " + std::to_string(f) +
           " (TRANSPORT FIELDS NEED INDLDL = 1 OR 2)";
  if (f == 4 && use == 1 && d.PENALT <= 0.0)
    return "PLANE ELEMENTS BUILD THE PRESSURE OF THEIR CORNER NODES ONLY";
  return "";
}

// Why a 3-D deck builds no equation for field f of node n ("" when it does).
std::string solid_field_not_built(const BuiltFields& b, int n, int f, const InputData& d) {
  const auto at = static_cast<std::size_t>(n);
  if (d.NETIP == 3 && f >= 6 && !b.solid_transport)
    return "THE 3-D ELEMENTS OF THIS DECK BUILD NO FIELD " + std::to_string(f) +
           " (TRANSPORT FIELDS NEED INDLDL = 1 ON 8-NODE BRICKS)";
  if (d.NETIP == 3 && f >= 6 && !b.wall[at])
    return "ONLY WALL ELEMENTS (TYPE WORD 2) BUILD THE TRANSPORT FIELDS, AND NONE USES THE NODE";
  if (b.solid_transport && f <= 4 && !b.fluid[at])
    return "ONLY FLUID ELEMENTS (TYPE WORD 1) BUILD THE FLOW FIELDS, AND NONE USES THE NODE";
  if (b.solid && f == 4 && d.PENALT < 1.0 && !b.pressure[at])
    return "THE " + std::to_string(d.NDIM) +
           "-NODE ELEMENTS OF THIS DECK BUILD NO PRESSURE AT THE NODE" +
           (d.NDIM == 4 ? " (EACH HOLDS ITS ONE PRESSURE AT ITS FIRST NODE)" : "");
  return "";
}

std::string field_not_built(const BuiltFields& b, int n, int f, const InputData& d) {
  const char use = b.use[static_cast<std::size_t>(n)];
  if (use == 0) return "NO ELEMENT USES THE NODE";
  return b.plane ? plane_field_not_built(b, f, use, d) : solid_field_not_built(b, n, f, d);
}

}  // namespace

void check_equations_built(Units& units, Work& work, const Switches& sw, const InputData& d) {
  IMat ID = imat(work, d.LID, 11, d.NP);
  IMat NEL = imat(work, d.LNEL, d.NDIM + 1, d.NET);
  check_transport_type_words(units, NEL, sw, d);
  const BuiltFields built = built_fields(NEL, sw, d);
  for (int n = 1; n <= d.NP; ++n)
    for (int f = 1; f <= 11; ++f) {
      if (ID(f, n) == 0) continue;
      const std::string why = field_not_built(built, n, f, d);
      if (why.empty()) continue;
      input_fault(units, "NODE", line_of(d.node_lines, n),
                  "NODE " + std::to_string(n) + " FIELD " + std::to_string(f) + " IS FREE, BUT " +
                      why + ": NO EQUATION WOULD BE BUILT THERE");
    }
}

}  // namespace flowfe
