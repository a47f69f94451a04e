// Control cards of the input deck: heading, card format, basic data, second
// control card, restart card, periods, initial values, time-function counts and
// the end card, each read and echoed on the listing; and the check-only stop.
#pragma once

#include <string>

#include "input/input_data.hpp"

namespace flowfe {

class Units;
class Work;
struct Switches;

// Heading card (A80): returns the 80-character title.
std::string RDHEAD(Units& units, int iulaz, int iizlaz);
// Card-format card: INDFOR.
void RDFORM(Units& units, int iulaz, int iizlaz, Switches& sw);
// Basic-data card: NP, NGET, NMATT, NSTAC, NPER, NPRINT, INDFL, IPENAL, IALE,
// IBOUND, IVTK.
void RDBASC(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d);
// RDBAS0: the older basic-data card (15I5) with NP, NGET, NMATT, NSTAC, NPER
// and NPRINT only; NGET, NMATT, NPER and NPRINT 0 become 1.  No echo.
void RDBAS0(Units& units, int iulaz, int& NP, int& NGET, int& NMATT, int& NSTAC, int& NPER,
            int& NPRINT);
// Second control card.
void RDCTRL(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d);
// Restart card.
void RDREST(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d);
// Period cards into DTPER (d.LVREME) and NKORP (d.LNTABF).
void RDSTEP(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d);
// Initial-value card (echo only).
void RDINIT(Units& units, int iulaz, int iizlaz, InputData& d);
// Time-function count card: NTABFT, MAXTFT.
void RDNTF(Units& units, int iulaz, int iizlaz, InputData& d);
// End card: STOP in columns 1-4.  Any other card is refused, named with
// `last_count`, the count of the cards before it that did not include it.
void RDEND(Units& units, int iulaz, const std::string& last_count = "");
// Check-only stop: with IREST = 0 the listing gets the closing lines and the
// run ends normally.
void RSTCHK(Units& units, int irest, int iizlaz);

}  // namespace flowfe
