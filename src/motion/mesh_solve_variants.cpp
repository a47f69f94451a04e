/*
 * Sets up the standalone mesh-solve routines. MOVMS1 runs the shared mesh_solve with a fixed set
 * of choices, MAXAM2 forwards to MAXAMS, and UTUNPL unpacks a row-packed triangle.
 */
#include "motion/mesh_solve_variants.hpp"

#include "motion/mesh_solve.hpp"

namespace flowfe {

void MOVMS1(Units& units, const Switches& sw, MovmshArgs& a) {
  MeshSolveVariant v;
  v.clear_all = true;
  v.print_neq = false;
  v.sparse_allowed = false;
  v.assembled_type = 1;
  v.E = 1e14;
  v.name = "MOVMS1";
  mesh_solve(units, sw, a, v);
}

void MAXAM2(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* IDMSH,
            const std::int32_t* NEL, int NET, int NDIM, int NEQ, std::int64_t& NWK, int NDOF) {
  MAXAMS(MAXA, MHT, IDMSH, NEL, NET, NDIM, NEQ, NWK, NDOF);
}

void UTUNPL(const double* SP, double* S, int N, int M, int LDS) {
  int p = 0;
  // With M > N the mirrored write reaches rows up to M, so LDS must be at least M. The diagonal
  // entry (j = i) is written twice with the same value.
  for (int i = 1; i <= N; ++i)
    for (int j = i; j <= M; ++j) {
      S[(i - 1) + LDS * (j - 1)] = SP[p];
      S[(j - 1) + LDS * (i - 1)] = SP[p];
      ++p;
    }
}

}  // namespace flowfe
