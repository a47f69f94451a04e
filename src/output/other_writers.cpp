#include "output/other_writers.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "output/results_unv.hpp"
#include "output/unv_records.hpp"

namespace flowfe {

namespace {

// The six faces of an 8-node hexahedron in the order and with the corners
// of the shell records: faces 5, 6, 3, 4, 1, 2 of HFACE (shape_topology.hpp),
// read round each face from the corner and in the sense given.
constexpr std::array<std::array<int, 4>, 6> HXFACE = {
    hface_from(5, 0, false), hface_from(6, 0, false), hface_from(3, 0, true),
    hface_from(4, 0, false), hface_from(1, 0, false), hface_from(2, 1, true)};

void shell(Units& u, int iu, int e, int n1, int n2, int n3, int n4) {
  u.write(iu, "(8I10)", {e, 5, 94, 1, 1, 7, 4});
  u.write(iu, "(8I10)", {n1, n2, n3, n4});
}

// The pillar layout read from the first element and NP.
struct Pillar {
  int c = 0, d = 0, b = 0, m = 0, o = 0;
  int S[3] = {0, 0, 0};
  int Ns[3] = {0, 0, 0};
  int side_node(int A, int i, int k) const { return (A - 1) * c + S[i - 1] + k * d; }
};

}  // namespace

void TGRSHL(Units& u, IMat NEL, int NET, int IUNIT, IMat ID, RMat CORD) {
  auto wall = [&](int n) { return ID(1, n) == 0 && ID(2, n) == 0 && ID(3, n) == 0; };
  auto on_cylinder = [&](int n) {
    return std::fabs(std::hypot(CORD(1, n), CORD(2, n)) - 0.00025) < 1e-5;
  };
  for (int pass = 1; pass <= 2; ++pass) {
    unv_open(u, IUNIT, 71);
    for (int e = 1; e <= NET; ++e) {
      for (const auto& f : HXFACE) {
        const int n[4] = {NEL(f[0], e), NEL(f[1], e), NEL(f[2], e), NEL(f[3], e)};
        bool keep = true;
        for (int k = 0; k < 4 && keep; ++k) keep = wall(n[k]) && (pass == 1 || on_cylinder(n[k]));
        if (keep) shell(u, IUNIT, e, n[0], n[1], n[2], n[3]);
      }
    }
    unv_close(u, IUNIT);
  }
}

void WRPILL(Units& u, IMat NEL, RMat CORD, int NP, RMat VAL) {
  Pillar p;
  p.c = NEL(1, 1) - NEL(5, 1);
  p.d = NEL(8, 1) - NEL(5, 1);
  bool fits = p.c >= 1 && p.d >= 1;
  if (fits) {
    p.b = NP / p.c;
    p.m = p.d - 1;
    p.o = 2 * p.d * p.d - p.d + 1;
    p.S[0] = 1;
    p.S[1] = 2 * p.o - p.d - 1;
    p.S[2] = 4 * p.o - 3 * p.d - 3;
    for (int i = 1; i <= 3; ++i) p.Ns[i - 1] = (p.o + p.m - i * p.m) / p.d;
    fits = p.b >= 2;
    // Every node of the layout (side nodes and the corner shells) must exist.
    for (int i = 1; i <= 3 && fits; ++i)
      for (int k = 0; k < p.Ns[i - 1] && fits; ++k) {
        const int last = p.side_node(p.b, i, k);
        fits = p.side_node(1, i, k) >= 1 && last <= NP;
      }
    const int corners[4] = {p.o - p.d, p.S[1], p.S[1] + p.o - 2 * p.d - 1, p.S[2]};
    for (int q : corners) fits = fits && q >= 1 && (p.b - 1) * p.c + q <= NP;
  }
  if (!fits) {
    u.write_list(SCREEN, {"WRPILL: THE MESH IS NOT A LAYERED PILLAR MESH; NO FILE WRITTEN"});
    return;
  }
  const int n5 = NEL(5, 1), n8 = NEL(8, 1);
  const double G = std::hypot(CORD(1, n8) - CORD(1, n5), CORD(2, n8) - CORD(2, n5));
  const double h = CORD(3, p.c * (p.b - 1) + 1) / (p.b - 1);

  constexpr int IU = 139;
  u.open(IU, "newcoord.unv");
  unv_open(u, IU, 15);
  for (int A = 1; A <= p.b; ++A) {
    double s = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int k = 0; k < p.Ns[i - 1]; ++k) {
        s += G;
        u.write(IU, "(4I10,4E13.5)", {p.side_node(A, i, k), 0, 0, 8, s, A * h, 0.0});
      }
  }
  unv_close(u, IU);

  unv_open(u, IU, 71);
  int e = 0;
  for (int A = 1; A <= p.b - 1; ++A) {
    const int B = (A - 1) * p.c;
    for (int i = 1; i <= 3; ++i)
      for (int k = 0; k <= p.Ns[i - 1] - 2; ++k) {
        const int K = p.side_node(A, i, k);
        shell(u, IU, ++e, K, K + p.d, K + p.d + p.c, K + p.c);
      }
    const int q1 = B + p.o - p.d, q2 = B + p.S[1];
    shell(u, IU, ++e, q1, q2, q2 + p.c, q1 + p.c);
    const int r1 = B + p.S[1] + p.o - 2 * p.d - 1, r2 = B + p.S[2];
    shell(u, IU, ++e, r1, r2, r2 + p.c, r1 + p.c);
  }
  unv_close(u, IU);

  unv_open(u, IU, 55);
  unv_title(u, IU, "Pillar shear stress");
  u.write(IU, "(A)", {" SHEAR STRESSES"});
  unv_dates(u, IU, UnvDates::Short, 1);
  u.write(IU, "(6I10)", {2, 1, 1, 12, 2, 3});
  u.write(IU, "(6I10)", {1, 1, 1, 1});
  u.write(IU, "(1P,E13.2)", {0.001});
  for (int A = 1; A <= p.b; ++A)
    for (int i = 1; i <= 3; ++i)
      for (int k = 0; k < p.Ns[i - 1]; ++k) {
        const int n = p.side_node(A, i, k);
        u.write(IU, "(6I10)", {n});
        u.write(IU, "(6(1P,E13.5))", {VAL(1, n), VAL(2, n), VAL(3, n)});
      }
  unv_close(u, IU);
  u.close(IU);
}

void WRSTRE(Units& u, int NP, int NET, RArr3 GNODE, IMat NEL, int NDIM, RMat CORD, IVec MAP,
            int N) {
  const int iu = 100 + N;
  u.open(iu, "STRE" + STEPNO(N) + ".DAT");
  int k = 0;
  for (int i = 1; i <= NP; ++i) {
    if (CORD(3, i) == 0.0) {
      MAP(i) = ++k;
      u.write(iu, "(6I5,3F10.4)", {k, 1, 1, 1, 1, 1, CORD(1, i), CORD(2, i), CORD(3, i)});
    } else {
      MAP(i) = 0;
    }
  }
  u.write_list(iu, {"C ELEMENTS"});
  int ne = 0;
  for (int e = 1; e <= NET; ++e) {
    int q[4] = {0, 0, 0, 0};
    int count = 0;
    for (int j = 1; j <= NDIM; ++j) {
      const int node = NEL(j, e);
      if (CORD(3, node) != 0.0) continue;
      if (count < 4) q[count] = MAP(node);
      ++count;
    }
    if (count == 4) u.write(iu, "(5I5)", {++ne, q[0], q[1], q[3], q[2]});
  }
  u.write_list(iu, {"C VELOCITES"});
  int cards = 0;
  for (int i = 1; i <= NP; ++i) {
    if (MAP(i) == 0) continue;
    u.write(iu, "(3I5,F10.7)", {MAP(i), 1, 1, GNODE(2, 1, i)});
    u.write(iu, "(3I5,F10.7)", {MAP(i), 2, 1, GNODE(2, 2, i)});
    cards += 2;
  }
  u.write_list(iu, {"TOTAL VELOCITIES", cards});
  u.close(iu);
}

void GENCHN(Units& u, int IUNIT) {
  u.write_list(IUNIT, {"C CVOROVI"});
  for (int k = 0; k <= 100; ++k) {
    const double x = -0.1 * (50 - k);
    const double H = std::fabs(x) <= 3.0 ? 1.0 + (9.0 - x * x) / 30.0 : 1.0;
    for (int j = 0; j <= 10; ++j) {
      const int f = k == 0 ? 1 : 0;
      const int g = (k == 0 || j == 0) ? 1 : 0;
      u.write(IUNIT, "(I5,9I5,3F10.5)",
              {21 * k + 1 + j, 1, 1, 1, 1, f, f, f, g, g, x, j * H / 10.0, 0.0});
    }
    for (int j = 1; j <= 10; ++j) {
      const double t = j / 10.0;
      const int a = k == 0 ? 1 : 0;
      const int w = (k == 0 || j == 10) ? 1 : 0;
      u.write(IUNIT, "(I5,9I5,3F10.5)",
              {21 * k + 11 + j, a, w, 1, 1, 1, 1, 1, 1, 1, x, (1.0 - t) * H + 2.0 * t, 0.0});
    }
  }
  u.write_list(IUNIT, {"C ELEMENTI"});
  int e = 0;
  for (int c = 1; c <= 100; ++c)
    for (int r = 1; r <= 20; ++r) {
      const int n = 21 * (c - 1) + r;
      u.write(IUNIT, "(6I10)", {++e, n, n + 21, n + 22, n + 1});
    }
  end_run();
}

}  // namespace flowfe
