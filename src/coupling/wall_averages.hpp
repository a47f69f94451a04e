// Artery-wall averages: post-processing of a converged flow on a structured
// mesh of 8-node hexahedra.  Each routine visits the mesh by rows, stations or
// layers and writes one record of averaged quantities per row into a text file
// on unit 51, created or written again from its first record and closed at
// the end:
//   AWSTAT  "ANG3D.TXT"       station force balance (100 element layers)
//   AWRESI  "RESISTANCE.TXT"  resistance balance of the fixed 116-node-section
//                             mesh (101 sections, 100 elements a layer)
//   AWROWS  "ANG3D.TXT"       row-by-row patch pressures and wall shear
//   AWRESU  "ANG3D.TXT"       pressure resultant of the three patches and the
//                             nodal vectors at the wall
//   AWTRIR  "ANG3D33.TXT"     wall shear between two triangles of the section
// Records are reals in (8D13.5), (9D13.5) or (10D13.5).  No routine of the
// analysis calls them.
//
// Shared conventions:
//   wall node n (component c): |GNODE(2,c,n)| <= 1e-10 and ID(1..3,n) all 0
//     (a signed variant drops the absolute value);
//   the faces of the hexahedron are those of HFACE, each taken as the corners
//     (c1,c2,c3,c4) of HEXFNP (shape_topology.hpp), in which c2 and c3 are
//     opposite; its area is QAREA, the Heron areas of the triangles
//     (c2,c3,c4) and (c1,c2,c3);
//   wall-face integral of an element: over the faces whose four corners are
//     wall nodes, area * 0.25 * sum of |WSS| at the corners.
//
// A mesh that does not fit the layout a routine reads (too few elements or
// nodes for the fixed sizes, rows that would run past the element list, fewer
// than eight nodes per element) ends the run without a message.
#pragma once

#include <array>

#include "core/work.hpp"

namespace flowfe {

class Units;

inline constexpr int IUWALL = 51;

// The arguments the routines read (the positional sequence of the averaging
// routines: 1 GNODE, 2 X, 4 ID, 6 NP, 11 TAU0, 13 NEL, 14 NDIM, 16 NET,
// 17 IDPRIT, 18 EPRES, 19 WSS, 20 VNOD, 21 LDV).
struct WallArgs {
  RArr3 GNODE;  // (2,11,NP): level 2, fields 1 to 3
  RMat X;       // (3,NP) node coordinates
  IMat ID;      // (11,NP) equation numbers; field 5 cleared by AWRESU
  int NP = 0;
  double TAU0 = 0.0;  // reference wall shear stress (AWSTAT)
  IMat NEL;           // (NDIM+1,NET)
  int NDIM = 8;
  int NET = 0;
  int IDPRIT = 1;                 // leading dimension of EPRES
  const double* EPRES = nullptr;  // (IDPRIT,NET); EPRES(1,e) is read
  RMat WSS;                       // (3,NP) nodal wall shear stress
  const double* VNOD = nullptr;   // (LDV,NP) nodal vectors, components 1 to 3
  int LDV = 3;
};

// Area of the quadrilateral with corners N1..N4 of X(3,*), N2 and N3 opposite.
double QAREA(const RMat& X, int N1, int N2, int N3, int N4);

// Lateral-face area (nodes 1, 4, 8, 5) and end-face mean area (mean of the
// faces 1-2-3-4 and 5-6-7-8 as triangle pairs) of element e.
double lateral_area(const WallArgs& a, int e);
double end_face_area(const WallArgs& a, int e);
// Wall-node test on velocity component c; `signed_test` drops the absolute value.
bool wall_node(const WallArgs& a, int n, int c, bool signed_test = false);
// Wall-face integral of element e with the wall-node test on component c;
// `wall_area`, when given, receives the sum of the areas of the wall faces.
double wall_face_integral(const WallArgs& a, int e, int c, double* wall_area = nullptr);

void AWSTAT(Units& units, const WallArgs& a);
void AWRESI(Units& units, const WallArgs& a);
void AWROWS(Units& units, const WallArgs& a);
void AWRESU(Units& units, const WallArgs& a);
void AWTRIR(Units& units, const WallArgs& a);

}  // namespace flowfe
