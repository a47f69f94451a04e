/*
 * Implements motion laws and test motions that move node coordinates CCORD and set prescribed
 * values in GNODE. Four laws build a MotionArgs and call MOVBND with a forced mode through
 * run_mode; the rest work directly on the arrays with built-in constants. WRBDIR keeps unit 51
 * open across calls and writes one block of records per step, so its step number must grow by one
 * between calls.
 */
#include "motion/motion_laws.hpp"

#include <array>
#include <cmath>

#include "core/units.hpp"
#include "motion/motion_data.hpp"
#include "motion/standalone_checks.hpp"

namespace flowfe {

namespace {

// MOVBND with the motion items of `motion` but the mode `mode`.
void run_mode(Units& units, const Motion& motion, int mode, MotionArgs& a) {
  // The Motion record is copied so that forcing the mode leaves the caller's record untouched.
  Motion m = motion;
  m.IMOTN = mode;
  MOVBND(units, m, a);
}

constexpr int IBDIR = 51;  // unit of "BDIR"

}  // namespace

void MVSTEP(Units& units, const Motion& motion, MotionArgs& a) { run_mode(units, motion, 11, a); }

void MVEXPN(Units& units, const Motion& motion, MotionArgs& a) { run_mode(units, motion, 2, a); }

void MVCIRC(Units& units, const Motion& motion, RArr3 GNODE, RMat CORD, RMat CCORD, IMat ID,
            double t, int NPT, RMat WMESH, double DT) {
  // NSTAC points at a local zero, so nothing the call leaves there outlives it.
  std::int32_t nstac = 0;
  MotionArgs a;
  a.GNODE = GNODE;
  a.CORD = CORD;
  a.CCORD = CCORD;
  a.ID = ID;
  a.VVREME = &t;
  a.NPT = NPT;
  a.WMESH = WMESH;
  a.DT = DT;
  a.NSTAC = &nstac;
  a.IIZLAZ = SCREEN;
  run_mode(units, motion, 5, a);
}

void MVJETS(Units& units, const Motion& motion, RArr3 GNODE, RMat CORD, double t, int NPT) {
  std::int32_t nstac = 0;
  MotionArgs a;
  a.GNODE = GNODE;
  a.CORD = CORD;
  a.VVREME = &t;
  a.NPT = NPT;
  a.NSTAC = &nstac;
  a.IIZLAZ = SCREEN;
  run_mode(units, motion, 3, a);
}

void MVLAGR(RArr3 GNODE, int NPT, RMat X, double DT) {
  for (int n = 1; n <= NPT; ++n) {
    // Only x and y move, each by the average of velocity levels 1 and 2 times DT.
    X(1, n) += 0.5 * DT * (GNODE(1, 1, n) + GNODE(2, 1, n));
    X(2, n) += 0.5 * DT * (GNODE(1, 2, n) + GNODE(2, 2, n));
  }
}

void MVCOL6(RMat CCORD, RMat WMESH, int NPT, double DT, RMat XT) {
  // Only whole groups of six nodes are handled. With NPT = 14, nodes 1..6 and 7..12 are
  // regenerated and nodes 13 and 14 are left as they are.
  for (int g = 0; g < NPT / 6; ++g) {
    const int first = 6 * g + 1, last = 6 * g + 6;
    const double e = XT(1, last);
    const double f = CCORD(2, last) / 5.0;
    for (int p = 0; p < 6; ++p) {
      const int n = first + p;
      const double ox = CCORD(1, n), oy = CCORD(2, n);
      CCORD(1, n) = e;
      // The sixth node keeps its own height. With a height of 10 the column gets 0, 2, 4, 6, 8,
      // 10.
      if (p < 5) CCORD(2, n) = p * f;
      // The old position is read before the overwrite, so the velocity is the change this call
      // made, divided by DT.
      WMESH(1, n) = (CCORD(1, n) - ox) / DT;
      WMESH(2, n) = (CCORD(2, n) - oy) / DT;
    }
  }
}

void SOLWAV(RArr3 GNODE, IMat K, RMat CORD, RMat CCORD, double t, int NPT) {
  const double a = 10.387973815908472 * t;  // wave speed sqrt(9.81*10*1.1) times t
  for (int n = 1; n <= NPT; ++n) {
    const double e = (CORD(1, n) - a) * 0.03872983346207417;
    const double ch = std::cosh(e);
    // S is sech squared of e, so the surface height eta peaks at 12 where e = 0 and tends to the
    // depth 10 far away.
    const double S = 1.0 / (ch * ch);
    const double T = std::tanh(e);
    const double y0 = CORD(2, n);
    const double eta = 2.0 * S + 10.0;
    if (n % 6 == 0) CCORD(2, n) = eta;
    if (K(1, n) != 0) GNODE(2, 1, n) = 1.9809088823063015 * S;
    if (K(2, n) != 0) GNODE(2, 2, n) = 1.5344054223053305 * T * (y0 / 10.0) * S;
    // The pressure is set at every node, including nodes whose height is not moved.
    GNODE(2, 4, n) = (eta - y0) * 9810.0;
  }
}

void PULS2D(Units& units, RMat CCORD, IMat NEL, int /*NDIM*/, int NPT, double t, IMat ID,
            RArr3 GNODE, RMat CORD) {
  if (NPT < 1) return;
  // The first element's node gap gives the row length. For example, nodes 1 and 8 give k = 7 and c
  // = NPT - 6.
  const int k = NEL(4, 1) - NEL(1, 1);
  const int c = NPT + 1 - k;
  if (c < 1 || c > NPT)
    refuse_data(units, "PULS2D: THE FIRST ELEMENT GIVES NO NODE OF THE LAST ROW (NODE " +
                           std::to_string(c) + ")");
  const double a = CORD(1, c), b = CORD(2, c);
  // The quarter-period shift makes sin equal to 1 at t = 0, so the mesh starts at its widest.
  const double phi = 6.283185307179586 * (t + 0.25);
  const double s = std::sin(phi), co = std::cos(phi);
  for (int n = 1; n <= NPT; ++n) {
    const double x0 = CORD(1, n), y0 = CORD(2, n);
    CCORD(1, n) = (1.0 + 0.1858672738344318 * s) * (x0 - a) + a;
    CCORD(2, n) = (1.0 + 0.03717345476688636 * s) * (y0 - b) + b;
    // The velocity is written only where both in-plane components have no equation.
    if (ID(1, n) == 0 && ID(2, n) == 0) {
      GNODE(2, 1, n) = (x0 - a) * 1.1678385240420266 * co;
      GNODE(2, 2, n) = (y0 - b) * 0.23356770480840533 * co;
    }
  }
}

void PULZAD(RMat CCORD, RMat CORD, double t, int NPT, RVec SRC, RVec DST, int NZ, IMat LST) {
  const double s = std::sin(2.0943951023931953 * t);
  const double co = std::cos(2.0943951023931953 * t);
  constexpr double AW = 0.07785590160280177;  // amplitude times omega
  // An entry of any field other than 1, 2 or 3 reuses q from the last field-1 or field-2 entry
  // before it, or 0 if there was none.
  double q = 0.0;                             // coordinate of the last entry of field 1 or 2
  for (int i = 1; i <= NZ; ++i) {
    const int N = LST(1, i), L = LST(2, i);
    if (L == 1 || L == 2) {
      q = CORD(L, N);
      DST(i) = q * AW * co;
    } else if (L == 3) {
      DST(i) = SRC(i);
    } else {
      DST(i) = q * AW * co;
    }
  }
  for (int n = 1; n <= NPT; ++n) {
    CCORD(1, n) = CORD(1, n) * (1.0 + 0.03717345476688636 * s);
    CCORD(2, n) = CORD(2, n) * (1.0 + 0.03717345476688636 * s);
  }
}

void MVSHFT(int NPT, RMat CCORD, double DT, int KKORAK, RMat WMESH, double S, int NEND) {
  // With NPT <= 2*NEND no node lies between the two ends.
  if (NPT - NEND <= NEND) return;
  double a = 0.75 * S / 50.0;
  // From step 51 on the sign flips, so the same per-step shift runs back.
  if (KKORAK > 50) a = -a;
  for (int n = NEND + 1; n <= NPT - NEND; ++n) {
    CCORD(1, n) += a;
    WMESH(1, n) = a / DT;
  }
}

double DIST2D(double x1, double y1, double x2, double y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

void WRBDIR(Units& units, RArr3 GNODE, int NPT, RMat CCORD, RMat CORD, int KKORAK) {
  // Step 1 creates the file anew. A later step opens it only if it is not already open.
  if (KKORAK == 1)
    units.open(IBDIR, "BDIR", Access::Direct, true, 48);
  else if (!units.is_open(IBDIR))
    units.open(IBDIR, "BDIR", Access::Direct, false, 48);
  std::array<double, 6> rec{};
  for (int n = 1; n <= NPT; ++n) {
    rec = {CCORD(1, n) - CORD(1, n), CCORD(2, n) - CORD(2, n), GNODE(2, 1, n),
           GNODE(2, 2, n),           GNODE(2, 4, n),           GNODE(2, 11, n)};
    // Records follow step by step. With NPT = 100, node 5 of step 3 goes to record 205.
    units.write_direct(IBDIR, n + static_cast<long>(KKORAK - 1) * NPT, rec.data(), 48);
  }
}

void PULRNG(Units& units, const Motion& motion, RArr3 GNODE, RMat CORD, RMat CCORD, IMat ID,
            double t) {
  const MotionItems m(motion);
  if (m.IMOTN() == 0) return;
  need_nodes(units, "PULRNG", CORD.dim2(), 7734);
  if (m.TPER() == 0.0) refuse_data(units, "PULRNG: THE PERIOD TPER IS ZERO");
  const double c4 = 4.0 * m.pulsation();
  const double w0 = m.omega();
  // The scale is g = 1 + c4*sin(b), and w is its time derivative c4*w0*cos(b), so GNODE gets the
  // velocity of the scaled offset.
  const double b = w0 * (t - m.TPER() / 4.0);
  const double g = 1.0 + c4 * std::sin(b);
  const double w = c4 * w0 * std::cos(b);
  for (int k = 0; k <= 8; ++k)
    for (int j = 0; j < 132; ++j) {
      // k from 0 to 8 and j from 0 to 131 cover nodes 6547 to 7734. The first 66 of each row turn
      // about node 6420, the rest about node 6486.
      const int n = 6547 + 132 * k + j;
      const int C = j < 66 ? 6420 : 6486;
      const bool moving = ID(1, n) == 0 && ID(2, n) == 0 && ID(3, n) == 0;
      for (int i = 1; i <= 3; ++i) {
        // The offset is scaled from the reference CORD, so positions do not build up from call to
        // call.
        CCORD(i, n) = CORD(i, C) + g * (CORD(i, n) - CORD(i, C));
        if (moving) GNODE(2, i, n) = (CORD(i, n) - CORD(i, C)) * w;
      }
    }
}

}  // namespace flowfe
