// Small pieces of universal-file datasets shared by the result writers: the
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

}  // namespace flowfe
