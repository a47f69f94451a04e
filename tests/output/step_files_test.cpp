#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/run_stop.hpp"
#include "core/switches.hpp"
#include "core/test_dir_support.hpp"
#include "core/units.hpp"
#include "driver/run.hpp"
#include "mesh_fixture_support.hpp"
#include "output/results_unv.hpp"
#include "output/step_files.hpp"

namespace flowfe {
namespace {

using test::Fixture;

// A run of nsteps steps of one period whose steps write their results as the
// driver does (STAGP1 at the print steps); with stop_after it ends by a fatal
// stop in the step after the given one writes.  `answers` are the console
// lines; the screen text is left in `screen_text` when given.
int run_steps(Fixture& f, int nprint, int ivtk, int nsteps, int stop_after,
              const std::string& answers = "", std::string* screen_text = nullptr,
              int indldl = 0) {
  Stages s;
  s.input = [&](Run& run, std::int64_t lint, std::int64_t, std::int64_t& lmax) {
    Work& w = run.work;
    const std::int64_t ldt = WALLOC(run.units, lmax, 1, 2, w.ntot(), IIZLAZ);
    const std::int64_t lnk = WALLOC(run.units, lmax, 1, 1, w.ntot(), IIZLAZ);
    w.reals(ldt)[0] = 0.5;
    w.ints(lnk)[0] = nsteps;
    w.ints(lint)[0] = static_cast<std::int32_t>(ldt);
    w.ints(lint)[1] = static_cast<std::int32_t>(lnk);
    w.ints(lint)[35] = 1;
    run.units.open(IIZLAZ, "run.lst");
    run.units.open(IGRAF, "run.unv");
    run.sw.NPRINT = nprint;
    run.sw.IVTK = ivtk;
    run.sw.INDLDL = indldl;
    run.sw.LANG = 1;
  };
  s.step = [&](Run& run, int, std::int64_t, double time, int kkorak) {
    if (stop_after > 0 && kkorak == stop_after + 1) {
      run.units.write_list(SCREEN, {"FATAL"});
      stop_run("test");
    }
    if (nprint != 0 && kkorak % nprint != 0) return;
    Stagp1Args a = f.args(kkorak, time);
    a.mesh.unv_mesh = [](Units& u, int iu) {
      u.write(iu, "(I6)", {-1});
      u.write(iu, "(I6)", {15});
      u.write(iu, "(I6)", {-1});
    };
    int iunit = IGRAF;
    STAGP1(run.units, run.sw, a, iunit);
    EXPECT_EQ(iunit, nprint != 0 || ivtk == 1 ? ISTEPF : IGRAF);
    EXPECT_FALSE(run.units.is_open(ISTEPF));  // closed whole at the end of the step
  };
  Run run(200000);
  std::ostringstream screen;
  std::istringstream keys(answers);
  run.units.set_console(&screen, &keys);
  const int status = MAINPR(run, s);
  if (screen_text) *screen_text = screen.str();
  return status;
}

std::vector<std::string> files_here() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StepFiles, EveryThirdStepHasACompleteFileAlsoAfterAFatalStop) {
  Fixture f = test::make_mesh(2, 4, {test::quad_shape(4)});
  for (int stop_after : {0, 9}) {
    TempDir dir;
    const int status = run_steps(f, 3, 0, stop_after ? 12 : 9, stop_after);
    EXPECT_EQ(status, stop_after ? 1 : 0);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"ZUVE0003.UNV", "ZUVE0006.UNV",
                                                      "ZUVE0009.UNV", "run.lst", "run.unv"}));
    for (int k : {3, 6, 9}) {
      const auto l = test::lines_of(read_file(step_file_name(k, 0)));
      // the mesh, then 12 datasets of 19 lines except dataset 57 (16 lines)
      ASSERT_EQ(l.size(), 3u + 11u * 19u + 16u) << k;
      EXPECT_EQ(l[3], "    -1");
      EXPECT_EQ(l[9], "LOAD CASE         :" + std::string(9, ' ') + std::to_string(k));
      EXPECT_EQ(l.back(), "    -1");
    }
    EXPECT_EQ(read_file("run.unv"), "");
  }
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A second run in the folder of a first one asks once, before its first step,
// whether the first run's series may go, saying how many files it has: "N"
// (or no answer at all) stops it with the files untouched, ENTER removes the
// whole series, also the files the new run would not write, so that a
// shorter rerun leaves only its own step files (a mixed series would read as
// one).
TEST(StepFiles, EarlierSeriesIsRemovedWholeOnlyAfterOneQuestion) {
  Fixture f = test::make_mesh(2, 4, {test::quad_shape(4)});
  TempDir dir;
  ASSERT_EQ(run_steps(f, 3, 0, 9, 0), 0);
  write_file("ZUVE0006.UNV", "EARLIER\n");
  write_file("Pressure.pos", "EARLIER\n");
  const std::string question = "ZUVEnnnn FILES OF AN EARLIER RUN EXIST";
  std::string screen;
  for (const char* refuse : {"N\n", ""}) {
    EXPECT_NE(run_steps(f, 3, 0, 9, 0, refuse, &screen), 0) << refuse;
    EXPECT_EQ(count_of(screen, question), 1u) << screen;
    EXPECT_NE(screen.find("4 FILES OF THE EARLIER SERIES (.UNV, .vtk, .pos), FROM Pressure.pos"),
              std::string::npos)
        << screen;
    EXPECT_EQ(read_file("ZUVE0006.UNV"), "EARLIER\n");
    if (*refuse) {
      EXPECT_NE(read_file("run.lst").find("ZUVEnnnn FILES OF AN EARLIER RUN KEPT: RUN STOPPED"),
                std::string::npos);
    }
  }

  EXPECT_EQ(run_steps(f, 3, 0, 9, 0, "\n", &screen), 0);
  EXPECT_EQ(count_of(screen, question), 1u) << screen;
  EXPECT_EQ(test::lines_of(read_file("ZUVE0006.UNV")).size(), 3u + 11u * 19u + 16u);
  EXPECT_FALSE(std::filesystem::exists("Pressure.pos"));

  // The shorter rerun: steps 4 and 8 only, none of the earlier 3, 6, 9 left.
  EXPECT_EQ(run_steps(f, 4, 0, 8, 0, "\n", &screen), 0);
  EXPECT_EQ(count_of(screen, question), 1u) << screen;
  EXPECT_EQ(files_here(),
            (std::vector<std::string>{"ZUVE0004.UNV", "ZUVE0008.UNV", "run.lst", "run.unv"}));
}

TEST(StepFiles, NoPrintIntervalAppendsToTheGraphicsFile) {
  Fixture f = test::make_mesh(2, 4, {test::quad_shape(4)});
  TempDir dir;
  EXPECT_EQ(run_steps(f, 0, 0, 2, 0), 0);
  EXPECT_EQ(files_here(), (std::vector<std::string>{"run.lst", "run.unv"}));
  const auto l = test::lines_of(read_file("run.unv"));
  EXPECT_EQ(l.size(), 2u * (11u * 19u + 16u));
}

// Loads each VTK file named with VTK's legacy reader and prints its name,
// its points, its first velocity and the range of its cytokines.
const char* const VTK_LOAD = R"(import sys
from vtkmodules.vtkIOLegacy import vtkUnstructuredGridReader
for name in sys.argv[1:]:
    r = vtkUnstructuredGridReader()
    r.SetFileName(name)
    r.ReadAllScalarsOn()
    r.ReadAllVectorsOn()
    r.Update()
    pd = r.GetOutput().GetPointData()
    v = pd.GetArray("Velocities")
    c = pd.GetArray("Cytokines")
    print(name, r.GetOutput().GetNumberOfPoints(), v.GetTuple3(0)[0] if v else -1,
          c.GetRange()[1] if c else -1)
)";

// Without a print interval VTK results go to a file of their own at every
// step: after the universal-file mesh of the graphics file no reader would
// find them.  A transport run's files carry its fields besides; VTK's own
// reader (where installed) loads each file with its velocities.
TEST(StepFiles, NoPrintIntervalWritesVtkFilesOfTheirOwn) {
  Fixture f = test::make_mesh(3, 8, {test::hex_shape(8)});
  TempDir dir;
  EXPECT_EQ(run_steps(f, 0, 1, 3, 0, "", nullptr, 1), 0);
  EXPECT_EQ(files_here(), (std::vector<std::string>{"ZUVE0001.vtk", "ZUVE0002.vtk",
                                                    "ZUVE0003.vtk", "run.lst", "run.unv"}));
  EXPECT_EQ(read_file("run.unv"), "");
  const auto l = test::lines_of(read_file("ZUVE0002.vtk"));
  ASSERT_GT(l.size(), 18u);
  EXPECT_EQ(l[0], "# vtk DataFile Version 3.0");
  EXPECT_EQ(l[17], "POINT_DATA           8");
  // Field 8 (cytokines) of node n is 800 + n; field 10 (growth) 1000 + n.
  for (const char* field : {"SCALARS Cytokines float", "SCALARS AtherosclerosisGrowth float"}) {
    const auto at = std::find(l.begin(), l.end(), field);
    ASSERT_NE(at, l.end()) << field;
    EXPECT_EQ(*(at + 2), std::string(field).find("Cyto") != std::string::npos
                             ? "   8.010000000000E+02"
                             : "   1.001000000000E+03");
  }
  if (std::system("/usr/bin/python3 -c 'import vtkmodules.vtkIOLegacy' > /dev/null 2>&1") != 0)
    return;
  write_file("load.py", VTK_LOAD);
  ASSERT_EQ(std::system("/usr/bin/python3 load.py ZUVE0001.vtk ZUVE0003.vtk > loaded.txt 2>&1"),
            0);
  EXPECT_EQ(read_file("loaded.txt"), "ZUVE0001.vtk 8 101.0 808.0\nZUVE0003.vtk 8 101.0 808.0\n");
}

TEST(StepFiles, VtkStepFilesAreWholeFiles) {
  Fixture f = test::make_mesh(3, 8, {test::hex_shape(8)});
  TempDir dir;
  EXPECT_EQ(run_steps(f, 2, 1, 4, 3), 1);
  EXPECT_EQ(files_here(), (std::vector<std::string>{"ZUVE0002.vtk", "run.lst", "run.unv"}));
  const auto l = test::lines_of(read_file("ZUVE0002.vtk"));
  ASSERT_EQ(l.size(), 4u + 9u + 4u + 1u + 4u * 8u + 5u);
  EXPECT_EQ(l[0], "# vtk DataFile Version 3.0");
  EXPECT_EQ(l[3], "DATASET UNSTRUCTURED_GRID");
  EXPECT_EQ(l[4], "POINTS            8 float");
  EXPECT_EQ(l[13], "CELLS            1           9");
  EXPECT_EQ(l[14],
            " 8          4          5          6          7          0          1"
            "          2          3");
  EXPECT_EQ(l[15], "CELL_TYPES            1");
  EXPECT_EQ(l[16], "12");
  EXPECT_EQ(l[17], "POINT_DATA           8");
  EXPECT_EQ(l[18], "VECTORS Velocities float ");
  EXPECT_EQ(l[19], "   1.010000000000E+02   2.010000000000E+02   3.010000000000E+02");
  EXPECT_EQ(l[36], "SCALARS Pressures float");
  EXPECT_EQ(l[37], "LOOKUP_TABLE default");
  EXPECT_EQ(l[38], "   4.010000000000E+02");
  EXPECT_EQ(l.back(), "   8.000000000000E-02  -8.000000000000E-02   8.000000000000E-03");
}

}  // namespace
}  // namespace flowfe
