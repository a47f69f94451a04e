// Adding one element's matrix and vector to the global system of the pass, by
// the path the run uses:
//   ISYMSK = 1: SKE is made symmetric in place (row by row, each pair averaged)
//               and its upper triangle packed for the symmetric layout;
//   ISPARS = 1: the matrix goes to the Sparse Assembler and the vector into
//               RHSVEC (this takes precedence over IFACT1);
//   IFACT1 = 1 after the first iteration of a pass: the vector only;
//   otherwise ADDSYM (symmetric layout) or ADDSTF (profile layout).
// The packed-matrix scratch is made once per element routine call.
#pragma once

#include <cstdint>
#include <vector>

#include "control/element_context.hpp"

namespace flowfe {

class ElementAssembler {
 public:
  ElementAssembler(ElemCtx& c, int ndes);
  // LM(1..ND), SKE(ND,ND) by columns (symmetrised in place when ISYMSK = 1),
  // RHSE(1..ND).
  void add(const std::int32_t* LM, RMat SKE, const double* RHSE);

 private:
  ElemCtx& c_;
  int nd_;
  std::vector<double> sp_;
};

}  // namespace flowfe
