// Messages and stops of the hexahedral kernel and the mesh check: what the
// analyst sees on the screen and in the listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "elements/geometry/hex_kernel.hpp"
#include "elements/geometry/mesh_geometry.hpp"
#include "hex_fixture_support.hpp"

namespace flowfe {
namespace {

using testing::Vec3;

struct Console {
  TempDir dir;
  std::ostringstream screen;
  std::istringstream keyboard;
  Units units;
  Console() {
    units.set_console(&screen, &keyboard);
    units.open(56, "run.lst");
  }
  std::string listing() {
    units.close(56);
    return read_file("run.lst");
  }
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Nodes 1-4 swapped with 5-8: DET = -1.  The message names the element and
// lists its nodes; every output of the call is zero, so nothing of the
// previous (good) point survives into the caller's sums.
TEST(HexKernelMessages, NegativeDeterminantReportsAndZeroesTheOutputs) {
  Console c;
  const auto good = testing::make_xyzel([](const Vec3& x) { return x; });
  const auto mirrored = testing::make_xyzel([](const Vec3& x) {
    return Vec3{x[0], x[1], -x[2]};
  });
  const auto uel = testing::make_uel(
      good, 8,
      [](const Vec3& x) {
        return Vec3{x[0], 2 * x[1], x[2] + 1};
      },
      [](const Vec3& x) { return x[0]; });
  std::vector<std::int32_t> nel(9 * 3, 0);
  for (int k = 1; k <= 8; ++k) nel[static_cast<std::size_t>(9 * 2 + k - 1)] = 40 + k;
  HexPointIn in;
  in.R = 0.1, in.S = 0.2, in.T = -1.0;
  in.KFIX = 3;
  in.XYZEL = good.data();
  in.UEL = uel.data();
  in.NBREL = 3;
  in.NEL = IMat(nel.data(), 9, 3);
  HexPointOut out;
  SHPH21(c.units, in, out);
  ASSERT_NEAR(out.DET, 1.0, 1e-14);
  in.XYZEL = mirrored.data();
  SHPH21(c.units, in, out);

  EXPECT_EQ(out.DET, 0.0);
  for (double v : out.SHF) EXPECT_EQ(v, 0.0);
  for (double v : out.SHFP) EXPECT_EQ(v, 0.0);
  for (double v : out.SHD3) EXPECT_EQ(v, 0.0);
  for (double v :
       {out.VX, out.VY, out.VZ, out.DVXDX, out.DVYDY, out.DVZDZ, out.DVXDY, out.DTDX, out.DA,
        out.ANX, out.ANY, out.ANZ, out.WSRATE[0], out.WSRATE[1], out.WSRATE[2]})
    EXPECT_EQ(v, 0.0);

  EXPECT_NE(c.screen.str().find("DETERMINANTE LESS THEN ZERO FOR ELEMENT"), std::string::npos);
  const std::string lst = c.listing();
  EXPECT_EQ(count(lst, "DETERMINANTE LESS THEN ZERO FOR ELEMENT"), 1);
  EXPECT_EQ(count(lst, "DETERMINANTE= "), 1);
  EXPECT_EQ(count(lst, "NODES  COORDINATES"), 1);
  // Node 1 of the mirrored cube: (1, 1, -1), in D13.5 and F10.6.
  EXPECT_NE(lst.find("   41  0.10000D+01  0.10000D+01 -0.10000D+01"), std::string::npos) << lst;
  EXPECT_NE(lst.find("   41  1.000000  1.000000 -1.000000"), std::string::npos) << lst;
  EXPECT_NE(lst.find("   48"), std::string::npos);
}

// A cube of edge 1e-5 has DET = (0.5e-5)^3 = 1.25e-16 in the reference cube
// of edge 2: a small element, not a flat one.  It keeps its point (the
// derivatives scale as 1/h) and no message is written; a flat one of the
// same size is still reported.
TEST(HexKernelMessages, SmallElementIsNoDegenerateOne) {
  Console c;
  const double h = 0.5e-5;
  const auto tiny = testing::make_xyzel([h](const Vec3& x) {
    return Vec3{h * x[0], h * x[1], h * x[2]};
  });
  const auto flat = testing::make_xyzel([h](const Vec3& x) {
    return Vec3{h * x[0], h * x[1], 0.0};
  });
  const auto uel = testing::make_uel(
      tiny, 8, [](const Vec3& x) { return x; }, [](const Vec3& x) { return x[0]; });
  std::vector<std::int32_t> nel(9, 0);
  HexPointIn in;
  in.R = 0.1, in.S = 0.2, in.T = 0.3;
  in.XYZEL = tiny.data();
  in.UEL = uel.data();
  in.NBREL = 1;
  in.NEL = IMat(nel.data(), 9, 1);
  HexPointOut out;
  SHPH21(c.units, in, out);
  EXPECT_NEAR(out.DET, h * h * h, 1e-30);
  EXPECT_NEAR(out.shd3(1, 1), 0.125 * (1 + in.S) * (1 + in.T) / h, 1e-6 / h);
  EXPECT_EQ(c.screen.str().find("DETERMINANTE"), std::string::npos) << c.screen.str();
  in.XYZEL = flat.data();
  SHPH21(c.units, in, out);
  EXPECT_EQ(out.DET, 0.0);
  EXPECT_NE(c.screen.str().find("DETERMINANTE LESS THEN ZERO FOR ELEMENT"), std::string::npos);
}

// A face whose area factor is at most 1e-15 while the volume Jacobian is
// still positive: the face r = +1 shrunk to 1e-8 by 1e-8, the element long
// in x.  English and Serbian texts go to the screen and the listing; any
// other language prints nothing; the run stops in every case.
TEST(HexKernelMessages, FlattenedFaceStopsTheRun) {
  auto taper = [](const Vec3& xi) {
    const double h = (1 + xi[0]) / 2 * 1e-8 + (1 - xi[0]) / 2;
    return Vec3{100 * xi[0], xi[1] * h, xi[2] * h};
  };
  const auto xyzel = testing::make_xyzel(taper);
  const std::array<double, 92> uel{};
  struct Row {
    int lang;
    const char* text;
  };
  for (const Row& row :
       {Row{1, " ** ERROR **: JACOBIAN EQUAL OR LESS THEN ZERO FOR ELEMENT No.    7"},
        Row{0, " ** GRESKA **: JAKOBIJAN JEDNAK ILI MANJI OD NULE ZA ELEMENT No.    7"},
        Row{2, nullptr}}) {
    Console c;
    HexPointIn in;
    in.R = 1.0;
    in.KFIX = 1;
    in.XYZEL = xyzel.data();
    in.UEL = uel.data();
    in.NBREL = 7;
    in.LANG = row.lang;
    HexPointOut out;
    try {
      SHPH21(c.units, in, out);
      FAIL() << "no stop";
    } catch (const RunStop& s) {
      EXPECT_NE(s.status, 0);
    }
    const std::string lst = c.listing();
    if (row.text == nullptr) {
      EXPECT_EQ(lst, "");
      EXPECT_EQ(c.screen.str(), "");
      continue;
    }
    for (const std::string& where : {lst, c.screen.str()}) {
      EXPECT_NE(where.find(row.text), std::string::npos) << where;
      EXPECT_NE(
          where.find(
              "\n         KFIX=    1\n            R=   1.00000\n            S=   0.00000\n"),
          std::string::npos)
          << where;
      EXPECT_NE(where.find("\n          DET=   0.00000"), std::string::npos) << where;
    }
  }
}

TEST(HexangMessages, AnglesOfAUnitCubeThenTheRunEnds) {
  Console c;
  auto mesh = testing::make_hex_row(1, 8);
  try {
    HEXANG(c.units, mesh.CORD(), mesh.NEL(), 3, 1, 8, 1, 56);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_EQ(s.status, 0);
  }
  const std::string lst = c.listing();
  EXPECT_EQ(count(lst, "ELEMENT NUMBER: "), 2);
  EXPECT_EQ(count(lst, "ANGLE("), 8);
  EXPECT_EQ(count(lst, "1.57079632679"), 8) << lst;
  EXPECT_EQ(count(lst, "THE CORRECTION FOR JACOBIAN"), 0);
}

TEST(HexangMessages, StraightCornerIsFlagged) {
  Console c;
  auto mesh = testing::make_hex_row(1, 8);
  // Move local node 2 of the top face onto the line between nodes 1 and 3's
  // neighbours: node 2 to the middle of nodes 1 and 3 gives an angle of pi.
  const int n1 = mesh.NEL()(1, 1), n2 = mesh.NEL()(2, 1), n3 = mesh.NEL()(3, 1);
  for (int j = 1; j <= 3; ++j)
    mesh.CORD()(j, n2) = 0.5 * (mesh.CORD()(j, n1) + mesh.CORD()(j, n3));
  EXPECT_THROW(HEXANG(c.units, mesh.CORD(), mesh.NEL(), 3, 1, 8, 1, 56), RunStop);
  const std::string lst = c.listing();
  EXPECT_EQ(count(lst, "THE CORRECTION FOR JACOBIAN 3D FINITE ELEMENT WAS DONE ON ELEMENT : "),
            1);
  EXPECT_EQ(count(lst, "=========================================="), 2);
}

TEST(HexangMessages, ZeroEdgeStopsWithItsMessage) {
  Console c;
  auto mesh = testing::make_hex_row(1, 8);
  const int n5 = mesh.NEL()(5, 1), n6 = mesh.NEL()(6, 1);
  for (int j = 1; j <= 3; ++j) mesh.CORD()(j, n6) = mesh.CORD()(j, n5);
  try {
    HEXANG(c.units, mesh.CORD(), mesh.NEL(), 3, 1, 8, 1, 56);
    FAIL() << "no stop";
  } catch (const RunStop& s) {
    EXPECT_NE(s.status, 0);
  }
  const std::string screen = c.screen.str();
  EXPECT_NE(screen.find("NODE(1) = "), std::string::npos);
  EXPECT_NE(screen.find("THE EDGE OF 3D ELEMENT IS EQUAL ZERO ?"), std::string::npos);
  // The top face was checked and printed before the bottom face failed.
  EXPECT_EQ(count(c.listing(), "ANGLE("), 4);
}

}  // namespace
}  // namespace flowfe
