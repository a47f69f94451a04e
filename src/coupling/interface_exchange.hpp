// Exchange of interface data with a structural code.
//
// The interface pair list FSILST (NFSI items of two four-byte integers, read
// as NFSI eight-byte values from the sequential unformatted unit IUFSI) pairs
// each interface item with a fluid node: the first integer is the node number
// written to the force file, the second the fluid node whose values are
// exchanged.
//
// WRZFLU writes the force file "ZFLUID" (unit 61) at print steps:
//   (I5) NFSI, then per item (I5,3D13.5) the first integer and NODV(1..3, f),
//   the components beyond NETIP written as 0.
// RDSOLD, at the start of every pass after step 1, reads the structural
// code's direct-access database (unit IUSOLD, records of IRECL bytes, data
// sets located by the record table in WORK, entry k at the word k*IXSOLD) and
// moves each interface node: CCORD = CORD + the structural displacement; in a
// transient run (NSTAC 0) the node's velocity becomes the structural velocity.
//
// The structural node of an item is the structural node at the item's fluid
// reference position (coordinates equal within 1e-10 in every component),
// taken from the structural coordinates of the database; an item with no
// such node is left where it is.  Structural equation numbers other than 0
// outside 1..NQSOLD are ignored.  Both live routines reserve their
// scratch above LMAX in the manner of WALLOC (LMAX comes back raised) and
// stop the run with the memory messages when WORK is too small.
#pragma once

#include <cstdint>

#include "core/element_context.hpp"
#include "core/switches.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;

// The value of entry k of the structural record table: WORK(k*IXSOLD), 0
// (absent) when that word lies outside WORK.
std::int32_t structural_table(Work& work, const InterfaceBlock& fsi, int k);

void WRZFLU(Units& units, Work& work, const Switches& sw, RMat NODV, int NETIP, int NP,
            std::int64_t& LMAX, std::int64_t NTOT, int IIZLAZ);
void RDSOLD(Units& units, Work& work, Switches& sw, RArr3 GNODE, int NETIP, int NSTAC, double DT,
            RMat CCORD, RMat CORD, int NP, std::int64_t& LMAX, std::int64_t NTOT, int IIZLAZ);

// The pair list a matching left in the run's folder: when "ZIZUVI" exists
// there, it is opened on unit 62 (IUFSI) and its items are counted into NFSI,
// so the exchange runs; the count goes to the screen and the listing IIZLAZ.
// Without the file NFSI stays 0.  An item that names no node of the mesh
// (1..NPT) or a node number that the force file's five columns cannot hold
// stops the run naming the file, the item and its integer; so does a file that
// is not a whole number of items.
void attach_pair_list(Units& units, Switches& sw, int NPT, int IIZLAZ);

// The driver's calls: the context's WORK, NODV, GNODE, CCORD, CORD and top.
void WRZFLU(ElemCtx& c);
void RDSOLD(ElemCtx& c);

// Standalone variants (no routine of the analysis calls them).
// WRZFLL: "ZFLUID" from a pair list held in memory, FSILST(2,N).
void WRZFLL(Units& units, const std::int32_t* FSILST, int N, RMat NODV, int NETIP, int NP);
// WRZFLA: as WRZFLL with each written component the mean of the current force
// and the item's previous force, read from the previous "ZFLUID" before it is
// rewritten; an item that has no previous record is written unaveraged.
void WRZFLA(Units& units, const std::int32_t* FSILST, int N, RMat NODV, int NETIP, int NP);
// MVFSIN: the node update of RDSOLD for vectors already read; item i takes
// the structural equations of row i of IDSOL(NNSOLD,6) (items beyond NNSOLD
// are left where they are).
void MVFSIN(const std::int32_t* FSILST, RArr3 GNODE, const std::int32_t* IDSOL,
            const double* VSOLD, const double* USOLD, RMat CCORD, RMat CORD, int NFSI, int NNSOLD,
            int NQSOLD, int NETIP, int NSTAC, int NP);

}  // namespace flowfe
