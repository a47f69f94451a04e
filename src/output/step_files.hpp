// The current per-step results file.
//
// With a print interval every print step writes its results into a file of its
// own, "ZUVE" + the step number + ".UNV" (or ".vtk").  Exactly one such file is
// open at a time: it lives on the fixed unit ISTEPF, so opening the file of the
// next print step closes (and thereby completes) the one before, and the last
// one is flushed and closed with every other unit when the run ends, however it
// ends (the unit table closes all its files on the way out of the run).
//
// ISTEPF = 99 is used by no other file of the program: the fixed units are all
// below 99 or among 107, 139, 986 to 988, and the step-numbered units of other
// writers are 100 + step.
#pragma once

#include <string>

namespace flowfe {

class Units;

inline constexpr int ISTEPF = 99;

// "ZUVE" + STEPNO(KKORAK) + ".UNV", or + ".vtk" when IVTK is 1.
std::string step_file_name(int KKORAK, int IVTK);
// Opens the file of step KKORAK on ISTEPF (written over from its start), after
// closing the file of the previous print step.  Returns ISTEPF.
int open_step_file(Units& units, int KKORAK, int IVTK);
// Flushes and closes the current per-step file, if any.
void close_step_file(Units& units);

}  // namespace flowfe
