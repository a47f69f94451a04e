// Compressed-row accumulation of the sparse global matrix.
#include "solvers/sparse_assembler.hpp"

#include <algorithm>
#include <string>

#include "core/units.hpp"

namespace flowfe {

void SparseAssembler::release() {
  nrows_ = 0;
  rowptr_.clear();
  cols_.clear();
  vals_.clear();
  pending_.clear();
  ++generation_;
}

void SparseAssembler::SA_INIT(int ISYM) {
  units_->write_line(SCREEN, "Initializing Sparse Assembler...");
  release();
  isym_ = ISYM;
  live_ = true;
}

void SparseAssembler::SA_REUSE() {
  units_->write_line(SCREEN, "Initializing Sparse Assembler...");
  SA_ZERO();
  live_ = true;
}

std::int64_t SparseAssembler::find(std::int32_t row, std::int32_t col) const {
  if (row < 1 || row > nrows_) return -1;
  const auto first = cols_.begin() + rowptr_[row];
  const auto last = cols_.begin() + rowptr_[row + 1];
  const auto it = std::lower_bound(first, last, col);
  return it != last && *it == col ? it - cols_.begin() : -1;
}

void SparseAssembler::SA_ADDELM(int ND, const std::int32_t* LM, const double* SKE) {
  const std::int64_t nd = ND;
  if (nd < 1) return;
  if (static_cast<std::int64_t>(pos_.size()) < nd * nd) pos_.resize(nd * nd);
  if (static_cast<std::int64_t>(sorted_.size()) < nd) sorted_.resize(nd);

  // The element's equation numbers in ascending order, each with its local
  // index (equal numbers keep their order).
  std::int64_t ns = 0;
  for (std::int64_t i = 0; i < nd; ++i)
    if (LM[i] > 0) sorted_[ns++] = (static_cast<std::int64_t>(LM[i]) << 32) | i;
  std::sort(sorted_.begin(), sorted_.begin() + ns);

  // Positions: one merge of each row the element touches with its columns.
  for (std::int64_t j = 0; j < nd; ++j) {
    const std::int32_t r = LM[j];
    if (r <= 0) continue;
    std::int64_t p = r <= nrows_ ? rowptr_[r] : 0;
    const std::int64_t e = r <= nrows_ ? rowptr_[r + 1] : 0;
    for (std::int64_t q = 0; q < ns; ++q) {
      const auto c = static_cast<std::int32_t>(sorted_[q] >> 32);
      const std::int64_t i = sorted_[q] & 0xffffffff;
      while (p < e && cols_[p] < c) ++p;
      pos_[j + nd * i] = p < e && cols_[p] == c ? p : -1;
    }
  }

  // Scatter in the order of the element's columns and rows.
  for (std::int64_t i = 0; i < nd; ++i) {
    const std::int32_t col = LM[i];
    if (col <= 0) continue;
    for (std::int64_t j = isym_ != 0 ? i : 0; j < nd; ++j) {
      const std::int32_t row = LM[j];
      if (row <= 0) continue;
      const double v = SKE[j + nd * i];
      const std::int64_t p = pos_[j + nd * i];
      if (p >= 0) {
        if (v != 0.0) vals_[p] += v;
      } else {
        pending_.push_back({key(row, col), v});
      }
    }
  }
  // The first assembly on a new numbering builds the pattern in portions, so
  // the pending list stays within the size of the pattern.
  if (pending_.size() > std::max<std::size_t>(FOLD_AT, cols_.size())) fold();
}

void SparseAssembler::SA_SETENT(std::int32_t ROW, std::int32_t COL, double V) {
  if (V == 0.0 || ROW <= 0 || COL <= 0) return;
  const std::int64_t p = find(ROW, COL);
  if (p >= 0)
    vals_[p] = V;
  else
    pending_.push_back({key(ROW, COL) | OP_SET, V});
}

void SparseAssembler::fold() {
  if (pending_.empty()) return;
  constexpr std::uint64_t KEY = ~OP_SET;
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Op& a, const Op& b) { return (a.key & KEY) < (b.key & KEY); });
  const auto row_of = [&](const Op& o) { return static_cast<std::int32_t>((o.key & KEY) >> 32); };
  const auto col_of = [](const Op& o) { return static_cast<std::int32_t>(o.key & 0xffffffff); };
  const std::int32_t nrows = std::max(nrows_, row_of(pending_.back()));

  // The new size: the pattern and the distinct pending pairs not in it.
  std::size_t size = cols_.size();
  for (std::size_t q = 0; q < pending_.size(); ++q)
    if ((q == 0 || (pending_[q].key & KEY) != (pending_[q - 1].key & KEY)) &&
        find(row_of(pending_[q]), col_of(pending_[q])) < 0)
      ++size;
  std::vector<std::int64_t> rowptr(static_cast<std::size_t>(nrows) + 2, 0);
  std::vector<std::int32_t> cols;
  std::vector<double> vals;
  cols.reserve(size);
  vals.reserve(size);

  std::size_t k = 0;
  for (std::int32_t r = 1; r <= nrows; ++r) {
    rowptr[r] = static_cast<std::int64_t>(cols.size());
    std::int64_t p = r <= nrows_ ? rowptr_[r] : 0;
    const std::int64_t e = r <= nrows_ ? rowptr_[r + 1] : 0;
    for (;;) {
      const bool more = k < pending_.size() && row_of(pending_[k]) == r;
      if (!more) {
        for (; p < e; ++p) cols.push_back(cols_[p]), vals.push_back(vals_[p]);
        break;
      }
      const std::int32_t c = col_of(pending_[k]);
      if (p < e && cols_[p] < c) {
        cols.push_back(cols_[p]);
        vals.push_back(vals_[p]);
        ++p;
        continue;
      }
      double v = 0.0;
      if (p < e && cols_[p] == c) v = vals_[p++];
      // The operations on this entry, in the order they were made.
      for (; k < pending_.size() && row_of(pending_[k]) == r && col_of(pending_[k]) == c; ++k) {
        const Op& o = pending_[k];
        if (o.key & OP_SET)
          v = o.v;
        else if (o.v != 0.0)
          v += o.v;
      }
      cols.push_back(c);
      vals.push_back(v);
    }
  }
  rowptr[static_cast<std::size_t>(nrows) + 1] = static_cast<std::int64_t>(cols.size());
  rowptr_.swap(rowptr);
  cols_.swap(cols);
  vals_.swap(vals);
  nrows_ = nrows;
  pending_.clear();
  pending_.shrink_to_fit();
  ++generation_;
}

void SparseAssembler::SA_ZERO() {
  fold();
  std::fill(vals_.begin(), vals_.end(), 0.0);
}

void SparseAssembler::SA_COUNT(std::int32_t& NZ) {
  fold();
  NZ = static_cast<std::int32_t>(entries());
}

std::int64_t SparseAssembler::nonzeros() const {
  return std::count_if(vals_.begin(), vals_.end(), [](double v) { return v != 0.0; });
}

void SparseAssembler::print_count() const {
  units_->write_line(SCREEN, "Nonzero count: " + std::to_string(nonzeros()));
}

void SparseAssembler::SA_EXTRACT(std::int32_t& NZ, std::int32_t* IRN, std::int32_t* JCN,
                                 double* A) {
  fold();
  std::int64_t kout = 0;
  for (std::int32_t r = 1; r <= nrows_; ++r)
    for (std::int64_t p = rowptr_[r]; p < rowptr_[r + 1]; ++p, ++kout) {
      IRN[kout] = r;
      JCN[kout] = cols_[p];
      A[kout] = vals_[p];
    }
  NZ = static_cast<std::int32_t>(kout);
  print_count();
}

void SparseAssembler::SA_KILL() {
  units_->write_line(SCREEN, "Killing Sparse Assembler...");
  release();
  rowptr_.shrink_to_fit();
  cols_.shrink_to_fit();
  vals_.shrink_to_fit();
  pending_.shrink_to_fit();
  live_ = false;
}

}  // namespace flowfe
