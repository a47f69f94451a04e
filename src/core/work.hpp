// The work array WORK and its typed views.
//
// WORK is NTOT four-byte words, zero at start, addressed by 1-based word
// indices ("pointers", kept in variables named L...).  An integer takes one word
// and a real (double) two; every array starts at an odd word, so a real array
// is 8-byte aligned (word 1 sits on an 8-byte boundary).  Arrays are stored with
// the first index varying fastest.  The views below let code read as the
// formulas do: CORD(1,n), ID(k,n), GNODE(2,k,n).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace flowfe {

inline constexpr std::int64_t NTOT_DEFAULT = 48'000'000;

class Units;

class Work {
 public:
  explicit Work(std::int64_t ntot = NTOT_DEFAULT);
  ~Work();
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

  std::int64_t ntot() const { return ntot_; }
  // Word `l` (1-based) as an integer / the real starting at word `l`.
  std::int32_t* ints(std::int64_t l) { return base_ + (l - 1); }
  double* reals(std::int64_t l) {
#ifdef FLOWFE_CHECKS
    assert(l % 2 == 1);
#endif
    return reinterpret_cast<double*>(base_ + (l - 1));
  }
  std::int32_t& word(std::int64_t l) { return base_[l - 1]; }
  std::int32_t* data() { return base_; }

 private:
  std::int64_t ntot_;
  std::int32_t* base_;
};

// WALLOC: reserves `n` items of `ikind` words (1 integer, 2 real) at the top
// `lmax` (made odd first) and returns the new array's pointer.  On overflow:
// "NO MEMORY FOR SOLVING THE PROBLEM!!!" on the screen, then
// "NOT ENOUGH FOR WORKING VECTOR" NTOT "MEMORY" and
// "IT IS NEED MEMORY MORE THEN: " LMAX on `iunit`, and the run stops.
// A negative count is refused the same way (it would make arrays overlap).
std::int64_t WALLOC(Units& units, std::int64_t& lmax, std::int64_t n, int ikind,
                    std::int64_t ntot, int iunit);
// MEMCHK: the overflow messages and stop when ntot < lneed.
void MEMCHK(Units& units, std::int64_t lneed, std::int64_t ntot, int iunit);

// ---- views ------------------------------------------------------------
// 1-based, first index fastest.  They hold a raw pointer and the leading
// dimensions; they do not own memory and may view any array (WORK or not).
template <class T>
class Vec {
 public:
  Vec() = default;
  // The base pointer is kept as given (no pointer one before it, which would
  // be undefined for an empty view of a null array).
  Vec(T* p, std::int64_t n) : p_(p), n_(n) {}
  T& operator()(std::int64_t i) const { return p_[i - 1]; }
  T& operator[](std::int64_t i) const { return p_[i - 1]; }
  T* data() const { return p_; }
  std::int64_t size() const { return n_; }

 private:
  T* p_ = nullptr;
  std::int64_t n_ = 0;
};

template <class T>
class Mat {
 public:
  Mat() = default;
  Mat(T* p, std::int64_t d1, std::int64_t d2) : p_(p), d1_(d1), d2_(d2) {}
  T& operator()(std::int64_t i, std::int64_t j) const { return p_[(i - 1) + d1_ * (j - 1)]; }
  T* col(std::int64_t j) const { return p_ + d1_ * (j - 1); }
  T* data() const { return p_; }
  std::int64_t dim1() const { return d1_; }
  std::int64_t dim2() const { return d2_; }

 private:
  T* p_ = nullptr;
  std::int64_t d1_ = 0, d2_ = 0;
};

template <class T>
class Arr3 {
 public:
  Arr3() = default;
  Arr3(T* p, std::int64_t d1, std::int64_t d2, std::int64_t d3)
      : p_(p), d1_(d1), d2_(d2), d3_(d3) {}
  T& operator()(std::int64_t i, std::int64_t j, std::int64_t k) const {
    return p_[(i - 1) + d1_ * ((j - 1) + d2_ * (k - 1))];
  }
  T* data() const { return p_; }
  std::int64_t dim1() const { return d1_; }
  std::int64_t dim2() const { return d2_; }
  std::int64_t dim3() const { return d3_; }

 private:
  T* p_ = nullptr;
  std::int64_t d1_ = 0, d2_ = 0, d3_ = 0;
};

using IVec = Vec<std::int32_t>;
using RVec = Vec<double>;
using IMat = Mat<std::int32_t>;
using RMat = Mat<double>;
using IArr3 = Arr3<std::int32_t>;
using RArr3 = Arr3<double>;

// Views of WORK at a pointer.
inline IVec ivec(Work& w, std::int64_t l, std::int64_t n) { return IVec(w.ints(l), n); }
inline RVec rvec(Work& w, std::int64_t l, std::int64_t n) { return RVec(w.reals(l), n); }
inline IMat imat(Work& w, std::int64_t l, std::int64_t d1, std::int64_t d2) {
  return IMat(w.ints(l), d1, d2);
}
inline RMat rmat(Work& w, std::int64_t l, std::int64_t d1, std::int64_t d2) {
  return RMat(w.reals(l), d1, d2);
}
inline RArr3 rarr3(Work& w, std::int64_t l, std::int64_t d1, std::int64_t d2, std::int64_t d3) {
  return RArr3(w.reals(l), d1, d2, d3);
}

}  // namespace flowfe
