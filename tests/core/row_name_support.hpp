// The name of a row of a parameterised table, for INSTANTIATE_TEST_SUITE_P:
// the row's `name` with every character that may not stand in a test name
// made '_', so that a failing row names itself and one row runs alone
// (--gtest_filter='Table/Suite.Test/its_name').
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace flowfe {

template <class Row>
std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string s = info.param.name;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s;
}

}  // namespace flowfe
