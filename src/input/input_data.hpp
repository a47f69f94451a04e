// Values of the input stage: what the control, group, material and count cards
// give, the equation count and the pointers of the arrays laid out in WORK.
// The card-group readers fill it in deck order; INPUT packs it into ICTRL and
// RCTRL at the end.
#pragma once

#include <cstdint>
#include <vector>

namespace flowfe {

struct InputData {
  // basic-data card
  int NP = 0, NGET = 0, NMATT = 0, NSTAC = 0, NPER = 0, INDFL = 0, IPENAL = 0;
  long basic_line = 0;
  // second control card, and its deck line
  int IFORM = 0, MAXIT = 0, MBAND = 0;
  long control_line = 0;
  double EPSTA = 0.0, EPSTR = 0.0;
  // restart card
  int IREST = 0;
  // element group
  int NETIP = 0, NET = 0, INDAX = 0, NP2DMX = 0, NDIM = 0, NDES = 0;
  double PENALT = 0.0;
  // materials
  double DENS = 0.0, CONDUC = 0.0, SPECH = 0.0, GX = 0.0, GY = 0.0, GZ = 0.0, AMI = 0.0,
         BETA = 0.0, TETA0 = 0.0;
  int INDAMI = 0;
  // deck lines of the material card and of the second transport-model card
  long material_line = 0, transport2_line = 0;
  // initial values (echo only)
  double UO = 0.0, VO = 0.0, WO = 0.0, PO = 0.0, TO = 0.0;
  // counts of prescribed values, tractions and time functions
  int NUMZAD = 0, NUMST = 0, NTABFT = 0, MAXTFT = 0;
  // deck lines of the prescribed-value count card and of the time-function
  // count card
  long zad_count_line = 0, function_count_line = 0;
  // numbering and sizing
  int NEQF = 0, NWKF = 0, IDPRIT = 0;
  // deck line of the (first) card of each element, for the messages of the
  // element checks
  std::vector<long> element_lines;
  // deck line of each node's card (0: none) and of each time function's
  // first card, for the messages of the later checks
  std::vector<long> node_lines, function_lines;
  // deck line of the element-group card and of the second motion card (0:
  // none read)
  long group_line = 0, motion2_line = 0;
  // deck line of each prescribed-value card (0-based)
  std::vector<long> zad_lines;
  // pointers into WORK
  std::int64_t LVREME = 0, LNTABF = 0, LID = 0, LCORD = 0, LICODE = 0, LNEL = 0, LNZAD = 0,
               LZADVR = 0, LTABF = 0, LITFMA = 0, LNGPSI = 0, LMAXA = 0, LMHT = 0, LIDVEL = 0,
               LTT1 = 0, LTT10 = 0, LCCORD = 0, LSPAR1 = 0, LINDEL = 0, LNODV = 0, LGNODE = 0;
};

}  // namespace flowfe
