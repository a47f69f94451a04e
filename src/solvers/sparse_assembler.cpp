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
  extra_ = {};
  extra_count_ = 0;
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

  // Equal numbers in one element (rare) take the entry-by-entry way below.
  bool equal_numbers = false;
  for (std::int64_t q = 1; q < ns; ++q)
    if ((sorted_[q] >> 32) == (sorted_[q - 1] >> 32)) equal_numbers = true;

  // Positions: one merge of each row the element touches with its columns.
  // A pair outside the pattern gets its place in the row's list of such
  // entries, all of the row's new pairs merged in at once: position -2 - k
  // for place k.
  for (std::int64_t j = 0; j < nd; ++j) {
    const std::int32_t r = LM[j];
    if (r <= 0) continue;
    std::int64_t p = r <= nrows_ ? rowptr_[r] : 0;
    const std::int64_t e = r <= nrows_ ? rowptr_[r + 1] : 0;
    bool missing = false;
    for (std::int64_t q = 0; q < ns; ++q) {
      const auto c = static_cast<std::int32_t>(sorted_[q] >> 32);
      const std::int64_t i = sorted_[q] & 0xffffffff;
      while (p < e && cols_[p] < c) ++p;
      const bool found = p < e && cols_[p] == c;
      pos_[j + nd * i] = found ? p : -1;
      if (!found && (isym_ == 0 || i <= j)) missing = true;
    }
    if (missing && !equal_numbers) place_outside(r, j, nd, ns);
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
      double& a = p >= 0 ? vals_[p] : p <= -2 ? extra_[row][-2 - p].second : extra(row, col);
      if (v != 0.0) a += v;
    }
  }
}

void SparseAssembler::place_outside(std::int32_t r, std::int64_t j, std::int64_t nd,
                                    std::int64_t ns) {
  if (static_cast<std::size_t>(r) >= extra_.size()) extra_.resize(static_cast<std::size_t>(r) + 1);
  std::vector<Entry>& x = extra_[r];
  const auto wanted = [&](std::int64_t i) {
    return pos_[j + nd * i] == -1 && (isym_ == 0 || i <= j);
  };
  merged_.clear();
  std::size_t a = 0;
  for (std::int64_t q = 0; q < ns; ++q) {
    const std::int64_t i = sorted_[q] & 0xffffffff;
    if (!wanted(i)) continue;
    const auto c = static_cast<std::int32_t>(sorted_[q] >> 32);
    while (a < x.size() && x[a].first < c) merged_.push_back(x[a++]);
    if (a < x.size() && x[a].first == c) continue;
    merged_.emplace_back(c, 0.0);
    ++extra_count_;
  }
  merged_.insert(merged_.end(), x.begin() + static_cast<std::ptrdiff_t>(a), x.end());
  x.swap(merged_);
  for (std::int64_t q = 0; q < ns; ++q) {
    const std::int64_t i = sorted_[q] & 0xffffffff;
    if (!wanted(i)) continue;
    const auto c = static_cast<std::int32_t>(sorted_[q] >> 32);
    const auto it = std::lower_bound(x.begin(), x.end(), c,
                                     [](const Entry& en, std::int32_t k) { return en.first < k; });
    pos_[j + nd * i] = -2 - (it - x.begin());
  }
}

double& SparseAssembler::extra(std::int32_t row, std::int32_t col) {
  if (static_cast<std::size_t>(row) >= extra_.size()) extra_.resize(static_cast<std::size_t>(row) + 1);
  std::vector<Entry>& r = extra_[row];
  auto it = std::lower_bound(r.begin(), r.end(), col,
                             [](const Entry& e, std::int32_t c) { return e.first < c; });
  if (it == r.end() || it->first != col) {
    it = r.insert(it, Entry{col, 0.0});
    ++extra_count_;
  }
  return it->second;
}

void SparseAssembler::SA_SETENT(std::int32_t ROW, std::int32_t COL, double V) {
  if (V == 0.0 || ROW <= 0 || COL <= 0) return;
  const std::int64_t p = find(ROW, COL);
  if (p >= 0)
    vals_[p] = V;
  else
    extra(ROW, COL) = V;
}

void SparseAssembler::fold() {
  if (extra_count_ == 0) return;
  const auto nrows = static_cast<std::int32_t>(std::max<std::size_t>(nrows_ + 1, extra_.size()) - 1);
  std::vector<std::int64_t> rowptr(static_cast<std::size_t>(nrows) + 2, 0);
  std::vector<std::int32_t> cols;
  std::vector<double> vals;
  const std::size_t size = cols_.size() + static_cast<std::size_t>(extra_count_);
  cols.reserve(size);
  vals.reserve(size);
  static const std::vector<Entry> none;
  for (std::int32_t r = 1; r <= nrows; ++r) {
    rowptr[r] = static_cast<std::int64_t>(cols.size());
    std::int64_t p = r <= nrows_ ? rowptr_[r] : 0;
    const std::int64_t e = r <= nrows_ ? rowptr_[r + 1] : 0;
    const std::vector<Entry>& x = static_cast<std::size_t>(r) < extra_.size() ? extra_[r] : none;
    std::size_t q = 0;
    // Both sorted by column and without a column in common.
    while (p < e || q < x.size()) {
      if (q == x.size() || (p < e && cols_[p] < x[q].first)) {
        cols.push_back(cols_[p]);
        vals.push_back(vals_[p++]);
      } else {
        cols.push_back(x[q].first);
        vals.push_back(x[q++].second);
      }
    }
  }
  rowptr[static_cast<std::size_t>(nrows) + 1] = static_cast<std::int64_t>(cols.size());
  rowptr_.swap(rowptr);
  cols_.swap(cols);
  vals_.swap(vals);
  nrows_ = nrows;
  extra_ = {};
  extra_count_ = 0;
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

void SparseAssembler::entry_rows(std::int32_t* IRN) const {
  for (std::int32_t r = 1; r <= nrows_; ++r) std::fill(IRN + rowptr_[r], IRN + rowptr_[r + 1], r);
}

void SparseAssembler::SA_EXTRACT(std::int32_t& NZ, std::int32_t* IRN, std::int32_t* JCN,
                                 double* A) {
  fold();
  entry_rows(IRN);
  std::copy(cols_.begin(), cols_.end(), JCN);
  std::copy(vals_.begin(), vals_.end(), A);
  NZ = static_cast<std::int32_t>(cols_.size());
  print_count();
}

void SparseAssembler::SA_KILL() {
  units_->write_line(SCREEN, "Killing Sparse Assembler...");
  release();
  rowptr_.shrink_to_fit();
  cols_.shrink_to_fit();
  vals_.shrink_to_fit();
  live_ = false;
}

}  // namespace flowfe
