/*
 * Reads the wall-face and driven-node files into the mesh-solve tables, and offers two small tools
 * for equation numbers and boundary cards. RDFACE and RDPTID both read through read_list_or_end,
 * which gathers list-directed values across lines until a record is full, and both check each node
 * against their arrays before writing. Both write word 4 of IDMSH, so a node that RDPTID lists
 * after RDFACE ends with -1. SORTEQ and WRBCOX work on arrays alone, and WRBCOX ends the run.
 */
#include "motion/wall_faces.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "motion/standalone_checks.hpp"

namespace flowfe {

namespace {

constexpr int IFACES = 87;  // "Faces1.txt", then "Pripadajuce_tacke_ID.txt"
constexpr int ICOORD = 88;  // "Faces_koordinate.txt"

// One list-directed read that may meet the end of the file: false when the
// file ends before every target is filled.  A value that cannot be read ends
// the run naming the file and the line.
bool read_list_or_end(Units& units, int unit, std::initializer_list<fio::Target> targets) {
  fio::ListReader reader(std::span<const fio::Target>(targets.begin(), targets.size()));
  std::string line;
  while (!reader.done()) {
    // A record may span several lines. When the file ends part way, the partly filled targets are
    // left as they are and false is returned, which both readers treat as the end.
    if (!units.try_read_line(unit, line)) return false;
    try {
      reader.feed(line);
    } catch (const fio::FormatError& e) {
      refuse_data(units, "BAD INPUT IN " + units.path(unit) + " LINE " +
                             std::to_string(units.line_number(unit)) + ": " + e.what());
    }
  }
  return true;
}

void need_node(Units& units, const char* file, int n, long np) {
  if (n < 1 || n > np)
    refuse_data(units,
                std::string(file) + ": NODE " + std::to_string(n) + " IS NOT A NODE OF THE MESH");
}

}  // namespace

void RDFACE(Units& units, RMat XYZ, IMat FACES, int& NF, IMat IDMSH, double& YMIN, double& YMAX) {
  units.open_read(IFACES, "Faces1.txt");
  units.open_read(ICOORD, "Faces_koordinate.txt");
  // The extremes start beyond any expected y, so the first node read sets both.
  YMIN = 1e10;
  YMAX = -1e10;
  NF = 0;
  for (;;) {
    int face = 0, n1 = 0, n2 = 0, n3 = 0, n4 = 0, fdummy = 0;
    std::array<double, 12> xyz{};
    // A face whose node list is missing cannot be placed: the end of either
    // file ends the faces.
    if (!read_list_or_end(units, IFACES, {face, n1, n2, n3, n4})) break;
    // The face number of the coordinate record goes into fdummy and is not compared with
    // Faces1.txt, so the two files are paired by record order alone.
    if (!read_list_or_end(units, ICOORD,
                          {fdummy, xyz[0], xyz[1], xyz[2], xyz[3], xyz[4], xyz[5], xyz[6], xyz[7],
                           xyz[8], xyz[9], xyz[10], xyz[11]}))
      break;
    // NF counts only faces stored in full; it is raised after all node checks pass.
    const int f = NF + 1;
    if (f > FACES.dim2())
      refuse_data(units, "Faces1.txt: MORE THAN " + std::to_string(FACES.dim2()) + " FACES");
    const int nodes[4] = {n1, n2, n3, n4};
    FACES(1, f) = face;
    for (int k = 0; k < 4; ++k) FACES(k + 2, f) = nodes[k];
    for (int k = 0; k < 4; ++k) {
      const int nk = nodes[k];
      need_node(units, "Faces1.txt", nk, std::min(XYZ.dim2(), IDMSH.dim2()));
      IDMSH(4, nk) = 1;
      // A node shared by several faces keeps the coordinates of the last face read.
      for (int c = 1; c <= 3; ++c) XYZ(c, nk) = xyz[3 * k + c - 1];
    }
    for (int k = 0; k < 4; ++k) {
      // y is the second of each node's three coordinates.
      const double y = xyz[3 * k + 1];
      if (y > YMAX) YMAX = y;
      if (y < YMIN) YMIN = y;
    }
    NF = f;
  }
  units.close(IFACES);
  units.close(ICOORD);
}

void RDPTID(Units& units, RMat CCORD, RMat CORD, IMat IDMSH) {
  units.open_read(IFACES, "Pripadajuce_tacke_ID.txt");
  for (;;) {
    int n = 0;
    double d[3] = {0, 0, 0};
    if (!read_list_or_end(units, IFACES, {n, d[0], d[1], d[2]})) break;
    need_node(units, "Pripadajuce_tacke_ID.txt", n,
              std::min({CCORD.dim2(), CORD.dim2(), IDMSH.dim2()}));
    // A node listed twice takes the displacement of its last record.
    for (int c = 1; c <= 3; ++c) CCORD(c, n) = CORD(c, n) + d[c - 1];
    IDMSH(4, n) = -1;
  }
  units.close(IFACES);
}

void SORTEQ(IMat ID, RMat CORD, int NP, int KCOR, RMat XSORT) {
  if (NP < 1) return;
  // During the exchanges, word 11 holds the node at each sorted position.
  for (int i = 1; i <= NP; ++i) ID(11, i) = i;
  for (int i = 1; i <= NP - 1; ++i)
    for (int m = i + 1; m <= NP; ++m)
      if (XSORT(KCOR, m) > XSORT(KCOR, i)) {
        std::swap(XSORT(KCOR, m), XSORT(KCOR, i));
        std::swap(ID(11, m), ID(11, i));
      }
  int c = 0;
  for (int i = 1; i <= NP; ++i) {
    const int n = ID(11, i);
    // A fixed field (0) stays 0 and takes no number.
    if (ID(KCOR, n) != 0) ID(KCOR, n) = ++c;
    // The exchanges scrambled row KCOR of XSORT, so it is refilled from CORD.
    XSORT(KCOR, i) = CORD(KCOR, i);
  }
  for (int i = 1; i <= NP; ++i) ID(11, i) = 0;
}

void WRBCOX(Units& units, RMat CORD, int NP, int IUNIT) {
  units.write_list(IUNIT, {"BOUNDARY CONDITIONS Ox-LDL "});
  for (int j = 1; j <= NP; ++j) {
    const double x = CORD(1, j), y = CORD(2, j);
    // Example: at x = 0.4 and y = 0, both a and b are 0 and the value is 0.001.
    const double a = y / 40.0, b = x / 40.0 - 0.01;
    const double v = std::exp((a * a - b * b) * 1.0) / 1000.0;
    units.write(IUNIT, "(3I5,E13.5)", {j, 6, 6, v});
  }
  end_run();
}

}  // namespace flowfe
