#include "solvers/element_assembly.hpp"

#include "core/run_guards.hpp"
#include "solvers/assembly.hpp"

namespace flowfe {

void assemble_element_matrix(ElemCtx& c, int nd, const std::int32_t* LM, RMat SKE,
                             const double* RHSE, double* SP, Symmetrize mode) {
  // A signal stops the assembly between two elements (a large mesh takes
  // seconds to assemble).
  check_interrupt();
  const bool sym = c.ISYMSK() == 1;
  if (sym) {
    for (int r = 1; r <= nd; ++r)
      for (int col = mode == Symmetrize::RowByRow ? 1 : r; col <= nd; ++col)
        SKE(r, col) = (SKE(r, col) + SKE(col, r)) * 0.5;
    UTPACK(SKE.data(), SP, nd);
  }
  if (c.ISPARS() == 1) {
    if (c.sparse.SA_ADDELM) c.sparse.SA_ADDELM(nd, LM, SKE.data());
    ADDRHS(c.RHSVEC.data(), RHSE, LM, nd);
  } else if (c.IFACT1() == 1 && c.ITER > 0) {
    ADDRHS(c.RHSVEC.data(), RHSE, LM, nd);
  } else if (sym) {
    ADDSYM(c.ASKYU.data(), c.MAXA.data(), c.RHSVEC.data(), SP, RHSE, LM, nd, 1);
  } else {
    ADDSTF(c.ASKYU.data(), c.RHSVEC.data(), c.ASKYL.data(), SKE.data(), RHSE, c.MAXA.data(), LM,
           nd, 1, *c.units, *c.sw);
  }
}

ElementAssembler::ElementAssembler(ElemCtx& c, int ndes, Symmetrize mode)
    : c_(c), nd_(ndes), mode_(mode) {
  if (c.ISYMSK() == 1) sp_.assign(static_cast<std::size_t>(ndes) * (ndes + 1) / 2, 0.0);
}

}  // namespace flowfe
