// Routine-level tests of the fractional-step and segregated schemes on one to
// four elements.
#include <gtest/gtest.h>

#include <cmath>

#include "scheme_fixture_support.hpp"
#include "schemes/fractional_step.hpp"
#include "schemes/idv_save.hpp"
#include "schemes/segregated.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/skyline_unsymmetric.hpp"

namespace flowfe {
namespace {

using schemes_test::Rect;

// ---- nodal routines ---------------------------------------------------------------

TEST(FractionalNodal, UpdateScatterAndLumpedMass) {
  // Two nodes; node 2 has no mass and keeps the level it starts from.
  std::vector<double> g(44, 0.0), w3b{2, 4, 6, 1, 1, 1}, xm{2, 0};
  RArr3 G(g.data(), 2, 11, 2);
  for (int k = 1; k <= 3; ++k) {
    G(1, k, 1) = 10 * k;
    G(2, k, 1) = 100 * k;
    G(1, k, 2) = -k;
    G(2, k, 2) = -10 * k;
  }
  EXPUPD(G, RMat(w3b.data(), 3, 2), RVec(xm.data(), 2), 2, 1);
  EXPECT_EQ(G(2, 1, 1), 11);
  EXPECT_EQ(G(2, 3, 1), 33);
  EXPECT_EQ(G(2, 2, 2), -2);
  EXPUPD(G, RMat(w3b.data(), 3, 2), RVec(xm.data(), 2), 2, 2);
  EXPECT_EQ(G(2, 2, 1), 24);

  // Element of four nodes; node 3 prescribed in y, node 2 in every component.
  std::vector<std::int32_t> nel{1, 2, 3, 4, 1}, idv(12, 1);
  idv[3 * 1 + 0] = idv[3 * 1 + 1] = idv[3 * 1 + 2] = 0;
  idv[3 * 2 + 1] = 0;
  std::vector<double> acc(12, 0.0), rhse(12);
  for (int i = 0; i < 12; ++i) rhse[i] = i + 1;
  SCATV3(RMat(acc.data(), 3, 4), rhse.data(), IMat(nel.data(), 5, 1), 1, 4,
         IMat(idv.data(), 3, 4));
  EXPECT_EQ(acc, (std::vector<double>{1, 5, 9, 0, 0, 0, 3, 0, 11, 4, 8, 12}));

  std::vector<double> m(4, 0.0);
  LUMPMS(RVec(m.data(), 4), 2.0, IMat(nel.data(), 5, 1), 4, 1, 2);
  EXPECT_EQ(m, (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
  LUMPMS(RVec(m.data(), 4), 2.0, IMat(nel.data(), 5, 1), 4, 1, 3);  // no such pair
  EXPECT_EQ(m[0], 0.5);
}

// Every sixth node with a free pressure is pinned in sub-steps 1 and 4 only.
TEST(FractionalNodal, PinEverySixthPressure) {
  const int np = 13;
  std::vector<std::int32_t> id(11 * np, 0), maxa{1, 3, 6};
  id[11 * 5 + 3] = 2;   // node 6: equation 2
  id[11 * 11 + 3] = 0;  // node 12: prescribed
  id[11 * 2 + 3] = 3;   // node 3 is not a sixth node
  for (int istep = 1; istep <= 5; ++istep) {
    std::vector<double> a(6, 2.0), v(3, 4.0);
    FIXP6(a.data(), id.data(), v.data(), maxa.data(), istep, np);
    const bool pins = istep == 1 || istep == 4;
    EXPECT_EQ(a[2], pins ? 1.0e35 : 2.0) << istep;
    EXPECT_EQ(v[1], pins ? 0.0 : 4.0) << istep;
    EXPECT_EQ(a[5], 2.0);
    EXPECT_EQ(v[2], 4.0);
  }
}

// ---- fractional step in two dimensions ------------------------------------------------

struct FracCase {
  Rect r{2, 2};
  ElemCtx c = r.ctx(2);
  // Uniform flow u = 1 prescribed on the boundary; the centre node free; the
  // pressure pinned at node 1.
  FracCase() {
    for (int n = 1; n <= r.NP; ++n) {
      const bool boundary = n != r.node(1, 1);
      for (int l = 1; l <= 2; ++l) r.g(l, 1, n) = 1.0;
      for (int k = 1; k <= 3; ++k) r.idv[3 * (n - 1) + k - 1] = boundary ? 0 : k;
    }
    int neq = 0;
    for (int n = 2; n <= r.NP; ++n) r.ID(4, n) = ++neq;
    c.NEQ = neq;
    MAXATE(r.maxa.data(), r.mht.data(), r.id.data(), r.nel.data(), r.NET, 4, neq, c.NWK, 11, 5,
           r.units, r.sw);
    c.DT = 0.01;
  }
};

TEST(FractionalStep2D, UniformFlowStaysAndMassIsTheNodalArea) {
  FracCase f;
  f.r.g(1, 1, f.r.node(1, 1)) = f.r.g(2, 1, f.r.node(1, 1)) = 1.0;
  FRSTEP2D(f.c);
  for (int n = 1; n <= f.r.NP; ++n) {
    EXPECT_NEAR(f.r.g(2, 1, n), 1.0, 1e-12) << n;
    EXPECT_NEAR(f.r.g(2, 2, n), 0.0, 1e-12) << n;
    EXPECT_NEAR(f.r.g(2, 4, n), 0.0, 1e-12) << n;
  }
  // Corner, side and centre nodes of the unit elements: 1/4, 1/2, 1.
  EXPECT_DOUBLE_EQ(f.r.xmlump[f.r.node(0, 0) - 1], 0.25);
  EXPECT_DOUBLE_EQ(f.r.xmlump[f.r.node(1, 0) - 1], 0.5);
  EXPECT_DOUBLE_EQ(f.r.xmlump[f.r.node(1, 1) - 1], 1.0);
  EXPECT_EQ(f.c.NBREL, f.r.NET + 1);
  EXPECT_EQ(f.r.screen.str(),
            " ISTEP=            2\n ISTEP=            3\n ISTEP=            4\n"
            " ISTEP=            5\n");
}

TEST(FractionalStep2D, CallDependsOnlyOnItsArgumentsAndKeepsPrescribedValues) {
  FracCase f;
  const int mid = f.r.node(1, 1);
  f.r.g(1, 1, mid) = f.r.g(2, 1, mid) = 0.0;  // a disturbance at the free node
  f.r.g(1, 2, mid) = f.r.g(2, 2, mid) = 0.3;
  f.r.g(1, 4, 1) = f.r.g(2, 4, 1) = 7.0;  // prescribed pressure
  f.r.g(2, 1, 2) = 5.0;                   // level 2 of a prescribed component
  const std::vector<double> start = f.r.gnode;
  FRSTEP2D(f.c);
  const std::vector<double> once = f.r.gnode;
  EXPECT_EQ(f.r.g(2, 4, 1), 7.0);
  EXPECT_EQ(f.r.g(2, 1, 2), 1.0);  // back to level 1
  EXPECT_EQ(f.r.g(2, 3, mid), 0.0);
  EXPECT_GT(f.r.g(2, 1, mid), 0.0);  // the disturbance is diffused away
  EXPECT_LT(f.r.g(2, 2, mid), 0.3);
  f.r.gnode = start;
  FRSTEP2D(f.c);
  EXPECT_EQ(f.r.gnode, once);
}

// Loaded sides write one line per side point and sub-step and change nothing
// in the sub-steps: NGAUS points (NGAUS - 1 with PENALT > 1), also for a
// record whose nodes are no side of the element.
TEST(FractionalStep2D, LoadedSidesWriteTheirLinesOnly) {
  struct Case {
    double penalt;
    int a, b;  // the record's nodes, as grid points of element 1
    int lines;
  };
  const Case cases[] = {{0.0, 1, 4, 8}, {2.0, 1, 4, 4}, {0.0, 1, 3, 8}};
  for (const Case& k : cases) {
    FracCase f;
    FracCase plain;
    std::vector<std::int32_t> ngpsi{1, f.r.nel[k.a - 1], f.r.nel[k.b - 1], 0, 1, 1, 0, 0};
    f.c.NGPSI = IMat(ngpsi.data(), 8, 1);
    f.c.MAXSIL() = 1;
    f.c.PENALT() = plain.c.PENALT() = k.penalt;
    f.r.g(2, 2, f.r.node(1, 1)) = plain.r.g(2, 2, plain.r.node(1, 1)) = 0.2;
    FRSTEP2D(f.c);
    FRSTEP2D(plain.c);
    EXPECT_EQ(f.r.gnode, plain.r.gnode);
    EXPECT_EQ(f.c.NGAUS, 2);
    const std::string l = f.r.listing();
    int n = 0;
    for (auto at = l.find("NBREL= "); at != std::string::npos; at = l.find("NBREL= ", at + 1))
      ++n;
    EXPECT_EQ(n, k.lines) << k.penalt << " " << k.b;
    EXPECT_NE(l.find("TAU= "), std::string::npos);
  }
}

// ---- fractional step in three dimensions ------------------------------------------

// Uniform flow in x prescribed on the boundary of the box, the centre node
// free and disturbed, the pressure pinned at node 1: the disturbance decays
// symmetrically, the flow around it stays, and the lumped mass is the nodal
// share of the volume.
TEST(FractionalStep3D, DisturbanceDecaysInUniformFlow) {
  schemes_test::Box b;
  ElemCtx c = b.ctx();
  const int mid = b.node(1, 1, 1);
  for (int n = 1; n <= b.NP; ++n) {
    for (int l = 1; l <= 2; ++l) b.g(l, 1, n) = 1.0;
    for (int k = 1; k <= 3; ++k) b.idv[3 * (n - 1) + k - 1] = n == mid ? k : 0;
  }
  b.g(1, 3, mid) = b.g(2, 3, mid) = 0.5;
  int neq = 0;
  for (int n = 2; n <= b.NP; ++n) b.ID(4, n) = ++neq;
  c.NEQ = neq;
  MAXATE(b.maxa.data(), b.mht.data(), b.id.data(), b.nel.data(), b.NET, 8, neq, c.NWK, 11, 9,
         b.units, b.sw);
  FRSTEP3D(c);
  EXPECT_GT(b.g(2, 3, mid), 0.0);
  EXPECT_LT(b.g(2, 3, mid), 0.5);
  EXPECT_NEAR(b.g(2, 1, mid), 1.0, 1e-3);
  EXPECT_NEAR(b.g(2, 2, mid), 0.0, 1e-12);
  for (int n = 1; n <= b.NP; ++n)
    if (n != mid) {
      EXPECT_EQ(b.g(2, 1, n), 1.0);
      EXPECT_EQ(b.g(2, 3, n), 0.0);
    }
  // The z disturbance drives a pressure antisymmetric in z about the plane
  // z = 1 (up to the level the pinned node sets).
  const double p0 = b.g(2, 4, b.node(1, 1, 0)), p2 = b.g(2, 4, b.node(1, 1, 2));
  EXPECT_GT(std::abs(p2 - p0), 1.0);
  EXPECT_NEAR(p0 + p2, 2 * b.g(2, 4, mid), 1e-6 * std::abs(p2 - p0));
  EXPECT_NEAR(b.g(2, 4, b.node(0, 2, 1)), b.g(2, 4, mid), 1e-6 * std::abs(p2 - p0));
  EXPECT_DOUBLE_EQ(b.xmlump[b.node(0, 0, 0) - 1], 0.125);
  EXPECT_DOUBLE_EQ(b.xmlump[b.node(1, 0, 0) - 1], 0.25);
  EXPECT_DOUBLE_EQ(b.xmlump[mid - 1], 1.0);
  EXPECT_EQ(b.screen.str(),
            " ISTEP=            2\n ISTEP=            3\n ISTEP=            4\n"
            " ISTEP=            5\n");
}

// ---- segregated element integrals -----------------------------------------------------

TEST(Segregated, UnitSquareIntegrals) {
  Rect r(1, 1);
  ElemCtx c = r.ctx(4);
  c.AMI() = 0.0;
  c.FB2() = 2.0;
  SegElement S;
  SEGELK(c, 1, true, true, S);
  const double M[4][4] = {{4, 2, 1, 2}, {2, 4, 2, 1}, {1, 2, 4, 2}, {2, 1, 2, 4}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(S.AKE[i][j], M[i][j] / 36.0, 1e-7) << i << j;
  const double bx[4] = {0.125, -0.125, -0.125, 0.125}, by[4] = {0.125, 0.125, -0.125, -0.125};
  for (int j = 0; j < 4; ++j) {
    EXPECT_DOUBLE_EQ(S.BXE[j], bx[j]);
    EXPECT_DOUBLE_EQ(S.BYE[j], by[j]);
    EXPECT_NEAR(S.FXE[j], 0.5, 1e-7);
    EXPECT_EQ(S.FYE[j], 0.0);
  }
  // A mesh moving with the fluid has no convection.
  c.AMI() = 0.0;
  c.FB2() = 0.0;
  c.sw->flags.IALE = 1;
  for (int n = 1; n <= 4; ++n) {
    r.g(2, 1, n) = r.wmesh[3 * (n - 1)] = 0.3 * n;
    r.g(2, 2, n) = r.wmesh[3 * (n - 1) + 1] = -0.1 * n;
  }
  SEGELK(c, 1, true, false, S);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(S.AKE[i][j], M[i][j] / 36.0, 1e-7);
}

TEST(Segregated, LumpedDiagonalIsTheHookSum) {
  Rect r(1, 1);
  ElemCtx c = r.ctx(4);
  c.DT = 0.5;
  for (int n = 1; n <= 4; ++n) r.g(2, 1, n) = 0.2 * n;  // unsymmetric convection
  SegElement S;
  SEGELK(c, 1, true, false, S);
  SEGMOM2D(c, 1);
  SEGMOM2D(c, 2);
  // Element nodes 4, 3, 1, 2 in local order: A(global i, global j).
  const int loc[5] = {0, 3, 4, 2, 1};
  auto A = [&](int i, int j) { return std::abs(S.AKE[loc[i] - 1][loc[j] - 1]); };
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NEAR(r.xmlump[2 * 0 + k - 1], A(1, 1), 1e-14);
    EXPECT_NEAR(r.xmlump[2 * 1 + k - 1], A(2, 2) + A(1, 2) + A(2, 1), 1e-14);
    EXPECT_NEAR(r.xmlump[2 * 3 + k - 1],
                A(4, 4) + A(1, 4) + A(4, 1) + A(2, 4) + A(4, 2) + A(3, 4) + A(4, 3), 1e-14);
  }
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(r.ID(4, n), 0);
}

TEST(Segregated, ProjectionMatrixOfTwoElementsAndAFixedElement) {
  {
    Rect r(2, 1);
    ElemCtx c = r.ctx(4);
    for (int n = 1; n <= r.NP; ++n) {
      r.ID(1, n) = r.ID(2, n) = n;
      r.xmlump[2 * (n - 1)] = 1.0 + n;
      r.xmlump[2 * (n - 1) + 1] = 2.0 * n;
    }
    const std::int64_t nwk = PRJMAT(c);
    // Shared nodes 5 (local 1 of element 1, 2 of element 2) and 2 (4 and 3).
    const double want = (0.125 * -0.125) / 6.0 + (0.125 * 0.125) / 10.0 + (0.125 * -0.125) / 3.0 +
                        (-0.125 * -0.125) / 4.0;
    EXPECT_EQ(r.maxa[0], 1);
    EXPECT_EQ(r.maxa[1], 2);
    EXPECT_EQ(nwk, 3);
    EXPECT_NEAR(r.au[2], want, 1e-15);
    EXPECT_EQ(r.iplist[0], 1);
    EXPECT_NE(r.listing().find("MAXA(NE1) ="), std::string::npos);
  }
  {
    // Element 1 of three has only prescribed nodes: unit diagonal, no pressure
    // equation of its own, and the columns keep only what is nonzero.
    Rect r(3, 1);
    ElemCtx c = r.ctx(4);
    for (int n = 1; n <= r.NP; ++n) {
      const bool fixed = n == 1 || n == 2 || n == 5 || n == 6;
      r.ID(1, n) = r.ID(2, n) = fixed ? 0 : n;
      r.xmlump[2 * (n - 1)] = 1.0;
      r.xmlump[2 * (n - 1) + 1] = 2.0;
    }
    const std::int64_t nwk = PRJMAT(c);
    EXPECT_NEAR(r.au[0], 1.0, 1e-9);
    EXPECT_EQ(r.iplist[0], 0);
    EXPECT_EQ(r.iplist[1], 2);
    EXPECT_EQ(r.maxa[1], 2);  // column 2 keeps its diagonal alone
    EXPECT_EQ(r.maxa[2], 3);
    EXPECT_EQ(nwk, 4);
    EXPECT_EQ(r.maxa[3], 5);
  }
}

// The diagonal of the element-pressure matrix is B L^-1 B^T as it is when
// the matrix is regular; when its factorization would meet a zero pivot (a
// pressure mode that no free velocity sees) every diagonal is raised by
// 1e-10 of the largest.  On 2 x 2 elements with only the centre node free
// the four pressures have two velocities: singular.
TEST(Segregated, ProjectionMatrixIsShiftedOnlyWhenSingular) {
  struct Case {
    const char* name;
    int nx, ny;
    bool (*free)(const Rect&, int node);
    bool singular;
  };
  const Case cases[] = {
      {"two elements, all nodes free", 2, 1, [](const Rect&, int) { return true; }, false},
      // A channel of 3 x 2 elements: the inlet and the walls fixed, the
      // middle row free up to the outlet.
      {"channel with an outlet", 3, 2,
       [](const Rect& r, int n) { return (n - 1) / (r.nx + 1) == 1 && (n - 1) % (r.nx + 1) > 0; },
       false},
      {"enclosed, the centre free", 2, 2, [](const Rect&, int n) { return n == 5; }, true},
  };
  for (const Case& tc : cases) {
    Rect r(tc.nx, tc.ny);
    ElemCtx c = r.ctx(4);
    for (int n = 1; n <= r.NP; ++n) {
      const bool fr = tc.free(r, n);
      r.ID(1, n) = r.ID(2, n) = fr ? n : 0;
      r.xmlump[2 * (n - 1)] = 1.0 + 0.1 * n;
      r.xmlump[2 * (n - 1) + 1] = 2.0 - 0.1 * n;
    }
    PRJMAT(c);
    std::vector<double> d(r.NET + 1, 0.0);
    double dmax = 0;
    for (int k = 1; k <= r.NET; ++k) {
      for (int a = 1; a <= 4; ++a) {
        const int n = r.nel[5 * (k - 1) + a - 1];
        if (r.ID(1, n) == 0) continue;
        d[k] += std::pow(r.belem[8 * (k - 1) + a - 1], 2) / r.xmlump[2 * (n - 1)] +
                std::pow(r.belem[8 * (k - 1) + 4 + a - 1], 2) / r.xmlump[2 * (n - 1) + 1];
      }
      if (d[k] == 0.0) d[k] = 1.0;  // no pressure equation of its own
      dmax = std::max(dmax, d[k]);
    }
    for (int k = 1; k <= r.NET; ++k)
      EXPECT_DOUBLE_EQ(r.au[r.maxa[k - 1] - 1], d[k] + (tc.singular ? 1e-10 * dmax : 0.0))
          << tc.name << ", element " << k;
  }
}

// Steps on a short channel (inlet at x = 0, walls at y = 0 and 2, outlet
// node 6 free), their systems solved as the driver solves them: every cycle
// leaves every element free of divergence and PELEM(1,.) equal to
// PELEM(2,.); a cycle whose momentum systems still changed the velocities
// starts the next one (IPASS 1, the x system assembled), until the step
// holds its momentum equations with the inertia of the time term alone:
//   K_k u_k = (rho/dt) M u_k(old) + B_k^T p   at the free equations.
// (Here continuity alone fixes the velocities: a test on the change of the
// whole cycle would stop after the second cycle, with the pressures off.)
TEST(Segregated, CyclesEndDivergenceFreeAndConsistent) {
  Rect r(2, 2);
  ElemCtx c = r.ctx(4);
  c.DT = 0.1;
  c.EPSTR() = 1e-10;
  r.g(1, 1, 4) = r.g(2, 1, 4) = 1.0;
  r.ID(1, 5) = r.ID(2, 5) = 1;
  r.ID(1, 6) = r.ID(2, 6) = 2;
  auto solve = [&](int k) {
    UACTCL(r.au.data(), r.al.data(), r.rhs.data(), r.maxa.data(), 2, 1, r.units, r.sw);
    UACTCL(r.au.data(), r.al.data(), r.rhs.data(), r.maxa.data(), 2, 2, r.units, r.sw);
    r.g(2, k, 5) = r.rhs[0];
    r.g(2, k, 6) = r.rhs[1];
  };
  for (int step = 0; step < 3; ++step) {
    for (int n = 1; n <= r.NP; ++n)
      for (int f = 1; f <= 2; ++f) r.g(1, f, n) = r.g(2, f, n);
    c.ITER = 0;
    c.IPASS = 1;
    SEGPRJ2D(c);
    ASSERT_EQ(c.IPASS, 1);
    int cycles = 0;
    for (;;) {
      solve(1);
      c.IPASS = 2;
      SEGPRJ2D(c);
      ASSERT_EQ(c.IPASS, 2);
      solve(2);
      c.IPASS = 3;
      SEGPRJ2D(c);
      ++cycles;
      SegElement S;
      for (int e = 1; e <= r.NET; ++e) {
        SEGELK(c, e, false, true, S);
        double div = 0.0;
        for (int j = 0; j < 4; ++j) {
          const int n = r.nel[5 * (e - 1) + j];
          div += S.BXE[j] * r.g(2, 1, n) + S.BYE[j] * r.g(2, 2, n);
        }
        EXPECT_NEAR(div, 0.0, 1e-9) << "element " << e;
        EXPECT_EQ(r.pelem[2 * (e - 1)], r.pelem[2 * (e - 1) + 1]);
      }
      if (c.IPASS == 5) break;
      ASSERT_EQ(c.IPASS, 1);
      EXPECT_EQ(c.ITER, cycles);
      ASSERT_LT(cycles, 200);
    }
    // The velocities here are fixed by continuity alone: the third step
    // starts from the second's answer with the same old velocities, and
    // its first cycle changes nothing.
    if (step < 2) {
      EXPECT_GT(cycles, 1) << "step " << step;
    } else {
      EXPECT_EQ(cycles, 1);
    }
    // The momentum residual of the step at the two free nodes.
    double res[2][2] = {};
    SegElement S;
    for (int e = 1; e <= r.NET; ++e) {
      SEGELK(c, e, true, true, S);
      for (int k = 1; k <= 2; ++k) {
        const auto& B = k == 1 ? S.BXE : S.BYE;
        for (int j = 0; j < 4; ++j) {
          const int nj = r.nel[5 * (e - 1) + j];
          if (nj != 5 && nj != 6) continue;
          double v = B[j] * r.pelem[2 * (e - 1) + 1];
          for (int i = 0; i < 4; ++i) {
            const int ni = r.nel[5 * (e - 1) + i];
            v += S.M[j][i] / c.DT * r.g(1, k, ni) - S.AKE[j][i] * r.g(2, k, ni);
          }
          res[k - 1][nj - 5] += v;
        }
      }
    }
    for (int k = 0; k < 2; ++k)
      for (int m = 0; m < 2; ++m) EXPECT_NEAR(res[k][m], 0.0, 1e-8) << "step " << step;
  }
  // The inflow leaves through the outlet node.
  EXPECT_GT(r.g(2, 1, 6), 0.1);
  const std::string l = r.listing();
  EXPECT_NE(l.find("PRITIS 1,2= "), std::string::npos);
  EXPECT_NE(l.find("I, GNODE(2,1,I)= "), std::string::npos);
  EXPECT_NE(l.find("CYCLE, VELOCITY CHANGES, STEP, NORM= "), std::string::npos);
}

// Entered at stage 0 (pressure predictor) the call runs stages 0 and 1 and
// returns at stage 1; the predictor lists its solution and the element
// pressures, and moves PELEM(2,.) half way to it.
TEST(Segregated, PredictorStageRunsIntoTheFirstStage) {
  Rect r(2, 2);
  ElemCtx c = r.ctx(4);
  c.DT = 0.1;
  r.g(1, 1, 4) = r.g(2, 1, 4) = 1.0;
  r.ID(1, 5) = r.ID(2, 5) = 1;
  r.ID(1, 6) = r.ID(2, 6) = 2;
  for (int e = 1; e <= r.NET; ++e) r.pelem[2 * (e - 1)] = r.pelem[2 * (e - 1) + 1] = 0.5;
  c.IPASS = 0;
  SEGPRJ2D(c);
  EXPECT_EQ(c.IPASS, 1);
  EXPECT_EQ(c.NWK, 3);  // the x-velocity system of two equations is assembled
  double moved = 0.0;
  for (int e = 1; e <= r.NET; ++e) moved += std::abs(r.pelem[2 * (e - 1) + 1] - 0.5);
  EXPECT_GT(moved, 0.0);
  const std::string l = r.listing();
  EXPECT_NE(l.find("RESE=\n"), std::string::npos);
  EXPECT_NE(l.find("PRITIS 1,2= "), std::string::npos);
}

}  // namespace
}  // namespace flowfe
