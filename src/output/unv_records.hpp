// The small records of universal-file datasets shared by the result writers:
// framing lines, the 80-column title record and the three date/case lines.
#pragma once

#include <string>

namespace flowfe {

class Units;

// "-1" and the dataset number, each in (I6).
void unv_open(Units& u, int iunit, int number);
// The closing "-1" in (I6).
void unv_close(Units& u, int iunit);
// The heading as one (A80) record (cut or blank-filled to 80 characters).
void unv_title(Units& u, int iunit, const std::string& title);

// The three date/case lines of a dataset, ending with the load case KKORAK.
enum class UnvDates { Short, Long, Serbian };
void unv_dates(Units& u, int iunit, UnvDates set, int KKORAK);

// Three characters for a file name: the thousands, hundreds and tens digits of
// n ("0" plus the digit), the units digit dropped.  From 10000 on the leading
// part is the whole of n / 1000 in decimal, so the name stays made of digits
// (12345 gives "1234").
std::string unv_tens_digits(int n);

// The title line of the nodal velocity datasets for the data type IDTYP (0
// translations, 1 velocities, 2 accelerations) and its data-type code DT; no
// title (and DT = 0) for any other type.
const char* unv_velocity_title(int IDTYP, int LANG, int& DT);
// The head of a nodal dataset 55 after its opening lines: the heading, the
// title and date lines (LANG 0 or 1 only), the data characteristics with the
// data type `dt` and `nval` values per node, and the step record of the
// analysis type IANTYP.
void unv_nodal_head(Units& u, int iunit, int LANG, const char* title, const std::string& TITLE,
                    int KKORAK, int IANTYP, int dt, int nval);
// The head of the element-pressure dataset 57 after its opening lines.
void unv_pressure_head(Units& u, int iunit, const std::string& TITLE, int KKORAK, double TIME);

}  // namespace flowfe
