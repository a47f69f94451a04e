#include <gtest/gtest.h>

#include <string>

#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "driver/restart_files.hpp"

namespace flowfe {
namespace {

TEST(RestartFiles, WriteThenReadGivesTheSameState) {
  TempDir dir;
  Units units;
  Work a(400), b(400);
  for (int k = 0; k < 46; ++k) a.word(85 + k) = 1000 * k - 7;
  for (int k = 0; k < 11; ++k) a.reals(131)[k] = 1.25 * k - 3.0;
  for (int k = 153; k <= 400; ++k) a.word(k) = k * 3;
  const std::string title = "RESTART TITLE";
  RSTWRT(units, title, a, 85, 131, 31, 32, 46, 11, 200);
  const std::string data = read_file("DATA.FLU");
  EXPECT_EQ(data.substr(0, 81), "RESTART TITLE" + std::string(67, ' ') + "\n");
  EXPECT_NE(data.find("\nLVREME=        -7\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\nLAKc  =     15993\n"), std::string::npos);
  EXPECT_NE(data.find("\nGUSM  = -0.30000D+01\n"), std::string::npos);
  std::string back;
  RSTRD(units, back, b, 85, 131, 31, 32, 46, 11, 200);
  EXPECT_EQ(back, title + std::string(67, ' '));
  for (int k = 0; k < 46; ++k) EXPECT_EQ(b.word(85 + k), a.word(85 + k));
  for (int k = 0; k < 11; ++k) EXPECT_DOUBLE_EQ(b.reals(131)[k], a.reals(131)[k]);
  for (int k = 153; k <= 400; ++k) EXPECT_EQ(b.word(k), a.word(k)) << k;
  EXPECT_FALSE(units.is_open(31));
  std::string t = title;
  RSTCLR(t, b, 85, 131, 46, 11, 200);
  EXPECT_EQ(t, std::string(80, ' '));
  EXPECT_EQ(b.word(85), 0);
  EXPECT_EQ(b.word(400), 0);
}

}  // namespace
}  // namespace flowfe
