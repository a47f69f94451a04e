// A three-dimensional transient on the sparse path keeps the analysis of each
// pass from step to step: the mesh solve after the passes factorises nothing
// on a mesh without wall elements, so the systems are not released.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/test_dir_support.hpp"
#include "deck3d_support.hpp"
#include "driver/routines.hpp"
#include "driver/run.hpp"
#include "driver/supported_options.hpp"
#include "driver/time_step.hpp"
#include "input/input.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {
namespace {

using namespace testing3d;

TEST(SparseTransient3D, OneAnalysisOverTwentyPenaltySteps) {
  TempDir dir;
  Deck3Input s;
  s.title = "UNIFORM ACCELERATION, SPARSE";
  s.kind = Kind::H8;
  s.nx = 2, s.ny = 1, s.nz = 2;
  s.PENALT = 1.0e6;
  s.NSTAC = 0;
  s.NKORP = 20;
  s.DT = 0.05;
  s.FZ = 2.0;
  s.ISPARS = 1;
  s.bc = free_slip_box;
  write_file("deck.dat", write_deck(s));
  flowfe::Run run;
  std::ostringstream screen;
  std::istringstream keys("deck.dat\n\n\n");
  run.units.set_console(&screen, &keys);
  Stages st;
  st.input = [](flowfe::Run& r, std::int64_t lint, std::int64_t lreal, std::int64_t& lmax) {
    INPUT(r, lint, lreal, lmax);
    check_supported_options(r);
  };
  st.step = [](flowfe::Run& r, int nnper, std::int64_t lmax, double time, int kkorak) {
    TSTEP(r, nnper, lmax, time, kkorak);
  };
  ASSERT_EQ(MAINPR(run, st), 0) << screen.str();
  ASSERT_TRUE(run.sparse);
  const SparseStats& flow = run.sparse->pass(1).stats();
  EXPECT_EQ(flow.analyses, 1);
  EXPECT_GE(flow.factorizations, 20);
  int analyses = 0;
  for (int p = 1; p <= 2; ++p) analyses += run.sparse->pass(p).stats().analyses;
  EXPECT_LE(analyses, 2);
  // w = G t after the last step.
  EXPECT_NE(screen.str().find(" STEP=           20"), std::string::npos);
}

}  // namespace
}  // namespace flowfe
