// Wall-face input and boundary-card tools (RDFACE, RDPTID, SORTEQ, WRBCOX).
#include <gtest/gtest.h>

#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "motion/wall_faces.hpp"
#include "motion_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::NodalArrays;
using testing::QuietUnits;

// Owns the storage that the wall-face routines fill. Coordinates start at -1 so that nodes the
// reader never touches stay visible. The face table holds five entries per face (the face number,
// then four nodes), and IDMSH holds four rows per node. The accessors wrap the vectors again on
// each call, so the tests can read results straight from the vectors.
struct FaceArrays {
  explicit FaceArrays(int np, int nfaces = 4)
      : xyz(3 * np, -1.0), faces(5 * nfaces, 0), idmsh(4 * np, 0), np_(np), nf_(nfaces) {}
  RMat XYZ() { return RMat(xyz.data(), 3, np_); }
  IMat FACES() { return IMat(faces.data(), 5, nf_); }
  IMat IDMSH() { return IMat(idmsh.data(), 4, np_); }
  std::vector<double> xyz;
  std::vector<std::int32_t> faces, idmsh;
  int np_, nf_;
  // NF starts at -1 and YMIN and YMAX at 0, so a reader that never sets them fails the checks.
  int NF = -1;
  double YMIN = 0, YMAX = 0;
};

// Node 3 belongs to both faces: it keeps the coordinates of the second.
TEST(Rdface, ReadsFacesNodesAndTheirHeightRange) {
  TempDir dir;
  write_file("Faces1.txt", "11 1 2 3 4\n 12, 3, 5, 6, 7\n");
  // Face 12 lists node 3 first with (9, 9, 9), overwriting face 11's (1, 1, 0). Its fourth node,
  // 7, gets (2, 2.5, 0) from the continuation line.
  write_file("Faces_koordinate.txt",
             "11 0 0.5 0  1 0.25 0  1 1 0  0 1 0\n"
             "12 9 9 9 2 -0.5 0 2 3 0\n 2 2.5 0\n");  // a record over two lines
  FaceArrays f(8);
  QuietUnits q;
  RDFACE(q.units, f.XYZ(), f.FACES(), f.NF, f.IDMSH(), f.YMIN, f.YMAX);
  EXPECT_EQ(f.NF, 2);
  EXPECT_EQ(std::vector<std::int32_t>(f.faces.begin(), f.faces.begin() + 10),
            (std::vector<std::int32_t>{11, 1, 2, 3, 4, 12, 3, 5, 6, 7}));
  RMat X = f.XYZ();
  // X(2,1) = 0.5 is the y of face 11's first triple (0, 0.5, 0). YMAX = 9 comes from node 3's
  // overwritten y, and YMIN = -0.5 from node 5.
  EXPECT_EQ(X(2, 1), 0.5);
  EXPECT_EQ(X(1, 3), 9.0);  // the last face's coordinates
  EXPECT_EQ(X(2, 7), 2.5);
  EXPECT_EQ(X(1, 8), -1.0);  // not a face node
  EXPECT_EQ(f.YMIN, -0.5);
  EXPECT_EQ(f.YMAX, 9.0);
  // Each node named by a face (1 to 7) is marked 1 in row 4; node 8 keeps 0.
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(f.IDMSH()(4, n), n == 8 ? 0 : 1) << n;
  // The reader must leave both of its input units closed.
  EXPECT_FALSE(q.units.is_open(87));
  EXPECT_FALSE(q.units.is_open(88));
}

TEST(Rdface, EmptyFilesReadNoFace) {
  TempDir dir;
  write_file("Faces1.txt", "");
  write_file("Faces_koordinate.txt", "");
  FaceArrays f(4);
  QuietUnits q;
  RDFACE(q.units, f.XYZ(), f.FACES(), f.NF, f.IDMSH(), f.YMIN, f.YMAX);
  EXPECT_EQ(f.NF, 0);
  // With no face the range keeps the reader's starting values, 1e10 and -1e10, inverted.
  EXPECT_EQ(f.YMIN, 1e10);
  EXPECT_EQ(f.YMAX, -1e10);
  EXPECT_EQ(f.idmsh, std::vector<std::int32_t>(16, 0));
}

// The coordinates of a face whose node list is missing are not placed on the
// previous face's nodes: the shorter file ends the faces.
TEST(Rdface, TheShorterFileEndsTheFaces) {
  TempDir dir;
  write_file("Faces1.txt", "1 1 2 3 4\n");
  write_file("Faces_koordinate.txt", "1 0 0 0 1 0 0 1 1 0 0 1 0\n2 5 5 5 5 5 5 5 5 5 5 5 5\n");
  FaceArrays f(4);
  QuietUnits q;
  RDFACE(q.units, f.XYZ(), f.FACES(), f.NF, f.IDMSH(), f.YMIN, f.YMAX);
  EXPECT_EQ(f.NF, 1);
  EXPECT_EQ(f.XYZ()(1, 1), 0.0);
  // Only face 1 is read, so YMAX is 1, not the 5 of the unmatched coordinate record.
  EXPECT_EQ(f.YMAX, 1.0);
}

TEST(Rdface, RefusesWhatTheArraysCannotHold) {
  struct Case {
    const char* faces;
    int np, nfaces;
  };
  // The first case names node 9 when there are only 8 nodes. The second has two faces but room for
  // only one.
  for (Case k : {Case{"1 1 2 3 9\n", 8, 4}, Case{"1 1 2 3 4\n2 1 2 3 4\n", 8, 1}}) {
    TempDir dir;
    write_file("Faces1.txt", k.faces);
    write_file("Faces_koordinate.txt", "1 0 0 0 0 0 0 0 0 0 0 0 0\n2 0 0 0 0 0 0 0 0 0 0 0 0\n");
    FaceArrays f(k.np, k.nfaces);
    QuietUnits q;
    EXPECT_THROW(RDFACE(q.units, f.XYZ(), f.FACES(), f.NF, f.IDMSH(), f.YMIN, f.YMAX), RunStop)
        << k.faces;
  }
  // Only Faces1.txt is written, so the coordinate file is missing.
  TempDir dir;  // a missing file
  write_file("Faces1.txt", "");
  FaceArrays f(4);
  QuietUnits q;
  EXPECT_THROW(RDFACE(q.units, f.XYZ(), f.FACES(), f.NF, f.IDMSH(), f.YMIN, f.YMAX), RunStop);
}

TEST(Rdptid, DrivesTheListedNodes) {
  TempDir dir;
  write_file("Pripadajuce_tacke_ID.txt", "2 0.1 0.2 0.3\n3 1 1 1\n2, -0.5, 0, 0.25\n");
  NodalArrays a(4);
  for (int n = 1; n <= 4; ++n) a.place(n, n, 2.0 * n, 3.0 * n);
  // Node 4 is never listed, so its 99 must survive.
  a.CCORD()(1, 4) = 99.0;
  std::vector<std::int32_t> idmsh(16, 0);
  QuietUnits q;
  RDPTID(q.units, a.CCORD(), a.CORD(), IMat(idmsh.data(), 4, 4));
  RMat C = a.CCORD();
  // Node 2 is listed twice. Only the last displacement (-0.5, 0, 0.25) is added to CORD's (2, 4,
  // 6), giving (1.5, 4, 6.25); the first one is dropped.
  EXPECT_DOUBLE_EQ(C(1, 2), 1.5);  // only the last displacement, from CORD
  EXPECT_DOUBLE_EQ(C(2, 2), 4.0);
  EXPECT_DOUBLE_EQ(C(3, 2), 6.25);
  EXPECT_DOUBLE_EQ(C(1, 3), 4.0);
  EXPECT_EQ(C(1, 4), 99.0);
  // Row 4 of the listed nodes 2 and 3 becomes -1 (flat indices 7 and 11).
  EXPECT_EQ(idmsh, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, 0}));
  EXPECT_FALSE(q.units.is_open(87));
}

TEST(Sorteq, NumbersOneFieldByDecreasingKey) {
  NodalArrays a(5);
  const double y[5] = {1.0, 4.0, 2.0, 4.0, 3.0};
  for (int n = 1; n <= 5; ++n) a.place(n, 0.0, 10.0 * n, 0.0);
  IMat ID = a.ID();
  for (int n = 1; n <= 5; ++n) {
    ID(2, n) = n == 5 ? 0 : 1;  // node 5 has no equation in field 2
    ID(1, n) = 10 + n;
  }
  NodalArrays keys(5);
  for (int n = 1; n <= 5; ++n) keys.CORD()(2, n) = y[n - 1];
  SORTEQ(ID, a.CORD(), 5, 2, keys.CORD());
  // Order by key: node 2 (4), node 4 (4, equal: stays after 2), node 5 (3),
  // node 3 (2), node 1 (1); node 5 is skipped.
  EXPECT_EQ(ID(2, 2), 1);
  EXPECT_EQ(ID(2, 4), 2);
  EXPECT_EQ(ID(2, 3), 3);
  EXPECT_EQ(ID(2, 1), 4);
  EXPECT_EQ(ID(2, 5), 0);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(ID(1, n), 10 + n);
    // Field 1 and row 11 must come through the numbering unchanged.
    EXPECT_EQ(ID(11, n), 0);
    EXPECT_EQ(keys.CORD()(2, n), 10.0 * n);
  }
}

TEST(Wrbcox, WritesTheCardsAndEndsTheRun) {
  TempDir dir;
  NodalArrays a(2);
  a.place(1, 0.0, 0.0);
  a.place(2, 40.0, 40.0);
  {
    QuietUnits q;
    q.units.open(45, "CARDS.DAT");
    try {
      // WRBCOX writes a heading and one card per node to unit 45. It then ends the run with a
      // RunStop whose status is 0, so returning normally is a failure.
      WRBCOX(q.units, a.CORD(), 2, 45);
      FAIL() << "the run goes on";
    } catch (const RunStop& s) {
      EXPECT_EQ(s.status, 0);
    }
    // The units are closed before the file is read back, so the cards are complete on disk.
    q.units.close_all();
  }
  EXPECT_EQ(read_file("CARDS.DAT"),
            " BOUNDARY CONDITIONS Ox-LDL \n"
            "    1    6    6  0.99990E-03\n"
            "    2    6    6  0.10201E-02\n");
}

}  // namespace
}  // namespace flowfe
