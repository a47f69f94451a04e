// Artery-wall averages over a converged flow on a structured hexahedral mesh.
#include "coupling/wall_averages.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "coupling/balloon_model.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "elements/geometry/tet_rules.hpp"

namespace flowfe {

namespace {

constexpr double WALL_TOL = 1e-10;
constexpr double COS60 = 0.5000000000000001;
constexpr double SIN60 = 0.8660254037844387;

double epres(const WallArgs& a, int e) {
  return a.EPRES[static_cast<std::int64_t>(a.IDPRIT) * (e - 1)];
}

double length3(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

double wss_length(const WallArgs& a, int n) {
  return length3(a.WSS(1, n), a.WSS(2, n), a.WSS(3, n));
}

double vnod(const WallArgs& a, int k, int n) {
  return a.VNOD[static_cast<std::int64_t>(a.LDV) * (n - 1) + (k - 1)];
}

double heron(const WallArgs& a, int e, int k1, int k2, int k3) {
  return TRIAR3({a.NEL(k1, e), a.NEL(k2, e), a.NEL(k3, e)}, a.X);
}

// The face products read the eight corners; fewer nodes per element would
// read the next element's list.
void need_hexahedra(Units& units, const WallArgs& a) {
  if (a.NDIM < 8) {
    units.close(IUWALL, true);
    stop_run("wall averages need hexahedra with 8 corner nodes");
  }
}

void refuse(Units& units, const std::string& why) {
  units.close(IUWALL, true);
  stop_run(why);
}

// The layout the station records assume: NET = 100 N elements in 100 layers
// of N along z, each layer's elements spanning one z range and each layer
// stacked on the one before.  A mesh of any other layout (a duct along x,
// layers of other counts) would give records of no meaning.
void check_station_layers(Units& units, const WallArgs& a, int N) {
  if (a.NET != 100 * N)
    refuse(units, "AWSTAT: NET = " + std::to_string(a.NET) +
                      " elements are not 100 layers of equal count; the stations need the "
                      "elements in 100 layers along z, layer by layer");
  auto z_range = [&](int e) {
    double lo = a.X(3, a.NEL(1, e)), hi = lo;
    for (int k = 2; k <= 8; ++k) {
      lo = std::min(lo, a.X(3, a.NEL(k, e)));
      hi = std::max(hi, a.X(3, a.NEL(k, e)));
    }
    return std::array<double, 2>{lo, hi};
  };
  const auto first = z_range(1), last = z_range(a.NET);
  const double tol =
      1e-6 * std::max({std::fabs(first[0]), std::fabs(last[1]), last[1] - first[0], 1e-300});
  const double direction = z_range(a.NET)[0] >= first[0] ? 1.0 : -1.0;
  std::array<double, 2> before{};
  for (int L = 1; L <= 100; ++L) {
    const auto r = z_range((L - 1) * N + 1);
    for (int e = (L - 1) * N + 2; e <= L * N; ++e) {
      const auto q = z_range(e);
      if (std::fabs(q[0] - r[0]) > tol || std::fabs(q[1] - r[1]) > tol)
        refuse(units, "AWSTAT: element " + std::to_string(e) + " of layer " + std::to_string(L) +
                          " does not span the z of element " + std::to_string((L - 1) * N + 1) +
                          ": the stations need the elements in 100 layers along z, layer by "
                          "layer");
    }
    const double joint = direction > 0 ? r[0] - before[1] : before[0] - r[1];
    if (r[1] - r[0] <= tol || (L > 1 && std::fabs(joint) > tol))
      refuse(units, "AWSTAT: layer " + std::to_string(L) + " (elements " +
                        std::to_string((L - 1) * N + 1) + " to " + std::to_string(L * N) +
                        ") is not stacked along z on the layer before it: the stations need the "
                        "elements in 100 layers along z, layer by layer");
    before = r;
  }
}

// The patch-row layout of a section built of three patches: every element
// layer holds NQ elements, the first 12*MROW^2 of them in three patches of
// 4*MROW^2, whose second halves consist of 2*MROW rows of MROW elements.
struct PatchRows {
  int MROW = 0, NST = 0, NQ = 0;

  int patch_size() const { return 4 * MROW * MROW; }
  int half() const { return 2 * MROW * MROW; }
  // First local number of row n of patch i.
  int ST(int i, int n) const { return patch_size() * (i - 1) + half() + n * MROW + 1; }
  bool excluded(int l, int n) const {
    for (int i = 1; i <= 3; ++i)
      if (ST(i, n) + MROW <= l && l <= patch_size() * i) return true;
    return false;
  }
  bool included(int l, int n) const {
    for (int i = 1; i <= 3; ++i)
      if (patch_size() * (i - 1) + half() + 1 <= l && l < ST(i, n) + MROW) return true;
    return false;
  }
  int element(int j, int l) const { return j * NQ + l; }
};

// Opens nothing; returns false when the mesh has no row (MROW < 1) and stops
// the run when the rows would not fit in the element layers.
bool patch_rows(Units& units, const WallArgs& a, PatchRows& pr) {
  const int NBL = a.NEL(8, 1) - a.NEL(5, 1);
  const int NPLAY = a.NEL(1, 1) - a.NEL(5, 1);
  pr.MROW = NBL - 1;
  if (pr.MROW < 1) return false;
  need_hexahedra(units, a);
  if (NPLAY - 1 < 1) refuse(units, "patch rows: no nodes in a layer");
  pr.NST = a.NP / (NPLAY - 1);
  if (pr.NST < 2) refuse(units, "patch rows: fewer than two node layers");
  pr.NQ = a.NET / (pr.NST - 1);
  if (pr.NQ < 3 * pr.patch_size()) refuse(units, "patch rows: the patches do not fit a layer");
  return true;
}

// The three patches of row n: mean element pressures P(1..3), the lateral-face
// area A3 of the row set of patch 3 and the last element of the row set of
// patch 2.
struct RowPatches {
  std::array<double, 3> P{};
  double A3 = 0.0;
  int last2 = 0;
};

RowPatches row_patches(const WallArgs& a, const PatchRows& pr, int n) {
  RowPatches r;
  for (int i = 1; i <= 3; ++i) {
    double psum = 0.0, area = 0.0;
    for (int j = 0; j <= pr.NST - 2; ++j)
      for (int k = 0; k <= pr.MROW - 1; ++k) {
        const int e = pr.ST(i, n) + k + j * pr.NQ;
        psum += epres(a, e);
        if (i == 3) area += lateral_area(a, e);
        if (i == 2) r.last2 = e;
      }
    r.P[i - 1] = psum / (pr.MROW * (pr.NST - 1));
    if (i == 3) r.A3 = area;
  }
  return r;
}

void open_wall_file(Units& units, const char* name) { units.open_staged(IUWALL, name); }

}  // namespace

double QAREA(const RMat& X, int N1, int N2, int N3, int N4) {
  return TRIAR3({N2, N3, N4}, X) + TRIAR3({N1, N2, N3}, X);
}

double lateral_area(const WallArgs& a, int e) {
  return QAREA(a.X, a.NEL(1, e), a.NEL(4, e), a.NEL(8, e), a.NEL(5, e));
}

double end_face_area(const WallArgs& a, int e) {
  return 0.5 * (heron(a, e, 1, 2, 3) + heron(a, e, 5, 6, 7) + heron(a, e, 2, 3, 4) +
                heron(a, e, 6, 7, 8));
}

bool wall_node(const WallArgs& a, int n, int c, bool signed_test) {
  const double v = a.GNODE(2, c, n);
  const bool at_rest = signed_test ? v <= WALL_TOL : std::fabs(v) <= WALL_TOL;
  return at_rest && a.ID(1, n) == 0 && a.ID(2, n) == 0 && a.ID(3, n) == 0;
}

double wall_face_integral(const WallArgs& a, int e, int c, double* wall_area) {
  std::array<bool, 8> mark{};
  for (int k = 1; k <= 8; ++k) mark[k - 1] = wall_node(a, a.NEL(k, e), c);
  double sum = 0.0;
  for (const auto& f : HEXFNP) {
    if (!(mark[f[0] - 1] && mark[f[1] - 1] && mark[f[2] - 1] && mark[f[3] - 1])) continue;
    const int n1 = a.NEL(f[0], e), n2 = a.NEL(f[1], e), n3 = a.NEL(f[2], e), n4 = a.NEL(f[3], e);
    const double area = QAREA(a.X, n1, n2, n3, n4);
    if (wall_area) *wall_area += area;
    sum += area * 0.25 *
           (wss_length(a, n1) + wss_length(a, n2) + wss_length(a, n3) + wss_length(a, n4));
  }
  return sum;
}

// ---------------------------------------------------------------------------
// AWSTAT: layer 1 against each downstream layer of a 100-layer vessel.
void AWSTAT(Units& units, const WallArgs& a) {
  open_wall_file(units, "ANG3D.TXT");
  need_hexahedra(units, a);
  const int N = a.NET / 100;
  if (N < 1) refuse(units, "AWSTAT: fewer than 100 element layers");
  check_station_layers(units, a, N);
  const double ZREF = a.X(3, a.NEL(8, 1));
  // The wall sums over layers 1..V+1 grow by one layer a record; adding the
  // new elements to the running sums gives the sums from element 1.
  double S = 0.0, AW = 0.0;
  int done = 0;
  for (int V = 1; V <= 99; ++V) {
    std::array<double, 2> A{}, P{};
    const std::array<int, 2> F{1, V * N + 1};
    for (int k = 0; k < 2; ++k) {
      double psum = 0.0;
      for (int e = F[k]; e <= F[k] + N - 1; ++e) {
        A[k] += end_face_area(a, e);
        psum += epres(a, e);
      }
      P[k] = psum / N;
    }
    const double L = std::fabs(ZREF - a.X(3, a.NEL(1, V * N + 1)));
    for (int e = done + 1; e <= (V + 1) * N; ++e) S += wall_face_integral(a, e, 3, &AW);
    done = (V + 1) * N;
    units.write(IUWALL, "(8D13.5)",
                {L, 2.0 * (P[0] * A[0] - P[1] * A[1]), 2.0 * S,
                 L * (1.7592918860102843e-6 * a.TAU0) / 1e-6, 0.0, 0.0, AW});
  }
  units.close(IUWALL);
}

// ---------------------------------------------------------------------------
// AWRESI: the fixed mesh of 101 sections of 116 nodes and 100 layers of 100
// elements.
void AWRESI(Units& units, const WallArgs& a) {
  constexpr int NSEC = 116, NLAY = 100;
  open_wall_file(units, "RESISTANCE.TXT");
  need_hexahedra(units, a);
  if (a.NP < NSEC * (NLAY + 1) || a.NET < NLAY * NLAY)
    refuse(units, "AWRESI: the mesh is smaller than the fixed section and layer counts");
  double PIN = 0.0, AIN = 0.0;
  for (int e = 1; e <= NLAY; ++e) {
    PIN += epres(a, e);
    AIN += end_face_area(a, e);
  }
  PIN /= NLAY;
  const double AIN2 = 2.0 * AIN;
  double LEN = DISTND(1, NSEC + 1, a.X);
  double SX = 0.0, SZ = 0.0, R = 0.0;
  int node_done = NSEC, elem_done = 0;
  for (int s = 1; s <= 99; ++s) {
    LEN += DISTND(NSEC * (s + 1), NSEC * (s + 2), a.X);
    for (int n = node_done + 1; n <= NSEC * (s + 1); ++n)
      if (wall_node(a, n, 3, true)) {
        SX += vnod(a, 1, n);
        SZ += vnod(a, 3, n);
      }
    node_done = NSEC * (s + 1);
    double PST = 0.0;
    for (int e = NLAY * s + 1; e <= NLAY * s + NLAY; ++e) PST += epres(a, e);
    for (int e = elem_done + 1; e <= NLAY * (s + 1); ++e) R += wall_face_integral(a, e, 3);
    elem_done = NLAY * (s + 1);
    const double f5 = std::sqrt((2.0 * SX) * (2.0 * SX) + (2.0 * SZ) * (2.0 * SZ));
    const double f6 = 264.59999999999997 * LEN / 1e-6 * 3.141592653589793e-6 / 0.9940814917161465;
    units.write(IUWALL, "(9D13.5)", {LEN, LEN, 2.0 * R, (PIN - PST / 100.0) * AIN2, f5, f6});
  }
  units.close(IUWALL);
}

// ---------------------------------------------------------------------------
// AWROWS: patch pressures against the lateral area of patch 3 and the wall
// shear over the region that grows row by row.
void AWROWS(Units& units, const WallArgs& a) {
  open_wall_file(units, "ANG3D.TXT");
  PatchRows pr;
  if (patch_rows(units, a, pr)) {
    for (int n = 0; n <= 2 * pr.MROW - 1; ++n) {
      const RowPatches r = row_patches(a, pr, n);
      const double XS = std::fabs(a.X(1, a.NEL(2, r.last2)));
      double S = 0.0, G = 0.0;
      for (int j = 0; j <= pr.NST - 2; ++j)
        for (int l = 1; l <= pr.NQ; ++l) {
          if (pr.excluded(l, n)) continue;
          const double w = wall_face_integral(a, pr.element(j, l), 1);
          S += w;
          if (pr.included(l, n)) G += w;
        }
      units.write(IUWALL, "(8D13.5)",
                  {XS, 2.0 * (r.A3 * (r.P[1] - r.P[0] - r.P[2])), 2.0 * S, r.P[1], 2.0 * G});
    }
  }
  units.close(IUWALL);
}

// ---------------------------------------------------------------------------
// AWRESU: the pressure resultant of the patches 120 degrees apart and the
// lengths of the nodal vectors at the wall nodes of the growing region.  The
// wall nodes are marked in an array of its own; field 5 of ID is left 0.
void AWRESU(Units& units, const WallArgs& a) {
  open_wall_file(units, "ANG3D.TXT");
  PatchRows pr;
  if (patch_rows(units, a, pr)) {
    std::vector<char> mark(static_cast<std::size_t>(a.NP) + 1);
    for (int n = 0; n <= 2 * pr.MROW - 1; ++n) {
      const RowPatches r = row_patches(a, pr, n);
      const double XS = 2.0 * std::fabs(a.X(1, a.NEL(1, r.last2)));
      std::fill(mark.begin(), mark.end(), 0);
      for (int j = 0; j <= pr.NST - 2; ++j)
        for (int l = 1; l <= pr.NQ; ++l) {
          if (pr.excluded(l, n)) continue;
          const int e = pr.element(j, l);
          for (int k = 1; k <= 8; ++k) {
            const int node = a.NEL(k, e);
            if (wall_node(a, node, 1, true)) mark[node] = 1;
          }
        }
      double SN = 0.0;
      for (int m = 1; m <= a.NP; ++m)
        if (mark[m] && wall_node(a, m, 1, true))
          SN += length3(vnod(a, 1, m), vnod(a, 2, m), vnod(a, 3, m));
      const auto& P = r.P;
      units.write(IUWALL, "(10D13.5)",
                  {XS, 2.0 * (r.A3 * (P[1] + (-P[0] - P[2]) * COS60)),
                   2.0 * (r.A3 * (-SIN60 * P[0] + SIN60 * P[2])), 0.0, 0.0, SN});
    }
  }
  for (int m = 1; m <= a.NP; ++m) a.ID(5, m) = 0;
  units.close(IUWALL);
}

// ---------------------------------------------------------------------------
// AWTRIR: the wall shear of the elements whose centroid lies outside the
// triangle through the largest x of the section and inside a triangle that
// grows with the row.
namespace {

// Strictly inside the triangle (t,0), (-t/2,-t sin60), (-t/2,t sin60).
bool inside_triangle(double t, double px, double py) {
  const double vx[3] = {t, -0.5 * t, -0.5 * t};
  const double vy[3] = {0.0, -SIN60 * t, SIN60 * t};
  for (int i = 0; i < 3; ++i) {
    const int b = (i + 1) % 3, c = (i + 2) % 3;
    const double ex = vx[b] - vx[i], ey = vy[b] - vy[i];
    const double cp = ex * (py - vy[i]) - ey * (px - vx[i]);
    const double cc = ex * (vy[c] - vy[i]) - ey * (vx[c] - vx[i]);
    if (!(cp * cc > 0.0)) return false;
  }
  return true;
}

}  // namespace

void AWTRIR(Units& units, const WallArgs& a) {
  open_wall_file(units, "ANG3D33.TXT");
  PatchRows pr;
  if (patch_rows(units, a, pr)) {
    double XMAX = -1e10, XMIN = 1e10;
    for (int n = 1; n <= a.NP; ++n)
      if (std::fabs(a.X(2, n)) <= WALL_TOL) {
        XMAX = std::max(XMAX, a.X(1, n));
        XMIN = std::min(XMIN, a.X(1, n));
      }
    double T0 = 0.0;
    for (int n = 0; n <= 2 * pr.MROW - 1; ++n) {
      const double g = (n + 1) * (1.01 * std::fabs(XMIN)) / (2 * pr.MROW);
      const RowPatches r = row_patches(a, pr, n);
      const double XS = std::fabs(a.X(1, a.NEL(2, r.last2)));
      if (n == 0) T0 = 2.0 * XS;
      double M = 0.0, N = 0.0;
      if (XMAX <= g) {
        for (int e = 1; e <= a.NET; ++e) {
          double xc = 0.0, yc = 0.0;
          for (int k = 1; k <= a.NDIM; ++k) {
            xc += a.X(1, a.NEL(k, e));
            yc += a.X(2, a.NEL(k, e));
          }
          xc /= a.NDIM;
          yc /= a.NDIM;
          if (inside_triangle(XMAX, xc, yc) || !inside_triangle(g, xc, yc)) continue;
          const double w = wall_face_integral(a, e, 1);
          M += w;
          if (!inside_triangle(T0, xc, yc)) N += w;
        }
      }
      units.write(IUWALL, "(8D13.5)",
                  {g * 0.5, 2.0 * (r.A3 * (r.P[1] - r.P[0] - r.P[2])), 2.0 * M, 2.0 * N});
    }
  }
  units.close(IUWALL);
}

}  // namespace flowfe
