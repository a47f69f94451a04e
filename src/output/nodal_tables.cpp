#include "output/nodal_tables.hpp"

#include <string>
#include <vector>

#include "core/units.hpp"

namespace flowfe {

namespace {

struct Heading {
  const char* title;
  const char* columns;
};

const char* const VEL_EN =
    " NODE  VELOCITY    NODE  VELOCITY    NODE  VELOCITY    NODE VELOCITY   ";
const char* const VEL_SR =
    " CVOR   BRZINA     CVOR   BRZINA     CVOR   BRZINA     CVOR  BRZINA    ";

const Heading ENGLISH[7] = {
    {"    N O D A L    V E L O C I T I E S   I N   D I R E C T I O N   X 1 ", VEL_EN},
    {"    N O D A L    V E L O C I T I E S   I N   D I R E C T I O N   X 2 ", VEL_EN},
    {"    N O D A L    V E L O C I T I E S   I N   D I R E C T I O N   X 3 ", VEL_EN},
    {"                    N O D A L    P R E S S U R E S",
     " NODE  PRESSURE    NODE  PRESSURE    NODE  PRESSURE    NODE PRESSURE   "},
    {"                  N O D A L    T E M P E R A T U R E S",
     " NODE  TEMPERATURE NODE  TEMPERATURE NODE  TEMPERATURE NODE TEMPERATURE"},
    {"                  N O D A L    E L E C.  P O T E N.",
     " NODE  ELECT.POTEN. NODE  ELEC. POTEN. NODE  ELEC. POTEN. NODE   ELEC. POTEN."},
    {"                  N O D A L    M A C R O P H A G E.",
     " NODE  MACROPHAGE. NODE  ELEC. POTEN. NODE  ELEC. POTEN. NODE    ELEC. POTEN."},
};

const Heading SERBIAN[7] = {
    {"    C V O R N E    B R Z I N E    U    X 1    P R A V C U            ", VEL_SR},
    {"    C V O R N E    B R Z I N E    U    X 2    P R A V C U            ", VEL_SR},
    {"    C V O R N E    B R Z I N E    U    X 3    P R A V C U            ", VEL_SR},
    {"                  C V O R N I    P R I T I S C I  ",
     " CVOR  PRITISAK    CVOR  PRITISAK    CVOR  PRITISAK    CVOR  PRITISAK  "},
    {"                  C V O R N E    T E M P E R A T U R E",
     " CVOR  TEMPERATURA CVOR  TEMPERATURA CVOR  TEMPERATURA CVOR TEMPERATURA"},
    {"                  C V O R N E    E L E K T R.   P O T.",
     " CVOR  ELEKTRIKA CVOR  ELEKTRIKA CVOR  ELEKTRIKA CVOR ELEKTRIKA  "},
    {"                  C V O R N E    E L E K T R.   P O T.",
     " CVOR  MACROPHAGE KTRIKA CVOR  ELEKTRIKA CVOR ELEKTRIKA       "},
};

}  // namespace

void PRNODV(Units& units, RArr3 GNODE, int IUNIT, int LANG, int NP, int IFORM) {
  const char* line = IFORM == 1 ? "(4(I5,3X,F10.3))" : "(4(I5,D13.5))";
  std::vector<fio::Item> pairs;
  pairs.reserve(2 * static_cast<std::size_t>(NP > 0 ? NP : 0));
  for (int k = 1; k <= 7; ++k) {
    if (LANG == 1) {
      units.write(IUNIT, "(/,A,/,/,A,/,'  No.',3(15X,'No.'))",
                  {ENGLISH[k - 1].title, ENGLISH[k - 1].columns});
    } else if (LANG == 0) {
      units.write(IUNIT, "(/,A,/,/,A,/,' BROJ',3(14X,'BROJ'))",
                  {SERBIAN[k - 1].title, SERBIAN[k - 1].columns});
    }
    // One write of all pairs: the layout starts a new line after every four
    // pairs and ends the last line after its last pair.
    pairs.clear();
    for (int n = 1; n <= NP; ++n) {
      pairs.emplace_back(n);
      pairs.emplace_back(GNODE(2, k, n));
    }
    units.write(IUNIT, line, pairs);
  }
}

}  // namespace flowfe
