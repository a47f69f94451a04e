/*
 * Builds element matrices for the oldest 2D flow family from global solution vectors, and
 * assembles a global matrix row by row in coordinate form. ELEM2DOLD gathers one element's
 * unknowns through ID, overwrites prescribed values at TIME, integrates the flow blocks
 * (optionally adding a Casson viscous block) and fills SKE. ELEM2DROW calls ELEM2DOLD for each
 * element that LSTEL lists for an equation and sums that equation's row, so NODELS must fill LSTEL
 * first. BIGDIA marks prescribed diagonals; ISUMW and SKYDMP work on their own.
 */
#include "elements/flow2d/elem2d_oldest.hpp"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/run_stop.hpp"
#include "core/time_functions.hpp"
#include "core/units.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/geometry/point_routines_2d.hpp"

namespace flowfe {

namespace {

using flow2d::Elem2DLocal;
using flow2d::Flow2DBlocks;
using flow2d::Flow2DParams;

// The viscous block with the point viscosity of the Casson law (VISC2D on the
// previous values UELV), for INDAMI = 1.
void casson_viscous(Units& units, El2dcm& blk, const Flow2DParams& p, const Elem2DLocal& e,
                    const double* UELV, Flow2DBlocks& b, const flow2d::KernelMsg& msg) {
  const flow2d::GaussQ& g = flow2d::gauss_q();
  // VISC2D reads and writes words.AMIGP, and the value left there after the last point is stored
  // back in blk.AMIGP.
  Visc2dWords words{e.N, blk.AMIGP, blk.IUNIT};
  flow2d::QuadPoint P;
  for (int I = 1; I <= p.NG; ++I)
    for (int J = 1; J <= p.NG; ++J) {
      flow2d::quad_point(g.XGQ[p.NG][I], g.XGQ[p.NG][J], 0, e.UEL.data(), e.N, e.XE.data(),
                         e.YE.data(), p.PENALT, 0, p.AKT, P, msg);
      // The point weight is the Jacobian determinant times the Gauss weights in r and s.
      const double w = P.DET * g.WGQ[p.NG][I] * g.WGQ[p.NG][J];
      // The +1 offsets hand the 1-based arrays to VISC2D as 0-based pointers.
      VISC2D(units, P.SHDX.data() + 1, P.SHDY.data() + 1, UELV + 1, words);
      for (int i = 1; i <= e.N; ++i)
        for (int j = 1; j <= e.N; ++j)
          b.V[i][j] += words.AMIGP * (P.SHDX[i] * P.SHDX[j] + P.SHDY[i] * P.SHDY[j]) * w;
    }
  blk.AMIGP = words.AMIGP;
}

}  // namespace

void ELEM2DOLD(Units& units, El2dcm& blk, const double* UEQ, IMat NEL, IMat ID, IMat NZAD,
               const double* ZADVR, RMat CORD, RMat SKE, const double* UEQV, const double* TABF,
               const std::int32_t* ITFMA, int NBREL, double DT, double& TIME, OldWork& s) {
  const int N = blk.NDESC;
  if (N != 4 && N != 9) {
    units.write_list(SCREEN, {"ELEM2DOLD: ELEMENTS OF ", N, " NODES ARE NOT HANDLED"});
    stop_run("ELEM2DOLD: element node count");
  }
  Elem2DLocal& e = s.e;
  e.N = N;
  e.UEL.fill(0.0);
  e.UELP.fill(0.0);
  s.UELV.fill(0.0);
  for (int J = 1; J <= N; ++J) {
    const int n = NEL(J, NBREL);
    e.node[J] = n;
    e.XE[J] = CORD(1, n);
    e.YE[J] = CORD(2, n);
    for (int m = 1; m <= 4; ++m)
      if (const int q = ID(m, n)) {
        // Local order is field-major: unknown m of node J sits at (m-1)*N+J, so vy of node 3 of a
        // 4-node element is at 7. An ID of 0 means no equation, and that entry stays 0.
        e.UEL[(m - 1) * N + J] = UEQ[q - 1];
        s.UELV[(m - 1) * N + J] = UEQV[q - 1];
      }
  }
  if (N == 9) {
    // Temperatures from the fourth block of nine to their place after the
    // four corner pressures.
    for (int J = 1; J <= 9; ++J) {
      // For N = 9, temperatures start at 28 (after 27 entries) and move to 23..31, right after the
      // 18 velocities and the pressures at 19..22; the stale entries 32..36 are then cleared.
      e.UEL[22 + J] = e.UEL[27 + J];
      s.UELV[22 + J] = s.UELV[27 + J];
    }
    for (int q = 32; q <= 36; ++q) e.UEL[q] = s.UELV[q] = 0.0;
  }
  double F = 0.0;  // before the first evaluation
  for (int J = 1; J <= N; ++J)
    for (int h = 1; h <= blk.NUMZAD; ++h) {
      const int fn = NZAD(3, h);
      if (fn < 1 || fn > blk.NTABFT) continue;
      // The factor is evaluated before the node test, so F always belongs to the record being
      // examined.
      TIMFUN(units, TABF, F, TIME, ITFMA[fn - 1], fn, blk.NTABFT, blk.IUNIT);
      if (NEL(J, NBREL) != NZAD(1, h)) continue;
      const int field = NZAD(2, h);
      if (field == 4)
        e.UEL[2 * N + 4 + J] = F * ZADVR[h - 1];
      else if (field == 1 || field == 2 || (field == 3 && J <= 4))
        e.UEL[(field - 1) * N + J] = F * ZADVR[h - 1];
    }

  Flow2DParams p;
  p.N = N;
  // A 2x2 rule for 4 nodes, 3x3 for 9.
  p.NG = N == 4 ? 2 : 3;
  p.GUSM = blk.GUSM;
  p.CC = blk.CC;
  p.AKT = blk.AKT;
  // With INDAMI = 1 the main rule gets zero viscosity, and casson_viscous adds the whole viscous
  // block.
  p.AMI = blk.INDAMI == 1 ? 0.0 : blk.AMIGP;
  p.BETA = blk.BETA;
  p.FB2 = blk.FB2;
  p.FB3 = blk.FB3;
  p.PENALT = blk.PENALT;
  p.NSTAC = blk.NSTAC;
  p.ALFA = 1.0;
  p.DT = DT;
  const flow2d::KernelMsg msg{&units, blk.IUNIT, NBREL};
  Flow2DBlocks& b = s.b;
  b.clear();
  flow2d::integrate_main(p, e, b, msg);
  if (blk.INDAMI == 1) casson_viscous(units, blk, p, e, s.UELV.data(), b, msg);
  // The pressure coupling of this family comes from the main rule only.
  s.bx = b.Bx;
  s.by = b.By;
  flow2d::integrate_reduced(p, e, b, msg);
  b.Bx = s.bx;
  b.By = s.by;
  flow2d::fill_elem2d(p, e, b, SKE, s.RHSE.data(), blk.NDES);
  // Skips index 0 of the 1-based local array.
  std::memcpy(blk.UEL.data(), e.UEL.data() + 1, sizeof(double) * blk.UEL.size());
}

void BIGDIA(int K, double* GROW, IMat NZAD, IMat ID, int NUMZAD) {
  for (int h = 1; h <= NUMZAD; ++h) {
    const int field = NZAD(2, h);
    if (field < 1 || field > ID.dim1()) continue;
    // The huge diagonal overrides whatever the element sums gave this row.
    if (ID(field, NZAD(1, h)) == K) GROW[K - 1] = 1e35;
  }
}

void ELEM2DROW(Units& units, El2dcm& blk, IMat LSTEL, RMat SKE, double* GROW, const double* UEQ,
               IMat NEL, IMat ID, IMat NZAD, const double* ZADVR, RMat CORD, const double* UEQV,
               double& TIME, const double* TABF, const std::int32_t* ITFMA, int& NBREL, double DT,
               std::vector<double>& VALS, std::vector<std::int32_t>& IJ, int& NNZ, IVec IDIAG) {
  NNZ = 0;
  const int N = blk.NDESC;
  const int NEQ = blk.NEQ;
  std::array<std::int32_t, 37> LM{};
  // One work block serves every element of every row.
  const auto work = std::make_unique<OldWork>();
  auto keep = [&](int K, int J, double v) {
    ++NNZ;
    if (VALS.size() < static_cast<std::size_t>(NNZ)) VALS.resize(NNZ);
    if (IJ.size() < 2 * static_cast<std::size_t>(NNZ))
      IJ.resize(2 * static_cast<std::size_t>(NNZ));
    VALS[NNZ - 1] = v;
    IJ[2 * (NNZ - 1)] = K;
    IJ[2 * (NNZ - 1) + 1] = J;
  };
  for (int K = 1; K <= NEQ; ++K) {
    // Cleared for each row, so a call costs NEQ squared steps.
    for (int q = 0; q < NEQ; ++q) GROW[q] = 0.0;
    for (int m = 1; m <= LSTEL(1, K); ++m) {
      const int e = LSTEL(1 + m, K);
      NBREL = e;
      ELEM2DOLD(units, blk, UEQ, NEL, ID, NZAD, ZADVR, CORD, SKE, UEQV, TABF, ITFMA, e, DT, TIME,
                *work);
      LM.fill(0);
      for (int J = 1; J <= N; ++J) {
        const int n = NEL(J, e);
        LM[J] = ID(1, n);
        LM[N + J] = ID(2, n);
        if (J <= 4) LM[2 * N + J] = ID(3, n);
        LM[2 * N + 4 + J] = ID(4, n);
      }
      // LM mirrors the local order of ELEM2DOLD, so local row r equals global equation K exactly
      // when LM[r] is K. Its columns then go to GROW at LM[c].
      for (int r = 1; r <= 3 * N + 4; ++r) {
        if (LM[r] != K) continue;
        for (int c = 1; c <= 3 * N + 4; ++c)
          if (LM[c] != 0) GROW[LM[c] - 1] += SKE(r, c);
      }
    }
    if (blk.NUMZAD > 0) BIGDIA(K, GROW, NZAD, ID, blk.NUMZAD);
    for (int J = 1; J <= NEQ; ++J) {
      // The negated test also drops NaN entries.
      if (!(std::fabs(GROW[J - 1]) > 1e-12)) continue;
      keep(K, J, GROW[J - 1]);
      // IDIAG(K) stays untouched when the diagonal was dropped.
      if (J == K) IDIAG(K) = NNZ;
    }
  }
}

void NODELS(Units& units, IMat LSTEL, int NREC, IMat NEL, IMat ID, int N, int NNODE, int NET) {
  const int words = std::min(N + 1, 9);
  for (int q = 1; q <= NREC; ++q)
    for (int w = 1; w <= words; ++w) LSTEL(w, q) = 0;
  for (int i = 1; i <= NNODE; ++i)
    for (int j = 1; j <= 4; ++j) {
      const int q = ID(j, i);
      if (q == 0) continue;
      for (int k = 1; k <= NET; ++k)
        for (int l = 1; l <= N; ++l) {
          if (NEL(l, k) != i) continue;
          // The test runs before the increment, so a ninth element stops the run; a record holds
          // the count plus 8 elements.
          if (LSTEL(1, q) == 8) {
            units.write_list(SCREEN, {"NODELS: MORE THAN 8 ELEMENTS FOR EQUATION ", q});
            stop_run("NODELS: list overflow");
          }
          LSTEL(1, q) += 1;
          LSTEL(LSTEL(1, q) + 1, q) = k;
        }
    }
}

void ISUMW(IMat LSTEL, int& ISUM, int N, int IW) {
  // Unsigned arithmetic gives the 32-bit wrap-around without signed overflow.
  std::uint32_t sum = 0;
  for (int i = 1; i <= N; ++i)
    sum += static_cast<std::uint32_t>(IW) * static_cast<std::uint32_t>(LSTEL(1, i));
  ISUM = static_cast<std::int32_t>(sum);
}

void SKYDMP(Units& units, const El2dcm& blk, const double* ASKYU, const double* ASKYL,
            const std::int32_t* MAXA) {
  const int NEQ = blk.NEQ;
  auto maxa = [&](int j) { return j == 0 ? 0 : MAXA[j - 1]; };
  for (int i = 1; i <= NEQ; ++i) {
    for (int j = i; j <= NEQ; ++j) {
      // MAXA(j) is the position of column j's diagonal, so (i,j) lies j-i places before it and is
      // stored only while it stays above MAXA(j-1). For example, with MAXA = {1,3}, entry (1,2) is
      // at 2, which is above 1.
      const int a = maxa(j) - (j - i);
      if (a > maxa(j - 1) && std::fabs(ASKYU[a - 1]) > 1e-12)
        units.write_list(blk.IUNIT, {i, j, ASKYU[a - 1]});
    }
    if (i < NEQ) {
      const int r = i + 1;
      for (int c = 1; c <= i; ++c) {
        // The lower triangle of row r = i+1 is indexed the same way through MAXA(r).
        const int a = maxa(r) - (r - c);
        if (a > maxa(r - 1) && std::fabs(ASKYL[a - 1]) > 1e-12)
          units.write_list(blk.IUNIT, {r, c, ASKYL[a - 1]});
      }
    }
  }
}

}  // namespace flowfe
