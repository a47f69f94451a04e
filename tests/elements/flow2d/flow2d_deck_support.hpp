// Input decks of structured quadrilateral meshes for end-to-end runs of the
// program, the run itself (the binary in a fresh directory, answering the
// console prompts) and the reading of the nodal tables of its listing.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace flowfe::testing2d {

struct DeckInput {
  std::string title = "2-D FLOW TEST";
  int N = 9;           // 4 or 9 nodes per element
  int nx = 2, ny = 2;  // elements in x and y
  double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
  int NSTAC = 1;  // 1 steady
  int NKORP = 1;  // steps
  double DT = 1.0;
  int IPENAL = 0;
  double PENALT = 0.0;
  int INDAX = 0;
  int MAXIT = 20;
  double EPSTR = 1e-8;
  int IALFA = 1;  // 2 Crank-Nicolson, 3 theta = 2/3
  int IFACT1 = 0, ISYMSK = 0, ISPARS = 0;
  int IBOUND = 0;  // 1: a preliminary run and flow-direction switching per step
  int MBAND = 0;   // 1: each pressure numbered after the velocities of its elements
  // Grid rows numbered bottom to top (0, 1, 2, ...) for 9-node elements too,
  // so the first nodes lie on the bottom side and a node-order numbering meets
  // pressures before velocities they couple to.
  bool rows_in_order = false;
  // Nonzero: the node numbers are a random permutation drawn with this seed.
  unsigned shuffle_seed = 0;
  // Element nodes listed from the lower left corner, counterclockwise (node 4
  // one grid row above node 1, as the flow-direction switching reads rows);
  // otherwise from the upper right corner.
  bool lower_left_first = false;
  int IALE = 0;   // 2: the moving-mesh element routine
  int METOD = 1;  // 2 fractional step, 4 segregated projection
  double DENS = 1.0, AMI = 1.0, GX = 0.0, GY = 0.0;
  // Specific heat, the capacity of the temperature and transport fields; with
  // SPECH > 0 the analysis couples heat transfer (INDFL 0, conduction 0).
  double SPECH = 0.0;
  // Prescribed velocity: returns true and sets (u, v) components that are
  // fixed; fixu/fixv say which components are prescribed.
  std::function<void(double x, double y, bool& fixu, double& u, bool& fixv, double& v)> bc;
  // Fixed pressure (value 0) at these grid points (ix, iy), e.g. one corner
  // of a closed cavity.
  std::vector<std::pair<int, int>> fixp;
  // Traction records: element, two nodes, x and y factors.
  std::vector<std::array<int, 5>> tractions;
  // Time function 1 as points (t, f); constant 1 when empty.  With
  // function_decimals > 0 the points are written as F10 with that many
  // decimals (a table of a smooth function needs more than E10.3 gives).
  std::vector<std::pair<double, double>> function;
  int function_decimals = 0;
  // Time function 4 (the transport's surface loads) as points; when given,
  // functions 2 and 3 are constant 1.
  std::vector<std::pair<double, double>> function4;
  // Transport models: the selector and its constants PARLDL[1..19].
  int INDLDL = 0;
  std::array<double, 20> PARLDL{};
  // Type word of element (ex, ey), 1 fluid and 2 wall; 1 when not set.
  std::function<int(int ex, int ey)> etype;
  // Field f = 6..11 at a node: free or fixed, with a prescribed value (0 for
  // none); every such field is fixed when not set.
  std::function<void(double x, double y, int f, bool& fixed, double& value)> field_bc;
  // Pressure at a corner node: fixed with a prescribed value; when set it
  // replaces the rule of `fixp`.
  std::function<void(double x, double y, bool& fixed, double& value)> pbc;
};

// A structured mesh: the grid (m*nx+1) x (m*ny+1), m = 1 for 4-node and 2 for
// 9-node elements, numbered so that a node-order numbering of the equations
// meets every pressure equation after free velocities it couples to: the
// grid rows are taken in the order 1, 0, 3, 2, ... (9-node elements).
struct DeckMesh {
  int N, m, gx, gy, NP;
  std::vector<int> number;     // node number of grid point ix + gx*iy
  std::vector<double> xs, ys;  // coordinates by node number (1-based)
  int node(int ix, int iy) const { return number[ix + gx * iy]; }
};

DeckMesh deck_mesh(const DeckInput& s);
std::string write_deck(const DeckInput& s);

// A strip of nx 4-node wall elements along 0 < x < 1, one across (1/nx high),
// c6 = c7 = 1 prescribed: the reaction k1 c6 c7 (k1 = 1, four times per node
// of a 4-node element) is the source 4 of fields 8 and 10, which diffuse
// with k8 = 1 and 1 from zero (SPECH 1), zero at both ends; `steps`
// transient steps of dt, the flow held still.
DeckInput wall_strip(int nx, double dt, int steps);

struct RunResult {
  int status = -1;
  std::string dir, listing, screen;
  // Fields 1, 2, 4 of the last nodal tables of the listing, by node number.
  std::map<int, double> u, v, p;
  // Fields 6 and 7 of the last nodal tables.
  std::map<int, double> f6, f7;
  // The same from the last results of the graphics file: velocities with
  // twelve decimals (E20.12), pressures with six digits (E13.5).
  std::map<int, double> gu, gv, gp;
  // The whole graphics file, for datasets of every step.
  std::string unv;
};

// The universal-file dataset 55 whose title line starts at `at`: the title,
// six header records, then node records (I10) each followed by a record of
// values; the first value into `a`, the second (when `b` is given) into `b`.
// Returns the sixth header record (the time).
std::string read_dataset(const std::string& unv, std::size_t at, std::map<int, double>& a,
                         std::map<int, double>* b);

// The last universal-file dataset 55 whose title line is `title` (e.g.
// " NODAL CYTOKINES"), read as read_dataset does.
void last_dataset(const std::string& unv, const std::string& title, std::map<int, double>& a,
                  std::map<int, double>* b);

// Runs the program on the deck text in a fresh temporary directory: the
// deck name, then blank answers for the listing and graphics names.
RunResult run_deck(const std::string& deck, const std::string& name = "test.dat");

}  // namespace flowfe::testing2d
