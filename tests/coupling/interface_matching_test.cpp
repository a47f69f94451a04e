// The interface matching stage on a tiny structural database and a fluid
// work-array image.
#include "coupling/interface_matching.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "core/run_stop.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"

namespace flowfe {
namespace {

constexpr int IUSOLD = 70, IRECL = 16, IUIMG = 80;

// Fluid nodes: 1 (0,0,0), 2 (1,0,0), 3 and 4 both at (1,1,0).  Their image:
// CTLHDR at word 1 (ICTRL at word 85), ID at word 153, CORD after it.
std::vector<double> fluid_image() {
  const int NP = 4;
  std::vector<std::int32_t> w(240, 0);
  w[2] = 85;                                   // CTLHDR(3): pointer of ICTRL
  const int LID = 153, LCORD = LID + 11 * NP;  // odd
  auto word = [&](int k) -> std::int32_t& { return w[k - 1]; };
  word(85 + 3 - 1) = LID;  // ICTRL(3), ICTRL(4), ICTRL(30)
  word(85 + 4 - 1) = LCORD;
  word(85 + 30 - 1) = NP;
  for (int n = 1; n <= NP; ++n)
    for (int k = 1; k <= 5; ++k) w[LID - 1 + 11 * (n - 1) + k - 1] = 10 * n + k;
  const double xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}};
  for (int n = 0; n < NP; ++n) std::memcpy(&w[LCORD - 1 + 6 * n], xyz[n], sizeof xyz[n]);
  std::vector<double> img(w.size() / 2);
  std::memcpy(img.data(), w.data(), w.size() * 4);
  return img;
}

struct Matching {
  TempDir dir;
  Work work{40000};
  Units units;
  std::ostringstream screen;
  std::istringstream keys;
  Switches sw;

  // Structural nodes at `xs` (x, y, z each), record table entry 1 = 2.
  explicit Matching(const std::vector<std::array<double, 3>>& xs) {
    units.set_console(&screen, &keys);
    const int NN = static_cast<int>(xs.size());
    sw.fsi.IUSOLD = IUSOLD;
    sw.fsi.IRECL = IRECL;
    sw.fsi.IXSOLD = 7;
    sw.fsi.NNSOLD = NN;
    work.word(7) = 2;
    std::vector<double> x(3 * NN);
    std::vector<std::int32_t> id(6 * NN, 0);
    for (int j = 0; j < NN; ++j) {
      for (int c = 0; c < 3; ++c) x[j + NN * c] = xs[j][c];
      id[j] = j + 1;  // IDSOL(j,1)
    }
    units.open(IUSOLD, "SOLID.DB", Access::Direct, true, IRECL);
    long rec = 2;
    auto put = [&](const void* data, std::size_t bytes) {
      for (std::size_t at = 0; at < bytes; at += IRECL) {
        char buf[IRECL] = {};
        std::memcpy(buf, static_cast<const char*>(data) + at,
                    std::min<std::size_t>(IRECL, bytes - at));
        units.write_direct(IUSOLD, rec++, buf, IRECL);
      }
    };
    put(x.data(), x.size() * 8);
    put(id.data(), id.size() * 4);
    const auto img = fluid_image();
    units.open(IUIMG, "FLUID.IMG", Access::Unformatted, true);
    WRITED(units, img.data(), static_cast<std::int64_t>(img.size()), IUIMG);
  }
  std::int64_t nimg() const { return static_cast<std::int64_t>(fluid_image().size()); }
  // The items of "ZIZUVI".
  std::vector<std::int32_t> items() {
    std::vector<double> v(sw.NFSI);
    units.rewind(sw.fsi.IUFSI);
    if (sw.NFSI > 0) READD(units, v.data(), sw.NFSI, sw.fsi.IUFSI);
    std::vector<std::int32_t> out(2 * v.size());
    std::memcpy(out.data(), v.data(), v.size() * 8);
    return out;
  }
};

// Coincidence is closer than 1e-10 in every coordinate; a structural node on
// a doubled fluid node gives two consecutive items, one on no fluid node none.
// The stage runs above a top of WORK other than 1.
TEST(MCHFSI, ListsCoincidentFluidNodesInStructuralOrder) {
  Matching m({{1, 1, 0}, {5, 5, 5}, {0, 0, 1e-10}, {1, 0, 0}, {0, 0, 5e-11}});
  MCHFSI(m.units, m.work, m.sw, 10001, IUIMG, m.nimg());
  EXPECT_EQ(m.sw.NFSI, 4);
  EXPECT_EQ(m.sw.fsi.IUFSI, 62);
  EXPECT_EQ(m.items(), (std::vector<std::int32_t>{3, 3, 4, 4, 2, 2, 1, 1}));
  EXPECT_EQ(read_file("CHECK"),
            "    1     1    0    0    0    0    0     1.000     1.000     0.000\n"
            "    2     2    0    0    0    0    0     5.000     5.000     5.000\n"
            "    3     3    0    0    0    0    0     0.000     0.000     0.000\n"
            "    4     4    0    0    0    0    0     1.000     0.000     0.000\n"
            "    5     5    0    0    0    0    0     0.000     0.000     0.000\n");
  EXPECT_EQ(read_file("CHECKF"),
            "    1    11   12   13   14   15     0.000     0.000     0.000\n"
            "    2    21   22   23   24   25     1.000     0.000     0.000\n"
            "    3    31   32   33   34   35     1.000     1.000     0.000\n"
            "    4    41   42   43   44   45     1.000     1.000     0.000\n");
}

TEST(MCHFSI, NoCoincidentNodeGivesAnEmptyList) {
  Matching m({{2, 2, 2}});
  MCHFSI(m.units, m.work, m.sw, 1, IUIMG, m.nimg());
  EXPECT_EQ(m.sw.NFSI, 0);
  m.units.close_all();
  EXPECT_EQ(std::filesystem::file_size("ZIZUVI"), 0u);
  EXPECT_FALSE(read_file("CHECK").empty());
  EXPECT_FALSE(read_file("CHECKF").empty());
}

TEST(MCHFSI, StopsWhenWorkCannotHoldTheImage) {
  Matching m({{1, 0, 0}});
  EXPECT_THROW(MCHFSI(m.units, m.work, m.sw, m.work.ntot() - 100, IUIMG, m.nimg()), RunStop);
  EXPECT_NE(m.screen.str().find("NO MEMORY FOR SOLVING THE PROBLEM!!!"), std::string::npos);
}

}  // namespace
}  // namespace flowfe
