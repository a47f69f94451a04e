#include "motion/moved_mesh.hpp"

#include <array>

#include "core/card_reader.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/element_shape.hpp"

namespace flowfe {

namespace {

bool has_shape_check(int netip, int ndim) {
  if (netip == 2) return ndim == 4 || ndim == 9;
  if (netip == 3) return ndim == 4 || ndim == 5 || ndim == 8 || ndim == 10 || ndim == 21;
  return false;
}

}  // namespace

int first_folded_element(const MovedMesh& m, double& quality, int& point) {
  if (!has_shape_check(m.NETIP, m.NDIM) || m.CCORD.data() == nullptr) return 0;
  ElementShape shape(m.NETIP, m.NDIM);
  shape.add_face_points();
  std::array<double, 21> x{}, y{}, z{};
  for (int e = 1; e <= m.NET; ++e) {
    for (int k = 1; k <= m.NDIM; ++k) {
      const int n = m.NEL(k, e);
      const auto i = static_cast<std::size_t>(k - 1);
      x[i] = m.CCORD(1, n);
      y[i] = m.CCORD(2, n);
      z[i] = m.NETIP == 3 ? m.CCORD(3, n) : 0.0;
    }
    point = shape.first_bad(x.data(), y.data(), z.data(), quality);
    if (point >= 0) return e;
  }
  return 0;
}

void stop_on_folded_element(Units& units, int iizlaz, const MovedMesh& m) {
  double q = 0.0;
  int p = -1;
  const int e = first_folded_element(m, q, p);
  if (e == 0) return;
  const ElementShape shape(m.NETIP, m.NDIM);
  const int rule = shape.rule_points();
  std::string where = "AT A POINT OF ITS FACES";
  if (p < rule)
    where = "AT INTEGRATION POINT " + std::to_string(p + 1) + " OF " + std::to_string(rule);
  else if (p < rule + m.NDIM)
    where = "AT ITS NODE " + std::to_string(p - rule + 1) + " (NODE " +
            std::to_string(m.NEL(p - rule + 1, e)) + ")";
  const std::string text =
      "ELEMENT " + std::to_string(e) + (q < 0.0 ? " INVERTED" : " FLATTENED") + " BY " +
      m.motion + " IN STEP " + std::to_string(m.step) +
      " (JACOBIAN OVER TANGENT LENGTHS =" + real_text(q, "(1PE10.2)") + " " + where + ")";
  for (int unit : {SCREEN, iizlaz}) {
    units.write(unit, "(/,' ',A)", {text});
    units.write(unit, "(' THE MOVED MESH CANNOT BE SOLVED: STOPPING CALCULATION')");
  }
  stop_run("moved mesh folded");
}

}  // namespace flowfe
