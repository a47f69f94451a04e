// The current per-step results file.
//
// With a print interval every print step writes its results into a file of its
// own, "ZUVE" + the step number + ".UNV" (or ".vtk").  Such a file lives on the
// fixed unit ISTEPF while it is written, under a temporary name (the name plus
// ".part"), and takes its own name when it is closed complete: at the end of
// its print step, or at the latest when the next one opens or the run ends
// normally.  A run that is killed or stops leaves every earlier step's file
// whole and none cut under a ZUVE name.
//
// ISTEPF = 99 is used by no other file of the program: the fixed units are all
// below 99 or among 107, 139, 986 to 988, and the step-numbered units of other
// writers are 100 + step.
#pragma once

#include <string>
#include <vector>

namespace flowfe {

class Units;
struct Switches;

inline constexpr int ISTEPF = 99;

// "ZUVE" + STEPNO(KKORAK) + ".UNV", or + ".vtk" when IVTK is 1.
std::string step_file_name(int KKORAK, int IVTK);
// The name of the file of step KKORAK of this run: with a print interval
// step_file_name; a run with IVTK 1 and none (Switches::own_vtk_steps)
// names its VTK files after its graphics file (graphics_step_name).
std::string step_file_name(const Units& units, const Switches& sw, int KKORAK);
// Opens the file of step KKORAK on ISTEPF (staged: it replaces a file of that
// name when closed), after closing the file of the previous print step.
// Returns ISTEPF.
int open_step_file(Units& units, const Switches& sw, int KKORAK);
// Closes the current per-step file, if any, which then takes its name.
void close_step_file(Units& units);

// Every file of an earlier series in the current folder, sorted: the per-step
// files "ZUVE" + any run of digits + ".UNV" or ".vtk" (ZUVE0001.UNV,
// ZUVE10000.vtk), the Gmsh views "EffectiveVelocity.pos" and "Pressure.pos",
// and the staged ".part" files a killed run left: of any of these, and the
// listing or graphics file of any deck ("*.lst.part", "*.unv.part", a long
// name's shortened staged name).
std::vector<std::string> earlier_series_files();
// Before a run that writes per-step files (NPRINT not 0, INDSC 0) adds a
// series beside an earlier one, or a run without a print interval (INDSC 0)
// would rewrite an earlier run's Gmsh views: one question, saying how many
// files the earlier series has.  ENTER removes every one of them (a mixed series would
// read as one); any other answer stops the run with the files untouched, on
// the screen and (when open) the listing.  Nothing is asked when there is no
// earlier file.
// `inputs` are files this run reads: never counted in the series, never removed.
// confirm_earlier_series asks and removes at once; ask_earlier_series only
// asks, returning the files ENTER lets go (none when there are none), so that
// a run removes them once it knows it will run (remove_earlier_series).  A
// file ENTER lets go that this run could not take away (replace_obstacle:
// another user's in a shared folder, an immutable one) stops the run there,
// named, with every file as it was.  A message goes to the listing only
// when it is open under its own name.
std::vector<std::string> ask_earlier_series(Units& units, int NPRINT, int INDSC, int iizlaz,
                                            const std::vector<std::string>& inputs = {});
void remove_earlier_series(Units& units, const std::vector<std::string>& earlier, int iizlaz);
void confirm_earlier_series(Units& units, int NPRINT, int INDSC, int iizlaz,
                            const std::vector<std::string>& inputs = {});

}  // namespace flowfe
