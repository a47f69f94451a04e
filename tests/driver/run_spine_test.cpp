#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <tuple>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/utilities.hpp"
#include "core/work.hpp"
#include "driver/run.hpp"

namespace flowfe {
namespace {

// A fake input stage: NPER periods with the given step sizes and counts.
Stages fake_stages(std::vector<double> dt, std::vector<int> nk,
                   std::vector<std::tuple<int, double, int>>* steps) {
  Stages s;
  s.input = [dt, nk](flowfe::Run& run, std::int64_t lint, std::int64_t, std::int64_t& lmax) {
    Work& w = run.work;
    const int nper = static_cast<int>(dt.size());
    const std::int64_t lvreme = WALLOC(run.units, lmax, nper, 2, w.ntot(), IIZLAZ);
    const std::int64_t lntabf = WALLOC(run.units, lmax, nper, 1, w.ntot(), IIZLAZ);
    for (int i = 0; i < nper; ++i) {
      w.reals(lvreme)[i] = dt[i];
      w.ints(lntabf)[i] = nk[i];
    }
    w.ints(lint)[0] = static_cast<std::int32_t>(lvreme);
    w.ints(lint)[1] = static_cast<std::int32_t>(lntabf);
    w.ints(lint)[35] = nper;
    run.title = "A TITLE";
  };
  s.step = [steps](flowfe::Run&, int nnper, std::int64_t, double time, int kkorak) {
    steps->emplace_back(kkorak, time, nnper);
  };
  return s;
}

// A run of ntot words in a scratch folder, its console captured (no keys
// typed), and the steps the fake stages record.  The console streams
// outlive the run, whose units flush them when they close.
class RunInScratch : public ::testing::Test {
 protected:
  explicit RunInScratch(std::int64_t ntot) : run(ntot) { run.units.set_console(&screen, &keys); }

  TempDir dir;
  std::ostringstream screen;
  std::istringstream keys;
  flowfe::Run run;
  std::vector<std::tuple<int, double, int>> steps;
};

class RunSpine : public RunInScratch {
 protected:
  RunSpine() : RunInScratch(100000) {}
};

// A work area of 1000 words, for the overflow cases.
class Walloc : public RunInScratch {
 protected:
  Walloc() : RunInScratch(1000) {}
};

TEST_F(RunSpine, StartupPositionsOfControlBlocks) {
  std::int64_t lmax = 1;
  Periods p;
  Stages none;
  SETUP(run, none, lmax, p);
  EXPECT_EQ(lmax, 153);
  EXPECT_EQ(run.work.word(1), 46);
  EXPECT_EQ(run.work.word(2), 11);
  EXPECT_EQ(run.work.word(3), 85);
  EXPECT_EQ(run.work.word(4), 131);
}

TEST_F(RunSpine, TimeIsARunningSumOverPeriods) {
  EXPECT_EQ(MAINPR(run, fake_stages({0.1, 0.5}, {2, 3}, &steps)), 0);
  ASSERT_EQ(steps.size(), 5u);
  const double t[] = {0.1, 0.2, 0.7, 1.2, 1.7};
  const int per[] = {1, 1, 2, 2, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::get<0>(steps[i]), i + 1);
    EXPECT_NEAR(std::get<1>(steps[i]), t[i], 1e-15);
    EXPECT_EQ(std::get<2>(steps[i]), per[i]);
  }
  EXPECT_DOUBLE_EQ(std::get<1>(steps[2]), (0.1 + 0.1) + 0.5);
}

TEST_F(RunSpine, ManyPeriodsAreAccommodated) {
  std::vector<double> dt(150, 0.01);
  std::vector<int> nk(150, 1);
  EXPECT_EQ(MAINPR(run, fake_stages(dt, nk, &steps)), 0);
  EXPECT_EQ(steps.size(), 150u);
  EXPECT_EQ(std::get<2>(steps.back()), 150);
}

TEST_F(RunSpine, NoStepsGivesTheEndLinesOnly) {
  run.units.open(IIZLAZ, "run.lst");
  EXPECT_EQ(MAINPR(run, fake_stages({0.1, 0.2}, {0, 0}, &steps)), 0);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(screen.str(), " END OF CALCULATION\n");
  const std::string stars(78, '*');
  EXPECT_EQ(read_file("run.lst"), "\n\n" + stars + "\n" + std::string(29, '.') +
                                      "END OF ANALYSIS" + std::string(36, '.') + "\n" + stars +
                                      "\n\n");
}

TEST_F(RunSpine, FatalStopInAStepSkipsTheEndLinesAndFails) {
  Stages s = fake_stages({0.1}, {3}, &steps);
  s.step = [](flowfe::Run&, int, std::int64_t, double, int k) {
    if (k == 2) stop_run("boom");
  };
  EXPECT_NE(MAINPR(run, s), 0);
  EXPECT_EQ(screen.str().find("END OF CALCULATION"), std::string::npos);
}

// A run that comes to its normal end with a status of its own (its answers
// less accurate than asked: end_run(3)) hands its files over as any whole
// run does; here at its end, no step of it being a print step.
TEST_F(RunSpine, ANormalEndWithAStatusOfItsOwnHandsTheFilesOver) {
  write_file("run.lst", "EARLIER\n");
  run.units.hold_names_until_hand_over();
  run.units.open_staged(IIZLAZ, "run.lst");
  run.sw.NPRINT = 5;
  Stages s = fake_stages({0.1}, {2}, &steps);
  s.step = [](flowfe::Run& r, int, std::int64_t, double, int k) {
    r.units.write_line(IIZLAZ, "STEP " + std::to_string(k));
    if (k == 2) end_run(3);
  };
  EXPECT_EQ(MAINPR(run, s), 3);
  EXPECT_EQ(read_file("run.lst"), "STEP 1\nSTEP 2\n");
  EXPECT_FALSE(std::filesystem::exists("run.lst.part"));
}

TEST_F(RunSpine, UnexpectedErrorFailsTheRunAndClosesFiles) {
  run.units.open(IIZLAZ, "run.lst");
  Stages s = fake_stages({0.1}, {3}, &steps);
  s.step = [](flowfe::Run& r, int, std::int64_t, double, int) {
    r.units.write_line(IIZLAZ, "STEP LINE");
    throw std::bad_alloc();
  };
  EXPECT_NE(MAINPR(run, s), 0);
  EXPECT_FALSE(run.units.is_open(IIZLAZ));
  // The reason, with what was being made, ends the listing as well as the
  // screen.
  const std::string listing = read_file("run.lst");
  const std::string said = " NO MEMORY FOR THE ARRAYS OF STEP 1";
  EXPECT_EQ(listing.rfind("STEP LINE\n" + said, 0), 0u) << listing;
  EXPECT_TRUE(listing.ends_with(": RUN STOPPED\n")) << listing;
  EXPECT_NE(screen.str().find(said), std::string::npos);
}

TEST_F(RunSpine, TitleRoundTripsThroughWork) {
  std::vector<std::int32_t> w(80);
  const std::string t = "  FLOW IN A CHANNEL  " + std::string(59, ' ');
  TTLPUT(w.data(), t);
  EXPECT_EQ(TTLGET(w.data()), t);
}

struct WallocCase {
  std::int64_t lmax, n;
  int kind;
  std::int64_t lout, lmax_after;
};

TEST_F(Walloc, PositionsFromTable) {
  const WallocCase cases[] = {
      {1, 0, 1, 1, 1},         // zero items still return an odd top
      {84, 46, 1, 85, 131},    // even top moves to the next odd word
      {131, 11, 2, 131, 153},  // reals take two words
      {990, 5, 2, 991, 1001},  // ends exactly at NTOT: allowed
  };
  for (const auto& c : cases) {
    flowfe::Run fresh(1001);
    std::int64_t lmax = c.lmax;
    EXPECT_EQ(WALLOC(fresh.units, lmax, c.n, c.kind, 1001, IIZLAZ), c.lout);
    EXPECT_EQ(lmax, c.lmax_after);
  }
}

TEST_F(Walloc, OverflowPrintsThreeMessagesAndStops) {
  run.units.open(IIZLAZ, "run.lst");
  std::int64_t lmax = 991;
  try {
    WALLOC(run.units, lmax, 5, 2, 1000, IIZLAZ);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.status, 0);
  }
  run.units.close_all();
  EXPECT_EQ(screen.str(), " NO MEMORY FOR SOLVING THE PROBLEM!!!\n");
  const std::string lst = read_file("run.lst");
  EXPECT_NE(lst.find("NOT ENOUGH FOR WORKING VECTOR        1000MEMORY"), std::string::npos)
      << lst;
  EXPECT_NE(lst.find("IT IS NEED MEMORY MORE THEN:         1001"), std::string::npos) << lst;
}

TEST_F(Walloc, NegativeCountIsRefused) {
  std::int64_t lmax = 101;
  EXPECT_THROW(WALLOC(run.units, lmax, -5, 1, 1000, IIZLAZ), RunStop);
}

}  // namespace
}  // namespace flowfe
