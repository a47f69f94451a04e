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
