// A unit whose file cannot take its bytes (a full device) stops the run at
// the first write, flush or close that fails, with "CANNOT WRITE FILE name:
// reason" on the screen and in the listing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"

namespace flowfe {
namespace {

constexpr const char* FULL = "/dev/full";  // every write to it fails with ENOSPC

struct Failing {
  const char* name;
  // Writes on unit 59 (open on the full device) and does what should fail.
  std::function<void(Units&)> act;
};

// A row that writes a line on unit 59 (open on the full device) and then
// does `finish`.
Failing after_a_result(const char* name, void (*finish)(Units&)) {
  return {name, [finish](Units& u) {
            u.open(59, FULL);
            u.write_line(59, "RESULT");
            finish(u);
          }};
}

void PrintTo(const Failing& f, std::ostream* os) { *os << f.name; }

class UnitWriteFailure : public ::testing::TestWithParam<Failing> {};

// Each row would catch a path by which a failed write went unnoticed: a
// flush or close whose result was not looked at (the listing and graphics
// file of a full disk cut mid-number under a run that exited 0).
TEST_P(UnitWriteFailure, StopsTheRunNamingTheFileOnTheScreenAndInTheListing) {
  if (!std::filesystem::exists(FULL)) GTEST_SKIP() << FULL << " is not on this system";
  TempDir dir;
  std::ostringstream screen;
  int status = 0;
  {
    Units units;
    units.set_console(&screen, nullptr);
    units.open(56, "test.lst");
    units.write_line(56, "LISTING");
    try {
      GetParam().act(units);
    } catch (const RunStop& stop) {
      status = stop.status;
    }
    units.close_all(status == 0);
  }
  const std::string msg = " CANNOT WRITE FILE /dev/full: No space left on device\n";
  EXPECT_NE(status, 0);
  EXPECT_EQ(screen.str(), msg);
  EXPECT_EQ(read_file("test.lst"), "LISTING\n" + msg);
  // A failed write removes a cut file the run created, never a device.
  EXPECT_TRUE(std::filesystem::exists(FULL));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnitWriteFailure,
    ::testing::Values(after_a_result("FlushOfTheUnit", [](Units& u) { u.flush(59); }),
                      after_a_result("FlushOfEveryUnit", [](Units& u) { u.flush_all(); }),
                      after_a_result("CloseOfTheUnit", [](Units& u) { u.close(59); }),
                      Failing{"WriteOfALongRecord",
                              [](Units& u) {
                                u.open(59, FULL);
                                const std::string line(100000, 'X');  // more than a buffer
                                u.write_line(59, line);
                              }},
                      Failing{"UnformattedRecordAtTheEndOfTheRun",
                              [](Units& u) {
                                u.open(59, FULL, Access::Unformatted);
                                const double x[4] = {1, 2, 3, 4};
                                u.write_record(59, x, sizeof x);
                                // The end of a complete run: every unit is written out.
                                if (!u.close_all(true)) throw RunStop(1);
                              }},
                      Failing{"DirectRecordReadBack",
                              [](Units& u) {
                                u.open(59, FULL, Access::Direct, true, 8);
                                const double x = 1.0;
                                u.write_direct(59, 1, &x, 8);
                                double y = 0.0;
                                u.read_direct(59, 1, &y, 8);
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowfe
