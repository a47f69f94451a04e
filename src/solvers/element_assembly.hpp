// Adding one element's matrix and vector to the global system of the pass, by
// the path the run uses:
//   ISYMSK = 1: SKE is made symmetric in place and its upper triangle packed
//               for the symmetric layout;
//   ISPARS = 1: the matrix goes to the Sparse Assembler and the vector into
//               RHSVEC (this takes precedence over IFACT1);
//   IFACT1 = 1 after the first iteration of a pass: the vector only;
//   otherwise ADDSYM (symmetric layout) or ADDSTF (profile layout).
#pragma once

#include <cstdint>
#include <vector>

#include "core/element_context.hpp"

namespace flowfe {

// How SKE is made symmetric with ISYMSK = 1.
enum class Symmetrize {
  // Every pair above the diagonal becomes the average of the pair; the lower
  // triangle is kept (two-dimensional elements).
  UpperTriangle,
  // Row by row over every column, SKE(r,c) := (SKE(r,c) + SKE(c,r))/2, so the
  // upper triangle holds the exact averages and the lower triangle what the
  // sweep leaves there (three-dimensional elements).
  RowByRow,
};

// Adds one element.  LM(1..ND) and RHSE(1..ND) are passed as pointers to their
// first entries; SP is scratch of ND(ND+1)/2 reals (read only with ISYMSK = 1).
void assemble_element_matrix(ElemCtx& c, int ND, const std::int32_t* LM, RMat SKE,
                             const double* RHSE, double* SP, Symmetrize mode);

// The same with its own packing scratch, made once per element routine call.
class ElementAssembler {
 public:
  ElementAssembler(ElemCtx& c, int ndes, Symmetrize mode = Symmetrize::RowByRow);
  void add(const std::int32_t* LM, RMat SKE, const double* RHSE) {
    assemble_element_matrix(c_, nd_, LM, SKE, RHSE, sp_.data(), mode_);
  }

 private:
  ElemCtx& c_;
  int nd_;
  Symmetrize mode_;
  std::vector<double> sp_;
};

}  // namespace flowfe
