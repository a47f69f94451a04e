// Macrophage recruitment at a lumen-wall interface: the saturating fraction
// c8 / (1 + c8) of the cytokine value c8 of a node, and its derivative.
// The fraction is defined for every c8 but -1, where the node recruits
// nothing.
#pragma once

namespace flowfe {

struct Recruitment {
  double value = 0.0;  // c8 / (1 + c8)
  double slope = 0.0;  // d value / d c8 = 1 / (1 + c8)^2
};

inline Recruitment recruitment(double c8) {
  const double d = 1.0 + c8;
  if (d == 0.0) return {};
  return {c8 / d, 1.0 / (d * d)};
}

}  // namespace flowfe
