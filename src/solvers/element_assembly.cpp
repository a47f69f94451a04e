#include "solvers/element_assembly.hpp"

#include "solvers/assembly.hpp"

namespace flowfe {

ElementAssembler::ElementAssembler(ElemCtx& c, int ndes) : c_(c), nd_(ndes) {
  if (c.ISYMSK() == 1) sp_.assign(static_cast<std::size_t>(ndes) * (ndes + 1) / 2, 0.0);
}

void ElementAssembler::add(const std::int32_t* LM, RMat SKE, const double* RHSE) {
  const int nd = nd_;
  if (c_.ISYMSK() == 1) {
    for (int r = 1; r <= nd; ++r)
      for (int col = 1; col <= nd; ++col) SKE(r, col) = (SKE(r, col) + SKE(col, r)) * 0.5;
    UTPACK(SKE.data(), sp_.data(), nd);
  }
  if (c_.ISPARS() == 1) {
    c_.sparse.SA_ADDELM(nd, LM, SKE.data());
    for (int k = 0; k < nd; ++k)
      if (LM[k] > 0) c_.RHSVEC(LM[k]) += RHSE[k];
  } else if (c_.IFACT1() == 1 && c_.ITER > 0) {
    ADDRHS(c_.RHSVEC.data(), RHSE, LM, nd);
  } else if (c_.ISYMSK() == 1) {
    ADDSYM(c_.ASKYU.data(), c_.MAXA.data(), c_.RHSVEC.data(), sp_.data(), RHSE, LM, nd, 1);
  } else {
    ADDSTF(c_.ASKYU.data(), c_.RHSVEC.data(), c_.ASKYL.data(), SKE.data(), RHSE,
           c_.MAXA.data(), LM, nd, 1, *c_.units, *c_.sw);
  }
}

}  // namespace flowfe
