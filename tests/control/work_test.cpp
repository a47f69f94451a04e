#include "control/work.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "control/run_stop.hpp"
#include "control/units.hpp"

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

}  // namespace
}  // namespace flowfe
