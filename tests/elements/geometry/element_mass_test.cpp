// The consistent mass of one element, the transient term of the tetrahedra
// and of the errors a transient run carries: its terms add up to the
// element's mass (the shape functions sum to 1 at every point), it is
// symmetric, and a corner of a unit square's bilinear element holds 1/9.
#include "elements/geometry/element_mass.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/row_name_support.hpp"
#include "core/units.hpp"

namespace flowfe {
namespace {

constexpr int MAXN = ElementMass::MAXN;

// An element of N nodes of type NETIP on the unit square or cube (corners
// in the element routines' orders, mid-nodes where their shapes put them),
// scaled by 2 along x.
struct MassRow {
  const char* name;
  int NETIP, N;
  double volume;  // of the element, times the density 3
};

void PrintTo(const MassRow& r, std::ostream* os) { *os << r.name; }

// Node coordinates: quadrilateral corners 1..4 at (1,1), (0,1), (0,0),
// (1,0), mid-sides 5..8 between 1-2, 2-3, 3-4, 4-1, node 9 the centre;
// hexahedron top face (z = 1) as the quadrilateral, bottom face under it;
// tetrahedron corners (0,0,0), (1,0,0), (0,1,0), (0,0,1), mid-edges 1-2,
// 2-3, 1-3, 2-4, 3-4, 1-4, node 5 of the 5-node element the centroid.
std::array<double, 3 * MAXN> coordinates(const MassRow& r) {
  std::array<double, 3 * MAXN> X{};
  auto put = [&X](int k, double x, double y, double z) {
    X[static_cast<std::size_t>(k)] = 2.0 * x;
    X[static_cast<std::size_t>(k + MAXN)] = y;
    X[static_cast<std::size_t>(k + 2 * MAXN)] = z;
  };
  const double qx[9] = {1, 0, 0, 1, 0.5, 0, 0.5, 1, 0.5};
  const double qy[9] = {1, 1, 0, 0, 1, 0.5, 0, 0.5, 0.5};
  if (r.NETIP == 2) {
    for (int k = 0; k < r.N; ++k) put(k, qx[k], qy[k], 0.0);
  } else if (r.N == 8) {
    for (int k = 0; k < 4; ++k) {
      put(k, qx[k], qy[k], 1.0);
      put(k + 4, qx[k], qy[k], 0.0);
    }
  } else {
    const double t[10][3] = {{0, 0, 0},     {1, 0, 0},     {0, 1, 0},   {0, 0, 1},
                             {0.5, 0, 0},   {0.5, 0.5, 0}, {0, 0.5, 0}, {0.5, 0, 0.5},
                             {0, 0.5, 0.5}, {0, 0, 0.5}};
    for (int k = 0; k < std::min(r.N, 4); ++k) put(k, t[k][0], t[k][1], t[k][2]);
    if (r.N == 5) put(4, 0.25, 0.25, 0.25);
    if (r.N == 10)
      for (int k = 4; k < 10; ++k) put(k, t[k][0], t[k][1], t[k][2]);
  }
  return X;
}

class ElementMassOf : public ::testing::TestWithParam<MassRow> {};

TEST_P(ElementMassOf, AddsUpToTheElementsMassAndIsSymmetric) {
  const MassRow& r = GetParam();
  const std::array<double, 3 * MAXN> X = coordinates(r);
  Units units;
  ElementMass em;
  element_mass(units, r.NETIP, r.N, X.data(), 3.0, 1, em);
  double sum = 0.0;
  for (int i = 0; i < r.N; ++i)
    for (int j = 0; j < r.N; ++j) {
      sum += em.at(i, j);
      EXPECT_NEAR(em.at(i, j), em.at(j, i), 1e-15) << i << ", " << j;
    }
  // (The quadrilaterals' Gauss points are the element routines' own,
  // given to eight or nine digits.)
  EXPECT_NEAR(r.volume, sum, 1e-7 * r.volume);
}

const MassRow kMassRows[] = {
    // Each catches a rule, a Jacobian or a node order that gets the
    // element's size wrong (a mass off by its scale, or by a sign).
    {"bilinear quadrilateral", 2, 4, 3.0 * 2.0},
    {"biquadratic quadrilateral", 2, 9, 3.0 * 2.0},
    {"trilinear hexahedron", 3, 8, 3.0 * 2.0},
    {"linear tetrahedron", 3, 4, 3.0 * 2.0 / 6.0},
    {"tetrahedron with a bubble", 3, 5, 3.0 * 2.0 / 6.0},
    {"quadratic tetrahedron", 3, 10, 3.0 * 2.0 / 6.0},
};

INSTANTIATE_TEST_SUITE_P(Shapes, ElementMassOf, ::testing::ValuesIn(kMassRows),
                         row_name<MassRow>);

// The consistent mass of the unit square's bilinear element: 4/36 on the
// diagonal, 2/36 beside it, 1/36 across it (here the square is 2 x 1 and the
// density 3: six times that).
TEST(ElementMassOf, BilinearSquareHasItsExactTerms) {
  const MassRow r{"", 2, 4, 0.0};
  const std::array<double, 3 * MAXN> X = coordinates(r);
  Units units;
  ElementMass em;
  element_mass(units, 2, 4, X.data(), 3.0, 1, em);
  EXPECT_NEAR(em.at(0, 0), 6.0 * 4.0 / 36.0, 1e-7);
  EXPECT_NEAR(em.at(0, 1), 6.0 * 2.0 / 36.0, 1e-7);
  EXPECT_NEAR(em.at(0, 2), 6.0 * 1.0 / 36.0, 1e-7);
}

}  // namespace
}  // namespace flowfe
