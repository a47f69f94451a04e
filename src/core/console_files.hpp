// Console dialogue for the three files of a run and the listing banner.
//
// OTVORI asks for the input deck and opens it on unit 57, OTVIZL asks for the
// listing (unit 56), OTVGRA for the graphics file (unit 59); the defaults of the
// two output names come from the deck name.  An existing output file is only
// replaced when the analyst says so.  BANNER heads the listing; ZATVOF closes
// files at the end of the card reading when asked to.
#pragma once

#include <string>

namespace flowfe {

class Units;
struct Switches;

// The shared block of file names.
struct FileNames {
  std::string FILINP;  // the name last typed (deck, then listing, then graphics)
  std::string FILLST;  // default listing name: base + ".lst"
  std::string FILGRA;  // default graphics name: base + ".unv"
  int LNAME = 0;       // length of the base name + 4
};

// MKNAME: the default output names from FILINP (20 characters, blank-padded).
void MKNAME(FileNames& names);
void OTVORI(Units& units, const Switches& sw, int iulaz, FileNames& names);
void OTVIZL(Units& units, const Switches& sw, int iizlaz, FileNames& names);
void OTVGRA(Units& units, const Switches& sw, FileNames& names, int igraf);
void BANNER(Units& units, int iizlaz);
void ZATVOF(Units& units, const Switches& sw, int ifl1, int ifl2, int iunit);
// BRIS: the existing-file question for a unit open on an existing file; returns
// 1 when the file was deleted and 2 when it was kept.
int BRIS(Units& units, const Switches& sw, const std::string& filinp, int iunit);

}  // namespace flowfe
