// Skyline layouts and their sizing.
//
// Two profile layouts hold the global matrix of a skyline solve; both are
// described by the column heights MHT(NEQ), the diagonal addresses MAXA(NEQ+1)
// and the number of stored entries NWK.
//
//   SKYSYM (symmetric, diagonal first): one array A.  Column j holds rows
//     j - MHT(j) .. j from the diagonal upward: A(MAXA(j) + k) is entry (j-k, j).
//     MAXA(1) = 1, MAXA(j+1) = MAXA(j) + MHT(j) + 1, NWK = MAXA(NEQ+1) - 1.
//     Sized by MAXASY, assembled by UTPACK/ADDSYM, solved by SACTCL.
//
//   SKYPRF (unsymmetric profile, diagonal last): AU holds the upper triangle by
//     columns and AL the lower triangle by rows, in the same positions
//     MAXA(j-1)+1 .. MAXA(j) (MAXA(0) taken as 0): for i <= j entry (i, j) is
//     AU(MAXA(j) - (j - i)) and entry (j, i) is AL(MAXA(j) - (j - i)).
//     MAXA(1) = 1, MAXA(j) = MAXA(j-1) + MHT(j) + 1, NWK = MAXA(NEQ).
//     Sized by MAXATE/MAXAT1, assembled by ADDSTF, solved by UACTCL.
//
// MHT(j) is j minus the smallest equation number that shares an element with
// equation j (0 when none does).
//
// Arrays are passed as pointers to their first element and read 1-based in
// the formulas: MAXA, MHT, ID(NDOF, nodes) and NEL(NELSTR, NE), first index
// fastest, as they lie in WORK.  The callers supply MAXA with NEQ+1 and MHT with
// NEQ integers.  Node numbers 0 in NEL are skipped and ID entries <= 0 carry no
// equation.  The routines allocate nothing and have no limit on the number of
// equations of one element.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;
struct Switches;

// SKYPRF sizing over every field d = 1..NDOF of the element nodes.
// Trace "MAXATE" on the screen when sw.IDEBUG > 0.
void MAXATE(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID,
            const std::int32_t* NEL, int NE, int NNODE, int NEQ, std::int64_t& NWK, int NDOF,
            int NELSTR, Units& units, const Switches& sw);

// SKYPRF sizing with only field K of each node, ID(K, node), entering.
// Trace "MAXATE" on the screen when sw.IDEBUG > 0.
void MAXAT1(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID,
            const std::int32_t* NEL, int NE, int NNODE, int NEQ, std::int64_t& NWK, int NDOF,
            int NELSTR, int K, Units& units, const Switches& sw);

// SKYSYM sizing; the rows of NEL have NNODE+1 words (nodes, element type).
// MHT returns the column heights.  No trace.
void MAXASY(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID,
            const std::int32_t* NEL, int NE, int NNODE, int NEQ, std::int64_t& NWK, int NDOF);

// The pairs of equations i < j that share an element, with fields d0..d1 of
// each node entering (ID(NDOF, NP), NEL rows of NELSTR words, NNODE nodes):
// the most off-diagonal pairs an assembled matrix of that numbering holds,
// whatever the order of its equations.
std::int64_t coupled_pairs(const std::int32_t* ID, const std::int32_t* NEL, int NE, int NNODE,
                           int NP, int NDOF, int NELSTR, int d0, int d1);

}  // namespace flowfe
