// ELEM3DTET: the tetrahedral flow and heat element (4, 5 or 10 nodes).
//
//   NDIM  element                      pressure slots  kernel   volume rule
//   4     linear                       1 (constant)    SHPT4    TETG4
//   5     linear with cubic bubble     4 (corners)     SHPT4B   TETG5
//   10    quadratic                    4 (corners)     SHPT10   TETG4
//
// Local order of unknowns: vx(1..N), vy(1..N), vz(1..N), NPRES pressure slots,
// T(1..N).  The blocks and the assembly of SKE and RHSE from them are those of
// the hexahedral element (FlowBlocks3D); the tetrahedron forms no heat-
// convection Newton blocks, so its temperature residual has no convection.
// The penalty term is one point at the centroid with weight 1, the point at
// which the pressure recovery evaluates -PENALT div v.
#include "elements/flow3d/elem3d_tet.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/units.hpp"
#include "elements/flow3d/flow_blocks_3d.hpp"
#include "elements/flow3d/hex_element.hpp"
#include "elements/geometry/element_mass.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "elements/geometry/tet_kernels.hpp"
#include "elements/geometry/tet_rules.hpp"
#include "solvers/element_assembly.hpp"
#include "solvers/element_files.hpp"

namespace flowfe {

namespace {

constexpr int NMAX = FlowBlocks3D::NMAX;

struct TetWork {
  std::array<double, 4 * NMAX + 8> UEL{}, UELP{};
  std::array<double, 3 * NMAX> XYZEL{};
  FlowBlocks3D B;
  ElementMass mass;
  std::array<std::int32_t, 10 * NMAX + 8> LM{};
  std::array<double, 10 * NMAX + 8> RHSE{};
  TetPointIn pin;
  TetPointOut po;
  // A curved face's point: the shape functions and reference derivatives,
  // and the unit normal handed to the face kernel.
  std::array<double, MAXNT + 1> fshf{};
  std::array<double, 3 * MAXNT> fdsh{};
  std::array<double, 3> normal{};
  ElementFileWork files;  // the element files of the sparse path
};

// MID_EDGE[a][b]: the local mid-edge node (0-based) between local corners a
// and b (0-based), from TET_EDGES (shape_topology.hpp); -1 for a = b.
constexpr std::array<std::array<int, 4>, 4> MID_EDGE = [] {
  std::array<std::array<int, 4>, 4> m{};
  for (auto& row : m) row.fill(-1);
  for (const MidNode& e : TET_EDGES) {
    const auto a = static_cast<std::size_t>(e.corners[0] - 1);
    const auto b = static_cast<std::size_t>(e.corners[1] - 1);
    m[a][b] = m[b][a] = e.node - 1;
  }
  return m;
}();

// Whether a mid-edge node of the face through local corners lc lies off the
// middle of its edge (the face is then a curved 6-node triangle).
bool face_is_curved(const double* XYZEL, const std::array<int, 3>& lc) {
  auto x = [&](int k, int a) { return XYZEL[k + 21 * a]; };
  for (int i = 0; i < 3; ++i) {
    const int a = lc[static_cast<std::size_t>(i)], b = lc[static_cast<std::size_t>((i + 1) % 3)];
    const int m = MID_EDGE[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
    double off = 0.0, len = 0.0;
    for (int j = 0; j < 3; ++j) {
      const double d = x(m, j) - 0.5 * (x(a, j) + x(b, j));
      const double e = x(b, j) - x(a, j);
      off += d * d;
      len += e * e;
    }
    if (off > 1e-20 * len) return true;
  }
  return false;
}

// The vector area element x_rho x x_sigma at the point (R, S, T) of face
// `face` (TETFG3's numbering: 1 R = 0, 2 S = 0, 3 T = 0, 4 R + S + T = 1)
// of a 10-node element: the face's own parameters are the two reference
// coordinates that vary on it (on face 4, R and S).  Its length is twice the
// surface Jacobian of the reference triangle.
std::array<double, 3> face_area_vector(TetWork& W, int face, double R, double S, double T) {
  tet_shape(R, S, T, 10, W.fshf.data(), W.fdsh.data());
  double d[3][3];  // d[i][a] = dx_a / d(R, S, T)_i
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t a = 0; a < 3; ++a) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 10; ++k) sum += W.fdsh[i + 3 * k] * W.XYZEL[k + 21 * a];
      d[i][a] = sum;
    }
  double tr[3], ts[3];
  for (int a = 0; a < 3; ++a) {
    switch (face) {
      case 1:
        tr[a] = d[1][a];
        ts[a] = d[2][a];
        break;
      case 2:
        tr[a] = d[0][a];
        ts[a] = d[2][a];
        break;
      case 3:
        tr[a] = d[0][a];
        ts[a] = d[1][a];
        break;
      default:
        tr[a] = d[0][a] - d[2][a];
        ts[a] = d[1][a] - d[2][a];
        break;
    }
  }
  return {tr[1] * ts[2] - tr[2] * ts[1], tr[2] * ts[0] - tr[0] * ts[2],
          tr[0] * ts[1] - tr[1] * ts[0]};
}

void kernel(Units& units, int N, const TetPointIn& in, TetPointOut& out) {
  if (N == 4)
    SHPT4(units, in, out);
  else if (N == 5)
    SHPT4B(units, in, out);
  else
    SHPT10(units, in, out);
}

// The constants of one call.
struct TetCall {
  int N = 4, NDES = 0, NPRES = 1;
  int np = 0, nt = 0;  // first pressure slot, first temperature (0-based)
  double GUSM = 0.0, AMI = 0.0, AKT = 0.0, PENALT = 0.0;
  double fbfac = 1.0;  // the Boussinesq factor of the body force
  // The element files are written: the sparse setting, in a pass with
  // equations (a pass without any assembles nothing and leaves the files of
  // the last system that had some).
  bool files = false;
  bool old = false;  // the previous level enters (theta below 1)
  FlowBlocks3D::Terms terms;
};

TetCall tet_call(const ElemCtx& c) {
  TetCall k;
  k.N = c.NDIM();
  k.NDES = c.NDES();
  k.NPRES = k.N == 4 ? 1 : 4;
  k.np = 3 * k.N;
  k.nt = 3 * k.N + k.NPRES;
  k.GUSM = c.GUSM();
  k.AMI = c.AMI();
  k.AKT = c.AKT();
  k.PENALT = c.PENALT();
  k.fbfac = 1.0 + c.BETA() * c.TETAO();
  k.files = c.ISPARS() == 1 && c.NEQ > 0;
  k.terms = flow3d_terms(c, k.NPRES);
  k.old = k.terms.transient && k.terms.ALFA != 1.0;
  return k;
}

// The equation numbers of element iel in the positions of its matrix:
// velocities field by field, the pressure slots, the temperatures.  LM holds
// 0 past the element's positions.
// Pressure slots: the corners' own pressures, except that a 5-node element
// whose type word names a node takes that node's pressure in slot 1.
void tet_equations(const ElemCtx& c, const TetCall& k, int iel,
                   std::array<std::int32_t, 10 * NMAX + 8>& LM) {
  const int N = k.N, np = k.np, nt = k.nt;
  LM.fill(0);
  for (int i = 1; i <= N; ++i) {
    const int node = c.NEL(i, iel);
    for (int a = 1; a <= 3; ++a) LM[(a - 1) * N + i - 1] = c.ID(a, node);
    LM[nt + i - 1] = c.ID(5, node);
  }
  const int pnode = N == 5 ? c.NEL(N + 1, iel) : 0;
  if (pnode != 0)
    LM[np] = c.ID(4, pnode);
  else
    for (int s = 1; s <= k.NPRES; ++s) LM[np + s - 1] = c.ID(4, c.NEL(s, iel));
}

// The element's coordinates, equation numbers and current and previous
// values; the blocks cleared.
void tet_gather(const ElemCtx& c, const TetCall& k, TetWork& W, int iel) {
  const int N = k.N, np = k.np, nt = k.nt;
  W.UEL.fill(0.0);
  W.UELP.fill(0.0);
  tet_equations(c, k, iel, W.LM);
  for (int i = 1; i <= N; ++i) {
    const int node = c.NEL(i, iel);
    for (int a = 1; a <= 3; ++a) {
      W.XYZEL[(i - 1) + 21 * (a - 1)] = c.CCORD(a, node);
      const int pos = (a - 1) * N + i;
      W.UEL[pos - 1] = c.GNODE(2, a, node);
      W.UELP[pos - 1] = c.GNODE(1, a, node);
    }
    W.UEL[nt + i - 1] = c.GNODE(2, 5, node);
    W.UELP[nt + i - 1] = c.GNODE(1, 5, node);
  }
  const int pnode = N == 5 ? c.NEL(N + 1, iel) : 0;
  if (pnode != 0) {
    W.UEL[np] = c.GNODE(2, 4, pnode);
    W.UELP[np] = c.GNODE(1, 4, pnode);
  } else {
    for (int s = 1; s <= k.NPRES; ++s) {
      const int node = c.NEL(s, iel);
      W.UEL[np + s - 1] = c.GNODE(2, 4, node);
      W.UELP[np + s - 1] = c.GNODE(1, 4, node);
    }
  }
  W.B.clear();
  W.pin.NBREL = iel;
}

// The flow, heat, pressure-coupling and body-force blocks at the points of
// the volume rule (TETG5 for the 5-node element, TETG4 otherwise).
void tet_integrate_volume(const ElemCtx& c, const TetCall& k, TetWork& W) {
  const int N = k.N;
  TetPointIn& pin = W.pin;
  TetPointOut& po = W.po;
  const int npts = N == 5 ? 5 : 4;
  for (int ip = 1; ip <= npts; ++ip) {
    double wgt = 0.0;
    if (N == 5)
      TETG5(pin.R, pin.S, pin.T, wgt, ip);
    else
      TETG4(pin.R, pin.S, pin.T, wgt, ip);
    kernel(*c.units, N, pin, po);
    if (N == 4 && k.PENALT < 1.0) po.SHFP[0] = 1.0;  // constant pressure function
    const double dV = wgt * po.DET;
    const double rw = k.GUSM * dV;
    const double v[3] = {po.VX, po.VY, po.VZ};
    const double grad[9] = {po.DVXDX, po.DVXDY, po.DVXDZ, po.DVYDX, po.DVYDY,
                            po.DVYDZ, po.DVZDX, po.DVZDY, po.DVZDZ};
    W.B.add_flow_point(N, po.SHF.data(), po.SHD3.data(), v, grad, rw, k.AMI * dV, k.AKT * dV);
    if (k.old) W.B.add_old_point(N, k.nt, po.SHF.data(), po.SHD3.data(), W.UELP.data(), rw, 0.0);
    if (k.PENALT < 1.0)
      W.B.add_pressure_coupling(N, std::min(k.NPRES, N), po.SHD3.data(), po.SHFP.data(), dV);
    W.B.add_body_force(N, po.SHF.data(), c.FB2() * k.fbfac * rw, c.FB3() * k.fbfac * rw,
                       c.FBZ() * k.fbfac * rw);
  }
}

// The mass of a transient run (a steady run has no mass term)
// (elements/geometry/element_mass.hpp): the 10-node element's takes the
// eleven-point rule of degree 4 (the four-point rule leaves the products of
// its quadratic functions a mass of rank 4 of 10, whose components are not
// integrated in time to the scheme's order), the 5-node element's the exact
// integral (the five-point rule's negative centroid weight would give its
// bubble a negative mass).
void tet_integrate_mass(const ElemCtx& c, const TetCall& k, TetWork& W) {
  const int N = k.N;
  if (!k.terms.transient || (N != 10 && N != 5)) return;
  element_mass(*c.units, 3, N, W.XYZEL.data(), k.GUSM, W.pin.NBREL, W.mass);
  W.B.M.fill(0.0);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) W.B.M[FlowBlocks3D::ij(i, j)] = W.mass.at(i, j);
}

// The penalty: one point at the centroid, weight 1.
void tet_integrate_penalty(const ElemCtx& c, const TetCall& k, TetWork& W) {
  if (!(k.PENALT > 0.0)) return;
  TetPointIn& pin = W.pin;
  TetPointOut& po = W.po;
  pin.R = pin.S = pin.T = 0.25;
  kernel(*c.units, k.N, pin, po);
  W.B.add_penalty(k.N, po.SHD3.data(), 1.0 * po.DET * k.PENALT);
}

// (P2 - P1) x (P3 - P1) of the nodes f, P_k their coordinates.
std::array<double, 3> face_cross(const ElemCtx& c, const std::array<int, 3>& f) {
  double e1[3], e2[3];
  for (int a = 1; a <= 3; ++a) {
    e1[a - 1] = c.CCORD(a, f[1]) - c.CCORD(a, f[0]);
    e2[a - 1] = c.CCORD(a, f[2]) - c.CCORD(a, f[0]);
  }
  return {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
          e1[0] * e2[1] - e1[1] * e2[0]};
}

// The face of element iel that surface record m names: the three corners
// that the record lists, ordered so that the face's normal points away from
// the fourth corner.  False when the record names no face of the element.
bool record_face(const ElemCtx& c, int iel, int m, std::array<int, 3>& face3) {
  int count = 0, other = 0;
  for (int k = 1; k <= 4; ++k) {
    const int node = c.NEL(k, iel);
    bool listed = false;
    for (int wd = 2; wd <= 4; ++wd)
      if (c.NGPSI(wd, m) == node) listed = true;
    if (listed) {
      if (count < 3) face3[static_cast<std::size_t>(count)] = node;
      ++count;
    } else {
      other = node;
    }
  }
  if (count != 3) return false;
  const std::array<double, 3> n = face_cross(c, face3);
  double e4[3];
  for (int a = 1; a <= 3; ++a) e4[a - 1] = c.CCORD(a, other) - c.CCORD(a, face3[0]);
  if (n[0] * e4[0] + n[1] * e4[1] + n[2] * e4[2] > 0.0) std::swap(face3[1], face3[2]);
  return true;
}

// Whether the face through the corners face3 of element iel is a curved
// 6-node triangle of a 10-node element.
bool tet_face_is_curved(const ElemCtx& c, const TetCall& k, const TetWork& W, int iel,
                        const std::array<int, 3>& face3) {
  if (k.N != 10) return false;
  std::array<int, 3> lc{};
  for (int j = 0; j < 3; ++j)
    for (int m = 1; m <= 4; ++m)
      if (c.NEL(m, iel) == face3[static_cast<std::size_t>(j)])
        lc[static_cast<std::size_t>(j)] = m - 1;
  return face_is_curved(W.XYZEL.data(), lc);
}

// The unit normal and the area weight at a point of a curved face, from the
// face's own area vector there turned to the side of the flat face's normal
// nf; pin.NORMAL then points at the normal.  Returns the point's area
// element (dA when the area vector vanishes).
double curved_face_point(TetWork& W, int face, const std::array<double, 3>& nf, double wgt,
                         double dA) {
  TetPointIn& pin = W.pin;
  std::array<double, 3> A = face_area_vector(W, face, pin.R, pin.S, pin.T);
  if (A[0] * nf[0] + A[1] * nf[1] + A[2] * nf[2] < 0.0)
    for (double& x : A) x = -x;
  const double len = std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
  if (!(len > 0.0)) return dA;
  for (int a = 0; a < 3; ++a) W.normal[static_cast<std::size_t>(a)] = A[a] / len;
  pin.NORMAL = W.normal.data();
  return 0.5 * len * wgt;
}

// The traction of the current iterate on one face (three points).  A
// 10-node element's face is a 6-node triangle: a curved one (a mid-edge node
// off the middle of its edge) weights each point by its own surface Jacobian
// and takes the normal there; a flat one its area and its normal.
void tet_integrate_face(ElemCtx& c, const TetCall& k, TetWork& W, int iel,
                        const std::array<int, 3>& face3) {
  Units& units = *c.units;
  const int N = k.N;
  TetPointIn& pin = W.pin;
  TetPointOut& po = W.po;
  pin.FACE3 = face3;
  const double area = TRIAR3(face3, c.CCORD);
  const bool curved = tet_face_is_curved(c, k, W, iel, face3);
  const std::array<double, 3> nf = face_cross(c, face3);  // outward, unnormalised
  for (int ip = 1; ip <= 3; ++ip) {
    double wgt = 0.0;
    const int face = TETFG3(face3, c.NEL, iel, pin.R, pin.S, pin.T, wgt, ip);
    if (face == 0) break;
    pin.NORMAL = nullptr;
    const double dA = curved ? curved_face_point(W, face, nf, wgt, area * wgt) : area * wgt;
    const bool ok = N == 10 ? SHPT10F(units, pin, po) : SHPT4BF(units, pin, po);
    if (!ok) continue;
    const double tr[3] = {po.TX, po.TY, po.TZ};
    for (int a = 0; a < 3; ++a)
      for (int i = 0; i < N; ++i) W.B.t[a][i] += po.SHF[i] * tr[a] * dA;
  }
  pin.NORMAL = nullptr;
}

// The traction terms of the faces that surface records name (elements with
// face kernels: 5 and 10 nodes).
void tet_integrate_faces(ElemCtx& c, const TetCall& k, TetWork& W, int iel) {
  if (k.N == 4) return;
  for (int m = 1; m <= c.MAXSIL(); ++m) {
    if (c.NGPSI(1, m) != iel) continue;
    std::array<int, 3> face3{};
    if (record_face(c, iel, m, face3)) tet_integrate_face(c, k, W, iel, face3);
  }
}

// Tangent and residual from the blocks, into the system and, on the sparse
// path, the element file.
void tet_scatter(ElemCtx& c, const TetCall& k, TetWork& W, ElementAssembler& assembler,
                 RMat SKE) {
  // No equation number past the temperatures (tet_equations).
  W.B.tangent(SKE, k.NDES, k.terms, k.nt + k.N);
  W.B.residual(W.RHSE.data(), k.NDES, W.UEL.data(), W.UELP.data(), k.terms);
  // With ISYMSK = 1 the assembler symmetrises SKE in place first, and the
  // element file gets SKE as the symmetric path leaves it.
  assembler.add(W.LM.data(), SKE, W.RHSE.data());
  if (k.files) write_element_values(*c.units, *c.sw, SKE, W.LM.data(), k.NDES, W.files);
}

}  // namespace

void ELEM3DTET(ElemCtx& c) {
  Units& units = *c.units;
  const TetCall k = tet_call(c);
  const int NET = c.NET();
  auto w = std::make_unique<TetWork>();
  TetWork& W = *w;
  if (k.files) {
    // The structure of the pass: every element's equations in the positions
    // of its matrix, as the assembly below adds them.
    if (c.ITER == 0)
      write_element_structure(units, *c.sw, c.NEQ, NET, k.NDES, [&](int e, std::int32_t* LM) {
        tet_equations(c, k, e, W.LM);
        std::copy_n(W.LM.data(), k.NDES, LM);
      });
    units.rewind(c.sw->IUELVL);
  }

  ElementAssembler assembler(c, k.NDES);
  TetPointIn& pin = W.pin;
  pin.N = k.N;
  pin.XYZEL = W.XYZEL.data();
  pin.UEL = W.UEL.data();
  pin.COORD = c.CCORD;
  pin.AMI = k.AMI;

  for (int iel = 1; iel <= NET; ++iel) {
    tet_gather(c, k, W, iel);
    tet_integrate_volume(c, k, W);
    tet_integrate_mass(c, k, W);
    tet_integrate_penalty(c, k, W);
    tet_integrate_faces(c, k, W, iel);
    tet_scatter(c, k, W, assembler, c.SKE);
  }
  if (k.files) ELTRHS(units, *c.sw, c.RHSVEC, c.NEQ);
}

}  // namespace flowfe
