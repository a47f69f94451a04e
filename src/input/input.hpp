// The input stage: console dialogue, the whole deck read and echoed, equation
// numbering, the mesh in the graphics file, the check-only stop, the problem
// arrays in WORK, the initial state and the control blocks ICTRL and RCTRL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/work.hpp"
#include "input/input_data.hpp"

namespace flowfe {

struct Run;
class Units;
struct Switches;
struct FileNames;

// Where the node cards of the deck lie: the line read last before them and
// the line of the last node card.
struct DeckLines {
  long before_nodes = 0;
  long last_node = 0;
};
// The switches every deck starts from before its first card is read: English
// texts, no debug trace, INDFOR = 2 and a fixed mesh (IALE = 0).  flowfe's
// input stage and flowfe-tools' deck reader both start from them.
void set_deck_defaults(Switches& sw);

// The card groups after the heading and the format card, from the basic
// control card to the end card, read from unit 57 and echoed on unit 56, with
// their arrays laid out in WORK from LMAX on.
void read_deck_cards(Units& units, Work& work, Switches& sw, InputData& d, std::int64_t& LMAX,
                     DeckLines* lines = nullptr);

// The whole deck on unit 57 (open, not yet read), echoed on unit 56: the
// switch defaults (set_deck_defaults), the heading card, whose title is
// returned, the format card and the card groups (read_deck_cards).
std::string read_whole_deck(Units& units, Work& work, Switches& sw, InputData& d,
                            std::int64_t& LMAX, DeckLines* lines = nullptr);

// What a run (IREST = 1) of the deck `names.FILINP` (opened, not yet read)
// will read and write, from its first cards, before any output is opened:
// the inputs (the deck, "INITIAL.UNV" with INIUNV = 1, "ZIZUVI" when present)
// and the per-step files go into names.busy, which the listing and graphics
// names may not take; an input that a per-step file of the run would replace
// stops the run ("FILE name IS IN USE BY THIS RUN"); then the question on the
// files of an earlier series (ask_earlier_series), whose answer is returned:
// the files to remove once the run has passed its input stage.  A check-only
// deck gets only the inputs; a deck whose first cards do not read, none of
// this.
std::vector<std::string> plan_run_files(Units& units, FileNames& names);

// INPUT: called by SETUP with the pointers of ICTRL (46 integers) and RCTRL (11
// reals).  Sets run.title and run.sw, lays out its arrays from LMAX on and
// leaves LMAX at their top.  A check-only deck (IREST = 0) sets
// run.check_only and goes through every check all the same; the start-up ends
// it normally before the first step.
void INPUT(Run& run, std::int64_t LINT, std::int64_t LREAL, std::int64_t& LMAX);

// The checks of a deck read whole that need no file but the deck: the radii
// of an axisymmetric deck, the element shapes, the conformity of the mesh,
// an equation for every free code, the radial velocity on the axis, the
// motion, the prescribed values on free codes and the time functions they
// use.  INPUT runs them, and so does flowfe-tools gmsh on the deck it wrote.
void check_read_deck(Units& units, Work& work, const Switches& sw, const InputData& d);

// The warnings of settings that change a result silently: a penalty factor
// between 0 and 1 with pressure equations, IALFA = 2 on a steady run.  One
// line each on the screen and the listing.
void input_warnings(Units& units, Work& work, const Switches& sw, const InputData& d);

// INISTA: the initial state.  KKORAK and VVREME become 0; CCORD = CORD; INDEL
// counts per node; TT1 = 0; with INIUNV = 1 the temperatures of "INITIAL.UNV".
struct InistaArgs {
  RMat CORD, CCORD;  // (3,NP)
  IMat NEL;          // (NDIM+1,NET)
  RVec TT1;          // (NEQF)
  IVec INDEL;        // (NP)
  RMat NODV;         // (NETIP,NP)
  RArr3 GNODE;       // (2,11,NP)
  IMat ID;           // (11,NP)
  int NET = 0, NP = 0, NEQF = 0, NDIM = 0, NETIP = 0;
};
void INISTA(Units& units, Switches& sw, const InistaArgs& a, int& KKORAK, double& VVREME);
// RDIUNV: reads "INITIAL.UNV" (unit 88): the start time and the temperature of
// every node at both levels of GNODE.
void RDIUNV(Units& units, RArr3 GNODE, int NP, double& TSTART);
// CTLSET: packs ICTRL and RCTRL (at LINT and LREAL) from the input values.
void CTLSET(Work& work, std::int64_t LINT, std::int64_t LREAL, const InputData& d,
            std::int64_t LMAX, int KKORAK, double VVREME);

}  // namespace flowfe
