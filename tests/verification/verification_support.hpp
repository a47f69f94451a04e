// What the verification runs share: the report line each case prints
// (its error against the exact or published answer and the bound it is held
// to), the equation count of a structured 3-D deck, the Casson duct, and the
// tail of a failed run's screen.
#pragma once

#include <cstdio>
#include <string>

#include "elements/flow3d/deck3d_support.hpp"

namespace flowfe::verification {

inline void report(const std::string& name, const std::string& what, double error, double bound) {
  std::printf("[ verification ] %-40s %-34s %11.4e  (bound %.2e)\n", name.c_str(), what.c_str(),
              error, bound);
  std::fflush(stdout);
}

// Blood in CGS units (density 1.05, viscosity 0.035 where the shear rate
// vanishes, the Casson law elsewhere) along a square duct of side 1 cm,
// driven by a body force of 10 cm/s^2, open ends; 8-node penalty bricks on
// the skyline path.
inline testing3d::Deck3Input casson_duct(double PENALT, double EPSTR) {
  testing3d::Deck3Input s;
  s.title = "CASSON DUCT, CGS";
  s.kind = testing3d::Kind::H8;
  s.nx = s.ny = 8;
  s.nz = 2;
  s.z1 = 1.0;
  s.DENS = 1.05;
  s.AMI = 0.035;
  s.INDAMI = 1;
  s.FZ = 10.0;
  s.PENALT = PENALT;
  s.EPSTR = EPSTR;
  s.MAXIT = 300;
  s.bc = [](double x, double y, double z) {
    testing3d::VelFix f;
    if (x == 0.0 || x == 1.0 || y == 0.0 || y == 1.0) f.fx = f.fy = f.fz = true;
    if (z == 0.0 || z == 1.0) f.fx = f.fy = true;
    return f;
  };
  return s;
}

inline std::string tail(const std::string& s, std::size_t n = 2000) {
  return s.size() > n ? s.substr(s.size() - n) : s;
}

// Free velocity components and free pressures of the deck of `s` on `m`.
inline long equations(const testing3d::Deck3Input& s, const testing3d::Mesh3& m) {
  long neq = 0;
  bool fixed_one = false;
  for (int n = 1; n <= m.NP; ++n) {
    const auto& x = m.xyz[n];
    testing3d::VelFix f;
    if (s.bc) f = s.bc(x[0], x[1], x[2]);
    neq += !f.fx + !f.fy + !f.fz;
    if (!m.pressure_node[n]) continue;
    if (s.fixp && s.fixp(x[0], x[1], x[2]) && (s.fix_all_matching_p || !fixed_one)) {
      fixed_one = true;
      continue;
    }
    ++neq;
  }
  return neq;
}

}  // namespace flowfe::verification
