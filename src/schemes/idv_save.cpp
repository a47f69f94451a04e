#include "schemes/idv_save.hpp"

namespace flowfe {

void IDVSAV(std::int32_t* IDV, std::int32_t* ID, int NP, int& NEQ) {
  for (int node = 0; node < NP; ++node) {
    for (int k = 0; k < 3; ++k) {
      IDV[3 * node + k] = ID[11 * node + k];
      ID[11 * node + k] = 0;
    }
  }
  int n = 0;
  for (int node = 0; node < NP; ++node)
    for (int k = 3; k <= 4; ++k) ID[11 * node + k] = ID[11 * node + k] != 0 ? ++n : 0;
  NEQ = n;
}

}  // namespace flowfe

namespace flowfe {

void FIXP6(double* A, const std::int32_t* ID, double* V, const std::int32_t* MAXA, int ISTEP,
           int NP) {
  if (ISTEP != 1 && ISTEP != 4) return;
  for (int n = 6; n <= NP; n += 6) {
    const int q = ID[11 * (n - 1) + 3];
    if (q == 0) continue;
    A[MAXA[q - 1] - 1] = 1.0e35;
    V[q - 1] = 0.0;
  }
}

}  // namespace flowfe
