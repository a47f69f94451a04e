/*
 * Holds a structured 2-D mesh in memory (coordinates, element node lists, per-node field codes and
 * a two-layer nodal solution) and solves it by calling the element routine directly. Fields are
 * fixed through the codes, with fix and side adding prescribed values and boundary sides; solve
 * then numbers the equations from the current codes. Each iteration of solve assembles through
 * ELEM2D into a full-profile skyline, or into a dense matrix through the sparse callback. It
 * expands the skyline to a dense matrix and solves it by elimination. The increment is added to
 * layer 2 of the solution, followed by an optional penalty pressure recovery and a convergence
 * check.
 */
#include "flow2d_mesh_support.hpp"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/units.hpp"
#include "elements/flow2d/elem2d.hpp"

namespace flowfe::testing2d {

Mesh2D::Mesh2D(int N_, int nx_, int ny_, double x0_, double x1_, double y0_, double y1_)
    : N(N_), nx(nx_), ny(ny_), m(N_ == 9 ? 2 : 1), x0(x0_), x1(x1_), y0(y0_), y1(y1_) {
  const int gx = m * nx + 1, gy = m * ny + 1;
  NP = gx * gy;
  NET = nx * ny;
  // Each node has 11 fields with two layers (g(1, ...) and g(2, ...)), one code per field and
  // three coordinates.
  gnode.assign(2 * 11 * NP, 0.0);
  cord.assign(3 * NP, 0.0);
  code.assign(11 * NP, 0);
  for (int iy = 0; iy < gy; ++iy)
    for (int ix = 0; ix < gx; ++ix) {
      const int n = node(ix, iy);
      cord[3 * (n - 1)] = x0 + (x1 - x0) * ix / (gx - 1);
      cord[3 * (n - 1) + 1] = y0 + (y1 - y0) * iy / (gy - 1);
    }
  nel.assign((N + 1) * NET, 0);
  for (int ey = 0; ey < ny; ++ey)
    for (int ex = 0; ex < nx; ++ex) {
      const int e = 1 + ex + ey * nx;
      const int ix = m * ex, iy = m * ey;
      // L is the element's column in nel: N node numbers from the upper-right corner,
      // counterclockwise, then mid-sides and centre, followed by one entry that is set to 1 for
      // every element.
      int* L = &nel[(N + 1) * (e - 1)];
      L[0] = node(ix + m, iy + m);
      L[1] = node(ix, iy + m);
      L[2] = node(ix, iy);
      L[3] = node(ix + m, iy);
      if (N == 9) {
        L[4] = node(ix + 1, iy + 2);
        L[5] = node(ix, iy + 1);
        L[6] = node(ix + 1, iy);
        L[7] = node(ix + 2, iy + 1);
        L[8] = node(ix + 1, iy + 1);
      }
      L[N] = 1;
    }
  // temperature and the transport fields carry no equations
  for (int n = 1; n <= NP; ++n) {
    for (int f = 3; f <= 11; ++f)
      if (f != 4) code[(f - 1) + 11 * (n - 1)] = 1;
    if (!corner(n)) code[3 + 11 * (n - 1)] = 1;
  }
  sw.LANG = 1;
  sw.flags.METOD = 1;
}

bool Mesh2D::corner(int n) const {
  if (m == 1) return true;
  // The node's grid position is recovered as n - 1 = ix + gx*iy; for example, with nx = 1 and m =
  // 2 (gx = 3), node 5 is (1, 1), the centre, so it is not a corner.
  const int ix = (n - 1) % (m * nx + 1), iy = (n - 1) / (m * nx + 1);
  return ix % 2 == 0 && iy % 2 == 0;
}

void Mesh2D::fix(int n, int f, double v) {
  code[(f - 1) + 11 * (n - 1)] = 1;
  // Both layers get the value so that the starting and current solutions agree; because it only
  // changes codes, fix must be called before solve, which renumbers.
  g(1, f, n) = v;
  g(2, f, n) = v;
}

void Mesh2D::side(int el, int a, int b, int f4, int f5) {
  // Each side takes eight integers, with the last three zero; solve takes MAXSIL as size / 8.
  ngpsi.insert(ngpsi.end(), {el, a, b, f4, f5, 0, 0, 0});
}

void Mesh2D::number() {
  id.assign(11 * NP, 0);
  NEQ = 0;
  for (int n = 1; n <= NP; ++n)
    for (int f = 1; f <= 11; ++f)
      if (code[(f - 1) + 11 * (n - 1)] == 0) id[(f - 1) + 11 * (n - 1)] = ++NEQ;
}

void Mesh2D::recover(ElemCtx& c) {
  // p = -PENALT * div v at the element centre (4 nodes) or the mean of the
  // 2x2 reduced points (9 nodes), averaged over the elements at each node.
  using namespace flow2d;
  std::vector<double> sum(NP + 1, 0.0);
  std::vector<int> cnt(NP + 1, 0);
  Elem2DLocal e;
  QuadPoint P;
  const GaussQ& gq = gauss_q();
  const int NR = N == 4 ? 1 : 2;
  for (int iel = 1; iel <= NET; ++iel) {
    gather_elem2d(c, iel, e, true);
    double pe = 0;
    for (int I = 1; I <= NR; ++I)
      for (int J = 1; J <= NR; ++J) {
        quad_point(gq.XGQ[NR][I], gq.XGQ[NR][J], 0, e.UEL.data(), N, e.XE.data(), e.YE.data(),
                   PENALT, INDAX, AKT, P, {});
        double div = P.DVXDX + P.DVYDY;
        if (INDAX == 1) {
          double R = 0;
          for (int i = 1; i <= N; ++i) R += P.SHF[i] * e.XE[i];
          // In the axisymmetric case the divergence gains vx / R, with R the radius interpolated
          // from the element's x coordinates.
          div += P.VX / R;
        }
        pe += -PENALT * div / (NR * NR);
      }
    for (int j = 1; j <= N; ++j) {
      sum[e.node[j]] += pe;
      cnt[e.node[j]] += 1;
    }
  }
  for (int n = 1; n <= NP; ++n)
    if (cnt[n] > 0) g(2, 4, n) = sum[n] / cnt[n];
}

namespace {

// Gaussian elimination with partial pivoting; the solution replaces b.
void dense_solve(std::vector<double> A, std::vector<double>& b, int n) {
  for (int k = 0; k < n; ++k) {
    int piv = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(A[i + n * k]) > std::fabs(A[piv + n * k])) piv = i;
    if (A[piv + n * k] == 0.0) throw std::runtime_error("singular system");
    if (piv != k) {
      for (int j = 0; j < n; ++j) std::swap(A[k + n * j], A[piv + n * j]);
      std::swap(b[k], b[piv]);
    }
    for (int i = k + 1; i < n; ++i) {
      const double f = A[i + n * k] / A[k + n * k];
      if (f == 0.0) continue;
      for (int j = k + 1; j < n; ++j) A[i + n * j] -= f * A[k + n * j];
      b[i] -= f * b[k];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    double s = b[k];
    for (int j = k + 1; j < n; ++j) s -= A[k + n * j] * b[j];
    b[k] = s / A[k + n * k];
  }
}

}  // namespace

int Mesh2D::solve(int maxit, double tol, std::vector<double>* norms) {
  number();
  const int NDES = 10 * N + 4;
  std::vector<std::int32_t> ictrl(46, 0);
  std::vector<double> rctrl(11, 0.0);
  std::vector<double> ske(NDES * NDES), au, al, rhs(NEQ + 1), wmesh(3 * NP, 0.0);
  std::vector<std::int32_t> maxa(NEQ + 2);
  const bool symm = sw.ISYMSK == 1;
  // full profile: every column (row) is stored from equation 1 on
  for (int j = 1; j <= NEQ + 1; ++j) maxa[j - 1] = symm ? (j - 1) * j / 2 + 1 : j * (j + 1) / 2;
  const std::int64_t nwk = static_cast<std::int64_t>(NEQ) * (NEQ + 1) / 2;
  au.assign(nwk, 0.0);
  al.assign(nwk, 0.0);
  std::vector<double> dense(static_cast<std::size_t>(NEQ) * NEQ, 0.0);

  ElemCtx c;
  Units units;
  c.units = &units;
  c.sw = &sw;
  c.IFACT1v = sw.ISPARS == 1 ? 0 : sw.IFACT1;
  c.ICTRL = IVec(ictrl.data(), 46);
  c.RCTRL = RVec(rctrl.data(), 11);
  c.NDIM() = N;
  c.NET() = NET;
  c.NPT() = NP;
  c.NDES() = NDES;
  c.MAXSIL() = static_cast<int>(ngpsi.size() / 8);
  c.NSTAC() = NSTAC;
  c.INDAX() = INDAX;
  c.KKORAK() = KKORAK;
  c.IIZLAZ() = 56;
  c.GUSM() = GUSM;
  c.CC() = CC;
  c.AKT() = AKT;
  c.AMI() = AMI;
  c.BETA() = BETA;
  c.TETAO() = TETAO;
  c.FB2() = FB2;
  c.FB3() = FB3;
  c.PENALT() = PENALT;
  c.GNODE = RArr3(gnode.data(), 2, 11, NP);
  c.NEL = IMat(nel.data(), N + 1, NET);
  c.ID = IMat(id.data(), 11, NP);
  c.CCORD = RMat(cord.data(), 3, NP);
  c.NGPSI = IMat(ngpsi.data(), 8, c.MAXSIL());
  c.WMESH = RMat(wmesh.data(), 3, NP);
  c.SKE = RMat(ske.data(), NDES, NDES);
  c.MAXA = IVec(maxa.data(), NEQ + 1);
  c.ASKYU = RVec(au.data(), nwk);
  c.ASKYL = symm ? RVec() : RVec(al.data(), nwk);
  // The view starts at rhs[1], so rhs[0] lies outside it; du later copies entries 1..NEQ.
  c.RHSVEC = RVec(rhs.data() + 1, NEQ);
  c.NEQ = NEQ;
  c.NWK = nwk;
  c.NGAUS = N == 4 ? 2 : 3;
  c.ALFA = 1.0;
  c.DT = 1.0;
  std::vector<double> sparse_dense(static_cast<std::size_t>(NEQ) * NEQ, 0.0);
  // Element matrix S is ND x ND with entry (j, i) at S[(j-1) + ND*(i-1)]; rows or columns whose LM
  // is 0 have no equation and are skipped.
  c.sparse.SA_ADDELM = [&](int ND, const std::int32_t* LM, const double* S) {
    for (int i = 1; i <= ND; ++i)
      for (int j = 1; j <= ND; ++j)
        if (LM[j - 1] != 0 && LM[i - 1] != 0)
          sparse_dense[(LM[j - 1] - 1) + static_cast<std::size_t>(NEQ) * (LM[i - 1] - 1)] +=
              S[(j - 1) + ND * (i - 1)];
  };

  for (int iter = 0; iter <= maxit; ++iter) {
    c.ITER = iter;
    // With IFACT1 = 1, the matrices of the first pass are neither cleared nor re-expanded, so
    // later passes reuse that dense matrix and rebuild only the right-hand side.
    const bool keep = sw.IFACT1 == 1 && iter > 0;
    if (!keep) {
      std::fill(au.begin(), au.end(), 0.0);
      std::fill(al.begin(), al.end(), 0.0);
      std::fill(sparse_dense.begin(), sparse_dense.end(), 0.0);
    }
    std::fill(rhs.begin(), rhs.end(), 0.0);
    ELEM2D(c);
    if (sw.ISPARS == 1) {
      dense = sparse_dense;
    } else if (!keep) {
      for (int j = 1; j <= NEQ; ++j)
        for (int i = 1; i <= NEQ; ++i) {
          double v;
          if (symm) {
            const int lo = std::min(i, j), hi = std::max(i, j);
            v = au[maxa[hi - 1] + (hi - lo) - 1];
          } else if (i <= j) {
            v = au[maxa[j - 1] - (j - i) - 1];
          } else {
            v = al[maxa[i - 1] - (i - j) - 1];
          }
          dense[(i - 1) + static_cast<std::size_t>(NEQ) * (j - 1)] = v;
        }
    }
    std::vector<double> du(rhs.begin() + 1, rhs.end());
    dense_solve(dense, du, NEQ);
    double nu = 0, nv = 0;
    for (int n = 1; n <= NP; ++n)
      for (int f = 1; f <= 11; ++f) {
        const int e = id[(f - 1) + 11 * (n - 1)];
        if (e == 0) continue;
        g(2, f, n) += du[e - 1];
        nu += du[e - 1] * du[e - 1];
        nv += g(2, f, n) * g(2, f, n);
      }
    if (norms) norms->push_back(std::sqrt(nu));
    // Convergence compares the increment norm with tol times the updated solution norm, with the
    // latter floored at 1e-30. The return value counts the passes used, and -1 means maxit + 1
    // passes without convergence; recovery runs before the return, so the pressure reflects the
    // last increment.
    const bool done = std::sqrt(nu) <= tol * std::max(std::sqrt(nv), 1e-30);
    if (recover_pressure && PENALT > 1) recover(c);
    if (done) return iter + 1;
  }
  return -1;
}

}  // namespace flowfe::testing2d
