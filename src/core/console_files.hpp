// Console dialogue for the three files of a run and the listing banner.
//
// OTVORI asks for the input deck and opens it on unit 57, OTVIZL asks for the
// listing (unit 56), OTVGRA for the graphics file (unit 59); the defaults of the
// two output names come from the deck name.  An existing output file is only
// replaced when the analyst says so; a folder or a device is never taken as an
// output file, and a file that cannot be deleted is kept and another name
// asked for.  BANNER heads the listing; ZATVOF closes files at the end of the
// card reading when asked to.
#pragma once

#include <string>
#include <vector>

namespace flowfe {

class Units;
class RunLocks;
struct Switches;

// The per-step files a run will write: "ZUVE" + STEPNO(k) + ".UNV" (".vtk"
// when vtk) for k = every, 2 every, ... up to last (every 0: none).
struct StepSeries {
  int every = 0;
  int last = 0;
  bool vtk = false;
};

// The per-step VTK files of a run with IVTK 1 and no print interval, named
// after its graphics file so that decks in one folder keep theirs apart:
// beside the file the graphics name writes (written_name), its name without
// the last extension, "_", the step number (four digits at least) and
// ".vtk": duct.unv gives duct_0001.vtk, duct_0002.vtk, ...
std::string graphics_step_name(const std::string& graphics, long step);
// The step of a file of that series of `graphics` (by its last part), -1
// for any other name.
long graphics_step(const std::string& graphics, const std::string& name);
// The files of an earlier such series of `graphics` in its folder, sorted:
// its step files of any step, and the staged files a killed run left of
// them.
std::vector<std::string> graphics_series_files(const std::string& graphics);

// The shared block of file names.
struct FileNames {
  std::string FILINP;  // the name last typed (deck, then listing, then graphics), whole
  std::string FILLST;  // default listing name: base + ".lst"
  std::string FILGRA;  // default graphics name: base + ".unv"
  int LNAME = 0;       // length of the base name + 4
  // Other files of the run that an output name may not take: the inputs it
  // will read, and the per-step files it will write (steps).
  std::vector<std::string> busy;
  StepSeries steps;
  // A run whose steps write VTK files named after the graphics file
  // (graphics_step_name), `graphics_last` of them; the earlier files of
  // that series the analyst let go with the graphics file.
  bool graphics_steps = false;
  int graphics_last = 0;
  std::vector<std::string> graphics_earlier;
  // The run's folder locks: the folder of an output is locked before
  // anything is written there (nullptr: no locks, a run inside a test).
  RunLocks* locks = nullptr;
};

// The step of a per-step file name: "ZUVE" followed by any run of digits and
// ".UNV" or ".vtk" (ZUVE0012.UNV, ZUVE10000.vtk); -1 for any other name.  A
// path counts by its last part.
long series_step(const std::string& name);
// Whether `name` is one of the files of `steps` (by file identity).
bool is_series_file(const StepSeries& steps, const std::string& name);
// Why an output name cannot be had in its folder ("" when it can): a last
// part or a staged name longer than the folder takes, or a folder that
// cannot take a new file.
std::string unwritable_reason(const std::string& name);

// MKNAME: the default output names from FILINP (blank-padded to 24 characters
// at least).
void MKNAME(FileNames& names);
void OTVORI(Units& units, const Switches& sw, int iulaz, FileNames& names);
void OTVIZL(Units& units, const Switches& sw, int iizlaz, FileNames& names);
void OTVGRA(Units& units, const Switches& sw, FileNames& names, int igraf);
// The listing and graphics dialogues of OTVIZL and OTVGRA, both asked before
// either file is opened.  An existing file of the name given (the file a
// link leads to) is asked about once, with the VTK files of the graphics
// file's steps (FileNames::graphics_steps) that exist: ENTER lets them go,
// "N" asks for another name.  A file this run could not take away at its
// hand-over (replace_obstacle: another user's file in a shared folder, an
// immutable one) is said, and another name asked for.  Both are opened staged (Units::open_staged): an
// earlier file of either name stays byte for byte until the run hands its
// files over (Units::step_whole) once its first step is whole.  A run refused
// before that leaves no graphics file, and its listing (which says why) only
// where no earlier listing of that name stands.  The listing goes on unit
// iizlaz, the graphics file on igraf.  A name is locked in its folder
// (names.locks) as soon as it is given, before the question on an existing
// file of that name; a name the folder cannot take (no write permission, a
// name too long) is said and asked again.
void OTVOUT(Units& units, const Switches& sw, int iizlaz, int igraf, FileNames& names);
void BANNER(Units& units, int iizlaz);
void ZATVOF(Units& units, const Switches& sw, int ifl1, int ifl2, int iunit);
// The question before the files of an earlier series are removed, once for
// all of them: `count` files of the series of `pattern` ("ZUVEnnnn") exist,
// the first being `first`.  True for ENTER (or "D"), as for an existing
// listing; any other answer keeps them.  Answers are read without the blanks
// around them (" N" is "N").
bool replace_earlier_files(Units& units, const std::string& pattern, const std::string& first,
                           int count);
// BRIS: the existing-file question for a unit open on an existing file; returns
// 1 when the file was deleted and 2 when it was kept.
int BRIS(Units& units, const Switches& sw, const std::string& filinp, int iunit);

}  // namespace flowfe
