// The oldest two-dimensional element family: one element matrix per call
// from solution vectors in equation order (ELEM2DOLD), the global matrix built
// row by row in coordinate form from those element matrices (ELEM2DROW), and
// its small utilities (element lists of the equations, the prescribed
// diagonal, a weighted count sum, a listing of a profile matrix).
//
// The family takes its problem constants from the shared block EL2DCM instead
// of arguments.  ID is read with whatever leading dimension its view has (4 or
// the system's 11 rows); rows 1 to 4 are vx, vy, p, T.
//
// Nothing in the analysis calls these routines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/work.hpp"
#include "elements/flow2d/elem2d.hpp"

namespace flowfe {

class Units;

// The shared block of the family (the members its routines read or write).
struct El2dcm {
  int NDES = 0;                  // leading dimension of SKE (at least 3N+4)
  std::array<double, 49> UEL{};  // the element unknowns of the last call, local order
  int NTABFT = 0;
  double GUSM = 0, CC = 0, AKT = 0, PENALT = 0;
  double P = 0;   // side pressure of the kernel (not read)
  int NSTAC = 0;  // 0 transient
  double BETA = 0, FB2 = 0, FB3 = 0;
  int NUMZAD = 0;
  int NDESC = 0;  // nodes per element, 4 or 9
  int NEQ = 0;
  int IUNIT = 56;
  double AMIGP = 0;  // viscosity at the points (the Casson law's result with INDAMI = 1)
  int INDAMI = 0;
};

// The work storage of ELEM2DOLD: one per caller (ELEM2DROW makes one per
// call), refilled for every element.
struct OldWork {
  flow2d::Elem2DLocal e;
  std::array<double, flow2d::MAXND + 1> UELV{};  // the unknowns of UEQV, local order
  flow2d::Flow2DBlocks b;
  flow2d::PBlk bx, by;  // the main rule's pressure coupling
  std::array<double, flow2d::MAXND> RHSE{};
};

// The element matrix SKE(NDES,NDES) of element NBREL: the standard element's
// tangent with ALFA = 1, plane, viscosity AMIGP, pressure coupling from the
// main rule only (so none when PENALT >= 1).  The unknowns come from UEQ (and
// UEQV for the viscosity law) through ID, with the prescribed values of the
// element's nodes at TIME put in place.  Prescribed values of the pressure at
// mid-side nodes, of fields outside 1..4, or naming a time function outside
// 1..NTABFT are skipped.  Element node counts other than 4 and 9 stop the run
// with a message.
void ELEM2DOLD(Units& units, El2dcm& blk, const double* UEQ, IMat NEL, IMat ID, IMat NZAD,
               const double* ZADVR, RMat CORD, RMat SKE, const double* UEQV, const double* TABF,
               const std::int32_t* ITFMA, int NBREL, double DT, double& TIME, OldWork& work);

// The global matrix in coordinate form, row by row: VALS and IJ (row, column
// pairs) are filled from the start (they grow as needed), NNZ gets the count,
// IDIAG(K) the position of row K's diagonal when it is kept.  A prescribed
// equation gets 1e35 on its diagonal; entries of magnitude at most 1e-12 are
// dropped.  GROW(NEQ) is work.
void ELEM2DROW(Units& units, El2dcm& blk, IMat LSTEL, RMat SKE, double* GROW, const double* UEQ,
               IMat NEL, IMat ID, IMat NZAD, const double* ZADVR, RMat CORD, const double* UEQV,
               double& TIME, const double* TABF, const std::int32_t* ITFMA, int& NBREL, double DT,
               std::vector<double>& VALS, std::vector<std::int32_t>& IJ, int& NNZ, IVec IDIAG);

// GROW(K) = 1e35 when a prescribed value (NUMZAD entries of NZAD) names
// equation K through ID(field, node).
void BIGDIA(int K, double* GROW, IMat NZAD, IMat ID, int NUMZAD);
// The element lists LSTEL(9,NREC) of the equations of nodes 1..NNODE.  An
// equation with more than 8 listed elements stops the run with a message.
void NODELS(Units& units, IMat LSTEL, int NREC, IMat NEL, IMat ID, int N, int NNODE, int NET);
// ISUM = IW * sum of the list counts of records 1..N (32-bit wrap-around).
void ISUMW(IMat LSTEL, int& ISUM, int N, int IW);
// Lists the entries of magnitude above 1e-12 of a SKYPRF matrix of blk.NEQ
// equations row by row on blk.IUNIT, one list-directed record (i, j, value) each.
void SKYDMP(Units& units, const El2dcm& blk, const double* ASKYU, const double* ASKYL,
            const std::int32_t* MAXA);

}  // namespace flowfe
