// Input decks of small structured hexahedral meshes for end-to-end runs of the
// program, and the run itself: the binary in a fresh directory, answering the
// console prompts, with the last nodal tables of fields 1 to 7 read back from
// the listing.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace flowfe::testing3d {

struct HexDeck {
  std::string title = "3-D TRANSPORT TEST";
  int nx = 2, ny = 2, nz = 4;  // 8-node elements on the unit cube
  int MAXIT = 10;
  int NSTAC = 1;    // 1 steady, 0 transient
  int NKORP = 1;    // steps
  double DT = 1.0;  // step size
  double EPSTR = 1e-9;
  double DENS = 1.0, AMI = 1.0;
  // Penalty factor of the element group; above 1 the step ends with the
  // pressure recovery and, with PARLDL(16), the wall growth.
  double PENALT = 0.0;
  // Specific heat, the capacity of the temperature and wall fields: with
  // SPECH > 0 the deck reads the heat cards (INDFL 0, conduction 0).
  double SPECH = 0.0;
  // Time function 1 as points (t, f); constant 1 when empty.
  std::vector<std::pair<double, double>> function;
  int INDLDL = 0;
  std::array<double, 20> PARLDL{};
  // Type word of element (ex, ey, ez).
  std::function<int(int ex, int ey, int ez)> etype;
  // Constraint code (1 fixed) and prescribed value (0 for none) of field f =
  // 1..11 at a node.
  std::function<void(double x, double y, double z, int f, bool& fixed, double& value)> bc;
  // Surface records (8 words each).
  std::vector<std::array<int, 8>> records;
  // Moving mesh: IALE, the motion mode (with TPER and AMPL on card MA when
  // it reads the cards MA and MB), and the step files (NPRINT, IVTK).
  int IALE = 0, IMOTN = 0;
  double TPER = 0.0, AMPL = 0.0;
  int NPRINT = 0, IVTK = 0;
};

struct HexMesh {
  int gx, gy, gz, NP;
  int node(int ix, int iy, int iz) const { return 1 + ix + gx * (iy + gy * iz); }
  double x(int n) const;
  double y(int n) const;
  double z(int n) const;
};

HexMesh hex_mesh(const HexDeck& s);
// The corner nodes of element (ex, ey, ez) in the local order of the
// hexahedron: 1..4 on its upper z face, 5..8 on its lower one.
std::array<int, 8> hex_element(const HexMesh& m, int ex, int ey, int ez);
std::string write_hex_deck(const HexDeck& s);

struct HexRun {
  int status = -1;
  std::string listing, screen;
  std::array<std::map<int, double>, 8> field;  // fields 1..7 by node
};
// `inspect`, when given, sees the run's folder before it is removed.
HexRun run_hex_deck(const std::string& deck,
                    const std::function<void(const std::filesystem::path&)>& inspect = {});

}  // namespace flowfe::testing3d
