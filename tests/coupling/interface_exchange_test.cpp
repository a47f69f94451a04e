// The interface exchange with a structural code on tiny fixtures: a pair list
// file, a direct-access structural database and a record table in WORK.
#include "coupling/interface_exchange.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "core/work.hpp"

namespace flowfe {
namespace {

constexpr int IUFSI = 62, IUSOLD = 70, IRECL = 16;

struct Exchange {
  TempDir dir;
  Work work{20000};
  Units units;
  std::ostringstream screen;
  std::istringstream keys;
  Switches sw;
  std::int64_t LMAX = 10001;

  Exchange() {
    units.set_console(&screen, &keys);
    sw.fsi.IUFSI = IUFSI;
  }
  // The pair list file with the given items, left open on IUFSI.
  void pair_list(const std::vector<std::array<std::int32_t, 2>>& items) {
    sw.NFSI = static_cast<int>(items.size());
    std::vector<double> packed(items.size());
    std::memcpy(packed.data(), items.data(), items.size() * 8);
    units.open(IUFSI, "ZIZUVI", Access::Unformatted, true);
    WRITED(units, packed.data(), static_cast<std::int64_t>(packed.size()), IUFSI);
  }
};

// ------------------------------------------------------------------ force file

TEST(WRZFLU, WritesTheForcesOfTheInterfaceNodes) {
  struct Case {
    int NETIP;
    const char* third;  // the third value written for node 3
  };
  for (const Case& k :
       {Case{3, " -0.22500D+01"}, Case{2, "  0.00000D+00"}, Case{33, " -0.22500D+01"}}) {
    SCOPED_TRACE(k.NETIP);
    Exchange x;
    const int NP = 3;
    std::vector<double> nodv(static_cast<std::size_t>(k.NETIP) * NP, 0.0);
    RMat NODV(nodv.data(), k.NETIP, NP);
    for (int n = 1; n <= NP; ++n)
      for (int c = 1; c <= std::min(k.NETIP, 3); ++c) NODV(c, n) = (c == 3 ? -0.25 : 0.5) * n * c;
    x.pair_list({{3, 3}, {7, 1}});
    const std::int64_t before = x.LMAX;
    WRZFLU(x.units, x.work, x.sw, NODV, k.NETIP, NP, x.LMAX, x.work.ntot(), 56);
    EXPECT_GE(x.LMAX, before + 4);
    const std::string want = std::string("    2\n") + "    3  0.15000D+01  0.30000D+01" +
                             k.third + "\n" + "    7  0.50000D+00  0.10000D+01" +
                             (k.NETIP == 2 ? "  0.00000D+00" : " -0.75000D+00") + "\n";
    EXPECT_EQ(read_file("ZFLUID"), want);
  }
}

TEST(WRZFLU, StopsWhenWorkIsTooSmallForThePairList) {
  Exchange x;
  double nodv[3] = {1, 2, 3};
  x.pair_list({{1, 1}});
  x.LMAX = x.work.ntot();
  EXPECT_THROW(WRZFLU(x.units, x.work, x.sw, RMat(nodv, 3, 1), 3, 1, x.LMAX, x.work.ntot(), 56),
               RunStop);
  EXPECT_NE(x.screen.str().find("NO MEMORY FOR SOLVING THE PROBLEM!!!"), std::string::npos);
}

// The in-memory writer and the averaging writer: the averaging writer takes
// the mean with the previous file's triple, and writes unaveraged when there
// is no previous file.
TEST(WRZFLA, AveragesWithThePreviousForceFile) {
  Exchange x;
  const std::int32_t list[4] = {5, 1, 6, 2};
  double f1[6] = {1, 2, 3, 4, 5, 6}, f2[6] = {3, 4, 5, 6, 7, 8};
  WRZFLA(x.units, list, 2, RMat(f1, 3, 2), 3, 2);
  EXPECT_EQ(read_file("ZFLUID"),
            "    2\n    5  0.10000D+01  0.20000D+01  0.30000D+01\n"
            "    6  0.40000D+01  0.50000D+01  0.60000D+01\n");
  WRZFLA(x.units, list, 2, RMat(f2, 3, 2), 3, 2);
  EXPECT_EQ(read_file("ZFLUID"),
            "    2\n    5  0.20000D+01  0.30000D+01  0.40000D+01\n"
            "    6  0.50000D+01  0.60000D+01  0.70000D+01\n");
  WRZFLL(x.units, list, 2, RMat(f2, 3, 2), 3, 2);
  EXPECT_EQ(read_file("ZFLUID"),
            "    2\n    5  0.30000D+01  0.40000D+01  0.50000D+01\n"
            "    6  0.60000D+01  0.70000D+01  0.80000D+01\n");
}

// A structural node number of six digits would reach the structural code as
// five asterisks: the run stops with a message and no force file is written.
TEST(WRZFLL, StructuralNodeNumbersBeyondFiveColumnsStopTheRun) {
  Exchange x;
  const std::int32_t list[4] = {5, 1, 100000, 2};
  double f[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_THROW(WRZFLL(x.units, list, 2, RMat(f, 3, 2), 3, 2), RunStop);
  EXPECT_NE(x.screen.str().find("ZFLUID: INTERFACE ITEM 2: STRUCTURAL NODE 100000 DOES NOT FIT"),
            std::string::npos)
      << x.screen.str();
  EXPECT_FALSE(std::filesystem::exists("ZFLUID"));
}

// ------------------------------------------------------------------ node update

// A structural database of records of 16 bytes: the structural node table
// from record 2 (coordinates, then the equation table from the record after
// them), then the data sets of table entries 52, 55, 59 and 87.
struct Database {
  static constexpr int NNSOLD = 3, NQSOLD = 4;
  long next = 2;  // next free record
  std::array<int, 88> entry{};

  template <class T>
  long put(Units& u, const std::vector<T>& v) {
    const long first = next;
    const std::size_t per = IRECL / sizeof(T);
    for (std::size_t at = 0; at < v.size(); at += per) {
      std::vector<T> rec(per, T{});
      for (std::size_t j = 0; j < per && at + j < v.size(); ++j) rec[j] = v[at + j];
      u.write_direct(IUSOLD, next++, rec.data(), IRECL);
    }
    return first;
  }
};

// Fluid nodes 1..4; structural node 1 sits at fluid node 2, structural node 2
// at no fluid node, structural node 3 at fluid node 4.  The matching lists
// the items (2,2) and (4,4): the second item's structural node is row 3.
struct Update : Exchange {
  static constexpr int NP = 4;
  std::vector<double> gnode = std::vector<double>(2 * 11 * NP, 0.0);
  std::vector<double> cord{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0.5};
  std::vector<double> ccord = std::vector<double>(3 * NP, 7.0);
  Database db;

  explicit Update(bool table1 = true) {
    sw.fsi.IUSOLD = IUSOLD;
    sw.fsi.IRECL = IRECL;
    sw.fsi.IXSOLD = 100;
    sw.fsi.NNSOLD = Database::NNSOLD;
    sw.fsi.NQSOLD = Database::NQSOLD;
    sw.fsi.IDSEL = 1;
    units.open(IUSOLD, "SOLID.DB", Access::Direct, true, IRECL);
    // XSOLD(3,3) node fastest, IDSOL(3,6) node fastest.
    const long l1 = db.put<double>(units, {1, 5, 0, 0, 5, 1, 0, 5, 0.5});
    db.put<std::int32_t>(units, {1, 3, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    table(1, table1 ? static_cast<int>(l1) : 0);
    table(52, static_cast<int>(db.put<double>(units, {0.5, 0.6, 9, 0.8})));
    table(55, static_cast<int>(db.put<double>(units, {1, 2, 9, 4})));
    table(59, static_cast<int>(db.put<double>(units, {0.1, 0.2, 9, 0.4})));
    table(87, static_cast<int>(db.put<double>(units, {-0.1, -0.2, 9, -0.4})));
    pair_list({{2, 2}, {4, 4}});
    for (double& g : gnode) g = 3.0;
  }
  void table(int k, int rec) { work.word(k * sw.fsi.IXSOLD) = rec; }
  void run(int NSTAC, int NETIP = 3) {
    RDSOLD(units, work, sw, RArr3(gnode.data(), 2, 11, NP), NETIP, NSTAC, 0.1,
           RMat(ccord.data(), 3, NP), RMat(cord.data(), 3, NP), NP, LMAX, work.ntot(), 56);
  }
  double X(int k, int n) const { return ccord[3 * (n - 1) + k - 1]; }
  double V(int k, int n) const { return gnode[1 + 2 * ((k - 1) + 11 * (n - 1))]; }
};

TEST(RDSOLD, MovesInterfaceNodesByTheStructuralDisplacements) {
  struct Case {
    int NSTAC, IDSEL;
    std::array<double, 4> U;  // the displacement vector that applies
  };
  const Case cases[] = {{0, 1, {0.1, 0.2, 9, 0.4}},
                        {1, 1, {0.5, 0.6, 9, 0.8}},
                        {0, 0, {-0.1, -0.2, 9, -0.4}},
                        {1, 0, {-0.1, -0.2, 9, -0.4}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.NSTAC) + std::to_string(k.IDSEL));
    Update x;
    x.sw.fsi.IDSEL = k.IDSEL;
    const std::int64_t before = x.LMAX;
    x.run(k.NSTAC);
    EXPECT_GT(x.LMAX, before + 2 * 2 + 9 * 2 + 6 * 2 + 3 * 4 + 4 * 4);
    const bool tr = k.NSTAC == 0;
    // Fluid node 2 = structural node 1: equations 1, 2 and none.
    EXPECT_DOUBLE_EQ(x.X(1, 2), 1.0 + k.U[0]);
    EXPECT_DOUBLE_EQ(x.X(2, 2), 0.0 + k.U[1]);
    EXPECT_EQ(x.X(3, 2), 0.0);
    EXPECT_EQ(x.V(1, 2), tr ? 1.0 : 3.0);
    EXPECT_EQ(x.V(2, 2), tr ? 2.0 : 3.0);
    EXPECT_EQ(x.V(3, 2), tr ? 0.0 : 3.0);
    // Fluid node 4 = structural node 3 (not row 2): equations none, 4, none.
    EXPECT_EQ(x.X(1, 4), 0.0);
    EXPECT_DOUBLE_EQ(x.X(2, 4), 1.0 + k.U[3]);
    EXPECT_EQ(x.X(3, 4), 0.5);
    EXPECT_EQ(x.V(2, 4), tr ? 4.0 : 3.0);
    EXPECT_EQ(x.V(1, 4), tr ? 0.0 : 3.0);
    // Nodes outside the interface are untouched.
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(x.X(c, 1), 7.0);
      EXPECT_EQ(x.X(c, 3), 7.0);
      EXPECT_EQ(x.V(c, 3), 3.0);
    }
  }
}

// Absent data sets: a displacement entry of 1 or less sends the interface
// nodes back to their reference positions; without the node table no item
// has a structural node and nothing moves.
TEST(RDSOLD, AbsentDataSets) {
  {
    Update x;
    x.table(59, 1);
    x.table(55, 0);
    x.run(0);
    EXPECT_EQ(x.X(1, 2), 1.0);
    EXPECT_EQ(x.X(2, 2), 0.0);
    EXPECT_EQ(x.X(2, 4), 1.0);
    EXPECT_EQ(x.V(1, 2), 0.0);
  }
  {
    Update x(false);
    x.run(0);
    for (double v : x.ccord) EXPECT_EQ(v, 7.0);
    for (double v : x.gnode) EXPECT_EQ(v, 3.0);
  }
}

// The record counter ends at the last record read; in two dimensions only
// two components move.
TEST(RDSOLD, RecordCounterAndPlaneComponents) {
  Update x;
  x.ccord[3 * 3 + 2] = 7.0;
  x.run(0, 22);
  EXPECT_EQ(x.sw.fsi.IRSOLD, 17);  // entry 59 holds records 16 and 17
  EXPECT_DOUBLE_EQ(x.X(2, 4), 1.4);
  EXPECT_EQ(x.X(3, 4), 7.0);
}

TEST(MVFSIN, ItemsTakeTheRowsOfTheirOrderAndRowsBeyondTheTableAreSkipped) {
  const std::int32_t list[6] = {2, 2, 1, 1, 3, 3};
  const std::int32_t idsol[12] = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // IDSOL(2,6)
  const double usold[2] = {0.5, 0.25}, vsold[2] = {5, 6};
  std::vector<double> cord(9, 1.0), ccord(9, 7.0), gnode(2 * 11 * 3, 3.0);
  MVFSIN(list, RArr3(gnode.data(), 2, 11, 3), idsol, vsold, usold, RMat(ccord.data(), 3, 3),
         RMat(cord.data(), 3, 3), 3, 2, 2, 3, 0, 3);
  EXPECT_EQ(ccord[3], 1.5);   // node 2, x: equation 1
  EXPECT_EQ(ccord[4], 1.25);  // node 2, y: equation 2
  EXPECT_EQ(ccord[5], 1.0);   // node 2, z: no equation
  EXPECT_EQ(ccord[0], 1.0);   // node 1 (row 2): no equations
  EXPECT_EQ(ccord[6], 7.0);   // node 3: row 3 is beyond the table
  EXPECT_EQ(gnode[1 + 2 * 11], 5.0);
}

}  // namespace
}  // namespace flowfe
