#include "motion/boundary_motion.hpp"

#include <cmath>
#include <string>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "motion/motion_data.hpp"

namespace flowfe {

namespace {

constexpr double PI = 3.141592653589793;
constexpr int ICONST = 47;  // unit of "CONST.TXT"

// Whether velocity k of node n is prescribed.
bool fixed(const MotionArgs& a, int k, int n) {
  return a.ICODE.data() != nullptr ? a.ICODE(k, n) != 0 : a.ID(k, n) == 0;
}

// Moves coordinate k of node n to x, with the step's mesh velocity: the
// motion from the start of the step over DT, the same in every iteration.
void move(MotionArgs& a, int k, int n, double x) {
  const double from = a.CSTEP.data() != nullptr ? a.CSTEP(k, n) : a.CCORD(k, n);
  a.CCORD(k, n) = x;
  a.WMESH(k, n) = (x - from) / a.DT;
}

// The same for a pulsation law, which also knows where it had the node at the
// start of the step (`from`): in the first step of a run that is the start.
// The deck's coordinates are the reference the law scales, not the mesh at
// the start time (the factor there is 1 - c), and a first step taken from
// them would give the mesh a velocity c x / DT that grows without bound as DT
// shrinks: the moving-mesh elements (IALE 2), which carry the mesh velocity
// in their correction terms, then do not converge in that step.
void move_by_law(MotionArgs& a, int k, int n, double x, double from) {
  if (a.KKORAK != 1) return move(a, k, n, x);
  a.CCORD(k, n) = x;
  a.WMESH(k, n) = (x - from) / a.DT;
}

// The pulsation factor g = 1 + c sin(omega (t - TPER/4)) of modes 1 and of
// the three-dimensional domain at time t, and its rate of change.
struct Pulse {
  double g = 1.0, rate = 0.0;
};
Pulse pulse_at(const MotionItems& m, double t) {
  const double c = m.pulsation();
  const double w = m.omega();
  const double b = w * (t - m.TPER() / 4.0);
  return {1.0 + c * std::sin(b), w * c * std::cos(b)};
}

// Motion data that would make a law divide by zero or run past the node or
// value arrays: the message on the screen and the listing, then the stop.
[[noreturn]] void refuse(Units& units, int iizlaz, const std::string& text) {
  units.write(SCREEN, "(' ',A)", {text});
  units.write(iizlaz, "(' ',A)", {text});
  stop_run(text);
}

void need_period(Units& units, const MotionArgs& a, const MotionItems& m) {
  if (m.TPER() == 0.0)
    refuse(units, a.IIZLAZ,
           "MOTION MODE " + std::to_string(m.IMOTN()) + ": THE PERIOD TPER IS ZERO");
}

// Mode 1 with ITABMD = 1: the first NMOVE prescribed-value amplitudes, times
// sin(omega t), on the y velocity of nodes 1..NMOVE and NPT-NMOVE..NPT-1.
void mode1_table(Units& units, const MotionItems& m, MotionArgs& a) {
  const int n = m.NMOVE();
  if (n <= 0) return;
  if (n > a.ZADVR.size() || n > a.NPT - 1)
    refuse(units, a.IIZLAZ,
           "MOTION MODE 1: NMOVE = " + std::to_string(n) +
               " EXCEEDS THE PRESCRIBED VALUES OR THE NODES OF THE MESH");
  need_period(units, a, m);
  const double s = std::sin(m.omega() * *a.VVREME);
  for (int i = 1; i <= n; ++i) {
    a.GNODE(2, 2, i) = a.ZADVR(i) * s;
    a.GNODE(2, 2, a.NPT - n + i - 1) = a.ZADVR(i) * s;
  }
}

// Mode 1: pulsation about x = -0.0215 (first coordinate) and 0 (second).
// The nodes with both velocities prescribed (the walls) get the velocity of
// the motion, as in modes 5 and the three-dimensional domain: a wall that
// moved without them would leave its fluid at rest while the volume changed.
void mode1_pulse(Units& units, const MotionItems& m, MotionArgs& a) {
  if (a.NPT <= 0) return;
  need_period(units, a, m);
  const Pulse now = pulse_at(m, *a.VVREME);
  const double g0 = pulse_at(m, *a.VVREME - a.DT).g;
  const int sub = m.ISUBMD();
  const bool mx = sub == 0 || sub == 1;
  const bool my = sub == 0 || sub == 2;
  for (int n = 1; n <= a.NPT; ++n) {
    const double x0 = a.CORD(1, n) + 0.0215, y0 = a.CORD(2, n);
    if (mx)
      move_by_law(a, 1, n, x0 * now.g - 0.0215, x0 * g0 - 0.0215);
    else
      a.WMESH(1, n) = 0.0;
    if (my)
      move_by_law(a, 2, n, y0 * now.g, y0 * g0);
    else
      a.WMESH(2, n) = 0.0;
    if ((mx || my) && fixed(a, 1, n) && fixed(a, 2, n)) {
      a.GNODE(2, 1, n) = mx ? x0 * now.rate : 0.0;
      a.GNODE(2, 2, n) = my ? y0 * now.rate : 0.0;
    }
  }
}

// A contracting wall of mode 2 whose radius would reach or pass the axis at
// this step (x_w^2 = M x_w0^2 with M <= 0): the law has no wall left to move,
// and keeping the last position would let the prescribed wall velocity drive
// fluid through a wall that no longer moves.
[[noreturn]] void wall_past_axis(Units& units, const MotionArgs& a, int row, int node) {
  static constexpr const char* layout =
      "(/,' MOTION MODE 2: AT STEP',I6,' (TIME',1PE11.4,') THE WALL OF ROW',I6,' (NODE',I8,"
      "') WOULD REACH THE AXIS',/,' (X_W**2 = X_W0**2 + 2 NU REWALL T IS NOT POSITIVE):',"
      "' THE CONTRACTION CANNOT GO ON',/,' STOPPING CALCULATION')";
  for (int unit : {SCREEN, a.IIZLAZ}) units.write(unit, layout, {a.KKORAK, *a.VVREME, row, node});
  stop_run("motion mode 2: wall past the axis");
}

// A wall node that one step moves by more than half of its distance to the
// axis: the law still holds, but the elements between wall and axis change
// their size by a factor that the step's mesh velocity no longer describes
// (a step that shrinks the wall 67 times loses half of the outflow).  The
// run goes on; the screen and the listing say which row and by how much, once
// for the step's first such row, with the count of such rows.
bool wall_step_too_long(double old, double xw) {
  return std::fabs(xw - old) > 0.5 * std::fabs(old);
}

void warn_long_wall_step(Units& units, const MotionArgs& a, int row, int node, double old,
                         double xw, int rows) {
  constexpr const char* layout =
      "(/,' WARNING: MOTION MODE 2: AT STEP',I6,' (TIME',1PE11.4,') THE WALL OF ROW',I6,"
      "' (NODE',I8,') MOVES',1PE12.4,',',/,' MORE THAN HALF OF ITS DISTANCE',1PE11.4,"
      "' TO THE AXIS (',I6,' ROWS SO); A SHORTER DT FOLLOWS THE MOTION',/)";
  for (int unit : {SCREEN, a.IIZLAZ})
    units.write(unit, layout, {a.KKORAK, *a.VVREME, row, node, xw - old, std::fabs(old), rows});
}

// Mode 2: rows of NMOVE+1 nodes from the axis to a wall moving with the wall
// Reynolds number, x_w^2 = x_w0^2 + 2 nu REWALL t.
void mode2(Units& units, const MotionItems& m, MotionArgs& a) {
  const int n = m.NMOVE();
  if (n + 1 == 0) refuse(units, a.IIZLAZ, "MOTION MODE 2: NMOVE = -1 GIVES ROWS OF NO NODES");
  const int rows = a.NPT / (n + 1);
  const double rew = m.REWALL() * a.ANU;
  if (a.KKORAK <= 1) {
    // The first time step: a steady solution with the wall velocities of the reference wall.
    for (int r = 1; r <= rows; ++r) {
      const int W = r * (n + 1);
      const double xw0 = a.CORD(1, W);
      if (std::fabs(xw0) < 1e-10) continue;  // a wall on the axis has no velocity
      a.GNODE(1, 1, W) = rew / xw0;
      a.GNODE(2, 1, W) = rew / xw0;
    }
    *a.NSTAC = 1;
    return;
  }
  if (a.KKORAK == 2) {
    *a.NSTAC = 0;
    *a.VVREME = 0.0;
  }
  if (rows <= 0) return;
  const double t = *a.VVREME;
  int long_steps = 0, first_row = 0;
  double first_old = 0.0, first_new = 0.0;
  for (int r = 1; r <= rows; ++r) {
    const int first = (r - 1) * (n + 1);
    const int W = r * (n + 1);
    const double xw0 = a.CORD(1, W);
    if (std::fabs(xw0) < 1e-10) continue;
    const double M = 1.0 + 2.0 * a.ANU * m.REWALL() * t / (xw0 * xw0);
    if (M <= 0.0) wall_past_axis(units, a, r, W);
    const double xw = xw0 * std::sqrt(M);
    const double old = a.CCORD(1, W);
    if (wall_step_too_long(old, xw) && long_steps++ == 0) {
      first_row = r;
      first_old = old;
      first_new = xw;
    }
    move(a, 1, W, xw);
    a.GNODE(2, 1, W) = rew / xw;
    a.WMESH(2, W) = 0.0;
    for (int p = 2; p <= n; ++p) move(a, 1, first + p, (p - 1) * xw / n);
  }
  if (long_steps > 0)
    warn_long_wall_step(units, a, first_row, first_row * (n + 1), first_old, first_new,
                        long_steps);
}

// Mode 11: radial contraction to 0.6 in 20 steps, expansion back in 20, rest
// for 60; the last node of each block of e nodes carries the radial velocity.
// That velocity is the wall's own motion over the step, its displacement over
// DT: 0 at rest and at the cycle's step 0 (steps 100, 200, ...), where the
// mesh stands at its reference; a wall velocity without its displacement
// would drive the flow through a wall that stands.
void mode11(MotionArgs& a) {
  int e = 0;
  for (int n = 1; n <= a.NPT; ++n)
    if (fixed(a, 1, n) && fixed(a, 2, n)) {
      e = n;
      break;
    }
  if (e == 0) return;  // no node with both velocities prescribed: no blocks
  const int o = a.KKORAK % 100;
  for (int N = 1; N <= a.NPT; ++N) {
    const double x0 = a.CORD(1, N);
    const double speed = 0.4 * x0 / (20.0 * a.DT);
    double v = 0.0;
    if (o == 0 || o > 40) {
      move(a, 1, N, x0);
    } else if (o <= 20) {
      move(a, 1, N, x0 * (1.0 - 0.4 * o / 20.0));
      v = -speed;
    } else {
      move(a, 1, N, x0 * (0.6 + 0.4 * (o - 20) / 20.0));
      v = speed;
    }
    a.WMESH(2, N) = 0.0;
    if (N % e == 0) a.GNODE(2, 1, N) = v;
  }
}

// Mode 3: two oscillating parabolic profiles on the last 2*NJETN+1 nodes.
void mode3(Units& units, const MotionItems& m, MotionArgs& a) {
  const int jm = m.NJETN();
  if (jm - 1 <= 0) return;
  const int B = a.NPT - 2 * jm - 1;
  const int A = a.NPT - jm - 1;
  if (B < 1)
    refuse(units, a.IIZLAZ,
           "MOTION MODE 3: NJETN = " + std::to_string(jm) + " NEEDS AT LEAST " +
               std::to_string(2 * jm + 2) + " NODES");
  need_period(units, a, m);
  const double cx = 0.5 * (a.CORD(1, B) + a.CORD(1, A));
  const double cy = 0.5 * (a.CORD(2, B) + a.CORD(2, A));
  const double h = 0.5 * std::hypot(a.CORD(1, A) - a.CORD(1, B), a.CORD(2, A) - a.CORD(2, B));
  const double alpha = m.ALFJET() * PI / 180.0;
  const double wt = m.omega() * *a.VVREME;
  const double s1 = std::sin(m.PHJET1() * PI / 180.0 + wt);
  const double s2 = std::sin(m.PHJET2() * PI / 180.0 + wt);
  const double sa = std::sin(alpha), ca = std::cos(alpha);
  for (int s = 0; s <= jm - 2; ++s) {
    const int n1 = a.NPT - 2 * jm + s;
    const int n2 = a.NPT - jm + 1 + s;
    const double rho = std::hypot(a.CORD(1, n1) - cx, a.CORD(2, n1) - cy) / h;
    const double f = 1.0 - rho * rho;
    a.GNODE(2, 1, n1) = -sa * m.VJET1() * f * s1;
    a.GNODE(2, 2, n1) = -ca * m.VJET1() * f * s1;
    a.GNODE(2, 1, n2) = sa * m.VJET2() * f * s2;
    a.GNODE(2, 2, n2) = -ca * m.VJET2() * f * s2;
  }
}

// Circle class of mode 5 of the point (x0, y0): 0 plain radial pulsation,
// 1 or 2 the radial law of "CONST.TXT" with the coefficients of that class.
int circle_class(const MotionItems& m, double x0, double y0) {
  const double R = m.RCIRC(), X3 = m.RREF();
  int C = 0;
  for (int V = 0; V <= m.NCIRC() - 1; ++V) {
    const double yc = V * m.PCIRC() + m.XCIRC();
    if (std::fabs(std::fabs(y0 - yc) - R) < 1e-8 && x0 > X3 - 0.0125 + R - 1e-8)
      C = x0 < X3 - 0.0125 + 2.0 * R + 1e-8 ? 1 : 2;
    if (std::fabs(std::hypot(x0 - (X3 - 0.0125 + R), y0 - yc) - R) < 1e-5) C = 1;
    if (std::fabs(std::hypot(x0 - (X3 - R), y0 - (yc - 2.0 * R)) - R) < 1e-5 &&
        x0 > X3 - R - 1e-8 && y0 > yc - 2.0 * R - 1e-8)
      C = 2;
    if (std::fabs(std::hypot(x0 - (X3 - R), y0 - (yc + 2.0 * R)) - R) < 1e-5 &&
        x0 > X3 - R - 1e-8 && y0 < yc + 2.0 * R + 1e-8)
      C = 2;
  }
  return C;
}

// Mode 5: radial and axial pulsation with a row of circles.
void mode5(Units& units, const MotionItems& m, MotionArgs& a) {
  double a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  units.open(ICONST, "CONST.TXT", Access::Formatted, false);
  units.read_list(ICONST, {a1});
  units.read_list(ICONST, {b1});
  units.read_list(ICONST, {a2});
  units.read_list(ICONST, {b2});
  units.close(ICONST);
  if (a.NPT < 1) return;
  need_period(units, a, m);
  const double c = m.pulsation();
  const double w = m.omega();
  const double s = std::sin(w * *a.VVREME);
  const double co = std::cos(w * *a.VVREME);
  const double X3 = m.RREF();
  for (int k = 1; k <= a.NPT; ++k) {
    const double x0 = a.CORD(1, k), y0 = a.CORD(2, k);
    int C = circle_class(m, x0, y0);
    // A node on the axis stays there: the 1/r term of the radial law has no
    // value at r = 0.
    if (x0 == 0.0) C = 0;
    double xn, vr;
    if (C == 0) {
      xn = x0 * (1.0 + c * s);
      vr = x0 * w * c * co;
    } else {
      const double u = C == 1 ? a1 * x0 + b1 / x0 : a2 * x0 + b2 / x0;
      xn = x0 + c * X3 * u * s;
      vr = X3 * w * c * u * co;
    }
    move(a, 1, k, xn);
    move(a, 2, k, y0 * (1.0 + c * s));
    if (fixed(a, 1, k) && fixed(a, 2, k)) {
      a.GNODE(2, 1, k) = vr;
      a.GNODE(2, 2, k) = y0 * w * c * co;
    }
  }
}

}  // namespace

void MOVBND(Units& units, const Motion& motion, MotionArgs& a) {
  const MotionItems m(motion);
  const int mode = m.IMOTN();
  if (mode == 11) return mode11(a);
  if (mode == 0 || mode == 4) return;
  if (mode == 3) return mode3(units, m, a);
  if (mode == 5) return mode5(units, m, a);
  if (mode == 2) return mode2(units, m, a);
  if (*a.NSTAC == 1) return;
  if (m.ITABMD() == 1) return mode1_table(units, m, a);
  mode1_pulse(units, m, a);
}

void PULS3D(Units& units, const Motion& motion, MotionArgs& a) {
  const MotionItems m(motion);
  if (m.IMOTN() == 0) return;
  need_period(units, a, m);
  const Pulse now = pulse_at(m, *a.VVREME);
  const double g0 = pulse_at(m, *a.VVREME - a.DT).g;
  if (a.NPT < 1) return;
  for (int k = 1; k <= a.NPT; ++k) {
    const double x0 = a.CORD(1, k), y0 = a.CORD(2, k), z0 = a.CORD(3, k) + 0.0215;
    move_by_law(a, 1, k, now.g * x0, g0 * x0);
    move_by_law(a, 2, k, now.g * y0, g0 * y0);
    move_by_law(a, 3, k, now.g * z0 - 0.0215, g0 * z0 - 0.0215);
    if (fixed(a, 1, k) && fixed(a, 2, k) && fixed(a, 3, k)) {
      a.GNODE(2, 1, k) = x0 * now.rate;
      a.GNODE(2, 2, k) = y0 * now.rate;
      a.GNODE(2, 3, k) = z0 * now.rate;
    }
  }
}

}  // namespace flowfe
