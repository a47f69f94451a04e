// Ordered accumulation of the sparse global matrix.
#include "solvers/sparse_assembler.hpp"

#include <string>

#include "core/units.hpp"

namespace flowfe {

void SparseAssembler::SA_INIT(int ISYM) {
  units_->write_line(SCREEN, "Initializing Sparse Assembler...");
  tree_.clear();  // a tree left from an earlier solve is released here
  isym_ = ISYM;
  live_ = true;
}

void SparseAssembler::add(std::int64_t k, double v) {
  auto [it, inserted] = tree_.try_emplace(k, v);
  if (inserted) return;
  it->second = it->second + v;
  if (it->second == 0.0) tree_.erase(it);
}

void SparseAssembler::SA_ADDELM(int ND, const std::int32_t* LM, const double* SKE) {
  const long nd = ND;
  for (long i = 1; i <= nd; ++i) {
    const std::int32_t col = LM[i - 1];
    if (col == 0) continue;
    for (long j = isym_ != 0 ? i : 1; j <= nd; ++j) {
      const std::int32_t row = LM[j - 1];
      const double v = SKE[(j - 1) + nd * (i - 1)];
      if (row == 0 || v == 0.0) continue;
      add(key(row, col), v);
    }
  }
}

void SparseAssembler::SA_SETENT(std::int32_t ROW, std::int32_t COL, double V) {
  if (V == 0.0) return;
  tree_.insert_or_assign(key(ROW, COL), V);
}

void SparseAssembler::SA_ZERO() {
  for (auto& [k, v] : tree_) v = 0.0;
}

void SparseAssembler::SA_COUNT(std::int32_t& NZ) const {
  NZ = static_cast<std::int32_t>(tree_.size());
}

void SparseAssembler::SA_EXTRACT(std::int32_t& NZ, std::int32_t* IRN, std::int32_t* JCN,
                                 double* A) {
  std::int32_t kout = 0;
  for (const auto& [k, v] : tree_) {
    IRN[kout] = static_cast<std::int32_t>(k >> 32);
    JCN[kout] = static_cast<std::int32_t>(k & 0xffffffff);
    A[kout] = v;
    ++kout;
  }
  NZ = kout;
  units_->write_line(SCREEN, "Nonzero count: " + std::to_string(NZ));
}

void SparseAssembler::SA_KILL() {
  units_->write_line(SCREEN, "Killing Sparse Assembler...");
  tree_.clear();
  live_ = false;
}

}  // namespace flowfe
