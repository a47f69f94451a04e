// Small meshes for the motion tests: the arrays of the analysis in vectors,
// with the 1-based views the routines take, and a Units whose console writes
// into a string.
#pragma once

#include <cstdint>
#include <sstream>
#include <vector>

#include "core/units.hpp"
#include "core/work.hpp"

namespace flowfe::testing {

struct NodalArrays {
  explicit NodalArrays(int np_, int ndim_ = 4, int net_ = 0)
      : np(np_),
        ndim(ndim_),
        net(net_),
        gnode(2 * 11 * np_, 0.0),
        cord(3 * np_, 0.0),
        ccord(3 * np_, 0.0),
        wmesh(3 * np_, 0.0),
        id(11 * np_, 0),
        nel((ndim_ + 1) * net_, 0) {}
  int np, ndim, net;
  std::vector<double> gnode, cord, ccord, wmesh;
  std::vector<std::int32_t> id, nel;

  RArr3 GNODE() { return RArr3(gnode.data(), 2, 11, np); }
  RMat CORD() { return RMat(cord.data(), 3, np); }
  RMat CCORD() { return RMat(ccord.data(), 3, np); }
  RMat WMESH() { return RMat(wmesh.data(), 3, np); }
  IMat ID() { return IMat(id.data(), 11, np); }
  IMat NEL() { return IMat(nel.data(), ndim + 1, net); }
  // Reference and current coordinates of node n.
  void place(int n, double x, double y, double z = 0.0) {
    CORD()(1, n) = CCORD()(1, n) = x;
    CORD()(2, n) = CCORD()(2, n) = y;
    CORD()(3, n) = CCORD()(3, n) = z;
  }
};

// Units with the console in a string.
struct QuietUnits {
  QuietUnits() { units.set_console(&out, &in); }
  std::ostringstream out;
  std::istringstream in;
  Units units;
};

}  // namespace flowfe::testing
