// The steps of a hexahedral element routine that the flow element (ELEM3D)
// and the transport-model element (ELEM3DM1) share: the gather of an
// element's unknowns, the volume integration of the flow blocks, the penalty
// integration one order lower, and the integration over a face named by a
// surface record.
//
// Local order of unknowns (N = 8 or 21 nodes):
//   vx(1..N), vy(1..N), vz(1..N), p of the 8 corners, T(1..N),
// followed, when all eleven fields are gathered, by the transport fields
// 6..11 with N positions each; hex_pos(f, i, N) gives the 1-based position.
#pragma once

#include <array>
#include <cstdint>

#include "core/element_context.hpp"
#include "elements/flow3d/flow_blocks_3d.hpp"
#include "elements/geometry/hex_kernel.hpp"

namespace flowfe {

inline constexpr int HEX_NMAX = FlowBlocks3D::NMAX;
inline constexpr int HEX_MAXND = 10 * HEX_NMAX + 8;

// Position (1-based) of field f (1..11) at element node i (corner i for the
// pressure).
constexpr int hex_pos(int f, int i, int N) {
  if (f <= 3) return (f - 1) * N + i;
  if (f == 4) return 3 * N + i;
  return 3 * N + 8 + (f - 5) * N + i;
}

// Fixed work storage of a hexahedral element routine, made once per call.
struct HexElemWork {
  std::array<double, HEX_MAXND> UEL{}, UELP{};  // 0-based storage of positions 1..
  std::array<double, 3 * HEX_NMAX> XYZEL{}, WEL{};
  std::array<std::int32_t, HEX_MAXND> LM{};
  std::array<double, HEX_MAXND> RHSE{};
  std::array<std::int32_t, HEX_NMAX + 1> node{};  // global node numbers, 1-based
  FlowBlocks3D B;
  HexPointIn pin;
  HexPointOut pout;
  int N = 8;

  double U(int f, int i) const { return UEL[hex_pos(f, i, N) - 1]; }
  double UP(int f, int i) const { return UELP[hex_pos(f, i, N) - 1]; }
};

// Binds the kernel input of W to the element arrays and the run's switches.
void hex_bind(ElemCtx& c, HexElemWork& W);

// Gathers element nbrel: coordinates, mesh velocities (IALE = 1), equation
// numbers and current / previous values of fields 1 to `last_field` (5 for
// the flow element, 11 for the transport model); the rest stays 0.
void hex_gather(ElemCtx& c, int nbrel, HexElemWork& W, int last_field);

// Something done at every volume point after the flow blocks have grown:
// `po` the kernel outputs, `wt` the point weight times det J.
struct HexVolumeHook {
  virtual void at_point(const HexPointOut& po, double wt) = 0;
  virtual ~HexVolumeHook() = default;
};

// Volume integration of the flow blocks of W.B (cleared by the caller),
// NGAUS points per direction, r outermost: convection (relative to the mesh
// when IALE = 1), viscous (Casson viscosity when INDAMI = 1), conduction,
// mass, Newton terms, pressure coupling (PENALT < 1) and body force.
// casson = false keeps the viscosity AMI whatever INDAMI says.
void hex_integrate_volume(ElemCtx& c, HexElemWork& W, HexVolumeHook* hook = nullptr,
                          bool casson = true);

// Penalty blocks at NGAUS-1 points per direction when PENALT > 0.
void hex_integrate_penalty(ElemCtx& c, HexElemWork& W);

// Something done at every point of a face: `po` with the area factor and the
// unit outward normal, `fw` the two weights times the area factor.
struct HexFaceHook {
  virtual void at_face_point(const HexPointOut& po, double fw) = 0;
  virtual ~HexFaceHook() = default;
};

// Integrates over the face of element nbrel named by record m of NGPSI,
// NGAUS points per direction (NGAUS-1 when PENALT > 0).  Returns false (and
// calls nothing) when the record's four nodes are no face of the element.
bool hex_integrate_face(ElemCtx& c, HexElemWork& W, int nbrel, int m, HexFaceHook& hook);

// The assembly terms of the flow blocks from the run's values, with NPRES
// pressure slots (the tetrahedral element has 1 or 4).
FlowBlocks3D::Terms flow3d_terms(const ElemCtx& c, int NPRES);

// The same for the hexahedron's 8 pressure slots.
FlowBlocks3D::Terms hex_terms(const ElemCtx& c);

// Adds the wall shear stress of the element's wall faces into WSS, shared among
// the nodes by the wall-face counts in INDEL (callers do this in pass 1 only).
void hex_wall_shear(ElemCtx& c, const HexElemWork& W, int nbrel);

}  // namespace flowfe
