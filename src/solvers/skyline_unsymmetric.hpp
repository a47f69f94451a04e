// Unsymmetric active-column solver: L*U in the SKYPRF layout.
#pragma once

#include <cstdint>
#include <vector>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// UACTCL(AU, AL, V, MAXA, NEQ, KKK).
// KKK = 1 sets AL(MAXA(j)) = 1 and factorises in place: AU becomes U (pivots
// at AU(MAXA(j))), AL the unit lower factor by rows.  A division by a pivot is
// made only when its magnitude exceeds 1e-20; a pivot that is not divided by
// (magnitude at most 1e-20, or not a number) is skipped and the factorisation
// goes on.  Returns the first equation whose pivot was not divided by, 0 when
// every pivot was (and always 0 for KKK = 2); the caller reports it
// (report_zero_pivot), so a Newton iteration does not print a line per
// equation per iteration.
// With `lost`, KKK = 1 also sets *lost to the first equation whose pivot was
// divided by but is at most LOST_PIVOT of the sum of the magnitudes it was
// formed from (the diagonal and the products subtracted from it): a pivot
// that cancels to round-off, the zero pivot of a singular matrix that
// rounding has left nonzero; 0 when there is none.  The pivot of an
// equation whose assembled diagonal is zero (a pressure of the mixed
// elements) counts as such also when it is at most CANCELLED_PIVOT of that
// equation's coupling scale: its couplings to the equations eliminated
// before it cancelled to round-off, in the assembly or in the elimination.
// KKK = 2 reduces and back-substitutes V(NEQ) with the factors; a component
// whose pivot is not divided by keeps its reduced value.
// Trace " UACTCL" on the screen when sw.IDEBUG > 0.
int UACTCL(double* AU, double* AL, double* V, const std::int32_t* MAXA, int NEQ, int KKK,
           Units& units, const Switches& sw, int* lost = nullptr);

// The share of the magnitudes a pivot is formed from below which it is
// round-off (the sparse solver's null-pivot threshold).
inline constexpr double LOST_PIVOT = 1e-13;

// The share of its coupling scale at or below which the pivot of an
// equation with a zero diagonal has cancelled to round-off.  The coupling
// scale of such an equation j is the pivot it would get from its couplings
// alone, sum over the equations r it couples to of |a(r,j) a(j,r)| / |a(r,r)|
// (the assembled entries, before any elimination).  Measured over the
// 27,523 factorisations with a zero diagonal of the test suite's decks and
// on a pipe of 10-node tetrahedra from the gmsh importer with its free nodes
// numbered first: the first cancelled pivot of a factorisation lay at 3e-15
// to 3.3e-13 of its scale, every pivot before it at 6e-3 or more.  Only the
// pressure modes of a closed cavity of 4-node elements (a singular system)
// gave pivots in between, from 1e-8 of the scale.
inline constexpr double CANCELLED_PIVOT = 1e-8;

// After a factorisation (KKK = 1) that met a zero pivot: the equations, in
// order, whose pivot is zero and whose row and column hold no entry off the
// diagonal (no element couples them to another equation).
// Such an equation is missing from the problem: the value it is left with is
// no answer of the problem.  A zero pivot of a coupled equation comes from
// the order of elimination (a pressure before the velocities it couples to):
// the factor stays usable, and an iteration that converges with it converges
// to the solution.  A row or column of the factors is empty exactly when it
// is empty in the matrix.
std::vector<int> uncoupled_zero_pivots(const double* AU, const double* AL,
                                       const std::int32_t* MAXA, int NEQ);

// After a factorisation (KKK = 1): Y = A X for the matrix A it factorised,
// from the factors alone.  A pivot that was divided by gives the factor its
// usual meaning; one that was not leaves its column of L undivided and keeps
// its own small value, so that the factors hold L*Û with Û = U but a unit
// diagonal at those equations, which is A plus the unit matrix at them: the
// solve (KKK = 2) solves that matrix, not A.  Y = L*Û*X - (1 - U(j,j)) X(j)
// at those equations is A X to round-off.  X and Y hold NEQ values each.
void unsym_factor_product(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                          const double* X, double* Y);

// The node and field that own equation EQ in the numbering ID(11,NP), among
// the fields K1..K2 (node order, then field order); 0 and 0 when none does.
void equation_owner(const IMat& ID, int NP, int EQ, int K1, int K2, int& node, int& field);

// The first zero pivot of a run, reported once (sw.IPIVRP set): equation EQ
// with the field and node that own it in the numbering ID(11,NP), on the
// screen and in the listing.  A pressure equation names the remedies: the
// delayed pressure numbering (MBAND = 1) or the sparse solver (ISPARS = 1),
// unless `coupled` is false: an equation that nothing couples to is not
// mended by another order.
void report_zero_pivot(Units& units, Switches& sw, const IMat& ID, int NP, int EQ,
                       bool coupled = true);

}  // namespace flowfe
