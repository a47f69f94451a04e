// Tests of the formatted-record module: writing by layout, card reading and the
// list-directed forms.  The expected strings of the writing tables were produced
// by a Fortran compiler's formatted output in ROUND='COMPATIBLE' mode (halves away
// from zero), except the rows marked as this program's own decisions.
#include "core/record_io.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"

namespace flowfe::fio {
namespace {

std::string joined(const std::vector<std::string>& recs) {
  std::string s;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (i) s += '\n';
    s += recs[i];
  }
  return s;
}

struct OneValue {
  const char* layout;
  Item value;
  const char* expected;
};

// Each descriptor alone, with and without a scale factor, over values that probe
// rounding (exact halves such as 0.125 and 2.5), signs, negative zero, tiny and
// huge magnitudes (asterisks) and the optional leading zero.
const OneValue kOneValue[] = {
    {"(F10.3)", 0.0, "     0.000"},
    {"(F10.3)", -0.0, "    -0.000"},
    {"(F10.3)", 0.125, "     0.125"},
    {"(F10.3)", 2.5, "     2.500"},
    {"(F10.3)", -1.5, "    -1.500"},
    {"(F10.3)", 123.456, "   123.456"},
    {"(F10.3)", 1e-05, "     0.000"},
    {"(F10.3)", -0.6666666666666666, "    -0.667"},
    {"(F10.3)", 1000000000000000.0, "**********"},
    {"(F10.3)", 0.0049999, "     0.005"},
    {"(1P,F10.3)", 0.0, "     0.000"},
    {"(1P,F10.3)", -0.0, "    -0.000"},
    {"(1P,F10.3)", 0.125, "     1.250"},
    {"(1P,F10.3)", 2.5, "    25.000"},
    {"(1P,F10.3)", -1.5, "   -15.000"},
    {"(1P,F10.3)", 123.456, "  1234.560"},
    {"(1P,F10.3)", 1e-05, "     0.000"},
    {"(1P,F10.3)", -0.6666666666666666, "    -6.667"},
    {"(1P,F10.3)", 1000000000000000.0, "**********"},
    {"(1P,F10.3)", 0.0049999, "     0.050"},
    {"(-1P,F10.3)", 0.0, "     0.000"},
    {"(-1P,F10.3)", -0.0, "    -0.000"},
    {"(-1P,F10.3)", 0.125, "     0.013"},
    {"(-1P,F10.3)", 2.5, "     0.250"},
    {"(-1P,F10.3)", -1.5, "    -0.150"},
    {"(-1P,F10.3)", 123.456, "    12.346"},
    {"(-1P,F10.3)", 1e-05, "     0.000"},
    {"(-1P,F10.3)", -0.6666666666666666, "    -0.067"},
    {"(-1P,F10.3)", 1000000000000000.0, "**********"},
    {"(-1P,F10.3)", 0.0049999, "     0.000"},
    {"(2P,F10.3)", 0.0, "     0.000"},
    {"(2P,F10.3)", -0.0, "    -0.000"},
    {"(2P,F10.3)", 0.125, "    12.500"},
    {"(2P,F10.3)", 2.5, "   250.000"},
    {"(2P,F10.3)", -1.5, "  -150.000"},
    {"(2P,F10.3)", 123.456, " 12345.600"},
    {"(2P,F10.3)", 1e-05, "     0.001"},
    {"(2P,F10.3)", -0.6666666666666666, "   -66.667"},
    {"(2P,F10.3)", 1000000000000000.0, "**********"},
    {"(2P,F10.3)", 0.0049999, "     0.500"},
    {"(SP,F10.3)", 0.0, "    +0.000"},
    {"(SP,F10.3)", -0.0, "    -0.000"},
    {"(SP,F10.3)", 0.125, "    +0.125"},
    {"(SP,F10.3)", 2.5, "    +2.500"},
    {"(SP,F10.3)", -1.5, "    -1.500"},
    {"(SP,F10.3)", 123.456, "  +123.456"},
    {"(SP,F10.3)", 1e-05, "    +0.000"},
    {"(SP,F10.3)", -0.6666666666666666, "    -0.667"},
    {"(SP,F10.3)", 1000000000000000.0, "**********"},
    {"(SP,F10.3)", 0.0049999, "    +0.005"},
    {"(F8.0)", 0.0, "      0."},
    {"(F8.0)", 0.125, "      0."},
    {"(F8.0)", 2.5, "      3."},
    {"(F8.0)", -1.5, "     -2."},
    {"(F8.0)", 123.456, "    123."},
    {"(F8.0)", 1e-05, "      0."},
    {"(F8.0)", -0.6666666666666666, "     -1."},
    {"(F8.0)", 1000000000000000.0, "********"},
    {"(F8.0)", 0.0049999, "      0."},
    {"(1P,F8.0)", 0.0, "      0."},
    {"(1P,F8.0)", 0.125, "      1."},
    {"(1P,F8.0)", 2.5, "     25."},
    {"(1P,F8.0)", -1.5, "    -15."},
    {"(1P,F8.0)", 123.456, "   1235."},
    {"(1P,F8.0)", 1e-05, "      0."},
    {"(1P,F8.0)", -0.6666666666666666, "     -7."},
    {"(1P,F8.0)", 1000000000000000.0, "********"},
    {"(1P,F8.0)", 0.0049999, "      0."},
    {"(F5.2)", 0.0, " 0.00"},
    {"(F5.2)", 0.125, " 0.13"},
    {"(F5.2)", 2.5, " 2.50"},
    {"(F5.2)", -1.5, "-1.50"},
    {"(F5.2)", 123.456, "*****"},
    {"(F5.2)", 1e-05, " 0.00"},
    {"(F5.2)", -0.6666666666666666, "-0.67"},
    {"(F5.2)", 1000000000000000.0, "*****"},
    {"(F5.2)", 0.0049999, " 0.00"},
    {"(1P,F5.2)", 0.0, " 0.00"},
    {"(1P,F5.2)", 0.125, " 1.25"},
    {"(1P,F5.2)", 2.5, "25.00"},
    {"(1P,F5.2)", -1.5, "*****"},
    {"(1P,F5.2)", 123.456, "*****"},
    {"(1P,F5.2)", 1e-05, " 0.00"},
    {"(1P,F5.2)", -0.6666666666666666, "-6.67"},
    {"(1P,F5.2)", 1000000000000000.0, "*****"},
    {"(1P,F5.2)", 0.0049999, " 0.05"},
    {"(F3.1)", 0.0, "0.0"},
    {"(F3.1)", 0.125, "0.1"},
    {"(F3.1)", 2.5, "2.5"},
    {"(F3.1)", -1.5, "***"},
    {"(F3.1)", 123.456, "***"},
    {"(F3.1)", 1e-05, "0.0"},
    {"(F3.1)", -0.6666666666666666, "-.7"},
    {"(F3.1)", 1000000000000000.0, "***"},
    {"(F3.1)", 0.0049999, "0.0"},
    {"(1P,F3.1)", 0.0, "0.0"},
    {"(1P,F3.1)", 0.125, "1.3"},
    {"(1P,F3.1)", 2.5, "***"},
    {"(1P,F3.1)", -1.5, "***"},
    {"(1P,F3.1)", 123.456, "***"},
    {"(1P,F3.1)", 1e-05, "0.0"},
    {"(1P,F3.1)", -0.6666666666666666, "***"},
    {"(1P,F3.1)", 1000000000000000.0, "***"},
    {"(1P,F3.1)", 0.0049999, "0.0"},
    {"(E13.5)", 0.0, "  0.00000E+00"},
    {"(E13.5)", -0.0, " -0.00000E+00"},
    {"(E13.5)", 0.125, "  0.12500E+00"},
    {"(E13.5)", 2.5, "  0.25000E+01"},
    {"(E13.5)", -1.5, " -0.15000E+01"},
    {"(E13.5)", 123.456, "  0.12346E+03"},
    {"(E13.5)", 1e-05, "  0.10000E-04"},
    {"(E13.5)", -0.6666666666666666, " -0.66667E+00"},
    {"(E13.5)", 1000000000000000.0, "  0.10000E+16"},
    {"(E13.5)", 0.0049999, "  0.49999E-02"},
    {"(1P,E13.5)", 0.0, "  0.00000E+00"},
    {"(1P,E13.5)", -0.0, " -0.00000E+00"},
    {"(1P,E13.5)", 0.125, "  1.25000E-01"},
    {"(1P,E13.5)", 2.5, "  2.50000E+00"},
    {"(1P,E13.5)", -1.5, " -1.50000E+00"},
    {"(1P,E13.5)", 123.456, "  1.23456E+02"},
    {"(1P,E13.5)", 1e-05, "  1.00000E-05"},
    {"(1P,E13.5)", -0.6666666666666666, " -6.66667E-01"},
    {"(1P,E13.5)", 1000000000000000.0, "  1.00000E+15"},
    {"(1P,E13.5)", 0.0049999, "  4.99990E-03"},
    {"(-1P,E13.5)", 0.0, "  0.00000E+00"},
    {"(-1P,E13.5)", -0.0, " -0.00000E+00"},
    {"(-1P,E13.5)", 0.125, "  0.01250E+01"},
    {"(-1P,E13.5)", 2.5, "  0.02500E+02"},
    {"(-1P,E13.5)", -1.5, " -0.01500E+02"},
    {"(-1P,E13.5)", 123.456, "  0.01235E+04"},
    {"(-1P,E13.5)", 1e-05, "  0.01000E-03"},
    {"(-1P,E13.5)", -0.6666666666666666, " -0.06667E+01"},
    {"(-1P,E13.5)", 1000000000000000.0, "  0.01000E+17"},
    {"(-1P,E13.5)", 0.0049999, "  0.05000E-01"},
    {"(2P,E13.5)", 0.0, "  00.0000E+00"},
    {"(2P,E13.5)", -0.0, " -00.0000E+00"},
    {"(2P,E13.5)", 0.125, "  12.5000E-02"},
    {"(2P,E13.5)", 2.5, "  25.0000E-01"},
    {"(2P,E13.5)", -1.5, " -15.0000E-01"},
    {"(2P,E13.5)", 123.456, "  12.3456E+01"},
    {"(2P,E13.5)", 1e-05, "  10.0000E-06"},
    {"(2P,E13.5)", -0.6666666666666666, " -66.6667E-02"},
    {"(2P,E13.5)", 1000000000000000.0, "  10.0000E+14"},
    {"(2P,E13.5)", 0.0049999, "  49.9990E-04"},
    {"(SP,E13.5)", 0.0, " +0.00000E+00"},
    {"(SP,E13.5)", -0.0, " -0.00000E+00"},
    {"(SP,E13.5)", 0.125, " +0.12500E+00"},
    {"(SP,E13.5)", 2.5, " +0.25000E+01"},
    {"(SP,E13.5)", -1.5, " -0.15000E+01"},
    {"(SP,E13.5)", 123.456, " +0.12346E+03"},
    {"(SP,E13.5)", 1e-05, " +0.10000E-04"},
    {"(SP,E13.5)", -0.6666666666666666, " -0.66667E+00"},
    {"(SP,E13.5)", 1000000000000000.0, " +0.10000E+16"},
    {"(SP,E13.5)", 0.0049999, " +0.49999E-02"},
    {"(E10.4)", 0.0, "0.0000E+00"},
    {"(E10.4)", 0.125, "0.1250E+00"},
    {"(E10.4)", 2.5, "0.2500E+01"},
    {"(E10.4)", -1.5, "-.1500E+01"},
    {"(E10.4)", 123.456, "0.1235E+03"},
    {"(E10.4)", 1e-05, "0.1000E-04"},
    {"(E10.4)", -0.6666666666666666, "-.6667E+00"},
    {"(E10.4)", 1000000000000000.0, "0.1000E+16"},
    {"(E10.4)", 0.0049999, "0.5000E-02"},
    {"(1P,E10.4)", 0.0, "0.0000E+00"},
    {"(1P,E10.4)", 0.125, "1.2500E-01"},
    {"(1P,E10.4)", 2.5, "2.5000E+00"},
    {"(1P,E10.4)", -1.5, "**********"},
    {"(1P,E10.4)", 123.456, "1.2346E+02"},
    {"(1P,E10.4)", 1e-05, "1.0000E-05"},
    {"(1P,E10.4)", -0.6666666666666666, "**********"},
    {"(1P,E10.4)", 1000000000000000.0, "1.0000E+15"},
    {"(1P,E10.4)", 0.0049999, "4.9999E-03"},
    {"(E9.2)", 0.0, " 0.00E+00"},
    {"(E9.2)", 0.125, " 0.13E+00"},
    {"(E9.2)", 2.5, " 0.25E+01"},
    {"(E9.2)", -1.5, "-0.15E+01"},
    {"(E9.2)", 123.456, " 0.12E+03"},
    {"(E9.2)", 1e-05, " 0.10E-04"},
    {"(E9.2)", -0.6666666666666666, "-0.67E+00"},
    {"(E9.2)", 1000000000000000.0, " 0.10E+16"},
    {"(E9.2)", 0.0049999, " 0.50E-02"},
    {"(1P,E9.2)", 0.0, " 0.00E+00"},
    {"(1P,E9.2)", 0.125, " 1.25E-01"},
    {"(1P,E9.2)", 2.5, " 2.50E+00"},
    {"(1P,E9.2)", -1.5, "-1.50E+00"},
    {"(1P,E9.2)", 123.456, " 1.23E+02"},
    {"(1P,E9.2)", 1e-05, " 1.00E-05"},
    {"(1P,E9.2)", -0.6666666666666666, "-6.67E-01"},
    {"(1P,E9.2)", 1000000000000000.0, " 1.00E+15"},
    {"(1P,E9.2)", 0.0049999, " 5.00E-03"},
    {"(E11.4E3)", 0.0, "0.0000E+000"},
    {"(E11.4E3)", 0.125, "0.1250E+000"},
    {"(E11.4E3)", 2.5, "0.2500E+001"},
    {"(E11.4E3)", -1.5, "-.1500E+001"},
    {"(E11.4E3)", 123.456, "0.1235E+003"},
    {"(E11.4E3)", 1e-05, "0.1000E-004"},
    {"(E11.4E3)", -0.6666666666666666, "-.6667E+000"},
    {"(E11.4E3)", 1000000000000000.0, "0.1000E+016"},
    {"(E11.4E3)", 0.0049999, "0.5000E-002"},
    {"(1P,E11.4E3)", 0.0, "0.0000E+000"},
    {"(1P,E11.4E3)", 0.125, "1.2500E-001"},
    {"(1P,E11.4E3)", 2.5, "2.5000E+000"},
    {"(1P,E11.4E3)", -1.5, "***********"},
    {"(1P,E11.4E3)", 123.456, "1.2346E+002"},
    {"(1P,E11.4E3)", 1e-05, "1.0000E-005"},
    {"(1P,E11.4E3)", -0.6666666666666666, "***********"},
    {"(1P,E11.4E3)", 1000000000000000.0, "1.0000E+015"},
    {"(1P,E11.4E3)", 0.0049999, "4.9999E-003"},
    {"(D13.5)", 0.0, "  0.00000D+00"},
    {"(D13.5)", 0.125, "  0.12500D+00"},
    {"(D13.5)", 2.5, "  0.25000D+01"},
    {"(D13.5)", -1.5, " -0.15000D+01"},
    {"(D13.5)", 123.456, "  0.12346D+03"},
    {"(D13.5)", 1e-05, "  0.10000D-04"},
    {"(D13.5)", -0.6666666666666666, " -0.66667D+00"},
    {"(D13.5)", 1000000000000000.0, "  0.10000D+16"},
    {"(D13.5)", 0.0049999, "  0.49999D-02"},
    {"(1P,D13.5)", 0.0, "  0.00000D+00"},
    {"(1P,D13.5)", 0.125, "  1.25000D-01"},
    {"(1P,D13.5)", 2.5, "  2.50000D+00"},
    {"(1P,D13.5)", -1.5, " -1.50000D+00"},
    {"(1P,D13.5)", 123.456, "  1.23456D+02"},
    {"(1P,D13.5)", 1e-05, "  1.00000D-05"},
    {"(1P,D13.5)", -0.6666666666666666, " -6.66667D-01"},
    {"(1P,D13.5)", 1000000000000000.0, "  1.00000D+15"},
    {"(1P,D13.5)", 0.0049999, "  4.99990D-03"},
    {"(D24.16)", 0.0, "  0.0000000000000000D+00"},
    {"(D24.16)", 0.125, "  0.1250000000000000D+00"},
    {"(D24.16)", 2.5, "  0.2500000000000000D+01"},
    {"(D24.16)", -1.5, " -0.1500000000000000D+01"},
    {"(D24.16)", 123.456, "  0.1234560000000000D+03"},
    {"(D24.16)", 1e-05, "  0.1000000000000000D-04"},
    {"(D24.16)", -0.6666666666666666, " -0.6666666666666666D+00"},
    {"(D24.16)", 1000000000000000.0, "  0.1000000000000000D+16"},
    {"(D24.16)", 0.0049999, "  0.4999900000000000D-02"},
    {"(1P,D24.16)", 0.0, "  0.0000000000000000D+00"},
    {"(1P,D24.16)", 0.125, "  1.2500000000000000D-01"},
    {"(1P,D24.16)", 2.5, "  2.5000000000000000D+00"},
    {"(1P,D24.16)", -1.5, " -1.5000000000000000D+00"},
    {"(1P,D24.16)", 123.456, "  1.2345600000000000D+02"},
    {"(1P,D24.16)", 1e-05, "  1.0000000000000001D-05"},
    {"(1P,D24.16)", -0.6666666666666666, " -6.6666666666666663D-01"},
    {"(1P,D24.16)", 1000000000000000.0, "  1.0000000000000000D+15"},
    {"(1P,D24.16)", 0.0049999, "  4.9998999999999998D-03"},
    {"(G12.4)", 0.0, "   0.000    "},
    {"(G12.4)", 0.125, "  0.1250    "},
    {"(G12.4)", 2.5, "   2.500    "},
    {"(G12.4)", -1.5, "  -1.500    "},
    {"(G12.4)", 123.456, "   123.5    "},
    {"(G12.4)", 1e-05, "  0.1000E-04"},
    {"(G12.4)", -0.6666666666666666, " -0.6667    "},
    {"(G12.4)", 1000000000000000.0, "  0.1000E+16"},
    {"(G12.4)", 0.0049999, "  0.5000E-02"},
    {"(1P,G12.4)", 0.0, "   0.000    "},
    {"(1P,G12.4)", 0.125, "  0.1250    "},
    {"(1P,G12.4)", 2.5, "   2.500    "},
    {"(1P,G12.4)", -1.5, "  -1.500    "},
    {"(1P,G12.4)", 123.456, "   123.5    "},
    {"(1P,G12.4)", 1e-05, "  1.0000E-05"},
    {"(1P,G12.4)", -0.6666666666666666, " -0.6667    "},
    {"(1P,G12.4)", 1000000000000000.0, "  1.0000E+15"},
    {"(1P,G12.4)", 0.0049999, "  4.9999E-03"},
    {"(-1P,G12.4)", 0.0, "   0.000    "},
    {"(-1P,G12.4)", 0.125, "  0.1250    "},
    {"(-1P,G12.4)", 2.5, "   2.500    "},
    {"(-1P,G12.4)", -1.5, "  -1.500    "},
    {"(-1P,G12.4)", 123.456, "   123.5    "},
    {"(-1P,G12.4)", 1e-05, "  0.0100E-03"},
    {"(-1P,G12.4)", -0.6666666666666666, " -0.6667    "},
    {"(-1P,G12.4)", 1000000000000000.0, "  0.0100E+17"},
    {"(-1P,G12.4)", 0.0049999, "  0.0500E-01"},
    {"(G10.3)", 0.0, "  0.00    "},
    {"(G10.3)", 0.125, " 0.125    "},
    {"(G10.3)", 2.5, "  2.50    "},
    {"(G10.3)", -1.5, " -1.50    "},
    {"(G10.3)", 123.456, "  123.    "},
    {"(G10.3)", 1e-05, " 0.100E-04"},
    {"(G10.3)", -0.6666666666666666, "-0.667    "},
    {"(G10.3)", 1000000000000000.0, " 0.100E+16"},
    {"(G10.3)", 0.0049999, " 0.500E-02"},
    {"(1P,G10.3)", 0.0, "  0.00    "},
    {"(1P,G10.3)", 0.125, " 0.125    "},
    {"(1P,G10.3)", 2.5, "  2.50    "},
    {"(1P,G10.3)", -1.5, " -1.50    "},
    {"(1P,G10.3)", 123.456, "  123.    "},
    {"(1P,G10.3)", 1e-05, " 1.000E-05"},
    {"(1P,G10.3)", -0.6666666666666666, "-0.667    "},
    {"(1P,G10.3)", 1000000000000000.0, " 1.000E+15"},
    {"(1P,G10.3)", 0.0049999, " 5.000E-03"},
    {"(G11.4E3)", 0.0, " 0.000     "},
    {"(G11.4E3)", 0.125, "0.1250     "},
    {"(G11.4E3)", 2.5, " 2.500     "},
    {"(G11.4E3)", -1.5, "-1.500     "},
    {"(G11.4E3)", 123.456, " 123.5     "},
    {"(G11.4E3)", 1e-05, "0.1000E-004"},
    {"(G11.4E3)", -0.6666666666666666, "-.6667     "},
    {"(G11.4E3)", 1000000000000000.0, "0.1000E+016"},
    {"(G11.4E3)", 0.0049999, "0.5000E-002"},
    {"(1P,G11.4E3)", 0.0, " 0.000     "},
    {"(1P,G11.4E3)", 0.125, "0.1250     "},
    {"(1P,G11.4E3)", 2.5, " 2.500     "},
    {"(1P,G11.4E3)", -1.5, "-1.500     "},
    {"(1P,G11.4E3)", 123.456, " 123.5     "},
    {"(1P,G11.4E3)", 1e-05, "1.0000E-005"},
    {"(1P,G11.4E3)", -0.6666666666666666, "-.6667     "},
    {"(1P,G11.4E3)", 1000000000000000.0, "1.0000E+015"},
    {"(1P,G11.4E3)", 0.0049999, "4.9999E-003"},
    {"(F0.3)", 0.0, ".000"},
    {"(F0.3)", 0.125, ".125"},
    {"(F0.3)", 2.5, "2.500"},
    {"(F0.3)", -1.5, "-1.500"},
    {"(F0.3)", 123.456, "123.456"},
    {"(F0.3)", 1e-05, ".000"},
    {"(F0.3)", -0.6666666666666666, "-.667"},
    {"(F0.3)", 1000000000000000.0, "1000000000000000.000"},
    {"(F0.3)", 0.0049999, ".005"},
    {"(1P,F0.3)", 0.0, ".000"},
    {"(1P,F0.3)", 0.125, "1.250"},
    {"(1P,F0.3)", 2.5, "25.000"},
    {"(1P,F0.3)", -1.5, "-15.000"},
    {"(1P,F0.3)", 123.456, "1234.560"},
    {"(1P,F0.3)", 1e-05, ".000"},
    {"(1P,F0.3)", -0.6666666666666666, "-6.667"},
    {"(1P,F0.3)", 1000000000000000.0, "10000000000000000.000"},
    {"(1P,F0.3)", 0.0049999, ".050"},
    {"(I5)", 0, "    0"},
    {"(I5)", -1, "   -1"},
    {"(I5)", 7, "    7"},
    {"(I5)", 12345, "12345"},
    {"(I5)", -2147483648, "*****"},
    {"(I1)", 0, "0"},
    {"(I1)", -1, "*"},
    {"(I1)", 7, "7"},
    {"(I1)", 12345, "*"},
    {"(I1)", -2147483648, "*"},
    {"(I5.3)", 0, "  000"},
    {"(I5.3)", -1, " -001"},
    {"(I5.3)", 7, "  007"},
    {"(I5.3)", 12345, "12345"},
    {"(I5.3)", -2147483648, "*****"},
    {"(I5.0)", 0, "     "},
    {"(I5.0)", -1, "   -1"},
    {"(I5.0)", 7, "    7"},
    {"(I5.0)", 12345, "12345"},
    {"(I5.0)", -2147483648, "*****"},
    {"(I0)", 0, "0"},
    {"(I0)", -1, "-1"},
    {"(I0)", 7, "7"},
    {"(I0)", 12345, "12345"},
    {"(I0)", -2147483648, "-2147483648"},
    {"(G6.2)", 0, "     0"},
    {"(G6.2)", -1, "    -1"},
    {"(G6.2)", 7, "     7"},
    {"(G6.2)", 12345, " 12345"},
    {"(G6.2)", -2147483648, "******"},
    {"(SP,I5)", 0, "   +0"},
    {"(SP,I5)", -1, "   -1"},
    {"(SP,I5)", 7, "   +7"},
};

TEST(RecordWrite, SingleDescriptorTable) {
  for (const OneValue& c : kOneValue) {
    const Item items[] = {c.value};
    EXPECT_EQ(joined(format(c.layout, items)), c.expected) << c.layout;
  }
}

struct ManyValues {
  const char* layout;
  std::vector<Item> values;
  const char* expected;  // records joined by '\n'
};

// Text fields, literals, positioning, slashes, groups, early stop and reversion.
const ManyValues kStructure[] = {
    {"(1X,A,\"|\")", {"abc"}, " abc|"},
    {"(1X,A,\"|\")", {"HELLO WORLD"}, " HELLO WORLD|"},
    {"(1X,A,\"|\")", {""}, " |"},
    {"(1X,A,\"|\")", {"x"}, " x|"},
    {"(1X,A1,\"|\")", {""}, "  |"},
    {"(1X,A1,\"|\")", {"x"}, " x|"},
    {"(1X,A3,\"|\")", {"abc"}, " abc|"},
    {"(1X,A3,\"|\")", {"HELLO WORLD"}, " HEL|"},
    {"(1X,A3,\"|\")", {""}, "    |"},
    {"(1X,A3,\"|\")", {"x"}, "   x|"},
    {"(1X,A5,\"|\")", {"abc"}, "   abc|"},
    {"(1X,A5,\"|\")", {"HELLO WORLD"}, " HELLO|"},
    {"(1X,A5,\"|\")", {""}, "      |"},
    {"(1X,A5,\"|\")", {"x"}, "     x|"},
    {"(4I10,3E13.5)",
     {1, 2, 3, 4, 1.5, 2.5, -3.5},
     "         1         2         3         4  0.15000E+01  0.25000E+01 -0.35000E+01"},
    {"(4I10,3E13.5)",
     {1, 2, 3, 4, 1.5, 2.5, -3.5, 5, 6},
     "         1         2         3         4  0.15000E+01  0.25000E+01 -0.35000E+01\n         "
     "5         6"},
    {"(/,' ITERATION = ',I5,5X,'NORM = ',1P,D12.4)",
     {3, 1.25e-07},
     "\n ITERATION =     3     NORM =   1.2500D-07"},
    {"(/,' ITERATION = ',I5,5X,'NORM = ',1P,D12.4)", {}, "\n ITERATION = "},
    {"(I3,' A',I3,' B',I3)", {1, 2}, "  1 A  2 B"},
    {"(I3/I3)", {1, 2, 3}, "  1\n  2\n  3\n"},
    {"(2I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5"},
    {"(I2,2(I3,1X))", {1, 2, 3, 4, 5, 6, 7}, " 1  2   3\n  4   5\n  6   7"},
    {"(T5,I3,T2,I2)", {1, 2}, "  2   1"},
    {"(2(I2,:,','))", {1, 2}, " 1, 2"},
    {"(I2,3(I2,','))", {1, 2, 3, 4, 5, 6, 7, 8}, " 1 2, 3, 4,\n 5, 6, 7,\n 8,"},
    {"(I2,(I2,','),I3)", {1, 2, 3, 4, 5, 6}, " 1 2,  3\n 4,  5\n 6,"},
    {"(I2,2(I2,(I2,',')))", {1, 2, 3, 4, 5, 6, 7, 8}, " 1 2 3, 4 5,\n 6 7, 8"},
    {"(2X,I3,10X)", {5}, "    5"},
    {"(I3,TR4,I3,TL2,I3)", {1, 2, 3}, "  1       3"},
    {"(1X,A,T1,A)", {"abc", "Z"}, "Zabc"},
    {"(5HHELLO,I2)", {3}, "HELLO 3"},
    {"(1P,D18.9)",
     {1.5, 2.25, -1e-20},
     "   1.500000000D+00\n   2.250000000D+00\n  -1.000000000D-20"},
    {"(3(1X,F6.2),/,2X,I3)",
     {1.0, 2.0, 3.0, 4, 5.0, 6.0, 7.0, 8},
     "   1.00   2.00   3.00\n    4\n   5.00   6.00   7.00\n    8"},
    {"(2(2(I2,1X),'|'))", {1, 2, 3, 4, 5, 6, 7, 8, 9}, " 1  2 | 3  4 |\n 5  6 | 7  8 |\n 9"},
    {"(A,2(1P,E10.2),F8.3)",
     {"x", 1.0, 2.0, 3.0, 4.0},
     "x  1.00E+00  2.00E+00  30.000\n  4.00E+00"},
    {"(1P,E10.2,0P,F8.3)", {1.0, 2.0}, "  1.00E+00   2.000"},
    {"(1P,E12.4,F8.3,E12.4)",
     {1.0, 2.0, 3.0, 4.0, 5.0},
     "  1.0000E+00  20.000  3.0000E+00\n  4.0000E+00  50.000"},
    {"(I5,:,'END')", {1}, "    1"},
    {"(I5,'END')", {1}, "    1END"},
    {"(3X)", {}, ""},
    {"('A',3X)", {}, "A"},
    {"(I5)", {}, ""},
    {"(2(/),I3)", {1}, "\n\n  1"},
    {"(2/,I3)", {1}, "\n\n  1"},
    {"(T10,'a',T3,'b')", {}, "  b      a"},
    {"(F10.3, 2X , I5)", {1.0, 2}, "     1.000      2"},
    {"( 2 ( I 3 ) )", {1, 2}, "  1  2"},
};

TEST(RecordWrite, StructureTable) {
  for (const ManyValues& c : kStructure)
    EXPECT_EQ(joined(format(c.layout, c.values)), c.expected) << c.layout;
}

// Cases where this program decides (three-digit exponents keep their letter) or
// where the compiler has no output to compare with.
const ManyValues kOwnDecisions[] = {
    {"(E13.5)", {1.5e-101}, " 0.15000E-100"},
    {"(E12.5)", {1.5e-101}, "0.15000E-100"},
    {"(E11.5)", {1.5e-101}, ".15000E-100"},
    {"(E10.5)", {1.5e-101}, "**********"},
    {"(E11.5)", {-1.5e-101}, "***********"},
    {"(1P,D14.5)", {2.5e200}, "  2.50000D+200"},
    {"(1P,D12.5)", {2.5e200}, "2.50000D+200"},
    {"(1P,D11.5)", {2.5e200}, "***********"},
    {"(E12.4E3)", {1.5e5}, " 0.1500E+006"},
    // E0.d as F0.d: as wide as the value needs, no blank before it.
    {"(1P,E0.3)", {1.0}, "1.000E+00"},
    {"(1X,1P,E0.3)", {-1e-300}, " -1.000E-300"},
    {"(1P,D0.3,E0.2)", {2.5e200, 0.0}, "2.500D+2000.00E+00"},
    {"(E10.3E1)", {1.5e15}, "**********"},
    // G chooses its form from the value rounded to d digits: the double nearest
    // 9.9995 is below it, rounds to 9.999 and stays in the fixed form.
    {"(G12.4)", {9.9995}, "   9.999    "},
    {"(G12.4)", {9.99951}, "   10.00    "},
    {"(F8.3)", {std::numeric_limits<double>::quiet_NaN()}, "     NaN"},
    {"(F8.3)", {std::numeric_limits<double>::infinity()}, "Infinity"},
    {"(F8.3)", {-std::numeric_limits<double>::infinity()}, "    -Inf"},
    {"(E3.1)", {std::numeric_limits<double>::infinity()}, "Inf"},
    {"(I5)", {-2147483648LL}, "*****"},
    {"(I3)", {1234}, "***"},
    {"(I0)", {-42}, "-42"},
    {"(F10.2)", {3}, "      3.00"},  // an integer value in a real field
    {"(G6.2)", {12}, "    12"},
    {"(G8.2)", {"ab"}, "      ab"},
    {"('It''s',I2,\"q\"\"q\")", {3}, "It's 3q\"q"},
    {"(SP,I4,F6.2,SS,I4)", {5, 1.5, 5}, "  +5 +1.50   5"},
    {"(A,I3,5X)", {"x", 1}, "x  1"},
    {"(A,I3,5X,A)", {"x", 1, "y"}, "x  1     y"},
    {"(2(I2,1X))", {1, 2, 3, 4, 5}, " 1  2\n 3  4\n 5"},
    {"(i3,2x,f5.1)", {7, 2.25}, "  7    2.3"},
    {"I3,I3", {1, 2}, "  1  2"},
};

TEST(RecordWrite, OwnDecisions) {
  for (const ManyValues& c : kOwnDecisions)
    EXPECT_EQ(joined(format(c.layout, c.values)), c.expected) << c.layout;
}

TEST(RecordWrite, MalformedLayoutsAndWrongValuesThrow) {
  for (const char* bad : {"(I5", "(Q5)", "(F10)", "(E10.)", "(I5))", "('abc)", "(3'x')"})
    EXPECT_THROW(format(bad, {1}), FormatError) << bad;
  EXPECT_THROW(format("(I5)", {1.5}), FormatError);
  EXPECT_THROW(format("(A5)", {1}), FormatError);
  EXPECT_THROW(format("(F5.1)", {"x"}), FormatError);
  EXPECT_THROW(format("('no field')", {1}), FormatError);
  EXPECT_THROW(format("(I5,(' x'))", {1, 2}), FormatError);  // reversion takes no value
}

// Every refusal of the layout parser, each descriptor's own and those of
// the counts and groups around them, with its message: a descriptor
// routine that accepts a malformed field, or refuses it with another
// routine's reason, fails its row.
struct BadLayout {
  const char* name;
  std::string text;
  const char* why;
};
void PrintTo(const BadLayout& c, std::ostream* os) { *os << c.name; }

std::string nested(int depth) { return std::string(depth, '(') + "I5" + std::string(depth, ')'); }

const BadLayout kBadLayouts[] = {
    {"unclosed_group", "(I5", "missing ')'"},
    {"extra_close", "(I5))", "unbalanced ')'"},
    {"negative_repeat", "(-2I5)", "negative count"},
    {"sign_alone", "(+P)", "sign without a scale factor"},
    {"count_alone", "(I5,3)", "count without a descriptor"},
    {"repeated_literal", "(3'x')", "repeat count before a literal"},
    {"unterminated_literal", "('abc)", "unterminated literal"},
    {"zero_repeat", "(0I5)", "zero repeat count"},
    {"unknown_letter", "(Q5)", "unknown descriptor Q"},
    {"groups_too_deep", nested(40), "groups nested too deeply"},
    {"counted_colon", "(I5,2:)", "count before ':'"},
    {"scale_without_factor", "(P,F5.1)", "P without a scale factor"},
    {"scale_too_large", "(101P,F5.1)", "scale factor too large"},
    {"hollerith_without_count", "(H)", "H without a count"},
    {"hollerith_past_end", "(5Hab)", "H text runs past the end"},
    {"counted_tab", "(2T5)", "count before T"},
    {"tab_to_column_0", "(T0,I5)", "T needs a column"},
    {"counted_sign_mode", "(2S,I5)", "count before S"},
    {"blank_mode_unknown", "(BQ,I5)", "unknown descriptor B"},
    {"integer_without_width", "(I)", "I without a width"},
    {"integer_minimum_missing", "(I5.)", "I.m without m"},
    {"integer_too_wide", "(I300)", "field too wide"},
    {"real_without_width", "(F)", "F without a width"},
    {"real_without_decimals", "(F10)", "F without decimals"},
    {"exponent_without_decimals", "(E10.)", "E without decimals"},
    {"exponent_width_missing", "(E10.3E)", "exponent width missing"},
    {"real_zero_width", "(G0.3)", "zero width"},
    {"real_too_wide", "(F300.2)", "field too wide"},
    {"text_zero_width", "(A0)", "A0"},
};

class LayoutRefusal : public ::testing::TestWithParam<BadLayout> {};

TEST_P(LayoutRefusal, NamesTheLayoutAndTheReason) {
  const BadLayout& c = GetParam();
  try {
    format(c.text, {1});
    FAIL() << "accepted " << c.text;
  } catch (const FormatError& e) {
    EXPECT_EQ(std::string(e.what()), "BAD LAYOUT " + c.text + ": " + c.why);
  }
}

INSTANTIATE_TEST_SUITE_P(Parser, LayoutRefusal, ::testing::ValuesIn(kBadLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordWrite, FormatToReusesRecordsAndLayoutIsCached) {
  const Layout& a = layout("(3I4)");
  EXPECT_EQ(&a, &layout("(3I4)"));
  std::vector<std::string> out;
  EXPECT_EQ(format_to(out, "(2I3)", std::vector<Item>{1, 2, 3}), 2);
  EXPECT_EQ(out[0], "  1  2");
  EXPECT_EQ(out[1], "  3");
  const Item one[] = {9};
  EXPECT_EQ(format_to(out, a, one), 1);
  EXPECT_EQ(out[0], "   9");
}

TEST(ListWrite, LeadingBlankTextIntegersAndReals) {
  EXPECT_EQ(list_write({"VALUE=", 3, 1.0 / 3.0, "X"}),
            " VALUE=           3  3.3333333333333331E-01X");
  EXPECT_EQ(list_write({-0.1, 0.0}), "  -1.0000000000000001E-01  0.0000000000000000E+00");
  // Three exponent digits: 1PE25.16E3.
  EXPECT_EQ(list_write({1e-200 / 3.0}), "   3.3333333333333335E-201");
  EXPECT_EQ(list_write({-1e300}), "  -1.0000000000000001E+300");
  EXPECT_EQ(list_write({}), " ");
}

// ---------------------------------------------------------------------------
// Card reading

struct RealCard {
  const char* layout;
  const char* card;
  double expected;
};

TEST(CardRead, RealFieldsTable) {
  const RealCard cases[] = {
      {"(F10.3)", "     12345", 12.345},  // implied decimals
      {"(F10.3)", "   12345E2", 1234.5},  // implied decimals, then exponent
      {"(F10.2)", "   12345E2", 12345.0},
      {"(F10.3)", "   1.5    ", 1.5},     // the point overrides d
      {"(F10.3)", " 1 2 3 4 5", 12.345},  // blanks ignored
      {"(F10.3)", "          ", 0.0},     // all blank
      {"(E10.3)", "1.5-3     ", 1.5e-3},  // bare signed exponent
      {"(E10.3)", "  1.5+03  ", 1500.0},
      {"(D13.5)", "   1.5D+03   ", 1500.0},
      {"(D13.5)", "  -2.5d-1    ", -0.25},
      {"(E10.3)", "   -2.5e1 ", -25.0},
      {"(G10.3)", "   12345-2", 0.12345},
      {"(F5.1)", "   .5", 0.5},
      {"(F5.1)", "   - ", 0.0},
      {"(1P,F10.3)", "       1.5", 0.15},  // scale divides when no exponent
      {"(1P,F10.3)", "     1.5E0", 1.5},
      {"(I5,3X,F10.3)", "    1XXX   2.5      ", 2.5},
      {"(2X,'ab',F3.0)", "xxxx 7.", 7.0},
      {"(T5,F3.1)", "99991.5", 1.5},
      {"(F10.3)", "0.1", 0.1},  // a short record is blank-padded
  };
  for (const RealCard& c : cases) {
    double x = -99.0;
    int i = 0;
    const std::string rec = card_image(c.card);
    std::vector<Target> t;
    if (std::string(c.layout).find("I5") != std::string::npos) t.push_back(i);
    t.push_back(x);
    read_records(c.layout, std::span<const std::string>(&rec, 1), t);
    EXPECT_DOUBLE_EQ(x, c.expected) << c.layout << " [" << c.card << "]";
  }
}

TEST(CardRead, IntegersTextAndPositions) {
  int a = 0, b = 0, c = 0;
  std::int64_t big = 0;
  std::string s;
  const std::string rec = card_image("HELLO  +7 1 2   -3 12345678901");
  read_records("(A5,I4,I4,T14,I5,I12)", std::span<const std::string>(&rec, 1),
               std::vector<Target>{s, a, b, c, big});
  EXPECT_EQ(s, "HELLO");
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 12);
  EXPECT_EQ(c, -3);
  EXPECT_EQ(big, 12345678901LL);
  // A80 keeps the blanks of the card; blank integer fields read 0.
  std::string title;
  int n = 5;
  const std::string rec2 = card_image("TITLE");
  read_records("(A10,I5)", std::span<const std::string>(&rec2, 1), std::vector<Target>{title, n});
  EXPECT_EQ(title, "TITLE     ");
  EXPECT_EQ(n, 0);
}

TEST(CardRead, SlashesAndReversionMoveToNextRecords) {
  const std::vector<std::string> recs = {card_image("    1    2"), card_image("    3    4"),
                                         card_image("    5")};
  int v[5] = {};
  EXPECT_EQ(read_records("(2I5)", recs, std::vector<Target>{v[0], v[1], v[2], v[3], v[4]}), 3);
  EXPECT_EQ(v[4], 5);
  int p = 0, q = 0;
  EXPECT_EQ(read_records("(I5/I5)", recs, std::vector<Target>{p, q}), 2);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(q, 3);
  EXPECT_EQ(records_needed("(2I5)", 5), 3);
  EXPECT_EQ(records_needed("(I5/I5)", 2), 2);
  EXPECT_EQ(records_needed("(I5/)", 1), 2);
  EXPECT_EQ(records_needed("(I5,(2I3))", 5), 2);
  EXPECT_EQ(records_needed("(I5,(2I3))", 6), 3);
  EXPECT_EQ(records_needed("(A)", 0), 1);
  EXPECT_EQ(records_needed("(/,/,I5)", 1), 3);
  // Needing more records than given is an error.
  EXPECT_THROW(read_records("(I5/I5/I5/I5)", recs, std::vector<Target>{v[0], v[1], v[2], v[3]}),
               FormatError);
}

TEST(CardRead, BadFieldNamesItsIndexAndRecord) {
  int a = 0, b = 0, c = 0;
  double x = 0;
  const std::vector<std::string> recs = {card_image("    1    2"), card_image("    3  2x5  1.5")};
  try {
    read_records("(2I5/I5,I5,F5.1)", recs, std::vector<Target>{a, b, c, a, x});
    FAIL() << "no error";
  } catch (const FormatError& e) {
    EXPECT_EQ(e.field, 4);
    EXPECT_EQ(e.record_index, 1);
    EXPECT_EQ(e.record_text, "    3  2x5  1.5");
  }
  const std::string rec = card_image("  1.5.3");
  EXPECT_THROW(read_records("(F7.1)", std::span<const std::string>(&rec, 1),
                            std::vector<Target>{x}),
               FormatError);
  const std::string rec2 = card_image("  1.5");
  EXPECT_THROW(read_records("(I5)", std::span<const std::string>(&rec2, 1),
                            std::vector<Target>{a}),
               FormatError);
  const std::string rec3 = card_image("1.5E");
  EXPECT_THROW(read_records("(E5.1)", std::span<const std::string>(&rec3, 1),
                            std::vector<Target>{x}),
               FormatError);
}

// A card field and a list value read an integer by the same rules: an optional
// sign, digits only, and the whole 64-bit range and nothing beyond it.
TEST(CardAndListRead, IntegerLimitsTable) {
  struct Case {
    const char* text;
    bool ok;
    std::int64_t value;
  };
  const Case cases[] = {
      {"+12", true, 12},
      {"-0", true, 0},
      {"9223372036854775807", true, std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"-", false, 0},
      {"12-", false, 0},
      {"1E3", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    const std::string rec = card_image(std::string(25 - text.size(), ' ') + text);
    std::int64_t card = 7, list = 7;
    if (c.ok) {
      read_records("(I25)", std::span<const std::string>(&rec, 1), std::vector<Target>{card});
      read_list_line(text, std::vector<Target>{list});
      EXPECT_EQ(card, c.value);
      EXPECT_EQ(list, c.value);
    } else {
      EXPECT_THROW(read_records("(I25)", std::span<const std::string>(&rec, 1),
                                std::vector<Target>{card}),
                   FormatError);
      EXPECT_THROW(read_list_line(text, std::vector<Target>{list}), FormatError);
    }
  }
}

// ---------------------------------------------------------------------------
// List-directed reading

TEST(ListRead, SeparatorsQuotesAndKinds) {
  int i = 0;
  double x = 0;
  std::string s, t;
  ListReader r(std::vector<Target>{i, x, s, t});
  EXPECT_TRUE(r.feed("  -12, 1.5D2   'it''s here' bare"));
  EXPECT_EQ(i, -12);
  EXPECT_EQ(x, 150.0);
  EXPECT_EQ(s, "it's here");
  EXPECT_EQ(t, "bare");
}

TEST(ListRead, NullsRepeatsAndSlash) {
  struct Case {
    const char* line;
    std::vector<int> expected;  // start values are 7
  };
  const Case cases[] = {
      {"1,,3", {1, 7, 3}}, {",5 6", {7, 5, 6}},    {"3*5", {5, 5, 5}},   {"2*,9", {7, 7, 9}},
      {"1 /", {1, 7, 7}},  {"1 , , 3", {1, 7, 3}}, {"2*4 1", {4, 4, 1}}, {"1,2/ 9", {1, 2, 7}},
      {"/", {7, 7, 7}},    {"1 2 3 4", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<int> v(3, 7);
    ListReader r(std::vector<Target>{v[0], v[1], v[2]});
    EXPECT_TRUE(r.feed(c.line)) << c.line;
    EXPECT_EQ(v, c.expected) << c.line;
  }
}

TEST(ListRead, ContinuesOnNextLine) {
  int a = 0, b = 0, c = 0;
  {
    ListReader r(std::vector<Target>{a, b, c});
    EXPECT_FALSE(r.feed("1 2"));
    EXPECT_EQ(r.filled(), 2);
    EXPECT_TRUE(r.feed("3"));
    EXPECT_EQ(c, 3);
  }
  {
    // A comma at a line end separates; a second comma on the next line is a null.
    a = b = c = 7;
    ListReader r(std::vector<Target>{a, b, c});
    EXPECT_FALSE(r.feed("1,"));
    EXPECT_TRUE(r.feed(",3"));
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 3);
  }
  {
    a = b = 7;
    ListReader r(std::vector<Target>{a, b});
    EXPECT_FALSE(r.feed("1,"));
    EXPECT_TRUE(r.feed("2"));
    EXPECT_EQ(b, 2);
  }
}

TEST(ListRead, BadValuesThrowWithTheirIndex) {
  int a = 0, b = 0;
  double x = 0;
  for (const char* line : {"1 3.0", "1 'q'", "1 x"}) {
    ListReader r(std::vector<Target>{a, b});
    try {
      r.feed(line);
      FAIL() << line;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.field, 2) << line;
    }
  }
  ListReader r(std::vector<Target>{x});
  EXPECT_THROW(r.feed("1.5.2"), FormatError);
  EXPECT_THROW(read_list_line("1", std::vector<Target>{a, b}), FormatError);
  EXPECT_NO_THROW(read_list_line("1 /", std::vector<Target>{a, b}));
}

// ---------------------------------------------------------------------------
// Through the unit table

std::string slurp_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class UnitsCards : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("flowfe_fio_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string deck(const std::string& text) {
    const std::string path = (dir_ / "deck.txt").string();
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(UnitsCards, BadCardStopsNamingLineCardAndField) {
  const std::string path = deck("TITLE\n   10    2\n   12   x3\n");
  Units u;
  std::ostringstream out;
  std::istringstream in;
  u.set_console(&out, &in);
  u.open_read(57, path);
  std::string title;
  int a = 0, b = 0;
  u.read(57, "(A80)", {title});
  u.read(57, "(2I5)", {a, b});
  EXPECT_EQ(b, 2);
  EXPECT_THROW(u.read(57, "(2I5)", {a, b}), RunStop);
  const std::string msg = out.str();
  EXPECT_NE(msg.find("LINE 3"), std::string::npos) << msg;
  EXPECT_NE(msg.find("FIELD 2"), std::string::npos) << msg;
  EXPECT_NE(msg.find("   12   x3"), std::string::npos) << msg;
  EXPECT_NE(msg.find(path), std::string::npos) << msg;
}

TEST_F(UnitsCards, BadFieldInSecondRecordNamesThatLine) {
  const std::string path = deck("    1\n    2\n  1.5\n");
  Units u;
  std::ostringstream out;
  std::istringstream in;
  u.set_console(&out, &in);
  u.open_read(57, path);
  int a = 0, b = 0, c = 0;
  EXPECT_THROW(u.read(57, "(I5/I5/I5)", {a, b, c}), RunStop);
  EXPECT_NE(out.str().find("LINE 3, FIELD 3"), std::string::npos) << out.str();
}

TEST_F(UnitsCards, WrittenRecordsEndWithLineFeeds) {
  const std::string path = (dir_ / "out.txt").string();
  {
    Units u;
    u.open(56, path);
    u.write(56, "(/,' ITERATION = ',I5,5X,'NORM = ',1P,D12.4)", {3, 1.25e-7});
    u.write_list(56, {"DONE", 2});
  }
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), "\n ITERATION =     3     NORM =   1.2500D-07\n DONE           2\n");
}

// A file rewound and written again ends where the second write ends, for
// text and for framed binary records alike; a file read part-way and then
// written is cut there too.  Appending keeps the text.
TEST_F(UnitsCards, RewindAndRewriteLeavesOnlyTheSecondWrite) {
  const std::string text = (dir_ / "text.txt").string(), bin = (dir_ / "bin.dat").string();
  Units u;
  u.open(30, text);
  for (int k = 1; k <= 50; ++k) u.write(30, "(I5)", {k});
  u.rewind(30);
  u.write(30, "(I5)", {7});
  u.open(31, bin, Access::Unformatted);
  const double longer[8] = {1, 2, 3, 4, 5, 6, 7, 8}, shorter[2] = {9, 10};
  for (int k = 0; k < 3; ++k) u.write_record(31, longer, sizeof longer);
  u.rewind(31);
  u.write_record(31, shorter, sizeof shorter);
  u.close(30);
  u.close(31);
  EXPECT_EQ(std::filesystem::file_size(text), 6u);
  EXPECT_EQ(std::filesystem::file_size(bin), 4u + sizeof shorter + 4u);

  u.open(30, text, Access::Formatted, false);  // appending
  u.write(30, "(I5)", {8});
  u.rewind(30);
  int a = 0, b = 0;
  u.read(30, "(I5)", {a});
  u.write(30, "(I5)", {9});  // appends: the text stays
  u.close(30);
  EXPECT_EQ(slurp_text(text), "    7\n    8\n    9\n");

  u.open(30, text, Access::Formatted, true);
  for (int k = 1; k <= 4; ++k) u.write(30, "(I5)", {k});
  u.rewind(30);
  u.read(30, "(I5)", {a});
  u.read(30, "(I5)", {b});
  u.write(30, "(I5)", {0});  // after two records read: records 3 and 4 go
  u.close(30);
  EXPECT_EQ(slurp_text(text), "    1\n    2\n    0\n");

  u.open(30, "/dev/null");  // a device is written again without a cut
  u.write(30, "(I5)", {1});
  u.rewind(30);
  EXPECT_NO_THROW(u.write(30, "(I5)", {2}));
  u.close(30);
}

// A staged file exists under its own name only once closed; a run that fails
// drops it and keeps a file of that name from before.
TEST_F(UnitsCards, StagedFileTakesItsNameWhenClosedComplete) {
  const std::string name = (dir_ / "ZUVE0001.UNV").string();
  std::ofstream(name) << "EARLIER\n";
  Units u;
  u.open_staged(99, name);
  u.write_line(99, "NEW");
  u.flush_all();
  EXPECT_EQ(slurp_text(name), "EARLIER\n");
  EXPECT_EQ(slurp_text(name + ".part"), "NEW\n");
  u.close(99);
  EXPECT_EQ(slurp_text(name), "NEW\n");
  EXPECT_FALSE(std::filesystem::exists(name + ".part"));

  u.open_staged(99, name);
  u.write_line(99, "CUT");
  EXPECT_TRUE(u.close_all(false));
  EXPECT_EQ(slurp_text(name), "NEW\n");
  EXPECT_FALSE(std::filesystem::exists(name + ".part"));

  u.open_staged(99, name);
  u.write_line(99, "WHOLE");
  EXPECT_TRUE(u.close_all(true));
  EXPECT_EQ(slurp_text(name), "WHOLE\n");
}

}  // namespace
}  // namespace flowfe::fio
