// The Sparse Assembler: the global matrix of the sparse path in compressed
// rows (CSR) over a structural pattern.
//
// The pattern holds every (row, column) pair that an element's equation
// numbers couple, whatever the value: explicit zeros are kept and a sum that
// becomes exactly 0.0 stays in place, so the pattern is the same in every
// iteration and step while the numbering holds.  Rows are sorted by column.
//
// An element's contributions are scattered through positions found once per
// element (one merge of each of its rows with its sorted equation numbers).
// A pair missing from the pattern goes to a sorted list of its row outside
// the pattern; the lists are merged into the pattern (a new, larger pattern)
// when the entries are counted, zeroed or extracted.  Nothing is allocated
// once the pattern is complete.
//
// A pass that knows its element connectivity gives it to couple() before its
// first assembly: the pattern is then laid out at once, every pair of
// equations of the nodes of one element, and the first assembly records the
// pairs it adds to; the pairs it left untouched are dropped when the
// assembly ends.  So the pattern is exactly the pairs the elements add to,
// as it would be if it grew entry by entry, at the cost of one pass over the
// connectivity.
//
// The cycle of a one-off solve: SA_INIT, SA_ZERO, any number of SA_ADDELM and
// SA_SETENT, then (inside SPSOLV) SA_COUNT, SA_EXTRACT and SA_KILL.  A pattern
// kept across solves starts each assembly with SA_REUSE instead (see
// SparseSystem).  The lines "Initializing Sparse Assembler...", "Nonzero
// count: N" and "Killing Sparse Assembler..." are written on the screen as
// they are, without the leading blank of list-directed lines; N counts the
// stored values that are not 0.0.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace flowfe {

class Units;

// The element connectivity a pattern is laid out from.  Node n's equation
// numbers are ID(1..NDOF, n) of ID(LDID, *); element e's nodes are
// NEL(1..NNODE, e) of NEL(NELSTR, *), 0 for none.  Both are stored by
// columns; the number of elements is the length of NEL over NELSTR.
struct Connectivity {
  std::span<const std::int32_t> ID;
  int LDID = 1;
  int NDOF = 1;
  std::span<const std::int32_t> NEL;
  int NELSTR = 1;
  int NNODE = 1;
};

class SparseAssembler {
 public:
  explicit SparseAssembler(Units& units) : units_(&units) {}

  // Prints the start line, releases any pattern held and stores ISYM (0:
  // whole element matrices, any other value: the local lower triangle
  // j >= i).
  void SA_INIT(int ISYM);
  // A new assembly on the pattern held: prints the start line and sets every
  // value to 0.0.
  void SA_REUSE();
  // Adds SKE(ND, ND) (by columns, leading dimension ND) with the equation
  // numbers LM(ND): SKE(j, i) goes to (LM(j), LM(i)) unless an LM is 0.  The
  // pair joins the pattern even when the value is 0.0.
  void SA_ADDELM(int ND, const std::int32_t* LM, const double* SKE);
  // Sets entry (ROW, COL) to V, inserting it if missing; V exactly 0.0 does
  // nothing.
  void SA_SETENT(std::int32_t ROW, std::int32_t COL, double V);
  // Sets every stored value to 0.0 and keeps the entries.
  void SA_ZERO();
  // NZ = the number of stored entries (the pattern's size).
  void SA_COUNT(std::int32_t& NZ);
  // Writes the entries in ascending (row, column) order into IRN, JCN, A
  // (room for SA_COUNT entries), returns their number in NZ and prints the
  // count line.
  void SA_EXTRACT(std::int32_t& NZ, std::int32_t* IRN, std::int32_t* JCN, double* A);
  // Prints the release line and releases the pattern.
  void SA_KILL();

  // Lays out the pattern from the element connectivity (see above): the
  // equations of an element are those of its nodes that lie in 1..NEQ.
  // Replaces any pattern held.
  void couple(int NEQ, const Connectivity& mesh);
  // Releases the pattern without a message (SA_INIT makes a new one).
  void release_pattern();

  bool live() const { return live_; }
  int ISYM() const { return isym_; }

  // Merges the entries outside the pattern into it (a new pattern).
  void fold();
  // Changes whenever the pattern changes (built, grown or released).
  std::int64_t generation() const { return generation_; }
  // The pattern after fold(): row r (1-based) holds the positions
  // row_start()[r] .. row_start()[r + 1] - 1 of columns() and values().
  std::int64_t entries() const { return static_cast<std::int64_t>(cols_.size()); }
  std::int32_t rows() const { return nrows_; }
  const std::vector<std::int64_t>& row_start() const { return rowptr_; }
  const std::vector<std::int32_t>& columns() const { return cols_; }
  double* values() { return vals_.data(); }
  // Writes the row of every entry, in pattern order, into IRN(entries()).
  void entry_rows(std::int32_t* IRN) const;
  // The number of stored values that are not 0.0.
  std::int64_t nonzeros() const;
  // Prints "Nonzero count: N".
  void print_count() const;
  // The same with N counted by the caller.
  void print_count(std::int64_t N) const;

 private:
  using Entry = std::pair<std::int32_t, double>;
  // Position of (row, col) in the pattern, or -1.
  std::int64_t find(std::int32_t row, std::int32_t col) const;
  // The value of (row, col) among the entries outside the pattern, created
  // as 0.0 when missing.
  double& extra(std::int32_t row, std::int32_t col);
  void release();
  // Drops the pairs of a laid-out pattern that no addition touched.
  void prune();
  // Merges the entries outside the pattern into it.
  void merge_outside();

  Units* units_;
  int isym_ = 0;
  bool live_ = false;
  std::int64_t generation_ = 0;
  std::int32_t nrows_ = 0;
  std::vector<std::int64_t> rowptr_;  // nrows_ + 2 entries when a pattern is held
  std::vector<std::int32_t> cols_;
  std::vector<double> vals_;
  // Entries outside the pattern, per row, sorted by column, until fold().
  std::vector<std::vector<Entry>> extra_;
  std::int64_t extra_count_ = 0;
  // While a pattern laid out by couple() awaits its first assembly: which of
  // its pairs were added to (one byte each).
  std::vector<std::uint8_t> touched_;
  bool provisional_ = false;
  // Scratch of one element: its equation numbers sorted with the ranks of
  // their local indices among the numbered ones, the pattern position of
  // each numbered pair (by rank), and its local indices that have an
  // equation number.
  std::vector<std::int64_t> sorted_;
  std::vector<std::int64_t> pos_;
  std::vector<std::int64_t> numbered_;  // the local indices with an equation number
};

}  // namespace flowfe
