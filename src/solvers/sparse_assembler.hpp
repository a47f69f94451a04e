// The Sparse Assembler: the global matrix of the sparse path, accumulated entry
// by entry in an ordered map from (row, column) to value.
//
// Entries are keyed row * 2^32 + column (signed 64-bit) in a red-black tree
// (std::map), so they come out sorted by row and within a row by column.  No
// entry is created with the value 0.0, and an entry whose sum becomes exactly
// 0.0 through SA_ADDELM is removed; only SA_ZERO leaves zero values.
//
// One assembler is owned by the run and handed to the element routines and to
// SPSOLV.  Its cycle per solve: SA_INIT, SA_ZERO, any number of SA_ADDELM and
// SA_SETENT, then (inside SPSOLV) SA_COUNT, SA_EXTRACT and SA_KILL.  The lines
// "Initializing Sparse Assembler...", "Nonzero count: N" and "Killing Sparse
// Assembler..." are written on the screen as they are, without the leading
// blank of list-directed lines.
#pragma once

#include <cstdint>
#include <map>

namespace flowfe {

class Units;

class SparseAssembler {
 public:
  explicit SparseAssembler(Units& units) : units_(&units) {}

  // Starts an empty tree and stores ISYM (0: whole element matrices, any other
  // value: the local lower triangle j >= i).  A tree still held is released
  // first.
  void SA_INIT(int ISYM);
  // Adds SKE(ND, ND) (by columns, leading dimension ND) with the equation
  // numbers LM(ND): SKE(j, i) goes to (LM(j), LM(i)) unless an LM is 0 or the
  // value is exactly 0.0 (a value that is not a number is added).
  void SA_ADDELM(int ND, const std::int32_t* LM, const double* SKE);
  // Sets entry (ROW, COL) to V, inserting it if missing; V exactly 0.0 does
  // nothing.
  void SA_SETENT(std::int32_t ROW, std::int32_t COL, double V);
  // Sets every stored value to 0.0 and keeps the entries.
  void SA_ZERO();
  // NZ = the number of stored entries.
  void SA_COUNT(std::int32_t& NZ) const;
  // Writes the entries in ascending (row, column) order into IRN, JCN, A
  // (room for SA_COUNT entries), returns their number in NZ and prints the
  // count line.
  void SA_EXTRACT(std::int32_t& NZ, std::int32_t* IRN, std::int32_t* JCN, double* A);
  // Prints the release line and releases every entry.
  void SA_KILL();

  bool live() const { return live_; }
  int ISYM() const { return isym_; }

 private:
  static std::int64_t key(std::int64_t row, std::int64_t col) {
    return row * (std::int64_t{1} << 32) + col;
  }
  void add(std::int64_t k, double v);

  Units* units_;
  std::map<std::int64_t, double> tree_;
  int isym_ = 0;
  bool live_ = false;
};

}  // namespace flowfe
