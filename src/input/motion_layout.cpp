#include "input/motion_layout.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/axis_rounding.hpp"
#include "core/card_reader.hpp"
#include "core/switches.hpp"
#include "core/work.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "input/input_checks.hpp"
#include "input/input_data.hpp"
#include "motion/motion_data.hpp"

namespace flowfe {

namespace {

std::string num(long v) { return std::to_string(v); }

// What the checks of one deck read: its nodes, their codes and the motion.
struct Layout {
  Units& units;
  const InputData& d;
  const MotionItems m;
  RMat CORD;
  IMat ID;
  IMat NEL;
  double axis = 0.0;  // within this distance of x = 0 a node is on the axis

  double x(int n) const { return CORD(1, n); }
  double y(int n) const { return CORD(2, n); }
  bool on_axis(int n) const { return std::fabs(CORD(1, n)) <= axis; }
  bool prescribed(int field, int n) const { return ID(field, n) == 0; }
  std::string mode() const { return "MOTION MODE IMOTN = " + num(m.IMOTN()) + ": "; }

  // A refusal at the card of node n.
  [[noreturn]] void at_node(int n, const std::string& text) const {
    input_fault(units, "NODE", line_of(d.node_lines, n), mode() + text);
  }
  // A refusal at the second motion card (NMOVE, NJETN).
  [[noreturn]] void at_motion_card(const std::string& text) const {
    input_fault(units, "SECOND MOTION", d.motion2_line, mode() + text);
  }
  [[noreturn]] void at_group_card(const std::string& text) const {
    input_fault(units, "ELEMENT GROUP", d.group_line, mode() + text);
  }
};

std::string x_text(const Layout& L, int n) { return "X =" + real_text(L.x(n)); }

// ---------------------------------------------------------------------------
// The walls that the radial motion sweeps.

// A boundary side of an element: its corners (the lesser first), the element
// and its mid-side node (0 on a 4-node element).
struct Side {
  int a = 0, b = 0, element = 0, mid = 0;
};

std::vector<Side> boundary_sides(const Layout& L) {
  const InputData& d = L.d;
  std::vector<Side> all;
  all.reserve(4 * static_cast<std::size_t>(d.NET));
  for (int e = 1; e <= d.NET; ++e)
    for (std::size_t s = 0; s < 4; ++s) {
      const MidNode& side = QUAD9_MIDS[s];  // the sides in the order of their mid nodes
      const int a = L.NEL(side.corners[0], e), b = L.NEL(side.corners[1], e);
      all.push_back({std::min(a, b), std::max(a, b), e, d.NDIM == 9 ? L.NEL(side.node, e) : 0});
    }
  std::sort(all.begin(), all.end(),
            [](const Side& p, const Side& q) { return p.a != q.a ? p.a < q.a : p.b < q.b; });
  std::vector<Side> outer;
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i + 1;
    while (j < all.size() && all[j].a == all[i].a && all[j].b == all[i].b) ++j;
    if (j == i + 1) outer.push_back(all[i]);
    i = j;
  }
  return outer;
}

// Per node, the element of a boundary side through it that the radial
// motion moves across the flow (0: none): a side with an extent along y,
// whose nodes move with x unless they are on the axis.
std::vector<int> swept_wall_nodes(const Layout& L) {
  std::vector<int> wall(static_cast<std::size_t>(L.d.NP) + 1, 0);
  for (const Side& s : boundary_sides(L)) {
    const double dx = L.x(s.b) - L.x(s.a), dy = L.y(s.b) - L.y(s.a);
    if (!(std::fabs(dy) > AXIS_ROUNDING * std::hypot(dx, dy))) continue;
    for (int n : {s.a, s.b, s.mid})
      if (n >= 1 && n <= L.d.NP && wall[static_cast<std::size_t>(n)] == 0)
        wall[static_cast<std::size_t>(n)] = s.element;
  }
  return wall;
}

// Node n of a swept wall, on a side of element e, is not the last of its
// group of g nodes.
[[noreturn]] void refuse_wall_node(const Layout& L, int n, int e, int g,
                                   const std::string& what) {
  const int first = (n - 1) / g * g + 1;
  L.at_node(n, "NODE " + num(n) + " LIES ON A WALL THAT THE MOTION MOVES (A BOUNDARY SIDE OF " +
                   "ELEMENT " + num(e) + ", CARD AT LINE " + num(line_of(L.d.element_lines, e)) +
                   ") WITH ITS RADIAL VELOCITY, FIELD 1, PRESCRIBED, BUT IT IS NOT THE LAST "
                   "NODE OF ITS " +
                   what + " OF " + num(g) + " NODES (NODES " + num(first) + " TO " +
                   num(std::min(first + g - 1, L.d.NP)) +
                   "): THE LAW GIVES THE WALL VELOCITY TO THE LAST NODE OF EACH " + what +
                   " ONLY, AND THE FLOW WOULD PASS THROUGH THIS NODE'S WALL");
}

// Every node of a swept wall whose radial velocity is prescribed, off the
// axis, is the last of its group of `g` consecutive nodes (`what`, "ROW" or
// "BLOCK"): the law gives the wall velocity to that node alone, and a
// prescribed velocity that does not follow the wall lets the flow through it.
void check_wall_nodes_end_groups(const Layout& L, int g, const std::string& what) {
  const std::vector<int> wall = swept_wall_nodes(L);
  for (int n = 1; n <= L.d.NP; ++n) {
    const int e = wall[static_cast<std::size_t>(n)];
    if (e != 0 && n % g != 0 && L.prescribed(1, n) && !L.on_axis(n))
      refuse_wall_node(L, n, e, g, what);
  }
}

// ---------------------------------------------------------------------------
// Mode 2: rows of NMOVE + 1 nodes from the axis to the wall.

void check_row_count(const Layout& L) {
  const long n = L.m.NMOVE(), np = L.d.NP, row = n + 1;
  const std::string rows = "NMOVE = " + num(n) + " (FIELD 1) GIVES ROWS OF " + num(row);
  if (n < 1)
    L.at_motion_card(rows +
                     " NODE(S): EACH ROW RUNS FROM ITS NODE ON THE AXIS TO ITS WALL NODE, SO "
                     "NMOVE, THE NODE INTERVALS OF A ROW, IS AT LEAST 1");
  if (row > np) L.at_motion_card(rows + " NODES; THE MESH HAS NP = " + num(np));
  if (np % row != 0)
    L.at_motion_card(rows + " NODES, WHICH DO NOT DIVIDE NP = " + num(np) + " (" + num(np / row) +
                     " ROWS AND " + num(np % row) +
                     " NODE(S) LEFT OVER): NP IS A MULTIPLE OF NMOVE + 1");
}

// Row r of nodes first..first+n: from the axis outward to its wall node.
void check_row(const Layout& L, int r) {
  const int n = L.m.NMOVE(), first = (r - 1) * (n + 1) + 1, wall = r * (n + 1);
  const std::string row = "ROW " + num(r) + " OF NMOVE + 1 = " + num(n + 1) + " NODES (NODES " +
                          num(first) + " TO " + num(wall) + ")";
  const std::string rule =
      ": MOTION MODE 2 NUMBERS EACH ROW FROM ITS NODE ON THE AXIS X = 0 (FIRST) OUTWARD TO "
      "ITS WALL NODE (LAST)";
  if (!L.on_axis(first)) {
    bool inward = L.on_axis(wall);
    for (int k = first + 1; k <= wall && inward; ++k)
      inward = std::fabs(L.x(k)) < std::fabs(L.x(k - 1));
    if (inward)
      L.at_node(first, "NODE " + num(first) + " STARTS " + row + " AT " + x_text(L, first) +
                           " AND NODE " + num(wall) +
                           " ENDS IT ON THE AXIS, NUMBERED FROM THE WALL TO THE AXIS" + rule);
    L.at_node(first, "NODE " + num(first) + " STARTS " + row + " AT " + x_text(L, first) +
                         ", OFF THE AXIS" + rule);
  }
  // Outward: away from the axis on the wall's side (a plane deck may have
  // its wall at x < 0).
  const double side = L.x(wall) < 0.0 ? -1.0 : 1.0;
  int k = first + 1;
  while (k <= wall && side * L.x(k) > side * L.x(k - 1)) ++k;
  if (k <= wall)
    L.at_node(k, "NODE " + num(k) + " OF " + row + " LIES AT " + x_text(L, k) +
                     ", NOT OUTWARD OF NODE " + num(k - 1) + " AT " + x_text(L, k - 1) + rule);
  if (!L.prescribed(1, wall))
    L.at_node(wall, "NODE " + num(wall) + " ENDS " + row +
                        " AS ITS WALL NODE, BUT ITS RADIAL VELOCITY, FIELD 1, IS FREE (CODE 0): "
                        "THE LAW PRESCRIBES THE WALL VELOCITY THERE (CODE 1)");
}

void check_mode2(const Layout& L) {
  check_row_count(L);
  const int rows = L.d.NP / (L.m.NMOVE() + 1);
  for (int r = 1; r <= rows; ++r) check_row(L, r);
  check_wall_nodes_end_groups(L, L.m.NMOVE() + 1, "ROW");
}

// ---------------------------------------------------------------------------
// Mode 11: blocks of e nodes, each ending with its wall node.

void check_mode11(const Layout& L) {
  const int np = L.d.NP;
  int e = 0;
  for (int n = 1; n <= np && e == 0; ++n)
    if (L.prescribed(1, n) && L.prescribed(2, n)) e = n;
  if (e == 0)
    L.at_group_card(
        "NO NODE HAS BOTH VELOCITIES (FIELDS 1 AND 2) PRESCRIBED: THE LAW TAKES ITS BLOCKS OF "
        "NODES FROM THE FIRST SUCH NODE, THE WALL NODE THAT ENDS THE FIRST BLOCK, AND WOULD MOVE "
        "NOTHING");
  const std::string blocks = "BLOCKS OF " + num(e) + " NODE(S): NODE " + num(e) +
                             " IS THE FIRST WITH BOTH VELOCITIES PRESCRIBED";
  check_wall_nodes_end_groups(L, e, "BLOCK");
  for (int n = e; n <= np; n += e)
    if (!L.prescribed(1, n))
      L.at_node(n, "NODE " + num(n) + " ENDS A BLOCK (" + blocks +
                       "), BUT ITS RADIAL VELOCITY, FIELD 1, IS FREE (CODE 0): THE LAW WOULD "
                       "OVERWRITE ITS SOLVED VALUE WITH THE WALL VELOCITY AT EVERY ITERATION; "
                       "EACH BLOCK ENDS WITH ITS WALL NODE");
  if (np % e != 0)
    L.at_node(e,
              "NODE " + num(e) +
                  " IS THE FIRST WITH BOTH VELOCITIES PRESCRIBED, SO THE LAW TAKES BLOCKS OF " +
                  num(e) + " NODES; NP = " + num(np) + " IS NOT A MULTIPLE OF " + num(e) +
                  ": THE LAST BLOCK (NODES " + num(np / e * e + 1) + " TO " + num(np) +
                  ") HAS NO WALL NODE");
}

// ---------------------------------------------------------------------------
// Modes 1 (table) and 3 (jets): velocities written at nodes by number.

// The law writes velocity `field` of node n at every iteration: a free one
// would lose its solved value.
void need_prescribed(const Layout& L, int n, int field, const std::string& role) {
  if (L.prescribed(field, n)) return;
  L.at_node(n, "NODE " + num(n) + " " + role + ", BUT ITS " + (field == 1 ? "X" : "Y") +
                   " VELOCITY, FIELD " + num(field) +
                   ", IS FREE (CODE 0): THE LAW WOULD OVERWRITE ITS SOLVED VALUE AT EVERY "
                   "ITERATION (CODE 1 NEEDED)");
}

void check_mode1_table(const Layout& L) {
  const int n = L.m.NMOVE(), np = L.d.NP;
  for (int i = 1; i <= n; ++i) {
    const std::string role = "TAKES ENTRY " + num(i) +
                             " OF THE TABULATED VELOCITIES (NMOVE = " + num(n) + ", ITABMD = 1)";
    need_prescribed(L, i, 2, role);
    need_prescribed(L, np - n + i - 1, 2, role);
  }
}

// Jet j of mode 3 runs from node `a` to node `b`; the law writes both
// velocities of its inner nodes.
void check_jet(const Layout& L, int j, int a, int b) {
  for (int n = a + 1; n < b; ++n) {
    const std::string role = "IS AN INNER NODE OF JET " + num(j) + " (NODES " + num(a) + " TO " +
                             num(b) + ", NJETN = " + num(L.m.NJETN()) + ")";
    need_prescribed(L, n, 1, role);
    need_prescribed(L, n, 2, role);
  }
}

void check_mode3(const Layout& L) {
  const int m = L.m.NJETN(), np = L.d.NP;
  if (m < 2 || np - 2 * m - 1 < 1) return;  // no inner node, or too few nodes (refused before)
  check_jet(L, 1, np - 2 * m - 1, np - m - 1);
  check_jet(L, 2, np - m, np);
}

}  // namespace

void check_motion_layout(Units& units, Work& work, const Switches& sw, const InputData& d) {
  const Motion& m = sw.motion;
  if (d.NETIP != 2 || d.NP < 1) return;
  Layout L{units,
           d,
           MotionItems(m),
           rmat(work, d.LCORD, 3, d.NP),
           imat(work, d.LID, 11, d.NP),
           imat(work, d.LNEL, d.NDIM + 1, d.NET)};
  double lo = L.x(1), hi = L.x(1);
  for (int n = 2; n <= d.NP; ++n) {
    lo = std::min(lo, L.x(n));
    hi = std::max(hi, L.x(n));
  }
  L.axis = axis_rounding(lo, hi);
  if (m.IMOTN == 2) check_mode2(L);
  if (m.IMOTN == 11) check_mode11(L);
  if (m.IMOTN == 3) check_mode3(L);
  if (m.IMOTN == 1 && d.NSTAC == 0 && m.KMOT6 == 1) check_mode1_table(L);
}

}  // namespace flowfe
