#include "tools/hex_split.hpp"

#include <span>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "tools/merge_file.hpp"

namespace flowfe {

namespace {

enum class Card { Collapsed8, Four, FourPlusExtra };

// Writes the tetrahedra of every hexahedron by `table` in the card form `card`;
// with extra nodes, the "c nodes" group of placeholder nodes comes first.
[[noreturn]] void write_split(Units& units, const IMat& NEL, int NDIM, int NP, int NET,
                 std::span<const std::array<int, 4>> table, Card card) {
  const int ntet = static_cast<int>(table.size());
  const int nhex = NDIM >= 8 ? NET : 0;
  open_merge_file(units);
  if (card == Card::FourPlusExtra) {
    write_comment(units, IUMRG, "c nodes");
    for (int k = 1; k <= ntet * nhex; ++k)
      units.write(IUMRG, mrg::NODE_PLACEHOLDER, {NP + k, 1, 1, 1, 0, 1, 0.0, 0.0, 0.0});
    write_comment(units, IUMRG, "c tethra41 elements");
  } else {
    write_comment(units, IUMRG, "c tethra4 elements");
  }
  for (int i = 1; i <= nhex; ++i) {
    for (int m = 1; m <= ntet; ++m) {
      const auto& t = table[m - 1];
      const int e = ntet * (i - 1) + m;
      const int a = NEL(t[0], i), b = NEL(t[1], i), c = NEL(t[2], i), d = NEL(t[3], i);
      switch (card) {
        case Card::Collapsed8:
          units.write(IUMRG, mrg::TETRA, {e, a, b, c, c, d, d, d, d});
          break;
        case Card::Four:
          units.write(IUMRG, mrg::TETRA, {e, a, b, c, d});
          break;
        case Card::FourPlusExtra:
          units.write(IUMRG, mrg::TETRA, {e, a, b, c, d, NP + e});
          break;
      }
    }
  }
  units.close(IUMRG);
  end_run();
}

}  // namespace

void SPL5C8(Units& units, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, NEL, NDIM, NP, NET, SPLIT5, Card::Collapsed8);
}
void SPL6T4(Units& units, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, NEL, NDIM, NP, NET, SPLIT6, Card::Four);
}
void SPL6T5(Units& units, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, NEL, NDIM, NP, NET, SPLIT6, Card::FourPlusExtra);
}
void SPL5T5(Units& units, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, NEL, NDIM, NP, NET, SPLIT5, Card::FourPlusExtra);
}
void SPL5T4(Units& units, const IMat& NEL, int NDIM, int NP, int NET) {
  write_split(units, NEL, NDIM, NP, NET, SPLIT5, Card::Four);
}

}  // namespace flowfe
