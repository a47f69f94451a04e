/*
 * Checks the corner angles of hexahedral end faces and supplies small stateless vector and
 * interpolation helpers for the element layer. HEXANG reads each element's nodes from NEL, takes
 * the angle at every corner between the edges to its two neighbours in the face cycle, and writes
 * the angles to IUNIT. Once it gets past its guard it never returns: a zero-length edge stops the
 * run, and otherwise the run ends after the last element. The helpers share no state, and UNITV3
 * builds on DIST3.
 */
#include "elements/geometry/mesh_geometry.hpp"

#include <cmath>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {
// Split so that the question marks are not read as a trigraph.
constexpr const char* ZERO_EDGE =
    " THE EDGE OF 3D ELEMENT IS EQUAL ZERO ?"
    "?!!";
}  // namespace

void HEXANG(Units& units, const RMat& COORD, const IMat& NEL, int NETIP, int NET, int /*N*/,
            int IFLAG, int IUNIT) {
  // Only solid meshes (NETIP 3) with the flag set are checked; any other call leaves the run
  // going.
  if (NETIP != 3 || IFLAG == 0) return;
  for (int e = 1; e <= NET; ++e) {
    // The two quadrilaterals walked are the end faces, NEL rows 1-4 and then 5-8 of column e; the
    // side faces are not measured.
    for (int first : {1, 5}) {
      units.write_list(IUNIT, {"ELEMENT NUMBER: ", e});
      std::array<int, 4> j;
      double P[4][3];
      for (int k = 0; k < 4; ++k) {
        j[k] = NEL(first + k, e);
        for (int c = 0; c < 3; ++c) P[k][c] = COORD(c + 1, j[k]);
      }
      for (int k = 0; k < 4; ++k) {
        // a to the next node of the cycle, b to the previous one.
        const int next = (k + 1) % 4, prev = (k + 3) % 4;
        double a[3], b[3];
        for (int c = 0; c < 3; ++c) {
          a[c] = P[next][c] - P[k][c];
          b[c] = P[prev][c] - P[k][c];
        }
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        // The product is near zero when either edge has no length, which is caught here before the
        // division below.
        if (la * lb < 1e-15) {
          units.write_list(SCREEN, {"ELEMENT NUMBER: ", e});
          units.write_list(SCREEN, {"NODE(1) = ", j[0]});
          units.write_list(SCREEN, {"NODE(2) = ", j[1]});
          units.write_list(SCREEN, {"NODE(3) = ", j[2]});
          units.write_list(SCREEN, {"NODE(4) = ", j[3]});
          units.write_list(SCREEN, {"A: ", la});
          units.write_list(SCREEN, {"B: ", lb});
          units.write_list(SCREEN, {ZERO_EDGE});
          stop_run(ZERO_EDGE);
        }
        // Example: a right-angled corner gives a·b = 0 and theta = pi/2, about 1.571; three
        // collinear nodes give pi.
        const double theta = std::acos((a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb));
        units.write_list(IUNIT, {"ANGLE(", k + 1, ") = ", theta});
        // 3.13 lies just below pi, so only near-straight corners are flagged; the message is all
        // that happens, and COORD is left unchanged.
        if (theta > 3.13) {
          units.write_list(IUNIT, {"=========================================="});
          units.write_list(
              IUNIT, {"THE CORRECTION FOR JACOBIAN 3D FINITE ELEMENT WAS DONE ON ELEMENT : ", e});
          units.write_list(IUNIT, {"=========================================="});
        }
      }
    }
  }
  // The check is the whole purpose of the call: the run ends after it.
  end_run();
}

void DOT2V(const double* A, const double* B, const double* C, double OUT[2], int N) {
  OUT[0] = 0.0;
  OUT[1] = 0.0;
  for (int i = 0; i < N; ++i) {
    OUT[0] += A[i] * C[i];
    OUT[1] += B[i] * C[i];
  }
}

double DIST3(const double P[3], const double Q[3]) {
  const double d[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

double UNITV3(const double P[3], const double Q[3], double U[3]) {
  const double len = DIST3(P, Q);
  for (int c = 0; c < 3; ++c) U[c] = (P[c] - Q[c]) / len;
  return U[2];
}

void XYZGP(const double* XYZEL, const double* SHF, double P[3], int NDESC) {
  for (int j = 0; j < 3; ++j) {
    P[j] = 0.0;
    for (int i = 0; i < NDESC; ++i) P[j] += SHF[i] * XYZEL[i + 21 * j];
  }
}

double UPWXI(double A) {
  // At A = 1 both branches give 0, so the result is continuous; A = 4 gives 0.75, which tends to 1
  // as A grows.
  if (A > 1.0) return 1.0 - 1.0 / A;
  if (A < -1.0) return -1.0 - 1.0 / A;
  return 0.0;
}

double CROSS3(const double A[3], const double B[3], double C[3]) {
  C[0] = A[1] * B[2] - A[2] * B[1];
  C[1] = A[2] * B[0] - A[0] * B[2];
  C[2] = A[0] * B[1] - A[1] * B[0];
  return C[2];
}

int SAMSID(const double P1[2], const double P2[2], const double P3[2], const double P4[2]) {
  const double dx = P2[0] - P1[0], dy = P2[1] - P1[1];
  // side3 and side4 are twice the signed areas of triangles P1P2P3 and P1P2P4; they are positive
  // when the point lies left of the direction P1 to P2.
  const double side3 = (P3[1] - P1[1]) * dx - (P3[0] - P1[0]) * dy;
  const double side4 = (P4[1] - P1[1]) * dx - (P4[0] - P1[0]) * dy;
  return side3 * side4 > 0.0 ? 1 : 0;
}

void TRIPRS(double R, double S, const std::array<int, 3>& FACE3, double ALC[3],
            const RArr3& GNODE, double& TX, double& TY, double& TZ) {
  ALC[0] = 1.0 - R - S;
  ALC[1] = R;
  ALC[2] = S;
  double p = 0.0;
  // The pressure is interpolated linearly from the three corner values, and the load always acts
  // along -z, whatever the face's orientation.
  for (int k = 0; k < 3; ++k) p += ALC[k] * GNODE(2, 4, FACE3[k]);
  TX = 0.0;
  TY = 0.0;
  TZ = -p;
}

}  // namespace flowfe
