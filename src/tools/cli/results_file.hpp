// The results of a flow run read back from its universal file (the graphics
// file or a per-step "ZUVEnnnn.UNV"): the nodal velocities, the nodal wall
// shear stress, the nodal pressures and the element pressures of the last
// print step the file holds.  Nodal datasets are told apart by their data-type
// code (11 velocities, 12 shear stresses, 13 pressures); the element pressures
// are dataset 57.  The mesh datasets and every other dataset are passed over.
#pragma once

#include <filesystem>
#include <vector>

#include "core/work.hpp"

namespace flowfe {
class Units;
}

namespace flowfe::cli {

struct Results {
  int NP = 0, NET = 0;
  std::vector<double> gnode;  // (2,11,NP): level 2 of fields 1 to 4
  std::vector<double> wss;    // (3,NP)
  std::vector<double> epres;  // (NET): one element pressure each
  bool velocities = false, shear = false, pressures = false, element_pressures = false;
  double time = 0.0;  // time of the last velocity dataset
  RArr3 GNODE() { return RArr3(gnode.data(), 2, 11, NP); }
  RMat WSS() { return RMat(wss.data(), 3, NP); }
};

// Reads `file` for a mesh of NP nodes and the elements NEL(NDIM+1,NET).  The
// element pressure is the mean of the element's values in dataset 57 or,
// without that dataset, the mean nodal pressure of its eight corners.  A node
// or element number outside the mesh, or a record that does not read, is
// refused naming the file and the line.
Results read_results(Units& units, const std::filesystem::path& file, int NP, IMat NEL, int NET);

}  // namespace flowfe::cli
