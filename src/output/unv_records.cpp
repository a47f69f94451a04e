#include "output/unv_records.hpp"

#include "control/units.hpp"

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

}  // namespace flowfe
