// The standard two-dimensional flow and heat element (ELEM2D) and the steps
// of its formulation that the other quadrilateral element routines share:
// the gather of an element's unknowns, the main and reduced integration rules,
// the side loads, the fill of the element matrix and vector, and the assembly
// into the global system.
//
// An element has N = 4 or 9 nodes (corners 1..4 counter-clockwise from
// (+1,+1), mid-sides 5..8, centre 9) and its unknowns in this local order:
//   vx_i at i, vy_i at N+i, p_k (corners) at 2N+k, T_i at 2N+4+i,
// 3N+4 positions in all, in arrays sized by NDES = 10N+4.
//
// The element matrix SKE is the Newton-Raphson tangent and RHSE the residual
// (loads minus the internal terms of the current values), so a solve gives
// the full increment of the nodal values.
//
// Every per-element and per-point array is fixed storage sized for nine
// nodes, held in one work struct per call of an element loop (Elem2DWork);
// nothing is allocated per element or per point, and no routine keeps state
// between calls.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/element_context.hpp"

namespace flowfe {

class Units;

namespace flow2d {

inline constexpr int MAXN = 9;            // nodes per element at most
inline constexpr int MAXND = 10 * 9 + 4;  // NDES of a 9-node element
inline constexpr int MAXPACK = MAXND * (MAXND + 1) / 2;

// Gauss tables of the 1- to 3-point rules, XGQ(n,l), WGQ(n,l), 1-based.  The
// values are single-precision numbers widened to double, used as written.
struct GaussQ {
  double XGQ[4][4] = {};
  double WGQ[4][4] = {};
  GaussQ();
};
const GaussQ& gauss_q();

// Outputs of the quadrilateral kernel at one point.
struct QuadPoint {
  std::array<double, MAXN + 1> SHF{}, SHDX{}, SHDY{};  // 1-based
  std::array<double, 5> SHFP{};                        // 1-based
  double VX = 0, VY = 0, DTDX = 0, DTDY = 0, DET = 0, DL = 0;
  double ANX = 0, ANY = 0;  // side outputs s1, s2
  double DVXDX = 0, DVYDY = 0, DVXDY = 0, DVYDX = 0;
  double PGP = 0;  // side pressure
};

// Where the kernel reports a negative Jacobian (no report with units null).
struct KernelMsg {
  Units* units = nullptr;
  int IIZLAZ = 56;
  int NBREL = 0;
};

// The quadrilateral point kernel at (r, s): KIND 0 volume point, 1 side point
// with the unit outward normal, 2 side point with the heat flux
// AKT*(dT/dn) in ANX.  UEL in the local order above (at least 5N+4 reals,
// 1-based pointer: UEL[1] is vx_1).
void quad_point(double r, double s, int KIND, const double* UEL, int N, const double* XE,
                const double* YE, double PENALT, int INDAX, double AKT, QuadPoint& P,
                const KernelMsg& msg);

// The unknowns of one element, gathered from the nodal arrays (1-based).
struct Elem2DLocal {
  int N = 4;
  std::array<std::int32_t, MAXND + 1> LM{};
  std::array<double, MAXND + 1> UEL{}, UELP{};
  std::array<double, 13> XE{}, YE{};
  std::array<double, 2 * MAXN + 1> WEL{};     // wx(1..N), wy(1..N)
  std::array<std::int32_t, MAXN + 1> node{};  // global node numbers
};

// Material, rule and switch values an element needs.
struct Flow2DParams {
  int N = 4;   // NDIM
  int NG = 2;  // NGAUS
  double GUSM = 1, CC = 0, AKT = 0, AMI = 1, BETA = 0, TETAO = 0, FB2 = 0, FB3 = 0;
  double PENALT = 0;
  int NSTAC = 1;  // 0 transient
  int INDAX = 0;  // 1 axisymmetric, x the radius
  int IALE = 0;   // 1 convection relative to the mesh velocity
  int INDAMI = 0;
  // Theta of the time integration: the operator terms of the residual are
  // taken ALFA at the new level and 1 - ALFA at the previous step's values,
  // the mass, pressure and penalty terms at the new level.  1 is backward
  // Euler; params_from gives 1 on steady runs.
  double ALFA = 1;
  double DT = 1;
  // Body force GUSM*BETA*TETAO*(FB2, FB3), the buoyancy part only, in place
  // of GUSM*(1 + BETA*TETAO)*(FB2, FB3) (the moving-mesh element).
  bool buoyancy_only = false;
};

using Blk = std::array<std::array<double, MAXN + 1>, MAXN + 1>;  // (i,j) 1-based
using PBlk = std::array<std::array<double, 5>, MAXN + 1>;        // (i,k), k corner
using NVec = std::array<double, MAXN + 1>;

// The integration blocks of one element.
struct Flow2DBlocks {
  Blk V, C, M, K, Gxx, Gxy, Gyx, Gyy, Hx, Hy, Pxx, Pyy, Pxy, Pyx, Rx, Ry, Ax, Ay;
  PBlk Bx, By, Br;
  NVec fx, fy, tx, ty;
  // Convection of the previous step's values, rho N_i (u0 . grad u0) and
  // c rho N_i (u0 . grad T0): accumulated only when the step weights the
  // previous level (old_level below).
  NVec cx0, cy0, ct0;
  void clear();
};

// Whether a transient step takes part of its operator at the previous step's
// values (ALFA below 1).
inline bool old_level(const Flow2DParams& p) { return p.NSTAC == 0 && p.ALFA != 1.0; }

// Something done at every point of the main rule after the flow blocks have
// grown: k the point number in loop order (r outer, s inner), the kernel
// outputs, the convecting velocity (u, v), the weight w = DET*WGQ*WGQ and
// the radius R (1 in plane problems).
struct MainPointHook {
  virtual void at_point(int k, const QuadPoint& P, double u, double v, double w, double R) = 0;
  virtual ~MainPointHook() = default;
};

// Main rule (NG x NG points): viscous, convection with its Newton blocks,
// mass, heat, axisymmetric, main-rule pressure coupling (PENALT < 1), body
// force; then the hook, when given.  The blocks come cleared (clear()): the
// symmetric ones are summed on and above the diagonal and mirrored at the
// end.
void integrate_main(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                    const KernelMsg& msg, MainPointHook* hook = nullptr);
// Reduced rule ((NG-1) x (NG-1) points), only when PENALT > 0 and NG >= 2:
// penalty blocks and the reduced-rule pressure coupling.
void integrate_reduced(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                       const KernelMsg& msg);
// The side of the element whose end corners are the nodes a and b: 1 for
// r = +1 ({c1,c4}), 2 for r = -1 ({c2,c3}), 3 for s = +1 ({c1,c2}), 4 for
// s = -1 ({c3,c4}); 0 when a and b are not the corners of one side.
int side_of(const std::int32_t* corners, int a, int b);
// Something done at every point of a side: the kernel outputs (DL, ANX, ANY,
// SHF), the radius R and the rule weight WGQ of the point.
struct SidePointHook {
  virtual void at_side_point(const QuadPoint& P, double R, double wgq) = 0;
  virtual ~SidePointHook() = default;
};
// Runs the side rule of the side with end corners a and b (NG points, NG-1
// when PENALT > 1) with the kernel at the given KIND.  Returns false (and
// calls nothing) when a and b are not the corners of one side.
bool side_points(const Flow2DParams& p, const Elem2DLocal& e, int a, int b, int KIND,
                 SidePointHook& hook, const KernelMsg& msg);

// Loads of one side record (corners of the element, end nodes a and b,
// integer factors f4, f5) into tx, ty.  Returns false (and adds nothing)
// when a and b are not the corners of one side.  f4 = 3 loads the x rows
// with AKT*dT/dn.
bool integrate_side(const Flow2DParams& p, const Elem2DLocal& e, int a, int b, int f4, int f5,
                    Flow2DBlocks& b_, const KernelMsg& msg);

// Clears SKE (NDES x NDES) and RHSE (NDES) and fills them from the blocks and
// the current and previous values of the element.  With `cleared` > 0 only
// the leading cleared x cleared block of SKE is cleared: for a caller that
// reads no entry outside it (every local index with an equation number
// lies within; see numbered_extent).
void fill_elem2d(const Flow2DParams& p, const Elem2DLocal& e, const Flow2DBlocks& b, RMat SKE,
                 double* RHSE, int NDES, int cleared = 0);

// The leading local indices of the element matrix that the element's
// equations reach: the velocities, the corner pressures and the temperature
// (3N + 4), or up to the last local index with an equation number where
// that lies further.  The element matrix has NDES = 94 rows for 9-node
// elements: clearing all of it for a 31 x 31 element took 6 % of the
// assembly's instructions and most of its first-level cache misses (cache
// simulation of a 16 x 16 cavity: 2.7 million misses, 0.4 million without).
int numbered_extent(const Elem2DLocal& e, int NDES);

// The element matrix and vector of one element: start_element (clears the
// blocks, runs the main rule), the reduced rule and the given side records
// (sides[m] = {a, b, f4, f5}), and fills SKE / RHSE.  ELEM2D runs it on
// every element.
struct SideRec {
  int a = 0, b = 0, f4 = 0, f5 = 0;
};
void elem2d_element(const Flow2DParams& p, const Elem2DLocal& e, const SideRec* sides, int nsides,
                    RMat SKE, double* RHSE, int NDES, Flow2DBlocks& scratch,
                    const KernelMsg& msg = {});

// Position (1-based) of field f = 5..11 at element node i: the fields follow
// the corner pressures with N positions each.
constexpr int field_pos(int f, int i, int N) { return 2 * N + 4 + (f - 5) * N + i; }

// Gathers element iel of the context: node numbers, coordinates (CCORD),
// equation numbers of fields 1, 2, 4 (corners) and 5..last_field, their
// current (level 2) and previous (level 1) values, and the mesh velocities
// when IALE = 1.  Field f >= 5 of node j sits at 2N+4 + (f-5)N + j, so the
// transport fields 6..11 follow the temperature (last_field up to 11).
// In the second iteration of step 1 (KKORAK = 1, ITER = 1) UELP = UEL over
// the gathered positions.  zero_corner_pressure: the pressure positions of
// UEL and UELP stay 0.
void gather_elem2d(const ElemCtx& ctx, int iel, Elem2DLocal& e, bool zero_corner_pressure,
                   int last_field = 5);

// The packed upper triangle of a symmetric element matrix.
using PackedTriangle = std::array<double, MAXPACK>;

// Adds one element into the global system of the context: ISYMSK = 1
// symmetrizes the upper triangle of SKE in place and packs it into SP; then
// ISPARS = 1 adds SKE to the Sparse Assembler and RHSE to RHSVEC; otherwise
// IFACT1 = 1 with ITER > 0 adds the vector only; otherwise the packed
// symmetric (ISYMSK = 1) or unsymmetric profile assembly adds both.
void assemble_element(ElemCtx& ctx, RMat SKE, const double* RHSE, const std::int32_t* LM,
                      int NDES, PackedTriangle& SP);

// Flow2DParams from the context.
Flow2DParams params_from(const ElemCtx& ctx);

// The side records of element iel (the records of NGPSI whose first word is
// iel), in record order.  `out` keeps its capacity: reserved once per call
// for MAXSIL records, it takes no memory per element.
void side_records(const ElemCtx& ctx, int iel, std::vector<SideRec>& out);

// The work storage of one call of an element loop of the family: the
// element's gathered values, its blocks, its vector, its side records and
// the packed triangle of the symmetric assembly.  A loop makes one per call
// and refills it for every element.
struct Elem2DWork {
  Elem2DLocal e;
  Flow2DBlocks b;
  std::array<double, MAXND> RHSE{};
  PackedTriangle SP{};
  std::vector<SideRec> sides;
};

// What an element loop does to the gathered values of element iel before
// its main rule runs (the mesh values of the moving-mesh element, the extra
// field of the older elements, the type word of the transport elements).
struct GatherHook {
  virtual void gathered(int iel, Elem2DLocal& e) = 0;
  virtual ~GatherHook() = default;
};

// How an element loop opens its elements.
struct ElementOpening {
  bool zero_corner_pressure = false;  // see gather_elem2d
  int last_field = 5;                 // see gather_elem2d
  GatherHook* after_gather = nullptr;
  MainPointHook* at_point = nullptr;  // handed to integrate_main
};

// The opening of element iel that every element loop of the family makes:
// the running element number into ctx.NBREL, the gather (gather_elem2d) and
// the loop's own amendments (how.after_gather).  Returns the element's kernel
// message.
KernelMsg enter_element(ElemCtx& ctx, int iel, Elem2DLocal& e, const ElementOpening& how);

// The start of every element matrix of the family: clears the blocks and
// runs the main rule (with the hook, when given).
void start_element(const Flow2DParams& p, const Elem2DLocal& e, Flow2DBlocks& b,
                   const KernelMsg& msg, MainPointHook* hook = nullptr);

// enter_element, then start_element with how.at_point: an element's values
// gathered and its main rule integrated.
KernelMsg open_element(ElemCtx& ctx, const Flow2DParams& p, int iel, Elem2DLocal& e,
                       Flow2DBlocks& b, const ElementOpening& how);

}  // namespace flow2d

// ELEM2D: the element loop of the standard two-dimensional flow element.
// Writes the running element number into ctx.NBREL (NET+1 on return, 1 when
// NET < 1) and adds every element into the global system.
void ELEM2D(ElemCtx& ctx);

}  // namespace flowfe
