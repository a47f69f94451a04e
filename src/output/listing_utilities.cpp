/*
 * Writes small listings on an open unit: a nodal force table with a heading by language, the
 * interface forces held in the shared block of the oldest two-dimensional family, and plain
 * integer or real vectors one value per line.
 */
#include "output/listing_utilities.hpp"

#include <vector>

#include "core/units.hpp"
#include "elements/flow2d/elem2d_oldest.hpp"

namespace flowfe {

void PRFORC(Units& u, RMat F, int ND, int IUNIT, int NP, int LANG) {
  // A LANG other than 1 or 0 writes no heading.
  if (LANG == 1) {
    u.write(
        IUNIT,
        "(/,/,/,6X,'F O R C E S  F R O M  F L U I D  C A L C U L A T I O N',/,6X,53('-'),/,/)");
    u.write(IUNIT, "('NODE    FORCES (FX,FY,FZ)',/)");
  } else if (LANG == 0) {
    u.write(
        IUNIT,
        "(/,/,/,6X,'S I L E  K O J E   S E  D O B I J A J U   P R O R A C U N O M   F L U I D "
        "A',/,6X,/,75('-'))");
    u.write(IUNIT, "('CVOR    SILE (FX,FY,FZ)',/)");
  }
  std::vector<fio::Item> items;
  items.reserve(static_cast<std::size_t>(ND) + 1);
  for (int n = 1; n <= NP; ++n) {
    items.clear();
    items.emplace_back(n);
    // The record holds n and ND values. The layout takes three values per line, so an ND above 3
    // continues on further lines.
    for (int k = 1; k <= ND; ++k) items.emplace_back(F(k, n));
    u.write(IUNIT, "(I5,3(D13.5))", items);
  }
}

void PRFRC2(Units& u, RMat F2, const El2dcm& blk) {
  // The number of forces is the block's NDESC word.
  const int IUNIT = blk.IUNIT, NFORCE = blk.NDESC;
  u.write_list(IUNIT, {"INTERACTIVE FORCES FROM FLUID CALCULATION"});
  u.write_list(IUNIT, {"CVOR         Fx         Fy"});
  for (int j = 1; j <= NFORCE; ++j) u.write(IUNIT, "(I5,2(D13.5))", {j, F2(1, j), F2(2, j)});
}

void IVECPR(Units& u, const std::int32_t* IV, int N, int IUNIT) {
  for (int i = 0; i < N; ++i) u.write(IUNIT, "(I10)", {IV[i]});
}

void RVECPR(Units& u, const float* RV, int N, int IUNIT) {
  for (int i = 0; i < N; ++i) u.write(IUNIT, "(D13.5)", {RV[i]});
}

}  // namespace flowfe
