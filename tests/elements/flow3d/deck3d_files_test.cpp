// The files of whole runs on 3-D decks, read back as their readers would: the
// graphics file's mesh datasets of a 10-node tetrahedral deck, and the files a
// killed transient run leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "deck3d_support.hpp"

namespace flowfe::testing3d {
namespace {

// The universal-file datasets of a text: type and the lines between the
// opening "-1, type" and the closing -1.  `whole` is false when the text ends
// inside a dataset.
struct Datasets {
  std::vector<std::pair<int, std::vector<std::string>>> sets;
  bool whole = true;
};

Datasets datasets_of(const std::string& text) {
  Datasets d;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line != "    -1") continue;  // motion header lines before the first dataset
    std::string type;
    if (!std::getline(in, type)) {
      d.whole = false;
      break;
    }
    std::vector<std::string> body;
    bool closed = false;
    while (std::getline(in, line)) {
      if (line == "    -1") {
        closed = true;
        break;
      }
      body.push_back(line);
    }
    // A closing -1 that is not the last byte written is followed by a line end.
    d.whole = d.whole && closed;
    d.sets.emplace_back(std::atoi(type.c_str()), body);
  }
  if (!text.empty() && text.back() != '\n') d.whole = false;
  return d;
}

// Element records of a dataset 71: the header words and the node list.
struct Element {
  std::vector<int> head, nodes;
};

std::vector<Element> elements_of(const std::vector<std::string>& body) {
  std::vector<Element> out;
  for (std::size_t k = 0; k < body.size();) {
    Element e;
    std::istringstream h(body[k++]);
    for (int v; h >> v;) e.head.push_back(v);
    if (e.head.size() != 7u) break;
    while (static_cast<int>(e.nodes.size()) < e.head[6] && k < body.size()) {
      std::istringstream n(body[k++]);
      for (int v; n >> v;) e.nodes.push_back(v);
    }
    out.push_back(e);
  }
  return out;
}

// The graphics file of a 10-node tetrahedral deck with wall records on the
// outlet: elements in descriptor-118 order with every mid-side slot in the
// middle of its edge, and one three-node triangle record per wall face with
// the face's corners.
TEST(Deck3DFiles, TetrahedralGraphicsFileHoldsTrueElementsAndTriangleWalls) {
  Deck3Input s;
  s.title = "WALL RECORDS";
  s.kind = Kind::T10;
  s.nx = 1, s.ny = 2, s.nz = 1;
  s.bc = [](double, double y, double) {
    VelFix f;
    if (y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    f.vz = y;
    return f;
  };
  s.traction_face = [](double, double, double z) { return z == 1.0; };
  Mesh3 m = make_mesh(s);
  ASSERT_EQ(m.tractions.size(), 4u);
  for (auto& t : m.tractions) t.push_back(2);  // word 6: a wall face
  std::string unv;
  const Run3 r = run3(write_deck(s, m), [&](const std::filesystem::path& dir) {
    unv = testing::slurp(dir / "test.unv");
  });
  ASSERT_EQ(r.status, 0) << r.screen;
  const Datasets d = datasets_of(unv);
  ASSERT_TRUE(d.whole);
  ASSERT_GE(d.sets.size(), 4u);  // the mesh, then the results of the step
  EXPECT_EQ(d.sets[0].first, 15);
  EXPECT_EQ(d.sets[2].first, 71);
  EXPECT_EQ(d.sets[3].first, 71);

  // Descriptor 118: c1, m12, c2, m23, c3, m31, m14, m24, m34, c4.
  static constexpr int EDGES[6][3] = {{1, 0, 2}, {3, 2, 4}, {5, 4, 0},
                                      {6, 0, 9}, {7, 2, 9}, {8, 4, 9}};
  std::map<int, std::array<double, 3>> xyz;
  for (const std::string& line : d.sets[0].second) {
    std::istringstream in(line);
    int n, a, b, c;
    std::array<double, 3> p{};
    in >> n >> a >> b >> c >> p[0] >> p[1] >> p[2];
    xyz[n] = p;
  }
  const std::vector<Element> solids = elements_of(d.sets[2].second);
  ASSERT_EQ(solids.size(), m.elements.size());
  for (const Element& e : solids) {
    EXPECT_EQ(e.head[2], 118);
    ASSERT_EQ(e.nodes.size(), 10u);
    for (const auto& [mid, a, b] : EDGES)
      for (int q = 0; q < 3; ++q)
        EXPECT_NEAR(xyz.at(e.nodes[mid])[q], (xyz.at(e.nodes[a])[q] + xyz.at(e.nodes[b])[q]) / 2,
                    1e-5)
            << "element " << e.head[0] << " slot " << mid;
  }

  const std::vector<Element> walls = elements_of(d.sets[3].second);
  std::vector<std::vector<int>> expected = m.tractions;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& x, const auto& y) { return x[0] < y[0]; });
  ASSERT_EQ(walls.size(), expected.size());
  for (std::size_t k = 0; k < walls.size(); ++k) {
    EXPECT_EQ(walls[k].head, (std::vector<int>{expected[k][0], 27, 41, 1, 1, 8, 3}));
    EXPECT_EQ(walls[k].nodes, (std::vector<int>{expected[k][1], expected[k][2], expected[k][3]}));
  }
}

bool have_vtk() { return std::system("/usr/bin/python3 -c 'import vtk' > /dev/null 2>&1") == 0; }

// Loads every file named on the command line with VTK's legacy reader and
// prints "name points arrays tuples-of-each" or "name error".
const char* const VTK_LOAD = R"(import sys
import vtk
vtk.vtkObject.GlobalWarningDisplayOff()
for name in sys.argv[1:]:
    r = vtk.vtkUnstructuredGridReader()
    r.SetFileName(name)
    r.ReadAllScalarsOn()
    r.ReadAllVectorsOn()
    errors = []
    r.AddObserver("ErrorEvent", lambda o, e: errors.append(e))
    r.Update()
    g = r.GetOutput()
    if errors or g is None:
        print(name, "error")
        continue
    pd = g.GetPointData()
    print(name, g.GetNumberOfPoints(), pd.GetNumberOfArrays(),
          " ".join(str(pd.GetArray(a).GetNumberOfTuples()) for a in range(pd.GetNumberOfArrays())))
)";

// A transient run killed with SIGKILL after some print steps: every per-step
// file under its own name is whole (VTK's reader loads all its points and
// arrays), the steps before the last one all have theirs, at most the step in
// progress is left as a ".part" file, and the mesh datasets of the graphics
// file are whole.
TEST(Deck3DFiles, AKilledRunLeavesWholeFilesOnly) {
  Deck3Input s;
  s.title = "KILLED RUN";
  s.kind = Kind::T10;
  s.NSTAC = 0;
  s.NKORP = 20000;  // far more than it gets to do
  s.DT = 0.01;
  s.FZ = 1.0;
  s.MAXIT = 2;
  s.IVTK = 1;
  s.bc = free_slip_box;
  const Mesh3 m = make_mesh(s);

  std::string tmpl = (std::filesystem::temp_directory_path() / "flowfe-kill-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  std::ofstream(dir / "test.dat") << write_deck(s, m);
  std::ofstream(dir / "answers.txt") << "test.dat\n\n\n";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0 || !std::freopen("answers.txt", "r", stdin) ||
        !std::freopen("screen.txt", "w", stdout))
      _exit(127);
    execl(FLOWFE_BINARY, FLOWFE_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  auto step_files = [&](const char* ext) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string f = e.path().filename().string();
      if (f.rfind("ZUVE", 0) == 0 && f.size() > 4 && f.substr(f.size() - 4) == ext)
        names.push_back(f);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // Wait for three finished steps (at most two minutes), then kill.
  int status = 0;
  bool exited = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (step_files(".vtk").size() < 3 && std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << testing::slurp(dir / "screen.txt");

  const std::vector<std::string> done = step_files(".vtk");
  ASSERT_GE(done.size(), 3u);
  EXPECT_LE(step_files(".part").size(), 1u);
  for (std::size_t k = 0; k < done.size(); ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "ZUVE%04zu.vtk", k + 1);
    EXPECT_EQ(done[k], name);  // no earlier step is missing
  }
  if (have_vtk()) {
    std::ofstream(dir / "load.py") << VTK_LOAD;
    std::string cmd = "cd '" + dir.string() + "' && /usr/bin/python3 load.py";
    for (const std::string& f : done) cmd += " " + f;
    cmd += " > loaded.txt 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::istringstream in(testing::slurp(dir / "loaded.txt"));
    std::string line;
    std::size_t loaded = 0;
    while (std::getline(in, line)) {
      std::istringstream l(line);
      std::string name;
      long points = -1, arrays = -1;
      l >> name >> points >> arrays;
      EXPECT_EQ(points, m.NP) << line;
      EXPECT_EQ(arrays, 4) << line;
      for (long t; l >> t;) EXPECT_EQ(t, m.NP) << line;
      ++loaded;
    }
    EXPECT_EQ(loaded, done.size()) << testing::slurp(dir / "loaded.txt");
  }

  const Datasets d = datasets_of(testing::slurp(dir / "test.unv"));
  EXPECT_TRUE(d.whole);
  ASSERT_EQ(d.sets.size(), 4u);
  EXPECT_EQ(d.sets[0].second.size(), static_cast<std::size_t>(m.NP));      // nodes
  EXPECT_EQ(d.sets[1].second.size(), static_cast<std::size_t>(m.NP) + 2);  // flags
  EXPECT_EQ(elements_of(d.sets[2].second).size(), m.elements.size());
  // The listing holds the tables of every step before the last one finished.
  const std::string listing = testing::slurp(dir / "test.lst");
  std::size_t tables = 0;
  for (auto p = listing.find(testing::P_TABLE); p != std::string::npos;
       p = listing.find(testing::P_TABLE, p + 1))
    ++tables;
  EXPECT_GE(tables + 1, done.size());
  if (std::getenv("FLOWFE_KEEP_RUNS") == nullptr) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

}  // namespace
}  // namespace flowfe::testing3d
