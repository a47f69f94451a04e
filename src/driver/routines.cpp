#include "driver/routines.hpp"

#include "core/run_state.hpp"
#include "core/time_functions.hpp"
#include "coupling/fluid_forces.hpp"
#include "coupling/interface_exchange.hpp"
#include "elements/flow2d/elem2d.hpp"
#include "elements/flow2d/elem2d_ale.hpp"
#include "elements/flow2d/transport2d.hpp"
#include "elements/flow3d/elem3d.hpp"
#include "elements/flow3d/elem3d_ale.hpp"
#include "elements/flow3d/elem3d_tet.hpp"
#include "elements/flow3d/elem3d_transport.hpp"
#include "elements/geometry/pressure_2d.hpp"
#include "elements/geometry/pressure_3d.hpp"
#include "motion/motion_routines.hpp"
#include "output/gmsh_views.hpp"
#include "output/mesh_records.hpp"
#include "output/nodal_tables.hpp"
#include "output/results_unv.hpp"
#include "output/selected_nodes.hpp"
#include "schemes/fractional_step.hpp"
#include "schemes/segregated.hpp"
#include "solvers/convergence.hpp"
#include "solvers/pass_solvers.hpp"
#include "solvers/skyline_layout.hpp"
#include "solvers/sparse_assembler.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

namespace {

// The arguments both penalty pressure recoveries take from the context.
template <class Args>
Args pressure_args(const ElemCtx& c) {
  Args a;
  fill_mesh_args(a, c);
  a.GNODE = c.GNODE;
  a.EPRES = c.EPRES;
  a.IDPRIT = c.IDPRIT();
  a.PENALT = c.PENALT();
  return a;
}

// The routine table of the program: every element, scheme, solver, motion,
// force and output routine the driver dispatches to.  A table, one entry a
// line, exempt from the length limit of the routines of src/.
// NOLINTNEXTLINE(readability-function-size)
Routines make_program_routines() {
  Routines r;
  r.ELEM2D = ELEM2D;
  r.ELEM2DM1 = ELEM2DM1;
  r.ELEM2DM2 = ELEM2DM2;
  r.ELEM2DALE = ELEM2DALE;
  r.ELEM3D = ELEM3D;
  r.ELEM3DTET = ELEM3DTET;
  r.ELEM3DM1 = ELEM3DM1;
  r.ELEM3DALE = ELEM3DALE;
  // Fractional-step (METOD 2) and segregated projection (METOD 4) schemes.
  r.FRSTEP2D = FRSTEP2D;
  r.FRSTEP3D = FRSTEP3D;
  r.SEGPRJ2D = SEGPRJ2D;
  // Boundary and mesh motion, flow-direction switching, wall growth, mesh solve.
  r.MOVBND = motion::MOVBND;
  r.PULS3D = motion::PULS3D;
  r.FLWDIR = motion::FLWDIR;
  r.WALGRW = motion::WALGRW;
  r.MOVMSH = motion::MOVMSH;
  // Nodal fluid forces and the interface exchange.
  r.FFORC2 = FFORC2;
  r.FFORC3 = FFORC3;
  r.RDSOLD = [](ElemCtx& c) { RDSOLD(c); };
  r.WRZFLU = [](ElemCtx& c) { WRZFLU(c); };
  // Skyline sizing of a pass.
  r.MAXATE = [](ElemCtx& c) {
    MAXATE(first_of(c.MAXA), first_of(c.MHT), c.ID.data(), c.NEL.data(), c.NET(), c.NDIM(), c.NEQ,
           c.NWK, 11, c.NDIM() + 1, *c.units, *c.sw);
  };
  r.MAXASY = [](ElemCtx& c) {
    MAXASY(first_of(c.MAXA), first_of(c.MHT), c.ID.data(), c.NEL.data(), c.NET(), c.NDIM(), c.NEQ,
           c.NWK, 11);
  };
  // Solvers and the convergence test.
  r.UACTCL = pass_unsym_solve;
  r.SACTCL = pass_sym_solve;
  // The pass's sparse system: its pattern and analysis are kept while the
  // pass numbers its equations (ID) over the same elements (NEL) the same way.
  r.SA_START = [](ElemCtx& c) {
    SparseSystem& s = c.SPASSES->pass(c.IPASS);
    c.SPASSES->current = &s;
    Connectivity n;
    n.ID = {c.ID.data(), static_cast<std::size_t>(c.ID.dim1() * c.ID.dim2())};
    n.LDID = n.NDOF = static_cast<int>(c.ID.dim1());
    n.NEL = {c.NEL.data(), static_cast<std::size_t>(c.NEL.dim1() * c.NEL.dim2())};
    n.NELSTR = static_cast<int>(c.NEL.dim1());
    n.NNODE = c.NDIM();
    s.begin(0, c.NEQ, n);
  };
  // A penalty system's null pivots are judged against its penalty ratio; a
  // singular system names the pass, iteration and step it met.  With
  // IFACT1 = 1 the factors of the pass's first iteration solve the later
  // iterations, as on the skyline path.
  r.SPSOLV = [](ElemCtx& c) {
    SparseSystem& s = *c.SPASSES->current;
    s.penalty_ratio = c.PENALT() > 1.0 && c.AMI() > 0.0 ? c.PENALT() / c.AMI() : 0.0;
    s.where = {c.IPASS, c.ITER, c.KKORAK()};
    s.solve(first_of(c.RHSVEC), c.NEQ, c.IFACT1() == 1 && c.ITER > 0);
  };
  // Fields 1 to 3 are the velocity.
  r.CONVRG = [](ElemCtx& c, int k) {
    int iconv = 0;
    ConvergenceRule rule;
    rule.EPS = c.EPSTR();
    rule.EPSA = c.sw->EPSTA;
    rule.velocity = 3;
    CONVRG(first_of(c.TT1), first_of(c.RHSVEC), iconv, k, c.ID.data(), c.ITER, c.NPT(), rule,
           c.LANG(), 11, c.KKORAK(), *c.units, c.convergence);
    return iconv;
  };
  // Prescribed values at the time of the step (VVREME is the control-block word).
  r.ZADVAL = [](ElemCtx& c) {
    ZADVAL(*c.units, c.GNODE.data(), first_of(c.ZADVR), c.NZAD.data(), c.TABF.data(), c.VVREME(),
           first_of(c.ITFMA), c.NTABFT(), c.IIZLAZ(), c.NUMZAD());
    if (c.functions_past_end)
      tell_functions_outside(*c.units, c.TABF.data(), first_of(c.ITFMA), c.NTABFT(),
                             c.NZAD.data(), c.NUMZAD(), c.VVREME(), c.KKORAK(), c.IIZLAZ(),
                             *c.functions_past_end);
  };
  // Penalty pressure recovery.
  r.PRES2D = [](ElemCtx& c) {
    Pres2dArgs a = pressure_args<Pres2dArgs>(c);
    a.INDAX = c.INDAX();
    a.IUPW = c.IUPW;
    a.AKT = c.AKT();
    PRES2D(*c.units, a);
  };
  r.PRES3D = [](ElemCtx& c) {
    Pres3dArgs a = pressure_args<Pres3dArgs>(c);
    a.LANG = c.LANG();
    PRES3D(*c.units, a);
  };
  // Listing tables and result files.
  r.PRNODV = [](ElemCtx& c) {
    PRNODV(*c.units, c.GNODE, c.IIZLAZ(), c.LANG(), c.NPT(), c.IFORM());
  };
  r.WRSTPN = [](ElemCtx& c) {
    WRSTPN(*c.units, *c.sw, c.GNODE, c.NPT(), c.CCORD, c.CORD, c.KKORAK(), IGRAF, c.WSS);
  };
  r.WRPOSV = [](ElemCtx& c) {
    WRPOSV(*c.units, c.GNODE, c.NPT(), c.NEL, c.NET(), c.NDIM(), c.CORD, c.PENALT());
  };
  r.STAGP1 = [](ElemCtx& c) {
    Stagp1Args a;
    a.mesh.CORD = c.CORD;
    a.mesh.ID = c.ID;
    a.mesh.NEL = c.NEL;
    a.mesh.NGPSI = c.NGPSI;
    a.mesh.NP = c.NPT();
    a.mesh.NET = c.NET();
    a.mesh.NDIM = c.NDIM();
    a.mesh.NETIP = c.NETIP();
    a.mesh.MAXSIL = c.MAXSIL();
    a.mesh.unv_mesh = [&c](Units& u, int iu) {
      TGRAFC(u, *c.sw, c.CORD.data(), c.NPT(), iu);
      TGRBFC_CODES(u, *c.sw, c.NPT(), iu, c.ICODE.data());
      TGRELE(u, c.NEL.data(), c.NDIM(), c.NET(), 1, iu, c.NETIP(), c.NDIM(), c.NGPSI.data(),
             c.MAXSIL());
    };
    a.GNODE = c.GNODE;
    a.TITLE = *c.TITLE;
    a.VVREME = c.VVREME();
    a.KKORAK = c.KKORAK();
    a.IANTYP = 1;
    a.IDTYP = 1;
    a.EPRES = c.EPRES;
    a.CCORD = c.CCORD;
    a.WSS = c.WSS;
    a.PENALT = c.PENALT();
    a.IDPRIT = c.IDPRIT();
    int iunit = IGRAF;
    STAGP1(*c.units, *c.sw, a, iunit);
  };
  return r;
}

}  // namespace

const Routines& program_routines() {
  static const Routines table = make_program_routines();
  return table;
}

}  // namespace flowfe
