// Stream function of a two-dimensional velocity field (4-, 8- or 9-node
// quadrilaterals), by a thick-plate analogy: every node carries the stream
// function and two rotation unknowns; the rotations are held at (vy, -vx)
// (times the radius x in the axisymmetric case) and only the stream function
// is solved for, so that its gradient fits the rotations in the least-squares
// sense.  The last node's stream function is the datum 0.  The result goes to
// field 11 of the current level of GNODE and, optionally, into a universal
// file as dataset 55 " NODAL STREAMLINES".
//
// Nothing in the analysis calls these routines; STRMLN runs them on arrays
// carved from WORK.
#pragma once

#include <cstdint>
#include <string>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// Numbers the unknowns: IDST(3,NP) gets equation numbers node by node; only
// the stream function of nodes 1..NP-1 is free.  NEQ = NP - 1 (0 for NP < 1).
void STRNUM(IMat IDST, int NP, int& NEQ);

struct StrsolArgs {
  RArr3 GNODE;                         // (2,11,NP): level 2 velocities read
  IMat IDST;                           // (3,NP) equation numbers
  RMat CORD;                           // (3,NP)
  IMat NEL;                            // (NDIM+1,NET)
  const std::int32_t* MAXA = nullptr;  // SKYSYM addresses of IDST (MAXASY, 3 per node)
  double* STRV = nullptr;              // (NEQ) copy of the solution
  double* A = nullptr;                 // (NWK) the symmetric skyline matrix
  double* SP = nullptr;                // (ND(ND+1)/2) packed element matrix
  double* RHSVEC = nullptr;            // (NEQ)
  double* SKE = nullptr;               // (ND,ND)
  int NP = 0, NET = 0, NDIM = 0, ND = 0, NEQ = 0;
  std::int64_t NWK = 0;
  int INDAX = 0;   // 1 axisymmetric
  int KKORAK = 0;  // step named by the convergence test's stop message
};

// Builds, assembles and solves the system; the solution is in RHSVEC and STRV.
// Prints "ITER_S= " 0 and the convergence line of unknown 1 on the screen.
// Elements of more than 9 nodes are refused: a message on the screen and the
// run stops.
void STRSOL(Units& units, const Switches& sw, const StrsolArgs& a);

// GNODE(2,11,n) = STRV(IDST(1,n)) (0 without an equation); with NOWRT = 0 also
// writes the dataset on IUNIT.
void WRSTRM(Units& units, RArr3 GNODE, IMat IDST, const double* STRV, int IUNIT,
            const std::string& TITLE, int KKORAK, double TIME, int NP, int NOWRT);

struct StrmlnArgs {
  RArr3 GNODE;
  RMat CORD;
  IMat NEL;
  int NDIM = 0, NET = 0, NP = 0;
  std::string TITLE;
  int KKORAK = 0;
  double TIME = 0.0;
  int NOWRT = 0;
  int INDAX = 0;
};

// The one-call driver: sets INDFOR = 2 and IDEBUG = 0, carves the arrays from
// WORK above LMAX (overflow messages on unit 56), numbers, sizes, solves and
// writes onto the graphics unit 59, then sets LMAX back.
void STRMLN(Units& units, Switches& sw, Work& work, std::int64_t& LMAX, std::int64_t NTOT,
            const StrmlnArgs& a);

}  // namespace flowfe
