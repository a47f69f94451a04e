// The deck fragment "MERGE.DAT" and the coincident-node merge.
//
// Several standalone mesh converters write fragments of an input deck (node,
// element, prescribed-value and loaded-face cards, each group opened by one
// comment record) into "MERGE.DAT" on unit 34.  Their node cards carry five
// constraint codes (velocity x, y, z, pressure, temperature; 1 fixed).
//
// The merge replaces nodes that lie within a box of half-width TOLMRG of an
// earlier surviving node by that node; INEW(n) > 0 is the new number of a
// survivor, INEW(n) < 0 minus the new number of the keeper of a duplicate.
// Nothing here is called by the analysis.
#pragma once

#include <string_view>

#include "core/work.hpp"

namespace flowfe {

class Units;

inline constexpr int IUMRG = 34;

// Record layouts of the fragment file.
namespace mrg {
inline constexpr std::string_view COMMENT = "(1X,A)";
inline constexpr std::string_view NODE_MERGE = "(I5,5I5,3F10.7)";
inline constexpr std::string_view NODE_PLACEHOLDER = "(6I5,3F10.4)";
inline constexpr std::string_view NODE_CONVERTER = "(6I5,3(1P,E10.3))";
inline constexpr std::string_view ELEMENT_MERGE = "(10I5)";
inline constexpr std::string_view TETRA = "(11I5)";
// The 4-node tetrahedron's card as the analysis reads it: number, four
// nodes, type word.
inline constexpr std::string_view TETRA4 = "(11I10)";
inline constexpr std::string_view HEX21 = "(13I5)";
inline constexpr std::string_view PRESCRIBED_MERGE = "(3I5,F10.7)";
inline constexpr std::string_view PRESCRIBED_CONVERTER = "(3I5,F10.4)";
inline constexpr std::string_view FACE = "(5I5)";
}  // namespace mrg

// Opens "MERGE.DAT" on unit 34, written from its first record.
void open_merge_file(Units& units);

// Merges the N nodes of X(3,N) with tolerance `tol`; fills INEW(1..N) and
// returns the number of surviving nodes.
int merge_nodes(const RMat& X, int N, double tol, const IVec& INEW);
// Orders N nodes by rising z (position-by-position exchange sort) into NORD.
void order_by_height(const RMat& X, int N, const IVec& NORD);

// MRGH8: merges the nodes of a mesh (tolerance 0.001), renumbers NEL(1..NDIM,e)
// in place and writes nodes, elements and prescribed values to "MERGE.DAT".
// On return NP is the number of surviving nodes and INEW the node map.  A
// coordinate or number too wide for its field makes free cards (deck_cards.hpp).
void MRGH8(Units& units, const RMat& X, const IMat& NEL, int NDIM, int& NP, int NET,
           const IVec& INEW, const IMat& NZAD, const RVec& ZADVR, int NUMZAD);

}  // namespace flowfe
