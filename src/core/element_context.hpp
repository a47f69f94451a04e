// The element context: everything the iteration driver hands to an element
// routine, a scheme driver, a motion routine or a force routine, in one struct.
//
// One ElemCtx lives for one run of a time step (TSTEP2 builds it and hands it
// to ITERAT); the driver keeps its own iteration variables (ITER, NGAUS, ALFA,
// NEQ, NWK, IPASS, ...) in it, so an element routine always sees the current
// values and what it writes (NBREL, PGP, IPASS of the segregated scheme) is
// what the driver sees.
//
// The scalars that live in the control blocks ICTRL and RCTRL are reached
// through accessors that return references to the control-block words
// themselves, not copies: a routine that writes AMI() changes the viscosity of
// the control block for the rest of the run.
//
// Arrays are 1-based views (core/work.hpp), first index fastest, with the
// dimensions given beside each field.  A view of an array the step does not
// carve (VOLD without a moving mesh, XMLUMP without METOD 2 or 4, EPRES with
// IDPRIT = 0, ...) has a null pointer and size 0.
//
// A routine allocates its element arrays once per call, one block for all its
// elements and points, and nothing per element or point; the context
// allocates nothing.
//
// ---------------------------------------------------------------------------
// The positional calling sequences and the fields that replace them.
//
// ELARG2D (ELEM2D, ELEM2DM2; ELEM2DM1 with 55; FFORC2 takes 1..50):
//    1 GNODE(2,11,NP)   GNODE            28 TETAO       TETAO()
//    2 NEL(NDIM+1,NET)  NEL              29 FB2         FB2()
//    3 ID(11,NP)        ID               30 FB3         FB3()
//    4 CCORD(3,NP)      CCORD            31 NUMZAD      NUMZAD()
//    5 SKE(NDES,NDES)   SKE              32 NPT         NPT()
//    6 TABF             TABF             33 NDIM        NDIM()
//    7 ITFMA            ITFMA            34 MAXSIL      MAXSIL()
//    8 NBREL (out)      NBREL            35 NEQ of pass NEQ
//    9 DT               DT               36 NWK of pass NWK
//   10 KKORAK           KKORAK()         37 NET         NET()
//   11 VVREME           VVREME()         38 NPER        NPER()
//   12 NODV(NETIP,NP)   NODV             39 NTABFT      NTABFT()
//   13 ASKYU            ASKYU            40 NDES        NDES()
//   14 ASKYL            ASKYL            41 IDPRIT      IDPRIT()
//   15 RHSVEC           RHSVEC           42 IFORM       IFORM()
//   16 ITER             ITER             43 PENALT      PENALT()
//   17 NGPSI(8,MAXSIL)  NGPSI            44 scratch     PGP
//   18 MAXA             MAXA             45 NSTAC       NSTAC()
//   19 NGAUS            NGAUS            46 INDAX       INDAX()
//   20 TITLE (+len 80)  TITLE            47 IUPW (0)    IUPW
//   21 GUSM             GUSM()           48 WSS(3,NP)   WSS
//   22 CC               CC()             49 WMESH(3,NP) WMESH
//   23 AKT              AKT()            50 flag block  flags() (IALE, METOD, IALFA)
//   24 IIZLAZ           IIZLAZ()         51 ALFA        ALFA
//   25 AMI              AMI()            52 INDEL(NP)   INDEL
//   26 INDAMI           INDAMI()         53 IFACT1      IFACT1()
//   27 BETA             BETA()           54 ISYMSK      ISYMSK()
//                                        55 W3B(3,NP)   W3B (ELEM2DM1 only)
//
// ELARG3D (ELEM3D, ELEM3DTET; ELEM3DM1 with 54, 55; ELEM3DALE and FFORC3 1..49):
//    1 GNODE    GNODE        19 NETIP   NETIP()     37 NPER    NPER()
//    2 ASKYU    ASKYU        20 IIZLAZ  IIZLAZ()    38 NTABFT  NTABFT()
//    3 ASKYL    ASKYL        21 AMI     AMI()       39 PENALT  PENALT()
//    4 RHSVEC   RHSVEC       22 INDAMI  INDAMI()    40 WSS     WSS
//    5 NEL      NEL          23 BETA    BETA()      41 NSTAC   NSTAC()
//    6 ID       ID           24 TETAO   TETAO()     42 VVREME  VVREME()
//    7 NGPSI    NGPSI        25 FB2     FB2()       43 DT      DT
//    8 MAXA     MAXA         26 FB3     FB3()       44 INDEL   INDEL
//    9 CCORD    CCORD        27 NUMZAD  NUMZAD()    45 ZADVR   ZADVR
//   10 SKE      SKE          28 NPT     NPT()       46 NZAD    NZAD
//   11 EPRES    EPRES        29 NDIM    NDIM()      47 IUPW    IUPW
//   12 NODV     NODV         30 MAXSIL  MAXSIL()    48 WMESH   WMESH
//   13 NGAUS    NGAUS        31 NEQF    NEQF()      49 flags   flags()
//   14 ITFMA    ITFMA        32 NWKF    NWKF()      50 ALFA    ALFA
//   15 TABF     TABF         33 NET     NET()       51 IFACT1  IFACT1()
//   16 GUSM     GUSM()       34 NDES    NDES()      52 ISYMSK  ISYMSK()
//   17 CC       CC()         35 IDPRIT  IDPRIT()    53 ITER    ITER
//   18 AKT      AKT()        36 IFORM   IFORM()     54 W3B     W3B   (ELEM3DM1)
//                                                   55 IPASS   IPASS (ELEM3DM1)
//
// The variants: ELALE2D (ELEM2DALE) is ELARG2D 1..47 with 4 = CORD and
// 35/36 = NEQF()/NWKF(), then WSS, WMESH, CCORD, CORDO, VALE2, VOLD; ELFRS2D
// (FRSTEP2D) continues ELALE2D 1..48 with XMLUMP, WMESH, CCORD, W3B, IDV;
// ELSEG2D (SEGPRJ2D) is ELARG2D 1..47 with 35/36 = NEQF()/NWKF(), then WSS,
// WMESH, flags(), ALFA, INDEL, IPLIST, IPASS (in-out), PELEM, XMLUMP, BELEM;
// ELFRS3D (FRSTEP3D) is ELARG3D 1..47, then XMLUMP, WMESH, CCORD, W3B, IDV.
// The motion routines MOVBND and PULS3D take GNODE, CORD, CCORD, ID, VVREME(),
// NPT(), WMESH, DT, NSTAC(), ZADVR, AMI()/GUSM(), KKORAK(), and CSTEP for the
// step's mesh velocity.
//
// Assembly: a routine adds into the skyline arrays ASKYU / ASKYL / RHSVEC with
// MAXA (profile layout, or the packed symmetric layout when ISYMSK() = 1), or,
// when ISPARS() = 1, its matrix into the Sparse Assembler through
// sparse.SA_ADDELM / sparse.SA_SETENT (or SA->SA_ADDELM directly) and its
// vector into RHSVEC.  The driver has started an assembly of the pass's
// sparse system (unsymmetric) before the call.
// ---------------------------------------------------------------------------
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/mesh_args.hpp"
#include "core/switches.hpp"
#include "core/work.hpp"

namespace flowfe {

class Units;
class SparseAssembler;
class SparsePasses;
struct ConvergenceRecord;
struct RunAccuracy;
struct KeptMatrix;

// Positions of ICTRL (1-based).
namespace ictrl {
inline constexpr int LVREME = 1, LNTABF = 2, LID = 3, LCORD = 4, LNEL = 5, LNZAD = 6, LZADVR = 7,
                     LTABF = 8, LITFMA = 9, LNGPSI = 10, LMAXA = 11, LMHT = 12, LTT1 = 13,
                     LTT10 = 14, LCCORD = 15, LSPAR1 = 16, LAKc = 17, LIKc = 18, LROW = 19,
                     LINDEL = 20, LNODV = 21, LMAX = 22, NTOT = 23, MAXIT = 24, NETIP = 25,
                     IULAZ = 26, IIZLAZ = 27, INDAMI = 28, NUMZAD = 29, NPT = 30, NDIM = 31,
                     MAXSIL = 32, NEQF = 33, NWKF = 34, NET = 35, NPER = 36, NTABFT = 37,
                     NDES = 38, IDPRIT = 39, IFORM = 40, NSTAC = 41, INDAX = 42, KKORAK = 43,
                     IPENAL = 44, LIDVEL = 45, LGNODE = 46;
}  // namespace ictrl
// Positions of RCTRL (1-based).
namespace rctrl {
inline constexpr int GUSM = 1, CC = 2, AKT = 3, EPSTR = 4, AMI = 5, BETA = 6, TETAO = 7, FB2 = 8,
                     FB3 = 9, PENALT = 10, VVREME = 11;
}  // namespace rctrl

// The way an element routine reaches the Sparse Assembler of the run.  The
// driver binds these to the assembler before the element call.
struct SparseSink {
  // SA_ADDELM(ND, LM, SKE): adds the full ND x ND element matrix (by columns)
  // for every pair of nonzero LM entries, keyed (row LM(j), column LM(i)).
  std::function<void(int ND, const std::int32_t* LM, const double* SKE)> SA_ADDELM;
  // SA_SETENT(ROW, COL, V): overwrites or inserts one entry.
  std::function<void(std::int64_t ROW, std::int64_t COL, double V)> SA_SETENT;
};

struct ElemCtx {
  // ---- run-wide services --------------------------------------------------
  Units* units = nullptr;              // listing IIZLAZ(), screen SCREEN, element files
  Switches* sw = nullptr;              // IFACT1, ISYMSK, ISPARS, INDLDL, PARLDL, motion, ...
  Work* work = nullptr;                // WORK, for routines that reserve above LMAX
  const std::string* TITLE = nullptr;  // the 80-character heading
  IVec ICTRL;                          // 46 integers
  RVec RCTRL;                          // 11 reals
  std::int64_t LMAX = 0;               // the step's current top of WORK
  std::int64_t NTOT = 0;               // size of WORK
  long* solves = nullptr;              // the run's count of equation solves
  RunAccuracy* accuracy = nullptr;     // the accuracies the run's passes ended with
  std::vector<char>* functions_past_end = nullptr;  // the run's told time functions

  // ---- arrays of the input stage -------------------------------------------
  RArr3 GNODE;  // (2,11,NP): level 1 previous step, level 2 current iterate
  IMat NEL;     // (NDIM+1,NET): node numbers, then the element type word
  IMat ID;      // (11,NP): equation numbers of the current pass
  IMat ICODE;   // (11,NP): constraint codes
  RMat CORD;    // (3,NP): reference coordinates
  RMat CCORD;   // (3,NP): current coordinates
  IMat NZAD;    // (3,NUMZAD): node, field, time function of a prescribed value
  RVec ZADVR;   // (NUMZAD)
  RArr3 TABF;   // (2,NTABFT,MAXTFT): point j of function i is (t,f) = TABF(1..2,i,j)
  IVec ITFMA;   // (NTABFT): point counts
  IMat NGPSI;   // (8,MAXSIL)
  IVec MAXA;    // (NEQF+1): skyline addresses of the pass
  IVec MHT;     // (NEQF): column heights of the pass
  RVec TT1;     // (NEQF): accumulated scaled increments
  RVec TT10;    // (NEQF): TT1 as it was at the start of the step
  IVec INDEL;   // (NP): elements at each node
  RMat NODV;    // (NETIP,NP): nodal fluid forces
  IMat IDV;     // (3,NP): saved velocity numbering (METOD 2 with IALE 1), else empty
  RVec DTPER;   // (NPER): step size of each period

  // ---- slices of the step --------------------------------------------------
  RMat WMESH;  // (3,NP) mesh velocity
  RMat CORDO;  // (3,NP) coordinates saved at the start of a pass
  // (3,NP) current coordinates at the start of the step, before its first
  // motion: the mesh velocity of a step is the motion from them over DT.
  RMat CSTEP;
  RMat W3B;         // (3,NP) nodal three-vector of the transport and fractional-step routines
  RMat VOLD;        // (3,NP) previous-level velocities (IALE 2, METOD not 2)
  RMat VALE2;       // (3,NP) second nodal three-vector of the moving-mesh element
  RMat SKE;         // (NDES,NDES) element matrix scratch
  RMat WSS;         // (3,NP) wall shear stress
  RMat EPRES;       // (IDPRIT,NET) element pressures; empty when IDPRIT = 0
  RVec XMLUMP;      // METOD 2: (NP); METOD 4: (2,NP) as 2*NP reals, XMLUMP(c + 2*(n-1))
  IVec IPLIST;      // (NET)  METOD 4
  RMat PELEM;       // (2,NET) METOD 4
  RVec SEGCYC;      // (2*NP+1) METOD 4: the last cycle's velocity change, then its relaxation
  RArr3 BELEM;      // (4,2,NET) METOD 4
  IVec I4, I3, I1;  // (4*NP), (3*NP), (NP) integer work of the mesh solve after wall growth

  // ---- global arrays of the step --------------------------------------------
  RVec ASKYU;                       // (NWKF)
  RVec ASKYL;                       // (NWKF); empty when ISYMSK = 1
  RVec RHSVEC;                      // (NEQF)
  SparseSink sparse;                // bound to the pass's system by the time step
  SparseAssembler* SA = nullptr;    // the step's Sparse Assembler (ISPARS = 1), else null
  SparsePasses* SPASSES = nullptr;  // the run's pass systems (ISPARS = 1), else null

  // ---- variables of the iteration --------------------------------------------
  int NNPER = 1;            // the period
  int IPASS = 1;            // pass 1 or 2 (the stage with METOD 4)
  int ITER = 0;             // iteration of the pass, 0 first
  int NEQ = 0;              // equations of the pass
  std::int64_t NWK = 0;     // stored skyline entries of the pass
  double DT = 0.0;          // step size of the period
  int NGAUS = 0;            // integration points per direction
  double ALFA = 1.0;        // time-integration factor
  int IUPW = 0;             // upwind switch, always 0
  int NBREL = 0;            // element counter left by the 2-D routines
  double PGP = 0.0;         // scratch real the 2-D point kernel may write
  int IPRELM = 0;           // 1 in the preliminary run of an IBOUND step
  int ZEROPV = 0;           // first equation of the pass's skyline factor with a zero pivot
                            // and nothing coupled to it (0: none); set by each factorisation
  int SKIPPV = 0;           // first equation of the pass's skyline factor whose pivot is zero
                            // (0: none); set by each factorisation
  int LOSTPV = 0;           // first equation of that factor whose pivot cancelled to
                            // round-off (0: none); set by each factorisation
  mutable int IFACT1v = 0;  // see IFACT1()
  ConvergenceRecord* convergence = nullptr;  // the pass's last decisions (CONVRG)
  // The assembled matrix of the pass's skyline factor, kept for the rounding
  // floor of the solution (solvers/pass_solvers.hpp).  nullptr: not kept.
  KeptMatrix* kept_matrix = nullptr;
  // Makes the step's profile arrays ASKYU (and ASKYL) hold NWK terms, zero,
  // their contents gone, and raises NWKF to it for this step and the next;
  // false when the memory is not there.  Unset: the arrays cannot grow.
  std::function<bool(std::int64_t NWK)> grow_profile;

  // ---- control-block words (references into ICTRL / RCTRL) -----------------
  std::int32_t& MAXIT() const { return ICTRL(ictrl::MAXIT); }
  std::int32_t& NETIP() const { return ICTRL(ictrl::NETIP); }
  std::int32_t& IIZLAZ() const { return ICTRL(ictrl::IIZLAZ); }
  std::int32_t& INDAMI() const { return ICTRL(ictrl::INDAMI); }
  std::int32_t& NUMZAD() const { return ICTRL(ictrl::NUMZAD); }
  std::int32_t& NPT() const { return ICTRL(ictrl::NPT); }
  std::int32_t& NDIM() const { return ICTRL(ictrl::NDIM); }
  std::int32_t& MAXSIL() const { return ICTRL(ictrl::MAXSIL); }
  std::int32_t& NEQF() const { return ICTRL(ictrl::NEQF); }
  std::int32_t& NWKF() const { return ICTRL(ictrl::NWKF); }
  std::int32_t& NET() const { return ICTRL(ictrl::NET); }
  std::int32_t& NPER() const { return ICTRL(ictrl::NPER); }
  std::int32_t& NTABFT() const { return ICTRL(ictrl::NTABFT); }
  std::int32_t& NDES() const { return ICTRL(ictrl::NDES); }
  std::int32_t& IDPRIT() const { return ICTRL(ictrl::IDPRIT); }
  std::int32_t& IFORM() const { return ICTRL(ictrl::IFORM); }
  std::int32_t& NSTAC() const { return ICTRL(ictrl::NSTAC); }
  std::int32_t& INDAX() const { return ICTRL(ictrl::INDAX); }
  std::int32_t& KKORAK() const { return ICTRL(ictrl::KKORAK); }
  double& GUSM() const { return RCTRL(rctrl::GUSM); }
  double& CC() const { return RCTRL(rctrl::CC); }
  double& AKT() const { return RCTRL(rctrl::AKT); }
  double& EPSTR() const { return RCTRL(rctrl::EPSTR); }
  double& AMI() const { return RCTRL(rctrl::AMI); }
  double& BETA() const { return RCTRL(rctrl::BETA); }
  double& TETAO() const { return RCTRL(rctrl::TETAO); }
  double& FB2() const { return RCTRL(rctrl::FB2); }
  double& FB3() const { return RCTRL(rctrl::FB3); }
  // The body force of the z rows of three-dimensional elements (word GZ).
  double FBZ() const { return sw != nullptr ? sw->GZ : 0.0; }
  double& PENALT() const { return RCTRL(rctrl::PENALT); }
  double& VVREME() const { return RCTRL(rctrl::VVREME); }

  // ---- run switches ----------------------------------------------------------
  FlagBlock& flags() const { return sw->flags; }  // IALE, METOD, IALFA
  int& IALE() const { return sw->flags.IALE; }
  int& METOD() const { return sw->flags.METOD; }
  int& IALFA() const { return sw->flags.IALFA; }
  // IFACT1 as the step uses it: the switch, except on the sparse path, where
  // no factor survives a solve and every iteration assembles the full matrix.
  int& IFACT1() const { return IFACT1v; }
  int& ISYMSK() const { return sw->ISYMSK; }
  int& ISPARS() const { return sw->ISPARS; }
  int& INDLDL() const { return sw->INDLDL; }
  int& LANG() const { return sw->LANG; }
};

// The mesh block of a routine's arguments from the context: NEL, CCORD, NET(),
// NDIM(), and the listing IIZLAZ() as the message unit.
inline void fill_mesh_args(MeshArgs& a, const ElemCtx& c) {
  a.NEL = c.NEL;
  a.CCORD = c.CCORD;
  a.NET = c.NET();
  a.NDIM = c.NDIM();
  a.IUNIT = c.IIZLAZ();
}

// The first element of a view, or nullptr for an empty one (a view of no
// array must not be offset).
template <class V>
auto* first_of(const V& v) {
  return v.size() > 0 ? v.data() : nullptr;
}

// A routine the driver dispatches: element routines, scheme drivers, motion
// and force routines, pressure recovery, and the result writers all take the
// context.  An empty entry is a routine not in this build.
using CtxRoutine = std::function<void(ElemCtx&)>;

}  // namespace flowfe
