#include "motion/mesh_solve.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "solvers/assembly.hpp"
#include "solvers/finite_check.hpp"
#include "solvers/skyline_symmetric.hpp"
#include "solvers/sparse_assembler.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

namespace {

constexpr int MAXN = 21;         // nodes per element served
constexpr int MAXND = 3 * MAXN;  // degrees of freedom per element
constexpr double PENALTY = 1e35;

// The element storage of one call, filled anew for every element.
struct MeshElement {
  std::array<double, MAXN * 3> XYZEL{};
  std::array<double, 4 * MAXN + 8> UEL{};  // no velocities: zero
  std::array<std::int32_t, MAXND> LM{};
  std::array<double, 6 * MAXND> BMSH{};
  std::array<double, MAXND*(MAXND + 1) / 2> SP{};
  std::array<double, MAXND * MAXND> SKEM{};
  std::array<double, MAXND> RHSE{};
  std::array<double, 36> DMSH{};
};

// An integer array of n entries: the one handed in when it is long enough,
// else a new one above LMAX.
std::int32_t* int_room(Units& u, MovmshArgs& a, IVec v, std::int64_t n) {
  if (v.size() >= n && v.size() > 0) return v.data();
  const std::int64_t l = WALLOC(u, *a.LMAX, std::max<std::int64_t>(n, 1), 1, a.NTOT, a.IUNIT);
  return a.work->ints(l);
}
double* real_room(Units& u, MovmshArgs& a, RVec v, std::int64_t n) {
  if (v.size() >= n && v.size() > 0) return v.data();
  const std::int64_t l = WALLOC(u, *a.LMAX, std::max<std::int64_t>(n, 1), 2, a.NTOT, a.IUNIT);
  return a.work->reals(l);
}

}  // namespace

void DMAT(double* D, double E, double ANU) {
  const double R = 1.0 - ANU;
  const double P = E * R / ((1.0 + ANU) * (1.0 - 2.0 * ANU));
  const double Q = ANU * P / R;
  const double G = P * (1.0 - 2.0 * ANU) / (2.0 * R);
  for (int k = 0; k < 36; ++k) D[k] = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) D[i + 6 * j] = i == j ? P : Q;
  for (int i = 3; i < 6; ++i) D[i + 6 * i] = G;
}

void UTUNPK(double* S, const double* SP, int N) {
  int p = 0;
  for (int i = 0; i < N; ++i)
    for (int j = i; j < N; ++j) {
      S[i + N * j] = SP[p];
      S[j + N * i] = SP[p];
      ++p;
    }
}

void INTEGK(double* S, const double* B, const double* D, const std::int32_t* LM, double FACTOR,
            int N, int NCOMP, int LDB, Units& units, const Switches& sw) {
  if (sw.IDEBUG > 0) units.write(SCREEN, "(A)", {" INTEGK"});
  std::array<double, 6> DB{};
  for (int i = 1; i <= N; ++i) {
    if (LM[i - 1] == 0) continue;
    for (int l = 1; l <= NCOMP; ++l) {
      double s = 0.0;
      for (int k = 1; k <= NCOMP; ++k)
        s += B[(k - 1) + LDB * (i - 1)] * D[(k - 1) + LDB * (l - 1)];
      DB[l - 1] = s;
    }
    // Position of (i,i) in the packed rows.
    const int row0 = (i - 1) * N - (i - 1) * (i - 2) / 2;
    for (int j = i; j <= N; ++j) {
      if (LM[j - 1] == 0) continue;
      double s = 0.0;
      for (int l = 1; l <= NCOMP; ++l) s += B[(l - 1) + LDB * (j - 1)] * DB[l - 1];
      S[row0 + (j - i)] += FACTOR * s;
    }
  }
}

void MAXAMS(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* IDMSH,
            const std::int32_t* NEL, int NET, int NDIM, int NEQ, std::int64_t& NWK, int NDOF) {
  for (int q = 0; q <= NEQ; ++q) {
    MHT[q] = 0;
    MAXA[q] = 0;
  }
  for (int e = 1; e <= NET; ++e) {
    const std::int32_t* nodes = NEL + static_cast<std::int64_t>(NDIM + 1) * (e - 1);
    int q0 = NEQ + 1;
    bool any = false;
    for (int m = 0; m < NDIM; ++m) {
      const int n = nodes[m];
      if (n == 0) continue;
      for (int d = 0; d < NDOF; ++d) {
        const int q = IDMSH[4 * (n - 1) + d];
        if (q > 0) {
          q0 = std::min(q0, q);
          any = true;
        }
      }
    }
    if (!any) continue;
    for (int m = 0; m < NDIM; ++m) {
      const int n = nodes[m];
      if (n == 0) continue;
      for (int d = 0; d < NDOF; ++d) {
        const int q = IDMSH[4 * (n - 1) + d];
        if (q > 0) MHT[q - 1] = std::max(MHT[q - 1], q - q0);
      }
    }
  }
  // 1-based MAXA(q) at MAXA[q-1].
  MAXA[0] = 1;
  if (NEQ >= 1) MAXA[1] = 2;
  for (int q = 2; q <= NEQ; ++q) MAXA[q] = MAXA[q - 1] + MHT[q - 1] + 1;
  NWK = MAXA[NEQ] - 1;
  for (int q = 0; q <= NEQ; ++q) MHT[q] = MAXA[q];
}

bool mesh_solve_factorises(int NDIM, int NET, const IMat& NEL, int NP) {
  if ((NDIM != 8 && NDIM != 21) || NEL.dim1() < NDIM + 1 || NEL.dim2() < NET) return false;
  const int type = NDIM + 1;
  std::vector<unsigned char> fluid(static_cast<std::size_t>(std::max(NP, 0)) + 1, 0);
  for (int e = 1; e <= NET; ++e)
    if (NEL(type, e) == 1)
      for (int m = 1; m <= NDIM; ++m)
        if (NEL(m, e) > 0 && NEL(m, e) <= NP) fluid[static_cast<std::size_t>(NEL(m, e))] = 1;
  for (int e = 1; e <= NET; ++e)
    if (NEL(type, e) == 2)
      for (int m = 1; m <= NDIM; ++m)
        if (NEL(m, e) > 0 && NEL(m, e) <= NP && fluid[static_cast<std::size_t>(NEL(m, e))])
          return true;
  return false;
}

void MOVMSH(Units& units, const Switches& sw, MovmshArgs& a) {
  mesh_solve(units, sw, a, MeshSolveVariant{});
}

namespace {

// Marks IDMSH(4,n), the role of every node, from the elements that contain
// it: 1 in fluid elements only, 2 in wall elements only (held), -1 in both
// (driven), 0 in none.
void mark_node_roles(MovmshArgs& a, const MeshSolveVariant& v, IMat& IDMSH) {
  const int type = a.NDIM + 1;
  for (int n = 1; n <= a.NP; ++n) {
    if (v.clear_all)
      for (int c = 1; c <= 3; ++c) IDMSH(c, n) = 0;
    IDMSH(4, n) = 0;
  }
  for (int e = 1; e <= a.NET; ++e)
    if (a.NEL(type, e) == 1)
      for (int m = 1; m <= a.NDIM; ++m)
        if (a.NEL(m, e) != 0) IDMSH(4, a.NEL(m, e)) = 1;
  for (int e = 1; e <= a.NET; ++e)
    if (a.NEL(type, e) == 2)
      for (int m = 1; m <= a.NDIM; ++m) {
        const int n = a.NEL(m, e);
        if (n == 0) continue;
        IDMSH(4, n) = (IDMSH(4, n) == 1 || IDMSH(4, n) == -1) ? -1 : 2;
      }
}

// Numbers the equations of every node that is not held, three per node;
// returns their count and sets `driven` when a node is driven.
int number_equations(const MovmshArgs& a, IMat& IDMSH, bool& driven) {
  int neq = 0;
  driven = false;
  for (int n = 1; n <= a.NP; ++n) {
    if (IDMSH(4, n) == -1) driven = true;
    for (int c = 1; c <= 3; ++c) IDMSH(c, n) = IDMSH(4, n) == 2 ? 0 : ++neq;
  }
  return neq;
}

// The mesh system of one solve: the skyline arrays (rows of the right-hand
// side, addresses, the matrix) or the sparse assembler.
struct MeshSystem {
  bool sparse = false;
  int neq = 0;
  double* rhs = nullptr;
  std::int32_t* maxa = nullptr;
  double* A = nullptr;
  std::int64_t nwk = 0;
};

// Lays out the system and clears it: the skyline sized from the elements, or
// the sparse pattern from the elements (the assembly keeps the pairs it adds
// to).
MeshSystem lay_out_system(Units& units, MovmshArgs& a, bool sparse, int neq) {
  MeshSystem s;
  s.sparse = sparse;
  s.neq = neq;
  s.rhs = real_room(units, a, a.RHSVEC, neq);
  if (!sparse) {
    s.maxa = int_room(units, a, a.MAXA, neq + 1);
    std::int32_t* mht = int_room(units, a, a.MHT, neq + 1);
    MAXAMS(s.maxa, mht, a.IDMSH.data(), a.NEL.data(), a.NET, a.NDIM, neq, s.nwk, 3);
    s.A = real_room(units, a, a.A, s.nwk);
    std::fill(s.A, s.A + s.nwk, 0.0);
  } else {
    a.SA->SA_INIT(1);
    Connectivity mesh;
    mesh.ID = {a.IDMSH.data(), static_cast<std::size_t>(4 * a.NP)};
    mesh.LDID = 4;
    mesh.NDOF = 3;
    mesh.NEL = {a.NEL.data(), static_cast<std::size_t>(a.NEL.dim1() * a.NEL.dim2())};
    mesh.NELSTR = static_cast<int>(a.NEL.dim1());
    mesh.NNODE = a.NDIM;
    a.SA->couple(neq, mesh);
    a.SA->SA_ZERO();
  }
  std::fill(s.rhs, s.rhs + neq, 0.0);
  return s;
}

// Gathers element e: its equation numbers LM and its reference coordinates.
void gather_element(const MovmshArgs& a, const IMat& IDMSH, int e, MeshElement& el) {
  el.XYZEL.fill(0.0);
  for (int m = 1; m <= a.NDIM; ++m) {
    const int n = a.NEL(m, e);
    for (int c = 1; c <= 3; ++c) {
      el.LM[3 * (m - 1) + c - 1] = n != 0 ? IDMSH(c, n) : 0;
      if (n != 0) el.XYZEL[(m - 1) + MAXN * (c - 1)] = a.CORD(c, n);
    }
  }
}

// The strain-displacement matrix B (6 strains by 3 displacements a node) at a
// point from the shape-function derivatives.
void strain_matrix(int NDIM, const HexPointOut& out, MeshElement& el) {
  for (int m = 1; m <= NDIM; ++m) {
    const double da = out.shd3(1, m), db = out.shd3(2, m), dc = out.shd3(3, m);
    double* bx = &el.BMSH[6 * (3 * m - 3)];
    double* by = &el.BMSH[6 * (3 * m - 2)];
    double* bz = &el.BMSH[6 * (3 * m - 1)];
    bx[0] = da, bx[1] = 0, bx[2] = 0, bx[3] = db, bx[4] = 0, bx[5] = dc;
    by[0] = 0, by[1] = db, by[2] = 0, by[3] = da, by[4] = dc, by[5] = 0;
    bz[0] = 0, bz[1] = 0, bz[2] = dc, bz[3] = 0, bz[4] = db, bz[5] = da;
  }
}

// Adds the element's stiffness (packed upper triangle) and right-hand side
// to the system.
void scatter_element(MovmshArgs& a, MeshSystem& s, MeshElement& el, int nd) {
  if (!s.sparse) {
    ADDSYM(s.A, s.maxa, s.rhs, el.SP.data(), el.RHSE.data(), el.LM.data(), nd, 1);
  } else {
    UTUNPK(el.SKEM.data(), el.SP.data(), nd);
    a.SA->SA_ADDELM(nd, el.LM.data(), el.SKEM.data());
    ADDRHS(s.rhs, el.RHSE.data(), el.LM.data(), nd);
  }
}

// The element stiffnesses on the reference geometry, each integrated over its
// volume points and added to the system.
void assemble_elements(Units& units, const Switches& sw, MovmshArgs& a, const MeshSolveVariant& v,
                       const IMat& IDMSH, MeshSystem& s) {
  MeshElement el;
  DMAT(el.DMSH.data(), v.E, 0.3);
  const int type = a.NDIM + 1;
  const int nd = 3 * a.NDIM;
  const int ng = a.NDIM == 8 ? 2 : 3;
  HexPointIn in;
  in.N = a.NDIM;
  in.XYZEL = el.XYZEL.data();
  in.UEL = el.UEL.data();
  in.NEL = a.NEL;
  in.LANG = sw.LANG;
  in.IIZLAZ = a.IUNIT;
  HexPointOut out;
  for (int e = 1; e <= a.NET; ++e) {
    if (v.assembled_type != 0 && a.NEL(type, e) != v.assembled_type) continue;
    gather_element(a, IDMSH, e, el);
    std::fill(el.SP.begin(), el.SP.begin() + nd * (nd + 1) / 2, 0.0);
    std::fill(el.RHSE.begin(), el.RHSE.begin() + nd, 0.0);
    in.NBREL = e;
    hex_volume_points(units, ng, in, out, [&](double gw) {
      strain_matrix(a.NDIM, out, el);
      INTEGK(el.SP.data(), el.BMSH.data(), el.DMSH.data(), el.LM.data(), gw * out.DET, nd, 6, 6,
             units, sw);
    });
    scatter_element(a, s, el, nd);
  }
}

// The driven interface: its displacements imposed through a large diagonal.
void impose_driven_nodes(MovmshArgs& a, const IMat& IDMSH, MeshSystem& s) {
  for (int n = 1; n <= a.NP; ++n) {
    if (IDMSH(4, n) != -1) continue;
    for (int c = 1; c <= 3; ++c) {
      const int k = IDMSH(c, n);
      if (k == 0) continue;
      s.rhs[k - 1] = (a.CCORD(c, n) - a.CORD(c, n)) * PENALTY;
      if (!s.sparse)
        s.A[s.maxa[k - 1] - 1] = PENALTY;
      else
        a.SA->SA_SETENT(k, k, PENALTY);
    }
  }
}

// Solves the system; the displacements replace the right-hand side.
void solve_system(Units& units, const Switches& sw, MovmshArgs& a, MeshSystem& s) {
  if (!s.sparse) {
    SACTCL(s.A, s.rhs, s.maxa, s.neq, s.nwk, 1, units, sw);
    SACTCL(s.A, s.rhs, s.maxa, s.neq, s.nwk, 2, units, sw);
  } else {
    SPSOLV(s.rhs, s.neq, 1, *a.SA, units);
  }
}

// Every node with equations at its reference position plus its displacement.
void move_nodes(MovmshArgs& a, const IMat& IDMSH, const double* disp) {
  for (int n = 1; n <= a.NP; ++n)
    for (int c = 1; c <= 3; ++c) {
      const int k = IDMSH(c, n);
      if (k != 0) a.CCORD(c, n) = a.CORD(c, n) + disp[k - 1];
    }
}

}  // namespace

void mesh_solve(Units& units, const Switches& sw, MovmshArgs& a, const MeshSolveVariant& v) {
  // The hexahedron kernel describes 8- and 21-node elements only.
  if (a.NDIM != 8 && a.NDIM != 21) return;
  IMat IDMSH(a.IDMSH.data(), 4, a.NP);
  mark_node_roles(a, v, IDMSH);
  bool driven = false;
  const int neq = number_equations(a, IDMSH, driven);
  if (v.print_neq) units.write_list(SCREEN, {"neq=", neq});
  if (neq == 0) return;  // every node is held: nothing moves
  // Without a driven node the solve has no load and the growth moved no
  // node with equations: the mesh stays where it is.  A pulsating domain
  // put every node at its law this step; putting them back on the
  // reference would undo the motion and give the next step a mesh velocity
  // from the reference instead of from this step's mesh.
  if (!driven) return;
  MeshSystem s = lay_out_system(units, a, v.sparse_allowed && sw.ISPARS != 0, neq);
  assemble_elements(units, sw, a, v, IDMSH, s);
  impose_driven_nodes(a, IDMSH, s);
  solve_system(units, sw, a, s);
  move_nodes(a, IDMSH, s.rhs);
  check_finite_coordinates(units, a.IUNIT, {a.KKORAK, a.ITER, v.name, {}, 0}, a.CCORD, a.NP, 3);
}

}  // namespace flowfe
