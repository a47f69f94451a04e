#include "output/vtk_writer.hpp"

#include <array>
#include <span>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"
#include "elements/geometry/mid_node_values.hpp"

namespace flowfe {

namespace {

struct P3 {
  double x, y, z;
};
P3 pt(RMat CORD, int n) { return {CORD(1, n), CORD(2, n), CORD(3, n)}; }
P3 sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 cross(P3 a, P3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Copies the NEL positions `pos` (1-based) of element iel into nodes.
template <std::size_t N>
int take(IMat NEL, int iel, const std::array<int, N>& pos, int nodes[20]) {
  for (std::size_t k = 0; k < N; ++k) nodes[k] = NEL(pos[k], iel);
  return static_cast<int>(N);
}

// Positive when the quadrilateral 1-2-3-4 turns counter-clockwise in the x-y plane.
double quad_area(RMat CORD, int a, int b, int c, int d) {
  const int n[4] = {a, b, c, d};
  double s = 0.0;
  for (int k = 0; k < 4; ++k) {
    const int i = n[k], j = n[(k + 1) % 4];
    s += CORD(1, i) * CORD(2, j) - CORD(1, j) * CORD(2, i);
  }
  return s;
}

double tet_volume(RMat CORD, int a, int b, int c, int d) {
  const P3 pa = pt(CORD, a);
  return dot(cross(sub(pt(CORD, b), pa), sub(pt(CORD, c), pa)), sub(pt(CORD, d), pa));
}

// Sign of the volume of a hexahedron whose VTK corners 0..7 are the given nodes:
// the normal of the bottom face must point to the top face.
double hex_orientation(RMat CORD, const int c[8]) {
  const P3 n = cross(sub(pt(CORD, c[2]), pt(CORD, c[0])), sub(pt(CORD, c[3]), pt(CORD, c[1])));
  P3 d{0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const P3 t = pt(CORD, c[k + 4]), b = pt(CORD, c[k]);
    d = {d.x + t.x - b.x, d.y + t.y - b.y, d.z + t.z - b.z};
  }
  return dot(n, d);
}

// Element node positions in VTK order.  The hexahedron's corners 1-4 lie on its
// t = +1 face and 5-8 on t = -1, both counter-clockwise seen from +t, so the
// t = -1 face is VTK's bottom face; the mirrored order serves meshes numbered
// the other way round.  Mid-edge nodes 9-12 and 13-16 run along the two faces,
// 17-20 join them.
constexpr std::array<int, 8> HEX8 = {5, 6, 7, 8, 1, 2, 3, 4};
constexpr std::array<int, 8> HEX8M = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<int, 20> HEX20 = {5,  6,  7, 8,  1,  2,  3,  4,  13, 14,
                                       15, 16, 9, 10, 11, 12, 17, 18, 19, 20};
constexpr std::array<int, 20> HEX20M = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                        11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// Tetrahedron: corners 1-4; mid-edge nodes 5 (1-2), 6 (2-3), 7 (1-3), 8 (2-4),
// 9 (3-4), 10 (1-4).  VTK wants edges 0-1, 1-2, 2-0, 0-3, 1-3, 2-3.
constexpr std::array<int, 4> TET4 = {1, 2, 3, 4};
constexpr std::array<int, 4> TET4M = {1, 3, 2, 4};
constexpr std::array<int, 10> TET10 = {1, 2, 3, 4, 5, 6, 7, 10, 8, 9};
constexpr std::array<int, 10> TET10M = {1, 3, 2, 4, 7, 6, 5, 10, 9, 8};

int cell3d(IMat NEL, int NDIM, int iel, RMat CORD, int& type, int nodes[20]) {
  if (NDIM == 4 || NDIM == 5 || NDIM == 10) {
    const bool turn = tet_volume(CORD, NEL(1, iel), NEL(2, iel), NEL(3, iel), NEL(4, iel)) < 0.0;
    if (NDIM == 10) {
      type = VTK_QUADRATIC_TETRA;
      return take(NEL, iel, turn ? TET10M : TET10, nodes);
    }
    type = VTK_TETRA;
    return take(NEL, iel, turn ? TET4M : TET4, nodes);
  }
  if (NDIM == 8 || NDIM == 20 || NDIM == 21) {
    int c[8];
    for (int k = 0; k < 8; ++k) c[k] = NEL(HEX8[k], iel);
    const bool turn = hex_orientation(CORD, c) < 0.0;
    if (NDIM == 8) {
      type = VTK_HEXAHEDRON;
      return take(NEL, iel, turn ? HEX8M : HEX8, nodes);
    }
    type = VTK_QUADRATIC_HEXAHEDRON;
    return take(NEL, iel, turn ? HEX20M : HEX20, nodes);
  }
  type = 0;
  return 0;
}

}  // namespace

int vtk_cell(IMat NEL, int NDIM, int NETIP, int iel, RMat CORD, int& type, int nodes[20]) {
  if (NETIP == 2 || NETIP == 22) {
    if (NDIM < 4) {
      type = 0;
      return 0;
    }
    const int a = NEL(1, iel), b = NEL(2, iel), c = NEL(3, iel), d = NEL(4, iel);
    const bool turn = quad_area(CORD, a, b, c, d) < 0.0;
    nodes[0] = a;
    nodes[1] = turn ? d : b;
    nodes[2] = c;
    nodes[3] = turn ? b : d;
    if (NDIM != 9) {
      type = VTK_QUAD;
      return 4;
    }
    // Mid-sides 5 (1-2), 6 (2-3), 7 (3-4), 8 (4-1), centre 9: VTK's order
    // when the corners turn counter-clockwise, the sides reversed otherwise.
    type = VTK_BIQUADRATIC_QUAD;
    const std::array<int, 5> mids =
        turn ? std::array<int, 5>{8, 7, 6, 5, 9} : std::array<int, 5>{5, 6, 7, 8, 9};
    for (int k = 0; k < 5; ++k) nodes[4 + k] = NEL(mids[static_cast<std::size_t>(k)], iel);
    return 9;
  }
  if (NETIP == 3 || NETIP == 33) return cell3d(NEL, NDIM, iel, CORD, type, nodes);
  type = 0;
  return 0;
}

void TGRAFC_VTK(Units& units, const Switches& sw, RMat CORD, int NP, int IUNIT) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {"TGRAFC_VTK"});
  units.rewind(IUNIT);
  units.write(IUNIT,
              "('# vtk DataFile Version 3.0',/,'Example VTK',/,'ASCII',/,"
              "'DATASET UNSTRUCTURED_GRID',I10)");
  units.write(IUNIT, "('POINTS ',I12,' float')", {NP});
  for (int i = 1; i <= NP; ++i)
    units.write(IUNIT, "(3E20.12)", {CORD(1, i), CORD(2, i), CORD(3, i)});
}

namespace {
void write_cells(Units& units, IMat NEL, int NDIM, int NET, int IUNIT, int NETIP, RMat CORD) {
  int nodes[20];
  int type = 0;
  long ncell = 0, nint = 0;
  for (int i = 1; i <= NET; ++i) {
    const int n = vtk_cell(NEL, NDIM, NETIP, i, CORD, type, nodes);
    if (n > 0) {
      ++ncell;
      nint += n + 1;
    }
  }
  units.write(IUNIT, "('CELLS ',2I12)", {ncell, nint});
  std::vector<fio::Item> items;
  items.reserve(21);
  for (int i = 1; i <= NET; ++i) {
    const int n = vtk_cell(NEL, NDIM, NETIP, i, CORD, type, nodes);
    if (n == 0) continue;
    items.clear();
    items.emplace_back(n);
    for (int k = 0; k < n; ++k) items.emplace_back(nodes[k] - 1);
    units.write(IUNIT, "(I2,20I11)", items);
  }
  units.write(IUNIT, "('CELL_TYPES ',I12)", {ncell});
  for (int i = 1; i <= NET; ++i)
    if (vtk_cell(NEL, NDIM, NETIP, i, CORD, type, nodes) > 0) units.write(IUNIT, "(I2)", {type});
}
}  // namespace

void TGRELE_VTK(Units& units, IMat NEL, int NDIM, int NET, int IUNIT, int NETIP, RMat CORD) {
  if (NETIP != 2 && NETIP != 3 && NETIP != 22 && NETIP != 33) return;
  write_cells(units, NEL, NDIM, NET, IUNIT, NETIP, CORD);
}

void TGREL3_VTK(Units& units, IMat NEL, int NDIM, int NET, int IUNIT, RMat CORD) {
  write_cells(units, NEL, NDIM, NET, IUNIT, 3, CORD);
}

namespace {

// The centre node of a 5-node tetrahedron (its bubble's) has no pressure of
// its own: it takes its element's pressure there, the mean of the corners'
// (linear pressure), or the one pressure of the node its type word names.
void tet5_centres(RArr3 GNODE, IMat NEL, int NET, int NP, std::vector<double>& P) {
  for (int e = 1; e <= NET; ++e) {
    const int named = NEL(6, e);
    double p = 0.0;
    if (named >= 1 && named <= NP)
      p = GNODE(2, 4, named);
    else
      for (int k = 1; k <= 4; ++k) p += 0.25 * GNODE(2, 4, NEL(k, e));
    const int centre = NEL(5, e);
    if (centre >= 1 && centre <= NP && centre != named)
      P[static_cast<std::size_t>(centre - 1)] = p;
  }
}

}  // namespace

void vtk_pressures(RArr3 GNODE, IMat NEL, int NDIM, int NET, int NETIP, int NP, double PENALT,
                   std::vector<double>& P) {
  P.assign(static_cast<std::size_t>(NP), 0.0);
  for (int n = 1; n <= NP; ++n) P[static_cast<std::size_t>(n - 1)] = GNODE(2, 4, n);
  // A penalty run averages its element pressures to every node.
  if (PENALT > 1.0) return;
  if ((NETIP == 3 || NETIP == 33) && NDIM == 5) return tet5_centres(GNODE, NEL, NET, NP, P);
  // The pressure of a mixed element lives at its corners and is interpolated
  // linearly along an edge (and to the mean at a centre); a node that is a
  // corner of some element keeps its own.
  if (!has_mid_nodes(NETIP, NDIM)) return;
  std::vector<double> sum(static_cast<std::size_t>(NP) + 1, 0.0);
  average_mid_nodes(
      NEL, NET, NDIM, NETIP, NP, [](int, const MidNode&) { return true; },
      [&](int m, int e, const MidNode& b) {
        double p = 0.0;
        for (int k = 0; k < b.n; ++k)
          p += GNODE(2, 4, NEL(b.corners[static_cast<std::size_t>(k)], e));
        sum[static_cast<std::size_t>(m)] += p / b.n;
      },
      [&](int n, int count) {
        P[static_cast<std::size_t>(n - 1)] = sum[static_cast<std::size_t>(n)] / count;
      });
}

void VTKPNT(Units& units, RArr3 GNODE, RMat WSS, RMat CCORD, RMat CORD, int NP, int NETIP,
            int IUNIT, IMat NEL, int NDIM, int NET, double PENALT) {
  // Velocity and displacement components per node: 2 in the plane, else 3.
  const int ncomp = (NETIP == 2 || NETIP == 22) ? 2 : 3;
  constexpr const char* VEC = "(1P,3E21.12)";
  units.write(IUNIT, "('POINT_DATA',I12)", {NP});
  units.write(IUNIT, "('VECTORS Velocities float ')");
  for (int i = 1; i <= NP; ++i)
    units.write(IUNIT, VEC, {GNODE(2, 1, i), GNODE(2, 2, i), ncomp == 3 ? GNODE(2, 3, i) : 0.0});
  units.write(IUNIT, "('VECTORS ShearStress float ')");
  for (int i = 1; i <= NP; ++i) units.write(IUNIT, VEC, {WSS(1, i), WSS(2, i), WSS(3, i)});
  units.write(IUNIT, "('SCALARS Pressures float',/,'LOOKUP_TABLE default')");
  std::vector<double> P;
  vtk_pressures(GNODE, NEL, NDIM, NET, NETIP, NP, PENALT, P);
  for (int i = 1; i <= NP; ++i)
    units.write(IUNIT, "(1P,E21.12)", {P[static_cast<std::size_t>(i - 1)]});
  units.write(IUNIT, "('VECTORS Displacements float ')");
  for (int i = 1; i <= NP; ++i)
    units.write(IUNIT, VEC,
                {CCORD(1, i) - CORD(1, i), CCORD(2, i) - CORD(2, i),
                 ncomp == 3 ? CCORD(3, i) - CORD(3, i) : 0.0});
}

}  // namespace flowfe
