#include "input/control_cards.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/card_reader.hpp"
#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"
#include "core/work.hpp"
#include "input/input_checks.hpp"

namespace flowfe {

std::string RDHEAD(Units& units, int iulaz, int iizlaz) {
  Card card = RDCARD(units, iulaz, {"HEADING"});
  std::string title = card.text.substr(0, 80);
  units.write(iizlaz, "(/,/,6X,'H E A D I N G  O F  P R O B L E M',/,6X,33('-'))");
  units.write(iizlaz, "(/,/,78('*'),/,A80,/,78('*'),/,/,/)", {title});
  return title;
}

void RDFORM(Units& units, int iulaz, int iizlaz, Switches& sw) {
  Card card = RDCARD(units, iulaz, {"CARD-FORMAT"});
  parse_card(units, iulaz, card, "(5I5)", {sw.INDFOR});
  check_switch(units, card, "INDFOR", sw.INDFOR, {0, 1, 2});
  // The cards after this one are free lists when INDFOR is 1.
  units.set_free_cards(iulaz, sw.INDFOR == 1);
  units.write(iizlaz, "(/,/,6X,'F O R M A T  F O R  I N P U T  D A T A',/,6X,38('-'),/,/)");
  units.write(iizlaz,
              "(11X,'FORMAT INDIKATOR .............................. INDFOR =',I5,/,16X,"
              "'EQ.0; INDFOR = 1',/,16X,'EQ.1; FREE FORMAT',/,16X,'EQ.2; FIXED FORMAT, AS "
              "DESCRIBED',/,/,/)",
              {sw.INDFOR});
}

void RDBASC(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  Card card = RDCARD(units, iulaz, {"BASIC DATA"});
  parse_card(units, iulaz, card, "(I10,15I5)",
             {d.NP, d.NGET, d.NMATT, d.NSTAC, d.NPER, sw.NPRINT, d.INDFL, d.IPENAL, sw.IALE(),
              sw.IBOUND, sw.IVTK},
             "NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK");
  if (d.NPER == 0) d.NPER = 1;
  if (d.NGET == 0) d.NGET = 1;
  if (d.NMATT == 0) d.NMATT = 1;
  d.basic_line = card.line;
  check_basic_card(units, card, sw, d);
  if (d.NP < 0) input_fault(units, "BASIC DATA", card.line, "NEGATIVE NUMBER OF NODES NP");
  if (d.NPER < 0) input_fault(units, "BASIC DATA", card.line, "NEGATIVE NUMBER OF PERIODS NPER");
  units.write(
      iizlaz,
      "(6X,'B A S I C    D A T A    F O R   T H E   P R O B L E M',/,6X,53('-'),/,/,/,11X,"
      "'TOTAL NUMBER OF NODAL POINTS ...................... NP =',I5,/,/,/,11X,'NUMBER OF "
      "ELEMENT GROUPS ........................ NGET =',I5,/,16X,'EQ.0; DEFAULT SET \"1\"',/,/,"
      "/,11X,'NUMBER OF DIFERENT MATERIALS ................... NMATT =',I5,/,16X,'EQ.0; "
      "DEFAULT SET \"1\"',/,/,/,11X,'STEADINES INDICATOR ............................ NSTAC "
      "=',I5,/,16X,'EQ.1; STEADY STATE',/,16X,'EQ.0; TRANSIENT',/,/,/,11X,'NUMBER OF "
      "CONSTANT TIME STEP PERIODS ............ NPER =',I5,/,16X,'EQ.0; DEFAULT SET \"1\";',/,"
      "/,/,11X,'OUTPUT PRINTING INTERVAL ...................... NPRINT =',I5,/,/,/,11X,"
      "'INDICATOR FOR ANALYSIS ........................  INDFL =',I5,/,16X,'EQ.0; ANALYSIS "
      "FLUID WITH COUPLED HEAT TRANSFER',/,16X,'EQ.1; FLUID FLOW ANALYSIS ONLY',/,16X,'EQ.2; "
      "HEAT TRANSFER ONLY',/,/,/,11X,'INDICATOR FOR PENALTY ANALYSIS................  IPENAL "
      "=',I5,/,16X,'EQ.0; MIXED FORMULATION',/,16X,'EQ.1; PENALTY METHOD USED',/,/,/,11X,"
      "'INDICATOR FOR ALE FORMULATION...................  IALE =',I5,/,16X,'EQ.1; ALE "
      "FORMULATION IS USED',/,16X,'EQ.0; ALE FORMULATION IS NOT USED',/,/,/,11X,'INDICATOR "
      "FOR SPECIFIC BOUNDARY CONDITION.....  IBOUND =',I5,/,16X,'EQ.1; SPECIFIC BOUNDARY "
      "CONDITION ARE USED',/,16X,'EQ.0; SPECIFIC BOUNDARY CONDITION ARE NOT USED',/,/,/)",
      {d.NP, d.NGET, d.NMATT, d.NSTAC, d.NPER, sw.NPRINT, d.INDFL, d.IPENAL, sw.IALE(),
       sw.IBOUND});
}

void RDBAS0(Units& units, int iulaz, int& NP, int& NGET, int& NMATT, int& NSTAC, int& NPER,
            int& NPRINT) {
  Card card = RDCARD(units, iulaz, {"BASIC DATA"});
  parse_card(units, iulaz, card, "(15I5)", {NP, NGET, NMATT, NSTAC, NPER, NPRINT},
             "NP NGET NMATT NSTAC NPER NPRINT");
  for (int* v : {&NGET, &NMATT, &NPER, &NPRINT})
    if (*v == 0) *v = 1;
}

void RDCTRL(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  Card card = RDCARD(units, iulaz, {"CONTROL"});
  parse_card(units, iulaz, card, "(4I5,2F10.2,6I5)",
             {sw.IALFA(), sw.INDSC, d.IFORM, d.MAXIT, d.EPSTA, d.EPSTR, sw.METOD(), d.MBAND,
              sw.IFACT1, sw.ISYMSK, sw.ISPARS},
             "IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS");
  d.control_line = card.line;
  check_control_card(units, card, sw, d);
  // The theta scheme (IALFA 2 and 3) is built into the Newton elements on a
  // fixed mesh; the other schemes integrate by backward Euler only.
  if (sw.IALFA() == 2 || sw.IALFA() == 3) {
    const std::string a = "IALFA = " + std::to_string(sw.IALFA());
    if (sw.METOD() == 2 || sw.METOD() == 4)
      input_fault(units, card,
                  a + " (THETA SCHEME) NEEDS METOD = 1; METOD = " + std::to_string(sw.METOD()) +
                      " INTEGRATES BY BACKWARD EULER ONLY");
    if (sw.IALE() != 0)
      input_fault(units, card,
                  a + " (THETA SCHEME) NEEDS A FIXED MESH; IALE = " + std::to_string(sw.IALE()));
  }
  if (sw.ISPARS == 1) {
    sw.IUELST = 987;
    sw.IUELVL = 988;
  }
  sw.EPSTA = d.EPSTA;
  if (sw.METOD() == 0) sw.METOD() = 1;
  if (d.MAXIT == 0) d.MAXIT = 15;
  if (std::fabs(d.EPSTA) < 1e-10 && std::fabs(d.EPSTR) < 1e-10)
    d.EPSTR = static_cast<double>(0.001f);
  units.write(
      iizlaz,
      "(6X,'B A S I C    D A T A    F O R   T H E   P R O B L E M',/,6X,53('-'),/,/,/,11X,"
      "'TIME INTEGRATION METHOD USED ................... IALFA =',I5,/,16X,'EQ.0; DEFAULT SET "
      "\"1\"',/,16X,'EQ.1; EULER BACKWARD INTEGRATION (ALPFA = 1)',/,/,/,11X,'PRINT OF "
      "RESULTS IN PRESCRIBED NODES ........... INDSC =',I5,/,16X,'EQ.0; IN ALL NODES',/,16X,"
      "'EQ.1; IN PRESCRIBED NODES',/,/,/,11X,'PRINT OF RESULTS IN PRESCRIBED FORMAT .......... "
      "IFORM =',I5,/,16X,'EQ.0; IN FORMAT  D13.5',/,16X,'EQ.1; IN FORMAT  F10.3',/,/,/,11X,"
      "'MAXIMUM NUMBER OF ITERATIONS ................... MAXIT =',I5,/,16X,'EQ.0; DEFAULT SET "
      "\"15\"',/,/,/,11X,'APSOLUTLY ACCURANCU AT ITERATIONS ......... EPSTA =',1P,D10.3,/,/,/,"
      "11X,'RELATIVELY ACCURANCU AT ITERATIONS ........ EPSTR =',1P,D10.3,/,16X,'EQ.0; DEFAULT "
      "SET \"1.E-3\"',/,/,/,11X,'ANALYSIS METHODS EMPLOYED ...................... METOD =',I5,"
      "/,16X,'EQ.1; FULL IMPLICIT METHOD',/,16X,'EQ.2; EXPLICIT-IMPLICIT METHOD',/,16X,'EQ.3; "
      "FULL EXPLICIT METHOD',/,/,/,11X,'DEFINITION EQUATION METHOD EMPLOYED............. MBAND "
      "=',I5,/,16X,'EQ.0; EQUATIONS ARE DEFINED SUCCESSIVELY ',/,16X,'EQ.1; EQUATIONS OF "
      "PRESSURE ARE DEFINED AT THE END OF',/,16X,'      GLOBAL SYSTEM',/,/,/)",
      {sw.IALFA(), sw.INDSC, d.IFORM, d.MAXIT, d.EPSTA, d.EPSTR, sw.METOD(), d.MBAND});
  // VTK point data cannot follow the universal-file mesh of the graphics
  // file, where no reader would find it: without a print interval every
  // step's VTK results go to a file of their own, as with NPRINT = 1.
  // Those files are named after the graphics file, so that the runs of two
  // decks in one folder keep their results apart.
  if (sw.IVTK == 1 && sw.NPRINT == 0 && sw.INDSC == 0) {
    sw.NPRINT = 1;
    sw.own_vtk_steps = true;
    const std::string graphics = units.final_name(IGRAF);
    const std::string named =
        (graphics.empty() ? std::string("GRAPHICS")
                          : std::filesystem::path(graphics).stem().string()) +
        "_nnnn.vtk";
    input_warning(units,
                  "IVTK = 1 WITHOUT A PRINT INTERVAL (NPRINT = 0): EVERY STEP WRITES ITS "
                  "RESULTS TO A VTK FILE OF ITS OWN NAMED AFTER THE GRAPHICS FILE, " +
                      named + ", AS WITH NPRINT = 1; THE GRAPHICS FILE HOLDS THE MESH ONLY");
  }
}

void RDREST(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  Card card = RDCARD(units, iulaz, {"RESTART"});
  // IREST is columns 1-5 whatever INDSC is; the other fields depend on INDSC.
  if (sw.INDSC == 0)
    parse_card(units, iulaz, card, "(4I5)", {d.IREST, sw.INIUNV}, "IREST INIUNV");
  else if (sw.INDSC == 1)
    parse_card(units, iulaz, card, "(4I5)", {d.IREST, sw.KSCINC, sw.KSCBEG, sw.KSCEND},
               "IREST KSCINC KSCBEG KSCEND");
  else
    parse_card(units, iulaz, card, "(4I5)", {d.IREST}, "IREST");
  check_switch(units, card, "IREST", d.IREST, {0, 1});
  check_switch(units, card, "INIUNV", sw.INIUNV, {0, 1});
  // The initial state is read at the end of the input stage, the check-only
  // run's included: a missing file is this card's fault.
  std::error_code ec;
  if (sw.INIUNV == 1 && !std::filesystem::is_regular_file("INITIAL.UNV", ec))
    input_fault(units, card,
                "INIUNV = 1 READS THE INITIAL STATE FROM \"INITIAL.UNV\", WHICH IS NOT IN THE "
                "FOLDER");
  units.write(iizlaz,
              "(6X,'D A T A   F O R   R E S T A R T',/,6X,31('-'),/,/,/,11X,'INDICATOR FOR JOB "
              "EXECUTION ................... IREST =',I5,/,16X,'EQ.0; CHECK OF INPUT DATA',/,16X,"
              "'EQ.1; JOB EXECUTION',/,/)",
              {d.IREST});
}

void RDSTEP(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d) {
  RVec DTPER = rvec(work, d.LVREME, d.NPER);
  IVec NKORP = ivec(work, d.LNTABF, d.NPER);
  units.write(iizlaz, "(6X,'D A T A  F O R  T I M E  S T E P S',/,6X,48('-'),/,/)");
  double end_time = 0.0;
  for (int i = 1; i <= d.NPER; ++i) {
    Card card = RDCARD(units, iulaz, {"PERIOD", "NPER", i, d.NPER});
    int nk = 0;
    double dt = 0.0;
    parse_card(units, iulaz, card, "(I5,D10.3)", {nk, dt}, "NKORP DT");
    if (nk < 0)
      input_fault(units, card, "NEGATIVE NUMBER OF TIME STEPS NKORP = " + std::to_string(nk));
    // The step size adds up to the time of every step: it must be a finite
    // number, and in a transient run (NSTAC = 0) a positive one.
    if (!std::isfinite(dt) || (d.NSTAC == 0 && dt <= 0.0)) {
      input_fault(units, card,
                  "TIME STEP DT =" + real_text(dt) +
                      (std::isfinite(dt) ? " IS NOT POSITIVE IN A TRANSIENT RUN (NSTAC = 0)"
                                         : " IS NOT A FINITE NUMBER"));
    }
    end_time += nk * dt;
    if (!std::isfinite(end_time))
      input_fault(units, card,
                  "THE TIME AT THE END OF PERIOD " + std::to_string(i) +
                      " (NKORP * DT SUMMED) IS NOT A FINITE NUMBER");
    units.write(iizlaz, "(6X,'PERIOD NUMBER..... NPER=',I5,/)", {i});
    units.write(iizlaz,
                "(11X,'NUMBER OF TIME STEPS PER PERIOD................. NKORP =',I5,/,16X,"
                "'TIME IN STEP...........DT  =',D10.3,/,/)",
                {nk, dt});
    NKORP(i) = nk;
    DTPER(i) = dt;
  }
}

namespace {

// Whether a card read for the initial-value card is one more prescribed-value
// card: a free list of node, field, function and value (the fixed columns of
// the initial values would take it in), with a node of the mesh and a field
// number.
bool reads_as_prescribed_value(const Card& card, const InputData& d) {
  if (!reads_as_list(card, 3, 1)) return false;
  int node = 0, field = 0, fun = 0;
  double value = 0.0;
  const std::array<fio::Target, 4> t{fio::Target(node), fio::Target(field), fio::Target(fun),
                                     fio::Target(value)};
  fio::ListReader(t).feed(card.text);
  std::istringstream words(card.text);
  std::string w;
  int n = 0;
  while (words >> w) ++n;
  return (n == 4 || card.text.find(',') != std::string::npos) && node >= 1 && node <= d.NP &&
         field >= 1 && field <= 11;
}

}  // namespace

void RDINIT(Units& units, int iulaz, int iizlaz, InputData& d) {
  Card card = RDCARD(units, iulaz, {"INITIAL VALUE"});
  if (reads_as_prescribed_value(card, d))
    input_fault(units, card,
                "THE CARD READS AS A PRESCRIBED VALUE CARD: THERE ARE MORE PRESCRIBED VALUE "
                "CARDS THAN NUMZAD = " +
                    std::to_string(d.NUMZAD));
  parse_card(units, iulaz, card, "(5F10.3)", {d.UO, d.VO, d.WO, d.PO, d.TO}, "Uo Vo Wo P T");
  units.write(iizlaz,
              "(/,/,/,6X,'D A T A   A B O U T   I N I T I A L   V A L U E S',/,6X,49('-'),/,/,"
              "/,11X,'INITIAL FLUID VELOCITY Uo ................. Uo = ',F10.3,/,/,11X,'INITIAL "
              "FLUID VELOCITY Vo ................. Vo = ',F10.3,/,/,11X,'INITIAL FLUID VELOCITY "
              "Wo ................. Wo = ',F10.3,/,/,11X,'INITIAL PRESSURE "
              "........................... P = ',F10.3,/,/,11X,'INITIAL TEMPERATURE "
              "........................ T = ',F10.3,/,/,/)",
              {d.UO, d.VO, d.WO, d.PO, d.TO});
}

void RDNTF(Units& units, int iulaz, int iizlaz, InputData& d) {
  Card card = RDCARD(units, iulaz, {"TIME FUNCTION COUNT"});
  parse_card(units, iulaz, card, "(15I5)", {d.NTABFT, d.MAXTFT}, "NTABFT MAXTFT");
  d.function_count_line = card.line;
  if (d.NTABFT < 0)
    input_fault(units, "TIME FUNCTION COUNT", card.line,
                "NEGATIVE NUMBER OF TIME FUNCTIONS NTABFT");
  if (d.MAXTFT < 0)
    input_fault(units, "TIME FUNCTION COUNT", card.line, "NEGATIVE NUMBER OF POINTS MAXTFT");
  units.write(iizlaz,
              "(6X,'D A T A   A B O U T   T I M E   F U N C T I O N S',/,6X,49('-'),/,/,/,11X,"
              "'NUMBER OF DIFFERENT TIME FUNCTIONS .......... NTABFT =',I5,/,/,11X,'MAX. NUM. "
              "OF POINTS FOR TIME FUNCTIONS ...... MAXTFT =',I5,/,/)",
              {d.NTABFT, d.MAXTFT});
}

void RDEND(Units& units, int iulaz, const std::string& last_count) {
  Card card = RDCARD(units, iulaz, {"END (STOP)"});
  if (card.text.compare(0, 4, "STOP") == 0) return;
  // A card here is one the counts did not take in (a count one short), or a
  // misspelt end card: either way cards would be lost.
  std::string text = card.text;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  input_fault(units, "END (STOP)", card.line,
              "\"" + text + "\" IS NOT THE END CARD STOP" +
                  (last_count.empty() ? std::string()
                                      : "; THE COUNT " + last_count + " DOES NOT INCLUDE IT"));
}

void RSTCHK(Units& units, int irest, int iizlaz) {
  if (irest != 0) return;
  units.write(iizlaz,
              "(/,/,11X,'The control for input data is finished',/,11X,'If you want CFD "
              "analysis you must input IREST=1',/,/)");
  end_run();
}

}  // namespace flowfe
