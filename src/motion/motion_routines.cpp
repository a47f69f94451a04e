/*
 * Adapts the element context to the motion routines. Each entry copies the context's arrays and
 * scalars into an argument block, replacing too-short integer arrays with arrays from WORK, and
 * calls the routine. After a motion moves the mesh, check_moved_mesh stops the run at a folded
 * element; MOVMSH runs that check on every call.
 */
#include "motion/motion_routines.hpp"

#include <memory>
#include <string>

#include "core/card_reader.hpp"
#include "core/units.hpp"
#include "motion/boundary_motion.hpp"
#include "motion/flow_direction.hpp"
#include "motion/mesh_solve.hpp"
#include "motion/moved_mesh.hpp"
#include "motion/wall_growth.hpp"
#include "solvers/sparse_assembler.hpp"

namespace flowfe::motion {

namespace {

MotionArgs motion_args(ElemCtx& c) {
  MotionArgs a;
  a.GNODE = c.GNODE;
  a.CORD = c.CORD;
  a.CCORD = c.CCORD;
  a.CSTEP = c.CSTEP;
  a.ID = c.ID;
  a.ICODE = c.ICODE;
  a.VVREME = &c.VVREME();
  a.NPT = c.NPT();
  a.WMESH = c.WMESH;
  a.DT = c.DT;
  a.NSTAC = &c.NSTAC();
  a.ZADVR = c.ZADVR;
  // ANU is the ratio of the context's AMI to GUSM.
  a.ANU = c.AMI() / c.GUSM();
  a.KKORAK = c.KKORAK();
  a.IIZLAZ = c.IIZLAZ();
  return a;
}

IVec int_array(ElemCtx& c, IVec have, std::int64_t n) {
  // The step's array is reused when it holds at least n entries. Otherwise WALLOC reserves n words
  // above LMAX, and the returned offset locates the new array in WORK.
  if (have.size() >= n) return have;
  const std::int64_t l = WALLOC(*c.units, c.LMAX, n, 1, c.NTOT, c.IIZLAZ());
  return ivec(*c.work, l, n);
}

// The mesh that `motion` has moved: the run stops at a folded element.
void check_moved_mesh(ElemCtx& c, const std::string& motion) {
  MovedMesh m;
  m.NEL = c.NEL;
  m.NET = c.NET();
  m.NDIM = c.NDIM();
  m.NETIP = c.NETIP();
  m.CCORD = c.CCORD;
  m.step = c.KKORAK();
  m.motion = motion;
  stop_on_folded_element(*c.units, c.IIZLAZ(), m);
}

}  // namespace

void MOVBND(ElemCtx& c) {
  MotionArgs a = motion_args(c);
  flowfe::MOVBND(*c.units, c.sw->motion, a);
  // Once per step: every iteration of the step puts the mesh at the same place.
  const int mode = c.sw->motion.IMOTN;
  // Every iteration gives the same mesh, so the check runs once, in the first iteration of pass 1.
  if (mode != 0 && c.ITER == 0 && c.IPASS == 1)
    check_moved_mesh(c, "MOTION MODE " + std::to_string(mode));
}

void PULS3D(ElemCtx& c) {
  MotionArgs a = motion_args(c);
  flowfe::PULS3D(*c.units, c.sw->motion, a);
  const int mode = c.sw->motion.IMOTN;
  if (mode != 0 && c.ITER == 0 && c.IPASS == 1)
    check_moved_mesh(c, "THE PULSATION OF MOTION MODE " + std::to_string(mode));
}

void FLWDIR(ElemCtx& c) {
  const int np = c.NPT();
  for (int n = 1; n <= np; ++n)
    for (int f = 1; f <= 2; ++f) c.ID(f, n) = c.ICODE(f, n) == 0 ? 1 : 0;
  FlwdirArgs a;
  a.GNODE = c.GNODE;
  a.ID = c.ID;
  a.NEL = c.NEL;
  a.NET = c.NET();
  a.NPT = np;
  a.NDIM = c.NDIM();
  a.MAXA = int_array(c, c.MAXA, 2LL * np + 1);
  a.MHT = int_array(c, c.MHT, 2LL * np + 1);
  // IDV2 starts from an empty array, so it is always reserved anew when np > 0.
  a.IDV2 = int_array(c, IVec(), 2LL * np);
  flowfe::FLWDIR(*c.units, *c.sw, a);
  c.NEQ = a.NEQ;
  c.NWK = a.NWK;
}

void WALGRW(ElemCtx& c) {
  WalgrwArgs a;
  fill_mesh_args(a, c);
  a.GNODE = c.GNODE;
  a.LANG = c.LANG();
  a.INDEL = c.INDEL;
  a.FACT = -(c.DT * c.sw->PARLDL[16]);
  a.NP = c.NPT();
  a.CORD = c.CORD;
  // Element sizes other than 8 and 21 nodes get NGAUSS 0.
  a.NGAUSS = c.NDIM() == 8 ? 2 : c.NDIM() == 21 ? 3 : 0;
  flowfe::WALGRW(*c.units, a);
}

void MOVMSH(ElemCtx& c) {
  MovmshArgs a;
  fill_mesh_args(a, c);
  a.IDMSH = int_array(c, c.I4, 4LL * c.NPT());
  a.CORD = c.CORD;
  a.NP = c.NPT();
  a.MAXA = c.I3;
  a.MHT = c.I1;
  a.A = c.ASKYU;
  a.RHSVEC = c.RHSVEC;
  a.work = c.work;
  a.LMAX = &c.LMAX;
  a.NTOT = c.NTOT;
  a.KKORAK = c.KKORAK();
  a.ITER = c.ITER;
  std::unique_ptr<SparseAssembler> own;
  a.SA = c.SA;
  // The sparse path needs an assembler. One is created here when the context has none, and it is
  // released when this function returns.
  if (c.ISPARS() != 0 && a.SA == nullptr) {
    own = std::make_unique<SparseAssembler>(*c.units);
    a.SA = own.get();
  }
  flowfe::MOVMSH(*c.units, *c.sw, a);
  // Unlike MOVBND, this check runs on every call, in every iteration and pass.
  check_moved_mesh(c, "WALL GROWTH (K16 =" + real_text(c.sw->PARLDL[16], "(1PE9.2)") + ")");
}

}  // namespace flowfe::motion
