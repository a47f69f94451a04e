#include "core/work.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe {
namespace {

TEST(Work, ViewsAreOneBasedFirstIndexFastest) {
  Work w(1000);
  RMat cord = rmat(w, 11, 3, 4);
  cord(2, 3) = 7.5;
  EXPECT_EQ(w.reals(11)[1 + 3 * 2], 7.5);
  IMat id = imat(w, 101, 11, 2);
  id(11, 2) = 42;
  EXPECT_EQ(w.word(101 + 10 + 11), 42);
}

// A vector view indexes from 1 and hands back its first element; an empty
// view of no array (the element routines get such views for absent arrays)
// is valid, with no pointer arithmetic on the null pointer.
TEST(Work, VectorViewsAndEmptyViews) {
  double a[3] = {1.0, 2.0, 3.0};
  RVec v(a, 3);
  EXPECT_EQ(v(1), 1.0);
  EXPECT_EQ(v[3], 3.0);
  EXPECT_EQ(v.data(), a);
  const RVec none(nullptr, 0);
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_EQ(none.size(), 0);
}

}  // namespace
}  // namespace flowfe
