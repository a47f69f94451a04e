/*
 * Checks a freshly moved mesh for a folded element and ends the run at the first one found. It
 * reports on the screen and in the listing before stopping.
 */
#include "motion/moved_mesh.hpp"

#include "core/card_reader.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "elements/geometry/element_shape.hpp"

namespace flowfe {

void stop_on_folded_element(Units& units, int iizlaz, const MovedMesh& m) {
  // Unknown element kinds and a mesh without moved coordinates are let through unchecked.
  if (!is_element_kind(m.NETIP, m.NDIM) || m.CCORD.data() == nullptr) return;
  ElementShape shape(m.NETIP, m.NDIM);
  shape.add_face_points();
  double q = 0.0;
  int p = -1;
  const int e = first_folded_element(shape, m.NEL, m.NET, m.CCORD, q, p);
  // An element number of 0 means that no element folded. A negative q is reported as inverted, any
  // other value as flattened.
  if (e == 0) return;
  const std::string text = "ELEMENT " + std::to_string(e) +
                           (q < 0.0 ? " INVERTED" : " FLATTENED") + " BY " + m.motion +
                           " IN STEP " + std::to_string(m.step) +
                           " (JACOBIAN OVER TANGENT LENGTHS =" + real_text(q, "(1PE10.2)") + " " +
                           shape_point_text(shape, m.NEL, e, p) + ")";
  for (int unit : {SCREEN, iizlaz}) {
    units.write(unit, "(/,' ',A)", {text});
    units.write(unit, "(' THE MOVED MESH CANNOT BE SOLVED: STOPPING CALCULATION')");
  }
  stop_run("moved mesh folded");
}

}  // namespace flowfe
