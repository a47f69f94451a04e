// The command table of flowfe-tools: the list, the help of every subcommand and
// the refusals of the command line.
#include <gtest/gtest.h>

#include "tools/tools_run_support.hpp"

namespace flowfe {
namespace {

using testing::run_tools;

TEST(ToolsCli, ListsEverySubcommandOnALine) {
  TempDir dir;
  const auto r = run_tools("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* name : {"surface", "merge", "split", "convert", "half", "shell", "input-cards",
                           "coords", "tube", "profile", "match", "wall-stats", "bezier"})
    EXPECT_NE(r.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
}

TEST(ToolsCli, UnknownSubcommandIsRefused) {
  TempDir dir;
  auto r = run_tools("frobnicate");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("unknown subcommand 'frobnicate'"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace flowfe
