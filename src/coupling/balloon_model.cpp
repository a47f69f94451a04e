// The balloon and stent pressure model at the tube outlet.
#include "coupling/balloon_model.hpp"

#include <cmath>
#include <numbers>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double OMEGA = 1.2566370614359172;  // 2 pi / 5: the box period of 5 time units
// One printed row: the time, then seven reals.
constexpr const char* RECORD = "(F10.3,7D13.5)";

// Nodes of the one mesh the models were made for.
constexpr int NODE_RADIUS = 1359;
// Mesh nodes whose starting positions PBALN2 follows as points; the first three have a lower
// height limit than the last three.
constexpr std::array<int, 6> TRACKED{5, 6, 11, 305, 306, 311};
constexpr int NODE_LAST2 = 1137;  // the largest node number PBALN2 reads

}  // namespace

// Averages (GNODE(1,2,n) + GNODE(2,2,n)) / 2 over nodes N1..N2. It divides by the number of nodes
// whose GNODE(2,2,n) exceeds 1e-10 in magnitude, not by all nodes, and with no such node it keeps
// the plain sum.
double VMEANR(BalloonState& st, const RArr3& GNODE, int N1, int N2) {
  double sum = 0.0;
  int count = 0;
  for (int n = N1; n <= N2; ++n) {
    sum += (GNODE(1, 2, n) + GNODE(2, 2, n)) / 2.0;
    if (std::fabs(GNODE(2, 2, n)) > 1e-10) ++count;
  }
  st.VSR = count > 0 ? sum / count : sum;
  return st.VSR;
}

// Overwrites st.VSR, which the next PBALON reads to get the flow.
double VMEAN1(BalloonState& st, const RArr3& GNODE, int N) {
  st.VSR = (GNODE(1, 2, N) + GNODE(2, 2, N)) * 0.25;
  return st.VSR;
}

double DISTND(int I, int J, const RMat& X) {
  const double dx = X(1, I) - X(1, J), dy = X(2, I) - X(2, J), dz = X(3, I) - X(3, J);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double PBALON(Units& units, BalloonState& st, const RMat& X, double DT, double TIME, int ISTEP,
              int ITER, int IUNIT) {
  // Only the first iteration of a step computes; later iterations return the pressure it left.
  if (ITER >= 1) return st.PTUBE;
  if (X.dim2() < NODE_RADIUS) stop_run("PBALON: the mesh has no outlet node 1359");
  constexpr double V0 = 8.18e-8;
  double volume = st.VOLT;
  // Step 1 starts from volume V0 with zero VSR, so it adds no flow.
  if (ISTEP == 1) {
    st.VSR = 0.0;
    volume = V0;
  }
  const double R = X(1, NODE_RADIUS);
  const double A = PI * R * R;
  const double QSR = st.VSR * A;
  st.VOLT = volume + DT * QSR;
  // A volume above V0 gives a negative PBALL, which raises PTUBE = PBOX - PBALL.
  st.PBALL = (st.VOLT - V0) * 150.0 * 98.0 * (-1000000.0);
  // PBOX is 0 at TIME = 0 and -245 at TIME = 2.5, where the cosine is -1.
  st.PBOX = (std::cos(OMEGA * TIME) - 1.0) * 122.5;
  st.PTUBE = st.PBOX - st.PBALL;
  units.write_list(IUNIT, {" TIME      PBALL     VOLT          QSRPBOX        PTUBE,  VSR,  A"});
  units.write(IUNIT, RECORD,
              {TIME, st.PBALL / 98.0, st.VOLT * 1e6, QSR * 1e6, st.PBOX / 98.0, st.PTUBE / 98.0,
               st.VSR * 100.0, A * 10000.0});
  return st.PTUBE;
}

void PBALN2(Units& units, BalloonState& st, const RArr3& GNODE, const RMat& XM, double DT,
            double TIME, int ISTEP, int ITER, int NP, int IUNIT, const RMat& X) {
  if (ITER >= 1) return;
  if (NP < NODE_LAST2) stop_run("PBALN2: the mesh lacks the balloon nodes");
  // XM is moved by GNODE(2,k,n) * DT for every node before the balloon figures are computed.
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 3; ++k) XM(k, n) += GNODE(2, k, n) * DT;

  constexpr double VREF = 0.0818;
  if (ISTEP == 1) {
    st.VOLT = st.VOLT2 = VREF;
    st.VSR = st.VSR2 = st.PTUBE = st.PTUBE2 = 0.0;
  }
  // The volumes before the update give the volume change across the step used for VSR and VSR2.
  const double prev1 = st.VOLT, prev2 = st.VOLT2;

  const double R1 = DISTND(588, 586, X);
  units.write_list(IUNIT, {"R1= ", R1});
  const double R2 = DISTND(1125, 1137, X);
  units.write_list(IUNIT, {"R2= ", R2});
  const double A1 = PI * R1 * R1, A2 = PI * R2 * R2;

  // For example, TIME = 0 gives PBOX = -2940.
  st.PBOX = (std::cos(OMEGA * TIME) - 1.0) * 1225.0 - 2940.0;
  // Each balloon pressure moves halfway toward PBOX - PTUBE. The PTUBE values are read as the
  // state holds them, which is zero after the reset of step 1.
  st.PBALL = (st.PBALL - st.PTUBE + st.PBOX) * 0.5;
  st.PBALL2 = (st.PBALL2 - st.PTUBE2 + st.PBOX) * 0.5;
  st.VOLT = VREF - st.PBALL / 147000.0;
  st.VOLT2 = VREF - st.PBALL2 / 147000.0;
  st.VSR = 0.5 * (st.VSR + (st.VOLT - prev1) / (DT * A1));
  st.VSR2 = 0.5 * (st.VSR2 + (st.VOLT2 - prev2) / (DT * A2));

  units.write_list(
      IUNIT, {"    TIME      PBALL1     VOLT1        QSR1PBOX      PTUBE1      VSR1     A1"});
  units.write(IUNIT, RECORD,
              {TIME, st.PBALL / 980.0, st.VOLT, A1 * st.VSR, st.PBOX / 980.0, st.PTUBE / 980.0,
               st.VSR, A1});
  units.write_list(
      IUNIT, {"    TIME      PBALL2     VOLT2        QSR2PBOX      PTUBE2      VSR2     A2"});
  units.write(IUNIT, RECORD,
              {TIME, st.PBALL2 / 980.0, st.VOLT2, A2 * st.VSR2, st.PBOX / 980.0,
               st.PTUBE2 / 980.0, st.VSR2, A2});

  if (ISTEP == 1) {
    for (int p = 0; p < 6; ++p) {
      st.PTX[p] = X(1, TRACKED[p]);
      st.PTY[p] = X(2, TRACKED[p]);
      st.PTZ[p] = X(3, TRACKED[p]);
    }
  } else {
    for (int p = 0; p < 6; ++p) {
      // Any node closer than 100000 becomes the nearest; when none is, NEAR keeps its previous
      // value.
      st.DMIN[p] = 100000.0;
      for (int n = 1; n <= NP; ++n) {
        const double dx = X(1, n) - st.PTX[p], dy = X(2, n) - st.PTY[p], dz = X(3, n) - st.PTZ[p];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < st.DMIN[p]) {
          st.DMIN[p] = d;
          st.NEAR[p] = n;
        }
      }
      // A point with no node within the search radius keeps its place.
      const int n = st.NEAR[p];
      if (n < 1 || n > NP) continue;
      // The float literals are widened to double, so the limits are the float values nearest 0.2
      // and 0.38.
      const double limit = static_cast<double>(p < 3 ? 0.2f : 0.38f);
      if (st.PTY[p] < limit) {
        st.PTX[p] += GNODE(2, 1, n) * DT;
        st.PTY[p] += GNODE(2, 2, n) * DT;
      }
      // This test reads the y that was just updated, so a point that crosses the limit in this
      // step still moves in x and y but not in z.
      if (st.PTY[p] < limit) st.PTZ[p] += GNODE(2, 3, n) * DT;
    }
  }
  units.write_list(IUNIT, {"POSITION OF POINT "});
  for (int p = 0; p < 6; ++p)
    units.write(IUNIT, "(3E13.5,2X,I5)", {st.PTX[p], st.PTY[p], st.PTZ[p], st.NEAR[p]});
}

}  // namespace flowfe
