// Compressed-row accumulation of the sparse global matrix.
#include "solvers/sparse_assembler.hpp"

#include <algorithm>
#include <string>

#include "core/units.hpp"
#include "solvers/heap.hpp"

namespace flowfe {

void SparseAssembler::release() {
  nrows_ = 0;
  rowptr_.clear();
  cols_.clear();
  vals_.clear();
  extra_ = {};
  extra_count_ = 0;
  touched_ = {};
  provisional_ = false;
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
  if (static_cast<std::int64_t>(sorted_.size()) < nd) sorted_.resize(nd);
  if (static_cast<std::int64_t>(numbered_.size()) < nd) numbered_.resize(nd);

  // The local indices with an equation number, in ascending order (the loops
  // below run over them alone, in the order of the element's columns and
  // rows), and the element's equation numbers in ascending order, each with
  // the rank of its local index among them (equal numbers keep their order).
  std::int64_t ns = 0;
  for (std::int64_t i = 0; i < nd; ++i)
    if (LM[i] > 0) {
      numbered_[ns] = i;
      sorted_[ns] = (static_cast<std::int64_t>(LM[i]) << 32) | ns;
      ++ns;
    }
  std::sort(sorted_.begin(), sorted_.begin() + ns);
  const std::int64_t* num = numbered_.data();
  // The positions of the numbered pairs alone, by rank (row b, column a at
  // b + ns a): a block of the element's own size, not of ND x ND.
  if (static_cast<std::int64_t>(pos_.size()) < ns * ns) pos_.resize(ns * ns);

  // Positions: one merge of each row the element touches with its columns.
  // A pair outside the pattern (-1) goes to its row's list of such entries.
  const std::int64_t* const sorted = sorted_.data();
  const std::int32_t* const cols = cols_.data();
  for (std::int64_t b = 0; b < ns; ++b) {
    const std::int32_t r = LM[num[b]];
    std::int64_t p = r <= nrows_ ? rowptr_[r] : 0;
    const std::int64_t e = r <= nrows_ ? rowptr_[r + 1] : 0;
    std::int64_t* const row = pos_.data() + b;
    for (std::int64_t q = 0; q < ns; ++q) {
      const auto c = static_cast<std::int32_t>(sorted[q] >> 32);
      const std::int64_t a = sorted[q] & 0xffffffff;
      while (p < e && cols[p] < c) ++p;
      row[ns * a] = p < e && cols[p] == c ? p : -1;
    }
  }

  // Scatter in the order of the element's columns and rows.
  if (provisional_) {
    for (std::int64_t a = 0; a < ns; ++a)
      for (std::int64_t b = isym_ != 0 ? a : 0; b < ns; ++b) {
        const std::int64_t p = pos_[b + ns * a];
        if (p >= 0) touched_[p] = 1;
      }
  }
  double* const vals = vals_.data();  // extra() does not move the pattern's values
  for (std::int64_t a = 0; a < ns; ++a) {
    const std::int64_t i = num[a];
    const std::int32_t col = LM[i];
    const std::int64_t* at = pos_.data() + ns * a;
    const double* ske = SKE + nd * i;
    for (std::int64_t b = isym_ != 0 ? a : 0; b < ns; ++b) {
      const std::int64_t j = num[b];
      const double v = ske[j];
      const std::int64_t p = at[b];
      double& x = p >= 0 ? vals[p] : extra(LM[j], col);
      if (v != 0.0) x += v;
    }
  }
}

double& SparseAssembler::extra(std::int32_t row, std::int32_t col) {
  if (static_cast<std::size_t>(row) >= extra_.size())
    extra_.resize(static_cast<std::size_t>(row) + 1);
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
  if (p >= 0) {
    vals_[p] = V;
    if (provisional_) touched_[p] = 1;
  } else
    extra(ROW, COL) = V;
}

void SparseAssembler::release_pattern() {
  release();
  rowptr_.shrink_to_fit();
  cols_.shrink_to_fit();
  vals_.shrink_to_fit();
  live_ = false;
}

void SparseAssembler::couple(int NEQ, const Connectivity& mesh) {
  release();
  const std::int32_t* ID = mesh.ID.data();
  const std::int32_t* NEL = mesh.NEL.data();
  const int LDID = mesh.LDID, NDOF = std::min(mesh.NDOF, mesh.LDID), NELSTR = mesh.NELSTR;
  const int NNODE = std::min(mesh.NNODE, mesh.NELSTR);
  const std::int64_t NE = NELSTR > 0 ? static_cast<std::int64_t>(mesh.NEL.size()) / NELSTR : 0;
  const std::int64_t nnodes = LDID > 0 ? static_cast<std::int64_t>(mesh.ID.size()) / LDID : 0;
  const std::int64_t neq = std::max(NEQ, 0);
  // The equations of each element, each once.
  std::vector<std::int64_t> eptr(static_cast<std::size_t>(NE) + 1, 0);
  std::vector<std::int32_t> eqs;
  std::vector<std::int32_t> mark(static_cast<std::size_t>(neq) + 1, 0);
  for (std::int64_t e = 0; e < NE; ++e) {
    const std::int32_t* row = NEL + e * NELSTR;
    for (int k = 0; k < NNODE; ++k) {
      const std::int32_t n = row[k];
      if (n <= 0 || n > nnodes) continue;
      const std::int32_t* idn = ID + static_cast<std::int64_t>(n - 1) * LDID;
      for (int d = 0; d < NDOF; ++d) {
        const std::int32_t q = idn[d];
        if (q < 1 || q > neq || mark[q] == e + 1) continue;
        mark[q] = static_cast<std::int32_t>(e + 1);
        eqs.push_back(q);
      }
    }
    eptr[e + 1] = static_cast<std::int64_t>(eqs.size());
  }
  // The elements of each equation.
  std::vector<std::int64_t> iptr(static_cast<std::size_t>(neq) + 2, 0);
  for (const std::int32_t q : eqs) ++iptr[q + 1];
  for (std::int64_t q = 1; q <= neq; ++q) iptr[q + 1] += iptr[q];
  std::vector<std::int32_t> inc(eqs.size());
  {
    std::vector<std::int64_t> next(iptr.begin(), iptr.end() - 1);
    for (std::int64_t e = 0; e < NE; ++e)
      for (std::int64_t p = eptr[e]; p < eptr[e + 1]; ++p)
        inc[next[eqs[p]]++] = static_cast<std::int32_t>(e);
  }
  // Rows and columns share the elements, so the pattern is structurally
  // symmetric: the count of column c is that of row c.  Taking the columns
  // in ascending order fills every row sorted.
  std::fill(mark.begin(), mark.end(), 0);
  rowptr_.assign(static_cast<std::size_t>(neq) + 2, 0);
  for (std::int64_t c = 1; c <= neq; ++c) {
    std::int64_t count = 0;
    for (std::int64_t k = iptr[c]; k < iptr[c + 1]; ++k)
      for (std::int64_t p = eptr[inc[k]]; p < eptr[inc[k] + 1]; ++p)
        if (mark[eqs[p]] != c) mark[eqs[p]] = static_cast<std::int32_t>(c), ++count;
    rowptr_[c + 1] = rowptr_[c] + count;
  }
  prepare_heap(static_cast<std::size_t>(rowptr_[neq + 1]) * 13);
  cols_.resize(static_cast<std::size_t>(rowptr_[neq + 1]));
  std::fill(mark.begin(), mark.end(), 0);
  std::vector<std::int64_t> fill(rowptr_.begin(), rowptr_.end() - 1);
  for (std::int64_t c = 1; c <= neq; ++c)
    for (std::int64_t k = iptr[c]; k < iptr[c + 1]; ++k)
      for (std::int64_t p = eptr[inc[k]]; p < eptr[inc[k] + 1]; ++p) {
        const std::int32_t r = eqs[p];
        if (mark[r] == c) continue;
        mark[r] = static_cast<std::int32_t>(c);
        cols_[fill[r]++] = static_cast<std::int32_t>(c);
      }
  vals_.assign(cols_.size(), 0.0);
  touched_.assign(cols_.size(), 0);
  nrows_ = static_cast<std::int32_t>(neq);
  provisional_ = true;
}

void SparseAssembler::prune() {
  std::int64_t w = 0;
  for (std::int32_t r = 1; r <= nrows_; ++r) {
    const std::int64_t b = rowptr_[r], e = rowptr_[r + 1];
    rowptr_[r] = w;
    for (std::int64_t p = b; p < e; ++p)
      if (touched_[p]) {
        cols_[w] = cols_[p];
        vals_[w++] = vals_[p];
      }
  }
  rowptr_[nrows_ + 1] = w;
  cols_.resize(w);
  vals_.resize(w);
  // Give back a large unused tail (copying costs a hole in the heap, so a
  // small one stays).
  if (4 * w < 3 * static_cast<std::int64_t>(cols_.capacity())) {
    cols_.shrink_to_fit();
    vals_.shrink_to_fit();
  }
  touched_ = {};
  provisional_ = false;
  ++generation_;
}

void SparseAssembler::fold() {
  if (provisional_) prune();
  merge_outside();
}

void SparseAssembler::merge_outside() {
  if (extra_count_ == 0) return;
  const auto nrows =
      static_cast<std::int32_t>(std::max<std::size_t>(nrows_ + 1, extra_.size()) - 1);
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
  // A laid-out pattern keeps the record of its pairs until its assembly ends.
  if (provisional_)
    for (auto& row : extra_)
      for (Entry& x : row) x.second = 0.0;
  else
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

void SparseAssembler::print_count() const { print_count(nonzeros()); }

void SparseAssembler::print_count(std::int64_t N) const {
  units_->write_line(SCREEN, "Nonzero count: " + std::to_string(N));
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
