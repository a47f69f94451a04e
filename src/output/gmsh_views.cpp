#include "output/gmsh_views.hpp"

#include <cmath>

#include "core/units.hpp"

namespace flowfe {

namespace {

// The layout keeps the exponent letter in every value, also for three-digit
// exponents (the E13.5 field has room for them).
constexpr const char* SS_LINE = "(A3,11(E13.5,A1),E13.5,A2,3(E13.5,A1),E13.5,A2)";

// One view file: header, one scalar tetrahedron per element, closing line.
// value(e, k) gives the value at corner k (1..4) of element e.
template <class Value>
void write_view(Units& u, const char* file, const char* header, IMat NEL, int NET, RMat CORD,
                Value value) {
  u.open_staged(IPOSV, file);  // whole under its name, or not there
  u.write_list(IPOSV, {header});
  for (int e = 1; e <= NET; ++e) {
    const int n1 = NEL(1, e), n2 = NEL(2, e), n3 = NEL(3, e), n4 = NEL(4, e);
    u.write(IPOSV, SS_LINE,
            {"SS(", CORD(1, n1), ",", CORD(2, n1), ",", CORD(3, n1), ",", CORD(1, n2),
             ",",   CORD(2, n2), ",", CORD(3, n2), ",", CORD(1, n3), ",", CORD(2, n3),
             ",",   CORD(3, n3), ",", CORD(1, n4), ",", CORD(2, n4), ",", CORD(3, n4),
             "){",  value(e, 1), ",", value(e, 2), ",", value(e, 3), ",", value(e, 4),
             "};"});
  }
  u.write(IPOSV, "(A2)", {"};"});
  u.close(IPOSV);
}

void velocity_view(Units& u, RArr3 GNODE, IMat NEL, int NET, RMat CORD) {
  write_view(u, "EffectiveVelocity.pos", "View \"EffectiveVelocityTube\" {", NEL, NET, CORD,
             [&](int e, int k) {
               const int n = NEL(k, e);
               return std::sqrt(GNODE(2, 1, n) * GNODE(2, 1, n) +
                                GNODE(2, 2, n) * GNODE(2, 2, n) +
                                GNODE(2, 3, n) * GNODE(2, 3, n));
             });
}

}  // namespace

void WRPOSV(Units& u, RArr3 GNODE, int NP, IMat NEL, int NET, int NDIM, RMat CORD,
            double /*PENALT*/) {
  velocity_view(u, GNODE, NEL, NET, CORD);
  WRPOSP(u, GNODE, NP, NEL, NET, NDIM, CORD);
}

void WRPOSP(Units& u, RArr3 GNODE, int /*NP*/, IMat NEL, int NET, int /*NDIM*/, RMat CORD) {
  write_view(u, "Pressure.pos", "View \"PressureTube\" {", NEL, NET, CORD,
             [&](int e, int k) { return GNODE(2, 4, NEL(k, e)); });
}

void WRPOSV2(Units& u, RArr3 GNODE, int /*NP*/, IMat NEL, int NET, int /*NDIM*/, RMat CORD,
             double /*PENALT*/) {
  velocity_view(u, GNODE, NEL, NET, CORD);
}

void WRPOSP2(Units& u, RArr3 GNODE, int NP, IMat NEL, int NET, int /*NDIM*/, RMat CORD) {
  write_view(u, "Pressure.pos", "View \"PressureTube\" {", NEL, NET, CORD, [&](int e, int) {
    const int m = NEL(5, e);
    return (m >= 1 && m <= NP) ? GNODE(2, 4, m) : 0.0;
  });
}

}  // namespace flowfe
