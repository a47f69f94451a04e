#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record_io.hpp"
#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/time_functions.hpp"
#include "driver/after_passes.hpp"
#include "driver/driver_support.hpp"
#include "driver/iterations.hpp"
#include "driver/nodal_updates.hpp"
#include "driver/time_step.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {
namespace {

using drv::Console;
using drv::Problem;
using drv::Record;

std::string screen_line(std::initializer_list<fio::Item> items) {
  return fio::list_write(items) + "\n";
}

// ---- numbering ------------------------------------------------------------

TEST(Numbering, SelectionAndIntegrationOrder) {
  struct Case {
    int netip, ndim, metod, iale, indldl;
    const char* routine;
  };
  const Case cases[] = {
      {2, 4, 1, 0, 0, "ELEM2D"},    {2, 9, 2, 2, 1, "FRSTEP2D"},   {2, 9, 4, 2, 0, "ELEM2DALE"},
      {2, 4, 4, 0, 1, "SEGPRJ2D"},  {2, 4, 1, 0, 1, "ELEM2DM1"},   {2, 4, 1, 0, 2, "ELEM2DM2"},
      {3, 8, 1, 0, 0, "ELEM3D"},    {3, 21, 1, 0, 1, "ELEM3DM1"},  {3, 21, 1, 0, 2, "ELEM3D"},
      {3, 4, 1, 0, 1, "ELEM3DTET"}, {3, 10, 1, 2, 0, "ELEM3DALE"}, {3, 8, 2, 0, 0, "FRSTEP3D"},
      {22, 4, 1, 0, 0, ""},         {33, 8, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const Selection s = select_routines(c.netip, c.ndim, c.metod, c.iale, c.indldl);
    EXPECT_STREQ(s.element_name, c.routine) << c.netip << " " << c.ndim;
  }
  struct G {
    int netip, ndim, ngaus;
  };
  for (const G& g : {G{2, 4, 2}, G{2, 9, 3}, G{3, 8, 2}, G{3, 21, 3}, G{22, 9, 3}, G{33, 8, 2},
                     G{3, 4, -1}, G{3, 10, -1}}) {
    int n = -1;
    set_ngaus(g.netip, g.ndim, n);
    EXPECT_EQ(n, g.ngaus) << g.netip << " " << g.ndim;
  }
}

// ---- iterations --------------------------------------------------------------

TEST(Iterations, LinearProblemConvergesInTheSecondIteration) {
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  run.sw.flags.IALFA = 2;  // ALFA = 0.5
  Record rec;
  Routines r = drv::dense_routines(rec);
  r.ELEM2D = drv::linear_element(rec);
  int sizings = 0;
  r.MAXATE = [&sizings](ElemCtx& c) {
    ++sizings;
    c.NWK = static_cast<std::int64_t>(c.NEQ) * c.NEQ;
  };
  Problem p;
  p.nx = 2;  // 6 nodes, 18 velocity equations in pass 1, none in pass 2
  EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
  EXPECT_EQ(sizings, 2);  // once per pass, not per iteration

  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"ELEM i=0 p=1", "SOLVE k=1 i=0", "SOLVE k=2 i=0",
                                      "ELEM i=1 p=1", "SOLVE k=1 i=1", "SOLVE k=2 i=1",
                                      "ELEM i=0 p=2", "SOLVE k=1 i=0", "SOLVE k=2 i=0"}));
  // TT1 is ALFA times the sum of the increments of pass 1.
  Work& w = run.work;
  IVec ictrl = ivec(w, w.word(3), 46);
  RVec tt1 = rvec(w, ictrl(ictrl::LTT1), 18);
  ASSERT_EQ(rec.incs.size(), 3u);
  for (int i = 1; i <= 18; ++i) {
    EXPECT_DOUBLE_EQ(tt1(i), 0.5 * (rec.incs[0][i - 1] + rec.incs[1][i - 1]));
    EXPECT_NEAR(tt1(i), 0.5 * i, 1e-12);
  }
  // The nodal values are the solution.
  RArr3 gnode = rarr3(w, ictrl(ictrl::LGNODE), 2, 11, 6);
  EXPECT_NEAR(gnode(2, 1, 1), 1.0, 1e-12);
  EXPECT_NEAR(gnode(2, 3, 6), 18.0, 1e-12);
  EXPECT_EQ(rec.convrg_calls, 33);  // 11 per iteration
  // Four screen lines per iteration.
  const std::string s = con.screen.str();
  EXPECT_EQ(drv::count_of(s, " ITER= "), 3);
  const std::string expect_it1 = screen_line({"ITER= ", 1}) + screen_line({"PERIOD= ", 1}) +
                                 screen_line({"STEP= ", 1}) + screen_line({"TIME= ", 0.1});
  EXPECT_NE(s.find(expect_it1), std::string::npos) << s;
  EXPECT_NE(read_file("fort.56").find("END OF ANALYSIS"), std::string::npos);
}

TEST(Iterations, IterationLimitStopsAfterMaxitPlusOneSolves) {
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  Record rec;
  Routines r = drv::dense_routines(rec);
  r.CONVRG = [](ElemCtx&, int) { return 0; };
  r.ELEM2D = drv::linear_element(rec);
  Problem p;
  p.maxit = 2;
  EXPECT_NE(MAINPR(run, drv::stages_for(p, r)), 0);
  EXPECT_EQ(rec.solves, 3);
  const std::string listing = read_file("fort.56");
  EXPECT_NE(listing.find("\n\nIT IS ACHIEVED MAXIMUM     2 ITERATIONS WITHOUT MAKING "
                         "CONVERGENCE !!\n\n\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("END OF ANALYSIS"), std::string::npos);
  EXPECT_EQ(con.screen.str().find("END OF CALCULATION"), std::string::npos);
}

TEST(Iterations, FactorOfTheFirstIterationIsReusedWithIfact1) {
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  run.sw.IFACT1 = 1;
  Record rec;
  Routines r = drv::dense_routines(rec);
  int calls = 0;
  r.CONVRG = [&calls](ElemCtx&, int k) { return (k == 1 && ++calls < 3) ? 0 : 1; };
  std::vector<double> askyu_seen;
  CtxRoutine elem = drv::linear_element(rec);
  r.ELEM2D = [&](ElemCtx& c) {
    askyu_seen.push_back(c.ASKYU(1));
    elem(c);
  };
  Problem p;
  EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"ELEM i=0 p=1", "SOLVE k=1 i=0", "SOLVE k=2 i=0",
                                      "ELEM i=1 p=1", "SOLVE k=2 i=1", "ELEM i=2 p=1",
                                      "SOLVE k=2 i=2", "ELEM i=0 p=2", "SOLVE k=1 i=0",
                                      "SOLVE k=2 i=0"}));
  // The matrix is cleared only in iteration 0: later iterations see the factor.
  ASSERT_EQ(askyu_seen.size(), 4u);
  EXPECT_EQ(askyu_seen[0], 0.0);
  EXPECT_EQ(askyu_seen[1], 4.0);
  EXPECT_EQ(askyu_seen[2], 4.0);
  EXPECT_EQ(askyu_seen[3], 0.0);
}

TEST(Iterations, Metod3MakesOneSolvePerPassWithoutConvergenceTest) {
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  run.sw.flags.METOD = 3;
  Record rec;
  Routines r = drv::dense_routines(rec);
  r.CONVRG = [](ElemCtx&, int) { return 0; };
  r.ELEM2D = drv::linear_element(rec);
  Problem p;
  p.code = [](int, int k) { return (k <= 3 || k == 6) ? 0 : 1; };
  EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
  EXPECT_EQ(rec.solves, 2);
  EXPECT_EQ(rec.element_calls, 2);
  EXPECT_EQ(rec.convrg_calls, 0);
}

TEST(Iterations, SparsePassWithoutEquationsIsNotSolvedAndForceTypesAssembleNothing) {
  {
    TempDir dir;
    flowfe::Run run(200000);
    Console con(run);
    run.sw.ISPARS = 1;
    run.sw.IFACT1 = 1;  // kept on the sparse path: its first factors solve later iterations
    Record rec;
    Routines r = drv::dense_routines(rec);
    r.ELEM2D = [&rec](ElemCtx& c) {
      ++rec.element_calls;
      rec.events.push_back("ELEM p=" + std::to_string(c.IPASS));
      EXPECT_EQ(c.IFACT1(), 1);
    };
    Problem p;
    EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
    // Pass 1 solves its 12 equations; pass 2 has none and is not handed to the solver.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"SA_START", "ELEM p=1", "SPSOLV n=12",
                                                    "SA_START", "ELEM p=2"}));
  }
  {
    TempDir dir;
    flowfe::Run run(200000);
    Console con(run);
    Record rec;
    Routines r = drv::dense_routines(rec);
    r.FFORC2 = [&rec](ElemCtx& c) {
      rec.events.push_back("FFORC2 g=" + std::to_string(c.NGAUS));
    };
    r.MOVBND = [&rec](ElemCtx&) { rec.events.push_back("MOVBND"); };
    Problem p;
    p.netip = 22;
    EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"FFORC2 g=2"}));
    EXPECT_EQ(drv::count_of(con.screen.str(), " ITER= "), 2);
  }
}

TEST(Iterations, PassLargerThanTheStepArraysStops) {
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  Record rec;
  Routines r = drv::dense_routines(rec);
  r.ELEM2D = drv::linear_element(rec);
  Problem p;
  p.neqf = 4;  // pass 1 numbers 12 equations
  EXPECT_NE(MAINPR(run, drv::stages_for(p, r)), 0);
  EXPECT_EQ(rec.element_calls, 0);
  EXPECT_NE(read_file("fort.56").find(" PASS 1 NEEDS        12 EQUATIONS"), std::string::npos);
  // A skyline larger than the step's matrix arrays stops as well.
  TempDir dir2;
  flowfe::Run run2(200000);
  Console con2(run2);
  Problem q;
  q.nwkf = 143;  // the fake sizing asks for 144
  EXPECT_NE(MAINPR(run2, drv::stages_for(q, r)), 0);
  EXPECT_EQ(rec.element_calls, 0);
}

// ---- time step -------------------------------------------------------------------

TEST(TimeStep, MemoryReportText) {
  TempDir dir;
  flowfe::Run run(1000);
  Console con(run);
  MEMREP(run.units, 21473, 48000000, IIZLAZ, 1, 5000);
  MEMREP(run.units, 21473, 48000000, IIZLAZ, 2, 5000);
  run.units.close_all();
  const std::string need = " YOU NEED FOR SOLVING THIS PROBLEM         0.09  MB RAM MEMORY\n";
  const std::string have =
      " THIS VERSION OF THE PROGRAM ZUV-E HAS MAXIMUM       192.00  MB RAM MEMORY\n";
  EXPECT_EQ(read_file("fort.56"),
            "\n\n      D A T A   F O R   M E M O R Y   O C C U P A T I O N\n"
            "      ---------------------------------------------------\n\n\n"
            "        MAXIMUM OCCUPATION MEMORY FOR SOLVING PROBLEM.. LMAX=      21473\n\n"
            "        MAXIMUM DEFINITION MEMORY ..................... NTOT=   48000000\n\n"
            "        MAX. NUM. OF TERMS IN STIFFNESS MATRIX ........  NWK=       5000\n\n\n" +
                need + have);
  // The screen also names the BLAS library, which the solver has loaded.
  EXPECT_NE(loaded_blas(), "none");
  EXPECT_EQ(con.screen.str(), need + have + " BLAS LIBRARY IN USE: " + loaded_blas() + "\n");
}

TEST(TimeStep, SlicesAreCarvedInOrderAndClearedAndNwkfIsOneWhenSparse) {
  // The input arrays sit high in WORK; the step carves from 1001.
  TempDir dir;
  flowfe::Run run(400000);
  Console con(run);
  run.sw.ISPARS = 1;
  std::int64_t lmax = 1;
  Periods per;
  Stages st;
  Problem p;
  p.nx = 49;  // 100 nodes, 49 elements
  p.idprit = 4;
  st.input = [&p](flowfe::Run& r, std::int64_t li, std::int64_t lr, std::int64_t& top) {
    top = 200001;
    drv::build(r, p, li, lr, top);
  };
  SETUP(run, st, lmax, per);
  Work& w = run.work;
  IVec ictrl = ivec(w, 85, 46);
  ictrl(ictrl::NDES) = 94;
  for (std::int64_t l = 1001; l < 30000; ++l) w.word(l) = 77;
  Record rec;
  Routines r = drv::dense_routines(rec);
  ElemCtx seen;
  r.ELEM2D = [&](ElemCtx& c) { seen = c; };
  TSTEP(run, r, 1, 1001, 0.1, 1);
  EXPECT_EQ(seen.WMESH.data(), w.reals(1001));
  EXPECT_EQ(seen.CORDO.data(), w.reals(1601));
  EXPECT_EQ(seen.W3B.data(), w.reals(2201));
  EXPECT_EQ(seen.SKE.data(), w.reals(2801));
  EXPECT_EQ(seen.WSS.data(), w.reals(2801 + 2 * 94 * 94));
  EXPECT_EQ(seen.EPRES.data(), w.reals(2801 + 2 * 94 * 94 + 600));
  EXPECT_EQ(seen.VOLD.data(), nullptr);
  const std::int64_t end = 2801 + 2 * 94 * 94 + 600 + 2 * 49 * 4;
  EXPECT_EQ(w.word(end), 0);  // one word past the last slice is cleared too
  EXPECT_EQ(w.word(end + 1), 77);
  EXPECT_EQ(ictrl(ictrl::NWKF), 1);
  EXPECT_EQ(seen.ASKYU.size(), 1);
  EXPECT_EQ(seen.ASKYL.size(), 1);
  run.units.close_all();
  EXPECT_NE(read_file("fort.56").find("LMAX=      21465"), std::string::npos);
  EXPECT_NE(read_file("fort.56").find("NWK=          1"), std::string::npos);
}

// IBOUND = 1: each step runs a preliminary run and a real one.  Whatever the
// preliminary run changes (here FLWDIR writes -5 into every velocity) is put
// back before the real run, which numbers its equations from the codes the
// switching left (here it closes u at node 1, so that velocity is 0 and has
// no equation); the next step's preliminary run numbers from the node codes
// again.
TEST(TimeStep, IboundRealRunStartsFromThePreviousStepWithTheSwitchedCodes) {
  TempDir dir;
  flowfe::Run run(200000);
  Console con(run);
  run.sw.IBOUND = 1;
  Record rec;
  Routines r = drv::dense_routines(rec);
  CtxRoutine elem = drv::linear_element(rec);
  struct Start {
    int iprelm, code, neq;
    double tt1, u1, u2;
  };
  std::vector<Start> starts;
  r.ELEM2D = [&](ElemCtx& c) {
    if (c.IPASS == 1 && c.ITER == 0)
      starts.push_back(
          {c.IPRELM, c.ICODE(1, 1), c.NEQ, c.TT1(1), c.GNODE(2, 1, 1), c.GNODE(2, 1, 2)});
    elem(c);
  };
  int flwdir = 0;
  r.FLWDIR = [&flwdir](ElemCtx& c) {
    ++flwdir;
    for (int n = 1; n <= c.NPT(); ++n)
      for (int f = 1; f <= 2; ++f) {
        c.GNODE(1, f, n) = c.GNODE(2, f, n) = -5.0;
        c.ID(f, n) = c.ICODE(f, n) == 0 ? 1 : 0;
      }
    c.ID(1, 1) = 0;
  };
  int prnodv = 0;
  r.PRNODV = [&prnodv](ElemCtx&) { ++prnodv; };
  Problem p;
  p.nkorp = {2};
  EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
  EXPECT_EQ(flwdir, 2);
  EXPECT_EQ(prnodv, 2);  // tables only after the real run
  ASSERT_EQ(starts.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const Start& s = starts[static_cast<std::size_t>(k)];
    const bool real = k % 2 == 1;
    EXPECT_EQ(s.iprelm, real ? 0 : 1) << k;
    EXPECT_EQ(s.code != 0, real) << k;
    EXPECT_EQ(s.neq, starts[0].neq - (real ? 1 : 0)) << k;
    if (real) {
      const Start& pre = starts[static_cast<std::size_t>(k - 1)];
      // The reference, the other velocities as the previous step left them.
      EXPECT_EQ(s.tt1, pre.tt1) << k;
      EXPECT_EQ(s.u2, pre.u2) << k;
      EXPECT_EQ(s.u1, 0.0) << k;
    }
  }
  EXPECT_EQ(starts[0].tt1, 0.0);
  EXPECT_NE(starts[2].tt1, 0.0);
  EXPECT_NE(starts[2].u2, 0.0);
  EXPECT_NE(starts[2].u2, -5.0);
  // The memory report of step 1 is written for both runs.
  EXPECT_EQ(drv::count_of(con.screen.str(), "YOU NEED FOR SOLVING"), 2);
}

TEST(TimeStep, PrintStepsAndPenaltyThresholds) {
  for (int nprint : {0, 3}) {
    EXPECT_TRUE(is_print_step(nprint, 3));
    EXPECT_TRUE(is_print_step(nprint, 6));
    EXPECT_EQ(is_print_step(nprint, 4), nprint == 0);
  }
  struct Case {
    double penalt;
    int nprint, indsc;
    std::vector<int> stagp1_steps, wrstpn_steps;
    int pres2d_after;  // PRES2D calls after the passes (not counting the iterations)
    bool pressure_cleared;
  };
  const Case cases[] = {
      {0.0, 3, 0, {3, 6}, {}, 0, false},
      {1.0, 2, 0, {2, 4, 6}, {}, 0, false},
      {1e6, 2, 0, {2, 4, 6}, {}, 7, true},
      {0.0, 0, 1, {}, {1, 2, 3, 4, 5, 6, 7}, 0, false},
  };
  for (const Case& k : cases) {
    TempDir dir;
    flowfe::Run run(200000);
    Console con(run);
    run.sw.NPRINT = k.nprint;
    run.sw.INDSC = k.indsc;
    Record rec;
    Routines r = drv::dense_routines(rec);
    r.ELEM2D = drv::linear_element(rec);
    std::vector<int> stagp1, wrstpn;
    int pres2d = 0, prnodv = 0;
    bool in_after = false;
    r.PRNODV = [&](ElemCtx& c) {
      ++prnodv;
      in_after = false;
      for (int n = 1; n <= c.NPT(); ++n) c.GNODE(2, 4, n) = 3.0;
    };
    r.PRES2D = [&](ElemCtx&) { pres2d += in_after ? 1 : 0; };
    r.CONVRG = [&](ElemCtx& c, int kk) {
      if (kk == 11 && c.IPASS == 2) in_after = true;
      return 1;
    };
    bool cleared = false;
    r.STAGP1 = [&](ElemCtx& c) { stagp1.push_back(c.KKORAK()); };
    r.WRSTPN = [&](ElemCtx& c) { wrstpn.push_back(c.KKORAK()); };
    r.ZADVAL = [&](ElemCtx& c) {
      if (c.IPASS == 1 && c.KKORAK() > 1) cleared = cleared || c.GNODE(2, 4, 1) == 0.0;
    };
    Problem p;
    p.penalt = k.penalt;
    p.nkorp = {7};
    EXPECT_EQ(MAINPR(run, drv::stages_for(p, r)), 0);
    EXPECT_EQ(prnodv, 7);
    EXPECT_EQ(stagp1, k.stagp1_steps) << k.penalt;
    EXPECT_EQ(wrstpn, k.wrstpn_steps);
    EXPECT_EQ(pres2d, k.pres2d_after) << k.penalt;
    EXPECT_EQ(cleared, k.pressure_cleared) << k.penalt;
  }
}

// ---- nodal updates -----------------------------------------------------------------

TEST(NodalUpdates, PrsnodAveragesOverTwoQuadsSharingAnEdge) {
  // Nodes 1..6, elements (1,3,4,2) and (3,5,6,4): nodes 3 and 4 are shared.
  std::vector<double> g(2 * 11 * 6, 9.0), ep{10.0, 20.0};
  std::vector<std::int32_t> nel{1, 3, 4, 2, 1, 3, 5, 6, 4, 1}, indel(6, 0);
  RArr3 G(g.data(), 2, 11, 6);
  for (double penalt : {1.0, 1e6}) {
    PRSNOD(G, IVec(indel.data(), 6), 6, RVec(), IMat(), 4, penalt, RMat(ep.data(), 1, 2), 1,
           IMat(nel.data(), 5, 2), 2, 2, RMat(), IIZLAZ);
    const std::vector<double> want =
        penalt > 1 ? std::vector<double>{10, 10, 15, 15, 20, 20} : std::vector<double>(6, 9.0);
    for (int n = 1; n <= 6; ++n) EXPECT_DOUBLE_EQ(G(2, 4, n), want[n - 1]) << n;
  }
  EXPECT_EQ(indel, (std::vector<std::int32_t>{1, 1, 2, 2, 1, 1}));
  EXPECT_DOUBLE_EQ(G(1, 4, 3), 9.0);
  // With no room for element pressures the nodal pressures stay.
  G(2, 4, 3) = 7.0;
  PRSNOD(G, IVec(indel.data(), 6), 6, RVec(), IMat(), 4, 1e6, RMat(), 0, IMat(nel.data(), 5, 2),
         2, 2, RMat(), IIZLAZ);
  EXPECT_DOUBLE_EQ(G(2, 4, 3), 7.0);
}

TEST(NodalUpdates, ElpresLines) {
  std::vector<double> ep{1.5, -2.0, 3.0, 4.0, 0.25, 0.0, 0.0, 1e-3};
  RMat EP(ep.data(), 4, 2);
  struct Case {
    int imotn, netip, ngaus, idprit;
    double penalt;
    std::string want;
  };
  const std::string head = "    ELEMENT     PRESSURE  \n";
  const Case cases[] = {
      {0, 2, 3, 4, 1e6,
       head + "         1  0.15000D+01 -0.20000D+01  0.30000D+01  0.40000D+01\n"
              "         2  0.25000D+00  0.00000D+00  0.00000D+00  0.10000D-02\n"},
      {0, 2, 2, 4, 1e6, head + "         1  0.15000D+01\n         2  0.25000D+00\n"},
      {0, 3, 2, 4, 0.5, head + "         1  0.15000D+01\n         2  0.25000D+00\n"},
      {0, 33, 2, 4, 1e6, head},
      {0, 2, 3, 0, 1e6, head},
      {0, 2, 3, 4, 0.0, ""},
      {1, 2, 3, 4, 1e6, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Units units;
    std::ostringstream screen;
    std::istringstream keys;
    units.set_console(&screen, &keys);
    ELPRES(units, c.imotn, c.idprit > 0 ? EP : RMat(), 2, c.netip, IIZLAZ, c.ngaus, c.idprit,
           c.penalt);
    units.close_all();
    EXPECT_EQ(read_file("fort.56"), c.want) << c.netip << " " << c.ngaus;
  }
}

TEST(NodalUpdates, UpdateCountMeshVelocityAndSave) {
  std::vector<double> g(2 * 11 * 2, 1.0), dx{0.5, -1.0};
  std::vector<std::int32_t> id(22, 0);
  IMat ID(id.data(), 11, 2);
  ID(1, 1) = 2;
  ID(7, 2) = 1;
  RArr3 G(g.data(), 2, 11, 2);
  GNUPD(G, dx.data(), ID, 2);
  EXPECT_DOUBLE_EQ(G(2, 1, 1), 0.0);
  EXPECT_DOUBLE_EQ(G(2, 7, 2), 1.5);
  EXPECT_DOUBLE_EQ(G(2, 2, 1), 1.0);
  EXPECT_DOUBLE_EQ(G(1, 1, 1), 1.0);
  std::vector<double> v(6, 8.0), a{1, 2, 3, 4, 5, 6}, b(6, 1.0);
  MESHVL(RMat(v.data(), 3, 2), RMat(a.data(), 3, 2), RMat(b.data(), 3, 2), 2, 2, 0.5);
  EXPECT_EQ(v, (std::vector<double>{0, 2, 8, 6, 8, 8}));
  SAVCRD(RMat(a.data(), 3, 2), RMat(b.data(), 3, 2), 2, 2);
  EXPECT_EQ(b, (std::vector<double>{1, 2, 1, 4, 5, 1}));
}

// ---- options not in this build -------------------------------------------------------

TEST(Options, DeckSelectingAMissingRoutineStopsAtInput) {
  struct Case {
    const char* sw;
    std::function<void(flowfe::Run&, IVec)> set;
    std::string want;
  };
  const Case cases[] = {
      {"INDLDL", [](flowfe::Run& r, IVec) { r.sw.INDLDL = 1; },
       " INDLDL =    1 : THIS OPTION IS NOT IN THIS BUILD, MATERIAL CARD AT LINE 21, FIELD "
       "INDLDL"},
      {"IALE", [](flowfe::Run& r, IVec) { r.sw.flags.IALE = 2; },
       " IALE =    2 : THIS OPTION IS NOT IN THIS BUILD, BASIC DATA CARD AT LINE 4, FIELD IALE"},
      {"METOD", [](flowfe::Run& r, IVec) { r.sw.flags.METOD = 4; },
       " METOD =    4 : THIS OPTION IS NOT IN THIS BUILD, CONTROL CARD AT LINE 5, FIELD METOD"},
      {"IMOTN", [](flowfe::Run& r, IVec) { r.sw.motion.IMOTN = 3; },
       " IMOTN =    3 : THIS OPTION IS NOT IN THIS BUILD, ELEMENT GROUP CARD AT LINE 15, FIELD "
       "IMOTN"},
      {"NETIP", [](flowfe::Run&, IVec ic) { ic(ictrl::NETIP) = 33; },
       " NETIP =   33 : THIS OPTION IS NOT IN THIS BUILD, ELEMENT GROUP CARD AT LINE 15, FIELD "
       "NETIP"},
      {"IBOUND", [](flowfe::Run& r, IVec) { r.sw.IBOUND = 1; },
       " IBOUND =    1 : THIS OPTION IS NOT IN THIS BUILD, BASIC DATA CARD AT LINE 4, FIELD "
       "IBOUND"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    flowfe::Run run(200000);
    Console con(run);
    std::int64_t lmax = 1;
    Periods per;
    Stages st;
    Problem p;
    st.input = [&p](flowfe::Run& r, std::int64_t li, std::int64_t lr, std::int64_t& top) {
      drv::build(r, p, li, lr, top);
    };
    SETUP(run, st, lmax, per);
    Routines r;
    r.ELEM2D = r.ELEM3D = [](ElemCtx&) {};
    EXPECT_NO_THROW(check_supported_options(run, r));
    run.option_lines = {4, 5, 15, 21, 23};  // where a deck read the switches
    c.set(run, ivec(run.work, 85, 46));
    try {
      check_supported_options(run, r);
      ADD_FAILURE() << c.sw;
    } catch (const RunStop& s) {
      EXPECT_NE(s.status, 0);
    }
    EXPECT_EQ(con.screen.str(), c.want + "\n");
  }
}

}  // namespace
}  // namespace flowfe
