// Pseudo-elastic mesh solve after wall growth.
//
// The whole mesh is a linear-elastic solid on its reference geometry CORD
// (E = 1e9, nu = 0.3, three displacements per node): nodes of wall elements
// only are held, nodes shared by fluid and wall elements are driven by a
// penalty of 1e35 to their present displacement CCORD - CORD, and every node
// with equations gets CCORD = CORD + the solved displacement.  The system is
// symmetric: skyline layout SKYSYM with SACTCL, or the symmetric sparse path.
// A mesh with no driven node has nothing to solve and keeps CCORD as it is
// (the positions a motion mode gave it this step).
#pragma once

#include <cstdint>

#include "core/mesh_args.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;
class SparseAssembler;
struct Switches;

// The mesh block: CCORD holds the driven positions in, the new positions out.
struct MovmshArgs : MeshArgs {
  IVec IDMSH;  // (4*NP) out: equations of x, y, z and the role flag of each node
  RMat CORD;   // (3,NP)
  int NP = 0;
  // Arrays of the solve.  Those shorter than the mesh problem needs (MAXA and
  // MHT NEQ+1 entries, A NWK, RHSVEC NEQ) are replaced by arrays reserved in
  // WORK above LMAX.
  IVec MAXA, MHT;
  RVec A, RHSVEC;
  Work* work = nullptr;
  std::int64_t* LMAX = nullptr;
  std::int64_t NTOT = 0;
  SparseAssembler* SA = nullptr;  // used when sw.ISPARS != 0
  // The step and iteration of the solve, for the message of a position that
  // is not finite (which stops the run).
  int KKORAK = 0, ITER = 0;
};

// Role flags of IDMSH(4,n): 0 no element, 1 fluid elements only, -1 fluid and
// wall elements (driven), 2 wall elements only (held, no equations).
void MOVMSH(Units& units, const Switches& sw, MovmshArgs& a);

// True when MOVMSH on this mesh factorises a system: 8- or 21-node elements
// (NEL(NDIM+1, e) the type word) with a node of a fluid element (type 1)
// that is also a node of a wall element (type 2).  Otherwise it leaves the
// mesh as it is.
bool mesh_solve_factorises(int NDIM, int NET, const IMat& NEL, int NP);

// What sets the standalone variant of the solve apart from MOVMSH.
struct MeshSolveVariant {
  bool clear_all = false;       // IDMSH(1..4, .) cleared before the roles are marked
  bool print_neq = true;        // the "neq=" screen line
  bool sparse_allowed = true;   // the sparse path when sw.ISPARS != 0
  int assembled_type = 0;       // 0: every element; else only elements of this type word
  double E = 1e9;               // Young's modulus (Poisson's ratio 0.3)
  const char* name = "MOVMSH";  // the routine, in the message of a position not finite
};

// The solve of MOVMSH with the choices of `v`.  A new position that is not
// finite stops the run, naming the node and the coordinate.
void mesh_solve(Units& units, const Switches& sw, MovmshArgs& a, const MeshSolveVariant& v);

// SKYSYM sizing of the mesh problem from IDMSH(1..NDOF, node) (rows of 4 words).
void MAXAMS(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* IDMSH,
            const std::int32_t* NEL, int NET, int NDIM, int NEQ, std::int64_t& NWK, int NDOF);

// Adds FACTOR * B^T D B to the packed upper triangle S of order N for the rows
// and columns with LM not 0; B(LDB,N), D(LDB,NCOMP), NCOMP <= 6.
void INTEGK(double* S, const double* B, const double* D, const std::int32_t* LM, double FACTOR,
            int N, int NCOMP, int LDB, Units& units, const Switches& sw);

// The 6x6 isotropic elasticity matrix, strains xx, yy, zz, xy, yz, zx
// (engineering shear).
void DMAT(double* D, double E, double ANU);

// Full symmetric S(N,N) from the packed upper triangle SP.
void UTUNPK(double* S, const double* SP, int N);

}  // namespace flowfe
