// flowfe-tools wall-stats: the artery-wall statistics of a finished run.  The
// mesh and the prescribed velocities come from the deck, the velocities, wall
// shear stress and pressures of the last print step from the run's universal
// file, and the nodal vectors (nodal fluid forces) from a force file.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "coupling/wall_averages.hpp"
#include "tools/cli/coupling_commands.hpp"
#include "tools/cli/results_file.hpp"

namespace flowfe::cli {

namespace {

constexpr int IUVEC = 94;  // the nodal-vector file while it is read

struct Kind {
  const char* name;
  const char* file;
  void (*routine)(Units&, const WallArgs&);
  bool shear, vectors, rows;  // reads WSS; reads VNOD; visits the patch rows
};
constexpr Kind KINDS[] = {
    {"stations", "ANG3D.TXT", AWSTAT, true, false, false},
    {"resistance", "RESISTANCE.TXT", AWRESI, true, true, false},
    {"rows", "ANG3D.TXT", AWROWS, true, false, true},
    {"resultant", "ANG3D.TXT", AWRESU, false, true, true},
    {"triangles", "ANG3D33.TXT", AWTRIR, true, false, true},
};

// Nodal vectors in the layout of the force file "ZFLUID": the count (I5), then
// per node (I5,3D13.5) its number and three components.  Nodes not listed
// have the vector 0.
std::vector<double> read_vectors(Units& units, const std::filesystem::path& file, int NP) {
  std::vector<double> v(3 * static_cast<std::size_t>(NP), 0.0);
  units.open_read(IUVEC, file.string());
  int count = 0;
  units.read(IUVEC, "(I5)", {count});
  for (int i = 0; i < count; ++i) {
    int n = 0;
    double x = 0, y = 0, z = 0;
    units.read(IUVEC, "(I5,3D13.5)", {n, x, y, z});
    if (n < 1 || n > NP)
      fail("nodal vector file " + file.string() + " line " +
           std::to_string(units.line_number(IUVEC)) + ": node " + std::to_string(n) +
           " is not a node of the deck's mesh (1 to " + std::to_string(NP) + ")");
    v[3 * (n - 1)] = x, v[3 * (n - 1) + 1] = y, v[3 * (n - 1) + 2] = z;
  }
  units.close(IUVEC);
  return v;
}

int run_wall_stats(Args& args) {
  std::unique_ptr<Deck> deck = read_deck(args);
  require_hexahedra(*deck);
  const std::string kind_name =
      ask(args, "kind", "STATISTICS (stations, resistance, rows, resultant, triangles)");
  const Kind* kind = nullptr;
  for (const Kind& k : KINDS)
    if (kind_name == k.name) kind = &k;
  if (!kind)
    fail("--kind " + kind_name + ": none of stations, resistance, rows, resultant, triangles");
  const std::filesystem::path results_file =
      input_file(ask(args, "results", "RESULT FILE (universal file of the run)"), "result file");
  const double TAU0 = args.real("tau0", 0.0);
  std::optional<std::filesystem::path> vectors_file;
  if (const auto v = args.value("vectors")) vectors_file = input_file(*v, "nodal vector file");
  args.finish(1);

  Units& units = deck->run.units;
  const int NP = deck->NP(), NET = deck->NET(), NDIM = deck->NDIM();
  // The row routines write an empty file for a mesh without rows (lines of
  // NEL(8,1) - NEL(5,1) nodes, at least two for one element a row).
  if (kind->rows && deck->NEL()(8, 1) - deck->NEL()(5, 1) < 2)
    fail("deck " + deck->path.string() + ": the first element gives lines of " +
         std::to_string(deck->NEL()(8, 1) - deck->NEL()(5, 1)) +
         " nodes (NEL(8,1) - NEL(5,1)); the patch rows need at least 2");
  Results res = read_results(units, results_file, NP, deck->NEL(), NET);
  if (!res.velocities) fail("result file " + results_file.string() + ": no nodal velocities");
  if (kind->shear && !res.shear)
    fail("result file " + results_file.string() + ": no wall shear stresses");
  if (!res.element_pressures && !res.pressures)
    fail("result file " + results_file.string() + ": no pressures");
  std::vector<double> vnod(3 * static_cast<std::size_t>(NP), 0.0);
  if (vectors_file) vnod = read_vectors(units, *vectors_file, NP);

  WallArgs a;
  a.GNODE = res.GNODE();
  a.X = deck->CORD();
  a.ID = deck->ID();
  a.NP = NP;
  a.TAU0 = TAU0;
  a.NEL = deck->NEL();
  a.NDIM = NDIM;
  a.NET = NET;
  a.IDPRIT = 1;
  a.EPRES = res.epres.data();
  a.WSS = res.WSS();
  a.VNOD = vnod.data();
  a.LDV = 3;

  enter_output_dir(args);
  try {
    kind->routine(units, a);
  } catch (const RunStop& stop) {
    // The routine writes its file under a temporary name, which a refusal
    // removes; a file of that name from an earlier run stays as it was.
    fail(std::string(stop.what()) + " (deck " + deck->path.string() + ", " + std::to_string(NET) +
         " elements, " + std::to_string(NP) + " nodes); " + kind->file + " not written");
  }
  report_written(kind->file);
  std::cout << " " << kind->name << " of the step at time " << res.time << " in "
            << results_file.filename().string();
  if (kind->vectors)
    std::cout << (vectors_file ? "; nodal vectors of " + vectors_file->filename().string()
                               : std::string("; no nodal vector file: the vectors are 0"));
  std::cout << '\n';
  return 0;
}

}  // namespace

const Command WALL_STATS_COMMAND{
    "wall-stats",
    "artery-wall statistics of a finished run (ANG3D.TXT, RESISTANCE.TXT, ANG3D33.TXT)",
    "Evaluates the last print step of a run on a structured mesh of 8-node\n"
    "hexahedra and writes one record of averaged quantities per layer or row.\n"
    "Wall nodes are nodes whose three velocities are prescribed and whose\n"
    "chosen velocity component is zero.\n"
    "\n"
    "usage: flowfe-tools wall-stats [DECK] --kind KIND --results FILE\n"
    "                               [--tau0 T] [--vectors FILE] [-o DIR]\n"
    "\n"
    "kinds and the file each writes (in the current folder, or in DIR):\n"
    "  stations    ANG3D.TXT       force balance of layer 1 against each of the\n"
    "                              layers 2..100 (elements in 100 layers along z)\n"
    "  resistance  RESISTANCE.TXT  resistance balance of the fixed mesh of 101\n"
    "                              sections of 116 nodes, 100 elements a layer\n"
    "  rows        ANG3D.TXT       row-by-row pressures and wall shear of a\n"
    "                              section of three patches\n"
    "  resultant   ANG3D.TXT       120-degree pressure resultant of the three\n"
    "                              patches and the nodal vectors at the wall\n"
    "  triangles   ANG3D33.TXT     wall shear between two triangles of the section\n"
    "reads:\n"
    "  DECK        the flow deck (input stage only): mesh, prescribed velocities\n"
    "  --results   the run's universal file (graphics file or ZUVEnnnn.UNV): the\n"
    "              velocities, wall shear stresses and pressures of its last step;\n"
    "              element pressures from dataset 57, else the mean of the corner\n"
    "              pressures\n"
    "options:\n"
    "  --kind KIND     the statistics (asked for when not given)\n"
    "  --results FILE  the result file (asked for when not given)\n"
    "  --tau0 T        reference wall shear stress of 'stations' (default 0)\n"
    "  --vectors FILE  nodal vectors of 'resistance' and 'resultant' in the layout\n"
    "                  of ZFLUID (count, then node and three components a line);\n"
    "                  without it the vectors are 0\n"
    "  -o DIR          the output folder\n"
    "Refused: a missing file, a result file without the fields the kind reads,\n"
    "node or element numbers outside the deck's mesh, elements other than\n"
    "hexahedra, a mesh smaller than the kind's layout (nothing is written).\n",
    run_wall_stats};

}  // namespace flowfe::cli
