#include "output/unv_records.hpp"

#include "core/units.hpp"

namespace flowfe {

void unv_open(Units& u, int iunit, int number) {
  u.write(iunit, "(I6)", {-1});
  u.write(iunit, "(I6)", {number});
}

void unv_close(Units& u, int iunit) { u.write(iunit, "(I6)", {-1}); }

void unv_title(Units& u, int iunit, const std::string& title) {
  std::string t = title.substr(0, 80);
  t.resize(80, ' ');
  u.write(iunit, "(A80)", {t});
}

void unv_dates(Units& u, int iunit, UnvDates set, int KKORAK) {
  switch (set) {
    case UnvDates::Short:
      u.write(iunit, "(' DATE',/,' EMPTY',/,' LOAD CASE',I10)", {KKORAK});
      break;
    case UnvDates::Long:
      u.write(iunit, "('DATE AND TIME',/,'EMPTY',/,'LOAD CASE         :',I10)", {KKORAK});
      break;
    case UnvDates::Serbian:
      u.write(iunit, "('DATUM I VREME',/,'PRAZNA',/,'SLUCAJ OPTERECENJA:',I10)", {KKORAK});
      break;
  }
}

std::string unv_tens_digits(int n) {
  if (n < 0) n = -n;
  const int lead = n / 10;
  if (lead >= 1000) return std::to_string(lead);
  const char s[4] = {static_cast<char>('0' + lead / 100), static_cast<char>('0' + lead / 10 % 10),
                     static_cast<char>('0' + lead % 10), '\0'};
  return s;
}

const char* unv_velocity_title(int IDTYP, int LANG, int& DT) {
  switch (IDTYP) {
    case 0:
      DT = 8;
      return LANG == 0 ? "CVORNE TRANSLACIJE I ROTACIJE" : "NODAL TRANSLATIONS AND ROTATIONS";
    case 1:
      DT = 11;
      return LANG == 0 ? "CVORNE BRZINE I UGAONE BRZINE"
                       : "NODAL VELOSITIES AND ANGLE VELOSITIES";
    case 2:
      DT = 12;
      return LANG == 0 ? "CVORNA UBRZANJA I UGAONA UBRZANJA"
                       : "NODAL ACCELERATIONS AND ANGLE ACCELERATIONS";
    default:
      DT = 0;
      return nullptr;
  }
}

void unv_nodal_head(Units& u, int iu, int LANG, const char* title, const std::string& TITLE,
                    int KKORAK, int IANTYP, int dt, int nval) {
  unv_title(u, iu, TITLE);
  if (LANG == 0 || LANG == 1) {
    if (title) u.write(iu, "(A)", {title});
    unv_dates(u, iu, LANG == 0 ? UnvDates::Serbian : UnvDates::Long, KKORAK);
  }
  const int AT = IANTYP <= 1 ? 1 : 4;
  u.write(iu, "(6I10)", {1, AT, 3, dt, 3, nval});
  if (IANTYP == 1)
    u.write(iu, "(6I10)", {1, 1, KKORAK});
  else if (IANTYP > 1)
    u.write(iu, "(6I10)", {2, 1, KKORAK, KKORAK});
}

void unv_pressure_head(Units& u, int iu, const std::string& TITLE, int KKORAK, double TIME) {
  unv_title(u, iu, TITLE);
  u.write(iu, "(A)", {"PRITISCI U FLUIDU"});
  unv_dates(u, iu, UnvDates::Serbian, KKORAK);
  u.write(iu, "(6I10)", {1, 1, 4, 20, 2, 6});
  u.write(iu, "(6I10)", {1, 1, KKORAK});
  u.write(iu, "(1P,E13.2)", {TIME});
}

}  // namespace flowfe
