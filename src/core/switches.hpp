// Run switches and model constants shared by every stage.
//
// They are zero at the start of a run; the start-up sets NFSI and the input
// stage sets the rest in deck order.  From the first time step on they are only
// read (the transport-model elements rewrite some PARLDL values; the skyline
// solve sets `IPIVRP`).  The run owns
// one Switches object and hands it to the routines that need it.
#pragma once

#include <array>

namespace flowfe {

// The motion-mode record, in storage order.
struct Motion {
  double VMOT1 = 0, VMOT2 = 0, VMOT3 = 0, VMOT4 = 0, VMOT5 = 0, VMOT6 = 0, VMOT7 = 0;
  int KMOT1 = 0, KMOT2 = 0;
  double VMOT8 = 0, VMOT9 = 0, VMOT10 = 0, VMOT11 = 0, VMOT12 = 0;
  double RCIRC = 0;
  double VMOT13 = 0, VMOT14 = 0, VMOT15 = 0;
  double PCIRC = 0, XCIRC = 0;
  double VMOT16 = 0;
  double AMPL = 0;
  double VMOT17 = 0;
  double TPER = 0;
  double VMOT18 = 0;
  int KMOT3 = 0, KMOT4 = 0;
  int NCIRC = 0;
  int KMOT5 = 0, KMOT6 = 0;
  int ISUBMD = 0;
  int IMOTN = 0;
};

// The shared interface block of the exchange with a structural code (NFSI,
// the number of interface items, is Switches::NFSI).  IUFSI is set by the
// interface matching; the other entries are control values of the structural
// code, which places them here: the unit IUSOLD of its direct-access database
// with records of IRECL bytes, the step IXSOLD of its record table in WORK
// (entry k at the integer word k*IXSOLD), its node and equation counts NNSOLD
// and NQSOLD, and the displacement selector IDSEL.  IRSOLD is the number of
// the database record read last.
struct InterfaceBlock {
  int IUFSI = 0;
  int IUSOLD = 0;
  long IRSOLD = 0;
  int IRECL = 0;
  long IXSOLD = 0;
  int NNSOLD = 0;
  int NQSOLD = 0;
  int IDSEL = 0;
};

// The flag block handed to element routines as one record: IALE, METOD, IALFA.
struct FlagBlock {
  int IALE = 0;
  int METOD = 0;
  int IALFA = 0;
};

struct Switches {
  int LANG = 0;    // 1 English texts
  int IDEBUG = 0;  // > 0: routines print their name on entry
  int INDFOR = 0;
  FlagBlock flags;  // IALE, METOD, IALFA
  int IBOUND = 0;
  int NPRINT = 0;
  int IVTK = 0;
  // IVTK 1 without a print interval: every step writes a VTK file of its
  // own (NPRINT is made 1), named after the graphics file.
  bool own_vtk_steps = false;
  int IFACT1 = 0;
  int ISYMSK = 0;
  int ISPARS = 0;
  int MBAND = 0;  // 1: every pass numbers each pressure after the velocities of its elements
  int IUELST = 0, IUELVL = 0;
  int INDSC = 0;
  int KSCINC = 0, KSCBEG = 0, KSCEND = 0;
  int INIUNV = 0;
  double TSTART = 0.0;
  int INDLDL = 0;
  double EPSTA = 0.0;  // absolute tolerance of the convergence test (0: none)
  int NFSI = 0;
  InterfaceBlock fsi;    // the rest of the interface block
  int group_field5 = 0;  // fifth field of the first element-group card; no reader
  long LICODE = 0;       // pointer of ICODE in WORK
  int IPIVRP = 0;        // 1 once a zero pivot of the passes has been reported
  int IFLORP = 0;        // 1 once a rounding floor above EPSTR has been reported
  // Deck lines of the cards that set the penalty ratio of the passes: the
  // second element-group card (PENALT) and the gravity-and-viscosity card
  // (AMI), named when that ratio's rounding floor stops a run.
  long penalty_line = 0, viscosity_line = 0;
  Motion motion;                    // IMOTN lives in motion.IMOTN
  std::array<double, 20> PARLDL{};  // 1-based: PARLDL[1..19]
  // Material word GZ: the body force of the z rows of three-dimensional
  // elements (GX and GY are FB2 and FB3 of RCTRL).
  double GZ = 0.0;

  int& IALE() { return flags.IALE; }
  int& METOD() { return flags.METOD; }
  int& IALFA() { return flags.IALFA; }
  int& IMOTN() { return motion.IMOTN; }
};

}  // namespace flowfe
