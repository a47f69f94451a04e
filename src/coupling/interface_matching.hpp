// Interface node matching: the stage that pairs the nodes of a structural
// model with the coincident nodes of the flow mesh and writes the interface
// pair list that the exchange reads.  No routine of the analysis calls it; a
// driver runs it between a structural run and a flow run.
//
// MCHFSI reads the structural node coordinates XSOLD(NNSOLD,3) and equation
// table IDSOL(NNSOLD,6) from the structural database (data set of record
// table entry 1), dumps them to "CHECK" (unit 64), reads an image of the flow
// problem's work array (WORK from its first word, NIMG eight-byte values on
// the sequential unformatted unit IUIMG), dumps its ID(1..5) and CORD to
// "CHECKF" (unit 63), and lists every fluid node coincident with a
// structural node (all three coordinates closer than 1e-10), in structural
// node order and ascending fluid node order, both integers of an item the
// fluid node.  The list goes to "ZIZUVI" on unit 62, left open; NFSI and
// IUFSI are set.  The scratch lies above LMAX (which is not advanced) and is
// checked against the size of WORK.
#pragma once

#include <cstdint>

#include "core/switches.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

void MCHFSI(Units& units, Work& work, Switches& sw, std::int64_t LMAX, int IUIMG,
            std::int64_t NIMG);

// The coordinate matching: fills FSILST(2, NOUT) (room for every match is
// the caller's) and returns the item count in NOUT; 0 when NNSOLD < 1.
void MTCHND(std::int32_t* FSILST, int& NOUT, const double* XSOLD, RMat CORD, int NNSOLD, int NP);

// The number of items MTCHND gives (the room its list needs).
int count_matches(const double* XSOLD, RMat CORD, int NNSOLD, int NP);

// LID, LCORD and NPT of an ICTRL block: R(3), R(4), R(30).
void GETPTR(const std::int32_t* R, int& I1, int& I2, int& I3);

// The last step of the matching: opens unit 62 on "ZIZUVI" (written from its start)
// and, when NFSI > 0, writes the items of FSILST(2,NFSI) with WRITED; the unit
// stays open.  FSILST lies in storage of eight-byte values (WORK or a real
// buffer), as WRITED reads it.
void write_pair_list(Units& units, const std::int32_t* FSILST, int NFSI);

// "CHECK": (I5,1X,6I5,3F10.3) i, IDSOL(i,1..6), XSOLD(i,1..3) per structural node.
void DMPSOL(Units& units, int IU, const double* XSOLD, const std::int32_t* IDSOL, int NNSOLD);
// "CHECKF": (I5,1X,5I5,3F10.3) i, ID(1..5,i), CORD(1..3,i) per fluid node.
void DMPFLU(Units& units, int IU, RMat CORD, IMat ID, int NP);

}  // namespace flowfe
