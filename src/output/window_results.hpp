// The result datasets of a window of a three-dimensional mesh, shared by the
// cross-section plane files and the slice files: the nodal velocities (55), the
// element pressures (57) and six values per node (55).  A window says which of
// its nodes and elements are written and what is written of a node; the
// framing, the heads and the element-pressure records are the same for all.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/work.hpp"

namespace flowfe {

class Units;
struct Switches;

// The arguments every window's datasets take.
struct WindowArgs {
  RArr3 GNODE;
  std::string TITLE;
  double TIME = 0.0;
  int KKORAK = 0;
  int IANTYP = 1;
  int IUNIT = 0;
  int IDTYP = 1;
  RMat EPRES;  // (IDPRIT,NET): the first value of each element
  int IFIRST = 1, ILAST = 0, JFIRST = 1, JLAST = 0;
  int IDPRIT = 0;
  double PENALT = 0.0;
};

// The arguments every whole file of windows (a plane file, the slice files)
// takes: the results of the step and the mesh.
struct WindowFileArgs {
  RArr3 GNODE;
  IMat NEL;
  RMat CORD;
  double TIME = 0.0;
  int KKORAK = 0;
  RMat EPRES;
  std::string TITLE;
  int NDIM = 0, IDPRIT = 0;
  double PENALT = 0.0;
};

// The window IFIRST..ILAST, JFIRST..JLAST on unit IUNIT with the results of
// the file `f` (analysis type and data type 1).
void window_of_file(WindowArgs& w, const WindowFileArgs& f, int IUNIT, int IFIRST, int ILAST,
                    int JFIRST, int JLAST);

// Which nodes and elements of its ranges a window writes, and the values of a
// node in the first and the last dataset.  Nodes past the end of GNODE and
// elements past the end of EPRES are never written.
struct WindowRows {
  std::function<bool(int n)> node;
  std::function<bool(int j)> element;
  // Fills the velocity values of node n and returns how many there are (1..6).
  std::function<int(int n, std::array<double, 6>& v)> velocity;
  // Fills the six values of node n in the last dataset.
  std::function<void(int n, std::array<double, 6>& v)> last;
};

// The three datasets: trace " STAGP1" when IDEBUG > 0; the velocities with
// the title and data type of IDTYP; with PENALT > 1 and IDPRIT >= 1, the first
// pressure value of each element written four times, else the pressure head
// only; the last dataset with the data type 8 and six values per node.
void window_results(Units& u, const Switches& sw, const WindowArgs& a, const WindowRows& rows);

}  // namespace flowfe
