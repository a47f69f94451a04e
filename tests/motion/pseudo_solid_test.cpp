// Pseudo-solid mesh-motion solver (PSOLID, PSOLIL, PSSTIF, WRPSOL).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "motion/pseudo_solid.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::QuietUnits;

// A quadrilateral mesh with its "SOLID.DAT" and the arrays of the driver.
struct SolidMesh {
  SolidMesh(std::vector<std::array<double, 2>> xy, int ndim, std::vector<std::vector<int>> elems)
      : nn(static_cast<int>(xy.size())),
        ndim_(ndim),
        ne(static_cast<int>(elems.size())),
        xcur(3 * nn, 0.0),
        xref(3 * nn, 0.0),
        nels((ndim + 1) * ne, 0),
        ids(3 * nn, -9),
        list(3 * 2 * nn, 0),
        values(2 * nn, 0.0) {
    for (int n = 0; n < nn; ++n)
      for (int c = 0; c < 2; ++c) xcur[3 * n + c] = xref[3 * n + c] = xy[n][c];
    for (int e = 0; e < ne; ++e)
      for (int m = 0; m < ndim; ++m) nels[(ndim + 1) * e + m] = elems[e][m];
    codes.assign(nn, {0, 0, 1});
  }
  // "SOLID.DAT" with the node records in the order `order` (1-based nodes).
  void write_dat(const std::vector<int>& order) {
    std::ostringstream s;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5d%5d\n", nn, 0);
    s << buf;
    for (int n : order) {
      const auto& c = codes[n - 1];
      std::snprintf(buf, sizeof buf, "%5d %2d%2d%2d\n", n, c[0], c[1], c[2]);
      s << buf;
    }
    write_file("SOLID.DAT", s.str());
  }
  void write_dat() {
    std::vector<int> order;
    for (int n = 1; n <= nn; ++n) order.push_back(n);
    write_dat(order);
  }
  void prescribe(int node, int dir, double v) {
    list[3 * nlist] = node, list[3 * nlist + 1] = dir, list[3 * nlist + 2] = 1;
    values[nlist++] = v;
  }
  PsolidArgs args() {
    PsolidArgs a;
    a.work = &work;
    a.XCUR = RMat(xcur.data(), 3, nn);
    a.LIST = IMat(list.data(), 3, 2 * nn);
    a.VALUES = RVec(values.data(), 2 * nn);
    a.NELS = IMat(nels.data(), ndim_ + 1, ne);
    a.IDS = IMat(ids.data(), 3, nn);
    a.XREF = RMat(xref.data(), 3, nn);
    a.NDIM = ndim_;
    a.NE = ne;
    a.NTOT = work.ntot();
    a.NLIST = nlist;
    return a;
  }
  int nn, ndim_, ne;
  std::vector<double> xcur, xref;
  std::vector<std::int32_t> nels, ids, list;
  std::vector<double> values;
  std::vector<std::array<int, 3>> codes;
  int nlist = 0;
  Work work{100000};
};

// Four bilinear squares on [0,2]^2; node 5 (1,1) is the only inner node.
SolidMesh four_quads() {
  std::vector<std::array<double, 2>> xy;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) xy.push_back({double(i), double(j)});
  auto n = [](int i, int j) { return 1 + i + 3 * j; };
  std::vector<std::vector<int>> el;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i)
      el.push_back({n(i + 1, j + 1), n(i, j + 1), n(i, j), n(i + 1, j)});
  return SolidMesh(xy, 4, el);
}

// One 9-node element on [0,2]^2 (node 9 inside), or two 8-node elements on
// [0,4]x[0,2] sharing the side x = 2, whose middle node (2,1) is inside.
SolidMesh nine_node() {
  return SolidMesh({{2, 2}, {0, 2}, {0, 0}, {2, 0}, {1, 2}, {0, 1}, {1, 0}, {2, 1}, {1, 1}}, 9,
                   {{1, 2, 3, 4, 5, 6, 7, 8, 9}});
}
SolidMesh two_serendipity() {
  return SolidMesh({{2, 2},
                    {0, 2},
                    {0, 0},
                    {2, 0},
                    {1, 2},
                    {0, 1},
                    {1, 0},
                    {2, 1},
                    {4, 2},
                    {4, 0},
                    {3, 2},
                    {4, 1},
                    {3, 0}},
                   8, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 1, 4, 10, 11, 8, 13, 12}});
}

double ux(double x, double y) { return 0.01 * x + 0.02 * y; }
double uy(double x, double y) { return -0.03 * x + 0.005 * y; }

// A linear displacement prescribed on the outer nodes is an exact elastic
// solution that the elements reproduce at the inner node.
TEST(Psolil, InnerNodesFollowALinearFieldOfTheBoundary) {
  struct Case {
    const char* name;
    SolidMesh (*make)();
    int inner;
  };
  for (Case k : {Case{"4-node", four_quads, 5}, Case{"9-node", nine_node, 9},
                 Case{"8-node", two_serendipity, 8}}) {
    TempDir dir;
    SolidMesh m = k.make();
    for (int n = 1; n <= m.nn; ++n) {
      if (n == k.inner) continue;
      m.prescribe(n, 1, ux(m.xref[3 * n - 3], m.xref[3 * n - 2]));
      m.prescribe(n, 2, uy(m.xref[3 * n - 3], m.xref[3 * n - 2]));
    }
    m.write_dat();
    QuietUnits q;
    Switches sw;
    sw.IDEBUG = 1;
    PsolidArgs a = m.args();
    a.E = 5.0e5;
    a.ANU = 0.25;
    PSOLIL(q.units, sw, a);
    EXPECT_EQ(sw.INDFOR, 2);
    EXPECT_EQ(sw.IDEBUG, 0);
    EXPECT_EQ(a.NN, m.nn);
    for (int n = 1; n <= m.nn; ++n) {
      const double x = m.xref[3 * n - 3], y = m.xref[3 * n - 2];
      EXPECT_NEAR(m.xcur[3 * n - 3], x + ux(x, y), 1e-12) << k.name << " node " << n;
      EXPECT_NEAR(m.xcur[3 * n - 2], y + uy(x, y), 1e-12) << k.name << " node " << n;
      EXPECT_EQ(m.xcur[3 * n - 1], 0.0);
      EXPECT_EQ(m.ids[3 * n - 1], 0);  // third code fixed
    }
    EXPECT_EQ(m.ids[0], 1);
    EXPECT_EQ(m.ids[1], 2);
    q.units.close_all();
    EXPECT_EQ(q.out.str().find("LESS THEN ZERO"), std::string::npos);
  }
}

// Node records in another order number the equations differently and give
// the same coordinates; elements ordered clockwise are reported and solved.
TEST(Psolil, RecordOrderAndMirroredElements) {
  TempDir dir;
  SolidMesh m = four_quads();
  for (int e = 0; e < 4; ++e)
    std::swap(m.nels[5 * e], m.nels[5 * e + 1]), std::swap(m.nels[5 * e + 2], m.nels[5 * e + 3]);
  for (int n = 1; n <= 9; ++n)
    if (n != 5) {
      m.prescribe(n, 1, ux(m.xref[3 * n - 3], m.xref[3 * n - 2]));
      m.prescribe(n, 2, uy(m.xref[3 * n - 3], m.xref[3 * n - 2]));
    }
  m.write_dat({9, 8, 7, 6, 5, 4, 3, 2, 1});
  QuietUnits q;
  Switches sw;
  PsolidArgs a = m.args();
  PSOLIL(q.units, sw, a);
  EXPECT_EQ(m.ids[3 * 8], 1);  // node 9 first
  EXPECT_NEAR(m.xcur[12], 1.0 + ux(1, 1), 1e-12);
  EXPECT_NEAR(m.xcur[13], 1.0 + uy(1, 1), 1e-12);
  const std::string screen = q.out.str();
  EXPECT_NE(screen.find(" DETERMINANT LESS THEN ZERO!!!"), std::string::npos);
  EXPECT_NE(screen.find(" FOR ELEMENT NUMBER            4"), std::string::npos);
}

// The prescribed list from the interface pairs: pair u takes the structural
// equations of row u + 50, less the displacement its node w already has.
// A node whose codes are all fixed keeps its coordinates, and an entry in a
// fixed direction is ignored.
TEST(Psolid, DrivesThePairsToTheStructuralDisplacements) {
  TempDir dir;
  SolidMesh m = four_quads();
  m.codes[0] = {1, 1, 1};  // node 1 held
  m.codes[2] = {0, 1, 1};  // node 3: y fixed
  m.write_dat();
  m.xcur[3 * 8] += 0.5;  // node 9 has moved by (0.5, 0) since the reference
  const int MSTR = 52;
  std::vector<std::int32_t> idstr(MSTR * 6, 0);
  idstr[50 + MSTR * 0] = 2, idstr[50 + MSTR * 1] = 0;  // pair 1: x eq 2, y none
  idstr[51 + MSTR * 0] = 1, idstr[51 + MSTR * 1] = 3;  // pair 2
  std::vector<double> ustr{0.25, 0.75, -0.5};
  std::vector<std::int32_t> pairs{3, 9, 1, 1};  // (solid node, node of the displacement)
  QuietUnits q;
  Switches sw;
  PsolidArgs a = m.args();
  a.PAIRS = IMat(pairs.data(), 2, 2);
  a.IDSTR = IMat(idstr.data(), MSTR, 6);
  a.USTR = RVec(ustr.data(), 3);
  a.NCPAIR = 2;
  a.NPAIR = 2;
  PSOLID(q.units, sw, a);
  EXPECT_EQ(a.NLIST, 4);
  EXPECT_EQ(std::vector<std::int32_t>(m.list.begin(), m.list.begin() + 12),
            (std::vector<std::int32_t>{3, 1, 1, 3, 2, 1, 1, 1, 1, 1, 2, 1}));
  EXPECT_EQ(std::vector<double>(m.values.begin(), m.values.begin() + 4),
            (std::vector<double>{0.75 - 0.5, 0.0, 0.25, -0.5}));
  EXPECT_NEAR(m.xcur[6], 2.0 + 0.25, 1e-12);  // node 3 driven in x
  EXPECT_EQ(m.xcur[7], 0.0);                  // y fixed: the entry is ignored
  EXPECT_EQ(m.xcur[0], 0.0);                  // node 1 held
  EXPECT_EQ(m.xcur[1], 0.0);
  q.units.close_all();
  const std::string out = read_file("SOLID.OUT");
  EXPECT_EQ(out.substr(0, out.find('\n', 10) + 1),
            " RESULTS \n    1  0.00000D+00  0.00000D+00  0.00000D+00\n");
  EXPECT_NE(out.find("\n    3  0.22500D+01  0.00000D+00  0.00000D+00\n"), std::string::npos);
}

// Without pairs nothing is prescribed: "SOLID.OUT" repeats the coordinates.
TEST(Psolid, WithoutPairsTheCoordinatesAreRepeated) {
  TempDir dir;
  SolidMesh m = four_quads();
  for (auto& c : m.codes) c = {1, 1, 1};
  m.codes[4] = {0, 0, 1};
  m.write_dat();
  QuietUnits q;
  Switches sw;
  PsolidArgs a = m.args();
  PSOLID(q.units, sw, a);
  q.units.close_all();
  std::string want = " RESULTS \n";
  char buf[64];
  for (int n = 1; n <= 9; ++n) {
    std::snprintf(buf, sizeof buf, "%5d  0.%d0000D+01  0.%d0000D+01  0.00000D+00\n", n,
                  (n - 1) % 3, (n - 1) / 3);
    want += buf;
  }
  for (std::size_t p; (p = want.find("0.00000D+01")) != std::string::npos;)
    want.replace(p, 11, "0.00000D+00");
  EXPECT_EQ(read_file("SOLID.OUT"), want);
}

TEST(Psolid, ReservationsBeyondTheWorkArrayStopTheRun) {
  TempDir dir;
  SolidMesh m = four_quads();
  m.write_dat();
  QuietUnits q;
  Switches sw;
  PsolidArgs a = m.args();
  a.NTOT = 60;
  EXPECT_THROW(PSOLID(q.units, sw, a), RunStop);
  q.units.close_all();
  EXPECT_NE(read_file("SOLID.OUT").find("NOT ENOUGH FOR WORKING VECTOR"), std::string::npos);
}

}  // namespace
}  // namespace flowfe
