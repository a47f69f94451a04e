// The shape check of a whole mesh that the input stage and the moving mesh
// share: two elements side by side, the second one turned inside out (or
// not), for every element kind of the analysis.
#include "elements/geometry/element_shape.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace flowfe {
namespace {

using P = std::array<double, 3>;

// Reference positions of the nodes in the program's local orders.
const std::vector<P> QUAD9 = {{1, 1, 0},  {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0},
                              {-1, 0, 0}, {0, -1, 0}, {1, 0, 0},   {0, 0, 0}};
const std::vector<P> HEX8 = {{1, 1, 1},  {-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                             {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
const std::vector<P> TET10 = {{0, 0, 0},   {1, 0, 0},  {0, 1, 0},   {0, 0, 1},   {.5, 0, 0},
                              {.5, .5, 0}, {0, .5, 0}, {.5, 0, .5}, {0, .5, .5}, {0, 0, .5}};

struct ShapeCase {
  const char* name;
  int family, ndim;
  bool fold;          // the second element mirrored (its volume negative)
  const char* where;  // the start of the place named, or "" when none folds
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class MeshShape : public ::testing::TestWithParam<ShapeCase> {};

// The reference nodes of the kind; for a 5-node tetrahedron the corners and
// the centre.
std::vector<P> reference(int family, int ndim) {
  if (family == 2) return {QUAD9.begin(), QUAD9.begin() + ndim};
  if (ndim == 8) return HEX8;
  std::vector<P> t(TET10.begin(), TET10.begin() + (ndim == 5 ? 4 : ndim));
  if (ndim == 5) t.push_back({0.25, 0.25, 0.25});
  return t;
}

TEST_P(MeshShape, FindsTheFirstFoldedElementAndWhere) {
  const ShapeCase& c = GetParam();
  const std::vector<P> ref = reference(c.family, c.ndim);
  const int nd = c.ndim;
  // Element 1 as the reference; element 2 shifted by 3 along x, mirrored in
  // x when it folds.  Nodes 1..nd and nd+1..2nd.
  std::vector<double> x(3 * 2 * nd);
  std::vector<std::int32_t> nel(2 * (nd + 1), 1);
  for (int e = 0; e < 2; ++e)
    for (int k = 0; k < nd; ++k) {
      const P& r = ref[static_cast<std::size_t>(k)];
      const int n = e * nd + k;
      const double sx = e == 1 && c.fold ? -r[0] : r[0];
      x[3 * n] = sx + 3.0 * e;
      x[3 * n + 1] = r[1];
      x[3 * n + 2] = r[2];
      nel[static_cast<std::size_t>(e) * static_cast<std::size_t>(nd + 1) +
          static_cast<std::size_t>(k)] = n + 1;
    }
  const IMat NEL(nel.data(), nd + 1, 2);
  const RMat X(x.data(), 3, 2 * nd);
  ASSERT_TRUE(is_element_kind(c.family, nd));
  for (bool faces : {false, true}) {
    ElementShape shape(c.family, nd);
    if (faces) shape.add_face_points();
    double q = 0.0;
    int p = -1;
    const int e = first_folded_element(shape, NEL, 2, X, q, p);
    if (!c.fold) {
      EXPECT_EQ(e, 0);
      continue;
    }
    EXPECT_EQ(e, 2) << "face points " << faces;
    EXPECT_LT(q, 0.0);
    EXPECT_EQ(shape_point_text(shape, NEL, e, p).rfind(c.where, 0), 0u)
        << shape_point_text(shape, NEL, e, p);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MeshShape,
    ::testing::Values(ShapeCase{"Quad4", 2, 4, true, "AT INTEGRATION POINT 1 OF 4"},
                      ShapeCase{"Quad9", 2, 9, true, "AT INTEGRATION POINT 1 OF 9"},
                      ShapeCase{"Hex8", 3, 8, true, "AT INTEGRATION POINT 1 OF 8"},
                      ShapeCase{"Tet4", 3, 4, true, "AT INTEGRATION POINT 1 OF 4"},
                      ShapeCase{"Tet5", 3, 5, true, "AT INTEGRATION POINT 1 OF 5"},
                      ShapeCase{"Tet10", 3, 10, true, "AT INTEGRATION POINT 1 OF 4"},
                      ShapeCase{"Hex8InShape", 3, 8, false, ""},
                      ShapeCase{"Tet10InShape", 3, 10, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The kinds the analysis reads, and nothing else.
TEST(ElementKinds, TheAnalysisKindsOnly) {
  for (int ndim = 1; ndim <= 27; ++ndim) {
    EXPECT_EQ(is_element_kind(2, ndim), ndim == 4 || ndim == 9) << ndim;
    EXPECT_EQ(is_element_kind(3, ndim),
              ndim == 4 || ndim == 5 || ndim == 8 || ndim == 10 || ndim == 21)
        << ndim;
  }
  EXPECT_FALSE(is_element_kind(22, 4));
  EXPECT_FALSE(is_element_kind(33, 8));
}

}  // namespace
}  // namespace flowfe
