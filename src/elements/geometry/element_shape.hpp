// The shape check of an element as the analysis needs it, shared by the input
// stage, the moving mesh and the mesh tools: the Jacobian determinant over
// the product of the lengths of its tangent vectors (1 for a right-angled
// element, 0 for a flat one, negative for an inverted one, whatever its
// size) at the points of the element's volume rule and at its nodes, and the
// signed volume of a tetrahedron by which the tools orient the elements they
// write.
#pragma once

#include <array>
#include <string>

#include "core/work.hpp"

namespace flowfe {

// Below this an element is flat at the point: its tangents are parallel to
// within about 1e-8 radians.
inline constexpr double MIN_SHAPE_QUALITY = 1e-8;

// Six times the signed volume of the tetrahedron a, b, c, d: positive when d
// lies on the side of the face a-b-c that the right hand's thumb points to,
// the sense the analysis element takes.
double tet_volume6(const double* a, const double* b, const double* c, const double* d);

// The reference derivatives of an element's shape functions at the points of
// its volume rule, then at its nodes, the same for every element of a group.
class ElementShape {
 public:
  // `family` 2 (plane: NDIM 4 or 9) or 3 (NDIM 4, 5, 8, 10 or 21).
  ElementShape(int family, int ndim);
  int rule_points() const { return rule_points_; }
  int nodes() const { return nodes_; }
  int family() const { return family_; }
  // Adds the points of the face (side) rules of a quadrilateral or a brick,
  // numbered after the nodes: where the surface terms evaluate the
  // Jacobian, which may fold there while the volume points and the nodes
  // do not (a twisted element).  Tetrahedra take none.
  void add_face_points();
  int points() const { return points_; }
  // The quality at point `p` (0-based; from rule_points() on, node
  // p - rule_points() + 1), from the coordinates of the element's nodes in
  // this program's local order.  NaN when a tangent has no length or a
  // coordinate is not finite.
  double quality(int p, const double* x, const double* y, const double* z) const;
  // The first point whose quality is not above MIN_SHAPE_QUALITY, or -1.
  int first_bad(const double* x, const double* y, const double* z, double& q) const;

 private:
  static constexpr int MAX_POINTS = 27 + 21 + 6 * 9;
  std::array<std::array<double, 3 * 21>, MAX_POINTS> dsh_{};
  int family_ = 2, rule_points_ = 0, points_ = 0, nodes_ = 0, shape_nodes_ = 0, ndim_ = 4;
  void add(double r, double s, double t, int ndim);
};

// The element kinds of the analysis, which the shape check serves: `family` 2
// (plane or axisymmetric) with 4 or 9 nodes, 3 (solid) with 4, 5, 8, 10 or
// 21.
bool is_element_kind(int family, int ndim);

// The check of a whole mesh, shared by the input stage (on the deck's
// coordinates) and the moving mesh (on the moved ones): the first element
// of NEL(ndim+1, net) (ndim = shape.nodes()) whose quality at a point of
// `shape` is not above MIN_SHAPE_QUALITY, or 0 when every element is in
// shape; `quality` and `point` (0-based, as ElementShape numbers the
// points) say where.  X(3, NP) holds the coordinates; a plane mesh reads
// only x and y.
int first_folded_element(const ElementShape& shape, const IMat& NEL, int net, const RMat& X,
                         double& quality, int& point);

// Where point `point` of element e lies, for a message: "AT INTEGRATION
// POINT i OF n", "AT ITS NODE k (NODE n)" or "AT A POINT OF ITS FACES".
std::string shape_point_text(const ElementShape& shape, const IMat& NEL, int e, int point);

}  // namespace flowfe
