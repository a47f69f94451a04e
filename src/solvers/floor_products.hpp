// The products of the assembled matrix for the rounding floor of a solution:
// A X, |A| |X| and the sums of the squares of the rows' terms, on the two
// skyline layouts (solvers/skyline_layout.hpp) and on a matrix stored by
// rows (the sparse assembler's, solvers/sparse_assembler.hpp); the nonzeros
// of a skyline matrix kept for them while the solver factorises the profile
// in place (ProfileNonzeros, held by the skyline path's KeptMatrix,
// solvers/pass_solvers.hpp); the rounding perturbation and the right-hand
// sides of a floor solve.
//
// A direct solve of A x = b returns x with an error that grows with the
// condition of A: a penalty system carries its penalty factor over the
// viscosity in it, a nearly singular system far more.
//
// The system's rounding floor.  Any solver that is backward stable solves
// the system with its data perturbed by rounding, |dA| <= u |A| (u the unit
// roundoff); the assembly that made A and b rounded them as much.  The
// solution moves by A^-1 dA x for that: solving A z = s u |A| |x|, with s a
// fixed pattern of signs by node and field, gives z of the size of that
// move, and |z| / |x| is the accuracy no solver and no iteration on this
// system can improve on.  It is a property of the matrix and the solution,
// not of the solver: the skyline and the sparse path measure it alike
// (skyline_floor in solvers/pass_solvers.hpp, SparseSystem::measure_floor
// in solvers/sparse_solver.hpp).
//
// Its cost is two products with the matrix (|A| |U| and the sums of the
// squares of the rows' terms) and a forward and back substitution per
// right-hand side (FloorSamples), little next to a factorisation; the pass
// measures it only when its decision needs it (ConvergenceRecord::needs_floor
// in solvers/convergence.hpp; measure_solution_floor in
// driver/pass_decision.hpp takes it).
#pragma once

#include <cstdint>
#include <vector>

namespace flowfe {

// Which product the routines below form: A X, |A| |X| term by term, or the
// sums of the squares of the terms, sum_j (A(i, j) X(j))^2.
enum class Terms { Signed, Absolute, Squares };

// Y = A X for the assembled (unfactored) unsymmetric profile, the SKYPRF
// layout of skyline_layout.hpp: column j holds AU(MAXA(j-1)+1 .. MAXA(j)) for
// the rows j-h .. j (the diagonal last), AL the rows of the lower triangle in
// the same places.  X and Y hold NEQ values.
void profile_product_unsym(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
                           const double* X, double* Y, Terms terms = Terms::Signed);

// Y = A X for the assembled symmetric skyline, the SKYSYM layout of
// skyline_layout.hpp: A(MAXA(j)) the diagonal, A(MAXA(j)+k) the term (j-k, j).
void profile_product_sym(const double* A, const std::int32_t* MAXA, int NEQ, const double* X,
                         double* Y, Terms terms = Terms::Signed);

// Y = A X for a matrix stored by rows: row r (1-based) holds
// start[r] .. start[r+1]-1 of `column` and `value` (columns 1-based).  With
// `symmetric` one triangle is stored: an entry (r, c) off the diagonal also
// stands for (c, r).
void rows_product(const std::int64_t* start, const std::int32_t* column, const double* value,
                  int N, bool symmetric, const double* X, double* Y, Terms terms = Terms::Signed);

// The nonzero terms of an assembled skyline matrix, kept for the products
// above while the solver factorises the profile in place.  A profile holds
// every term between a column's first coupling and its diagonal; of those
// only the nonzeros enter a product, and a mesh's columns couple to few of
// the equations below their first one, so the nonzeros take a fraction of
// the profile.  Column j keeps its diagonal and the rows i < j where (i, j)
// or (j, i) is nonzero, with both terms (one for a symmetric matrix); the
// arrays keep their size from one matrix to the next.
class ProfileNonzeros {
 public:
  // From the unsymmetric profile (AU, AL) or the symmetric skyline A of NEQ
  // equations, in the layouts of the products above.
  void keep_unsym(const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ);
  void keep_sym(const double* A, const std::int32_t* MAXA, int NEQ);
  // Y = A X, or |A| |X| term by term.
  void product(const double* X, double* Y, Terms terms = Terms::Signed) const;
  // Adds the kept matrix into a profile of the same equations numbered
  // again, equation e becoming NEW(e) (1-based, NEW[e-1]), whose addresses
  // MAXA were sized for the new numbering: AL null for the symmetric
  // skyline.
  void scatter(const std::int32_t* NEW, const std::int32_t* MAXA, double* AU, double* AL) const;
  // The off-diagonal pairs kept.
  std::int64_t pairs() const { return static_cast<std::int64_t>(row_.size()); }
  int equations() const { return static_cast<int>(diagonal_.size()); }
  bool symmetric() const { return symmetric_; }
  // The bytes the arrays hold.
  std::int64_t bytes() const;

 private:
  std::vector<std::int64_t> start_;  // column j: start_[j-1] .. start_[j]-1
  std::vector<std::int32_t> row_;    // the row i < j of each pair
  std::vector<double> upper_;        // (i, j)
  std::vector<double> lower_;        // (j, i); empty for a symmetric matrix
  std::vector<double> diagonal_;
  bool symmetric_ = false;
};

// Y(e) = s(n, k) u Y(e) for the NEQ equations, in place: u the unit
// roundoff, s = +1 or -1 by the node n and the field k that own equation e
// (e = ID(k, n), ID stored by nodes, LDID values a node), so that every
// numbering of the same deck perturbs the same unknowns alike.  An equation
// that no node owns takes its sign from its own number.  Each `pattern`
// gives other signs (0: the pattern of the floor of every pass).
void rounding_perturbation(double* Y, int NEQ, const std::int32_t* ID, int LDID, int NP,
                           std::uint64_t pattern = 0);

// The right-hand sides of a floor solve, side by side, NEQ values each:
//   - the rounding of the rows when their terms round alike, s u |A| |U|
//     with the signs of pattern 0: the response to it is the size of the
//     rounding noise of the iterations' increments;
//   - `samples` roundings of the rows when their terms round independently,
//     s_k u r with r(i) = sqrt(sum_j (A(i, j) U(j))^2) and s_k the signs of
//     pattern `pattern` + k (k = 0 .. samples - 1): the responses to them are
//     samples of the error of the answer;
//   - for a transient step, each sample's carried load (`carried`: samples x
//     NEQ values side by side; none when null).
struct FloorSamples {
  int samples = 0;
  std::uint64_t pattern = 1;
  const double* carried = nullptr;
  int columns() const { return 1 + samples + (carried != nullptr ? samples : 0); }
};

// The loads of the first two kinds above (1 + samples of NEQ values into
// OUT) from |A| |U| (`absolute`) and the sums of the squares of the rows'
// terms (`squares`), NEQ values each.
void rounding_loads(const double* absolute, const double* squares, int NEQ,
                    const std::int32_t* ID, int LDID, int NP, const FloorSamples& f, double* OUT);

}  // namespace flowfe
