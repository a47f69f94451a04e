#include "output/results_unv.hpp"

#include <cmath>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"
#include "elements/geometry/shape_topology.hpp"
#include "output/step_files.hpp"
#include "output/unv_records.hpp"
#include "output/vtk_writer.hpp"

namespace flowfe {

std::string STEPNO(int N) {
  if (N < 0 || N > 9999) return std::to_string(N);
  const char t[4] = {static_cast<char>('0' + N / 1000), static_cast<char>('0' + N / 100 % 10),
                     static_cast<char>('0' + N / 10 % 10), static_cast<char>('0' + N % 10)};
  return std::string(t, 4);
}

namespace {

// Records 3 to 5 of a dataset: the three fixed text sets.
using Set = UnvDates;

void open_ds(Units& u, int iu, int number) { unv_open(u, iu, number); }
void close_ds(Units& u, int iu) { unv_close(u, iu); }
void title_record(Units& u, int iu, const std::string& title) { unv_title(u, iu, title); }
void set_records(Units& u, int iu, Set set, int KKORAK) { unv_dates(u, iu, set, KKORAK); }

// Velocity and displacement components per node: 2 in the plane (also for the
// force-evaluation type 22), else 3.
int components(int NETIP) { return (NETIP == 2 || NETIP == 22) ? 2 : 3; }

// Datasets 1 and 12: title (by LANG and IDTYP), records 3 to 8.
void head_1_12(Units& u, int iu, const Switches& sw, const Stagp1Args& a, bool velocities,
               int ncomp) {
  int f4 = 8;
  const char* sr = nullptr;
  const char* en = nullptr;
  if (velocities) {
    switch (a.IDTYP) {
      case 0:
        f4 = 8, sr = "CVORNE TRANSLACIJE I ROTACIJE", en = "NODAL TRANSLATIONS AND ROTATIONS";
        break;
      case 1:
        f4 = 11, sr = "CVORNE BRZINE I UGAONE BRZINE",
        en = "NODAL VELOCITIES AND ANGLE VELOCITIES";
        break;
      case 2:
        f4 = 12, sr = "CVORNA UBRZANJA I UGAONA UBRZANJA",
        en = "NODAL ACCELERATIONS AND ANGLE ACCELERATIONS";
        break;
      default:
        f4 = 0;
        break;
    }
  } else if (a.IDTYP == 1) {
    sr = "CVORNE TRANSLACIJE I ROTACIJE", en = "NODAL TRANSLATIONS AND ROTATIONS";
  }
  unv_nodal_head(u, iu, sw.LANG, sw.LANG == 0 ? sr : en, a.TITLE, a.KKORAK, a.IANTYP, f4,
                 velocities ? ncomp : 6);
  u.write(iu, "(6(1P,E13.5))", {a.VVREME});
}

void dataset_velocities(Units& u, int iu, const Switches& sw, const Stagp1Args& a) {
  const int ncomp = components(a.mesh.NETIP);
  open_ds(u, iu, 55);
  head_1_12(u, iu, sw, a, true, ncomp);
  for (int i = 1; i <= a.mesh.NP; ++i) {
    u.write(iu, "(6I10)", {i});
    if (ncomp == 2)
      u.write(iu, "(6(1P,E20.12))", {a.GNODE(2, 1, i), a.GNODE(2, 2, i)});
    else
      u.write(iu, "(6(1P,E20.12))", {a.GNODE(2, 1, i), a.GNODE(2, 2, i), a.GNODE(2, 3, i)});
  }
  close_ds(u, iu);
}

void dataset_translations(Units& u, int iu, const Switches& sw, const Stagp1Args& a) {
  const int ncomp = components(a.mesh.NETIP);
  open_ds(u, iu, 55);
  head_1_12(u, iu, sw, a, false, ncomp);
  for (int i = 1; i <= a.mesh.NP; ++i) {
    double d[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= ncomp; ++k) d[k - 1] = a.CCORD(k, i) - a.mesh.CORD(k, i);
    u.write(iu, "(6I10)", {i});
    u.write(iu, "(6(1P,E13.5))", {d[0], d[1], d[2], d[3], d[4], d[5]});
  }
  close_ds(u, iu);
}

// Datasets 3 to 11: one scalar field (or the shear-stress vector) per node.
struct Scalar55 {
  const char* title;
  int code;
  int field;      // GNODE field; 0 for the shear stress WSS(1..3)
  bool absolute;  // written as absolute values
  bool wide;      // values in (6(1P,E13.5)) rather than (1P,E13.2)
  // The name of the field in the VTK point data of a transport run (null:
  // among the fields every VTK file holds).
  const char* vtk;
};
constexpr Scalar55 SCALARS[] = {
    {" NODAL TEMPERATURE", 5, 5, false, false, "Temperature"},
    {" NODAL OXIDIZED LDL", 91, 6, true, false, "OxidizedLDL"},
    {" NODAL MACROPHAGES", 92, 7, true, false, "Macrophages"},
    {" NODAL CYTOKINES", 93, 8, true, false, "Cytokines"},
    {" NODAL WALL LDL", 96, 11, false, false, "WallLDL"},
    {" SHEAR STRESSES", 12, 0, false, true, nullptr},
    {" PRESSURES AT NODES", 13, 4, false, true, nullptr},
    {" WALL PRESSURES AT NODES", 94, 9, false, true, "WallPressures"},
    {" POTENTIAL ATHEROSCLEROSIS GROW", 95, 10, false, true, "AtherosclerosisGrowth"},
};

// The transport fields of a VTK file, each a scalar of the point data with
// the values the universal datasets hold.
void vtk_transport_fields(Units& u, int iu, const Stagp1Args& a) {
  for (const Scalar55& d : SCALARS) {
    if (d.vtk == nullptr) continue;
    u.write(iu, "('SCALARS ',A,' float',/,'LOOKUP_TABLE default')", {d.vtk});
    for (int i = 1; i <= a.mesh.NP; ++i) {
      const double v = a.GNODE(2, d.field, i);
      u.write(iu, "(1P,E21.12)", {d.absolute ? std::fabs(v) : v});
    }
  }
}

void dataset_scalar(Units& u, int iu, const Stagp1Args& a, const Scalar55& d) {
  open_ds(u, iu, 55);
  title_record(u, iu, a.TITLE);
  u.write(iu, "(A)", {d.title});
  set_records(u, iu, Set::Short, a.KKORAK);
  u.write(iu, "(6I10)", {2, 1, 1, d.code, 2, d.field == 0 ? 3 : 1});
  u.write(iu, "(6I10)", {1, 1, a.KKORAK, a.KKORAK});
  u.write(iu, "(1P,E13.2)", {a.VVREME});
  for (int i = 1; i <= a.mesh.NP; ++i) {
    u.write(iu, "(6I10)", {i});
    if (d.field == 0) {
      u.write(iu, "(6(1P,E13.5))", {a.WSS(1, i), a.WSS(2, i), a.WSS(3, i)});
    } else {
      double v = a.GNODE(2, d.field, i);
      if (d.absolute) v = std::fabs(v);
      u.write(iu, d.wide ? "(6(1P,E13.5))" : "(1P,E13.2)", {v});
    }
  }
  close_ds(u, iu);
}

void write_step_mesh(Units& u, const Switches& sw, const StepMesh& m, int iu) {
  if (sw.IVTK == 1) {
    TGRAFC_VTK(u, sw, m.CORD, m.NP, iu);
    TGRELE_VTK(u, m.NEL, m.NDIM, m.NET, iu, m.NETIP, m.CORD);
  } else if (m.unv_mesh) {
    m.unv_mesh(u, iu);
  }
}

}  // namespace

void STAG57(Units& u, const Stagp1Args& a, int iu) {
  const StepMesh& m = a.mesh;
  open_ds(u, iu, 57);
  unv_pressure_head(u, iu, a.TITLE, a.KKORAK, a.VVREME);

  auto element = [&](int i, const double* v, int n) {
    u.write(iu, "(6I10)", {i, 1, n, 6});
    for (int k = 0; k < n; ++k) u.write(iu, "(6(1P,E13.5))", {v[k], 0.0, 0.0, 0.0, 0.0, 0.0});
  };
  // Corner values of a quadrilateral and its mid-sides as corner means.
  auto eight = [](double c1, double c2, double c3, double c4, double* v) {
    v[0] = c1, v[1] = (c1 + c2) / 2, v[2] = c2, v[3] = (c2 + c3) / 2;
    v[4] = c3, v[5] = (c3 + c4) / 2, v[6] = c4, v[7] = (c4 + c1) / 2;
  };
  auto p = [&](int k, int i) { return a.GNODE(2, 4, m.NEL(k, i)); };

  double v[21];
  for (int i = 1; i <= m.NET; ++i) {
    if (a.PENALT > 1.0) {
      // Element pressures exist only where the mesh kind has room for them.
      if (a.IDPRIT < (m.NDIM == 9 ? 4 : 1)) break;
      if (m.NDIM == 9) {
        eight(a.EPRES(1, i), a.EPRES(3, i), a.EPRES(4, i), a.EPRES(2, i), v);
        element(i, v, 8);
      } else {
        const int n = std::min(m.NDIM, 21);
        for (int k = 0; k < n; ++k) v[k] = a.EPRES(1, i);
        element(i, v, n);
      }
    } else if (m.NETIP == 2) {
      if (m.NDIM == 9) {
        eight(p(1, i), p(2, i), p(3, i), p(4, i), v);
        element(i, v, 8);
      } else {
        for (int k = 0; k < 4; ++k) v[k] = p(k + 1, i);
        element(i, v, 4);
      }
    } else if (m.NETIP == 3 && m.NDIM == 21) {
      double w[21];
      for (int k = 1; k <= 8; ++k) w[k] = p(k, i);
      // The mid-edge values: the means of the edges' corners (HEX_EDGES).
      for (const MidNode& e : HEX_EDGES) w[e.node] = (w[e.corners[0]] + w[e.corners[1]]) / 2;
      static constexpr int ORDER[20] = {1,  9,  2, 10, 3, 11, 4, 12, 17, 18,
                                        19, 20, 5, 13, 6, 14, 7, 15, 8,  16};
      for (int k = 0; k < 20; ++k) v[k] = w[ORDER[k]];
      element(i, v, 20);
    } else {
      break;  // no element records for this mesh kind
    }
  }
  close_ds(u, iu);
}

void STAGP1(Units& u, const Switches& sw, const Stagp1Args& a, int& IUNIT) {
  // VTK results always go to a file of their own: after the universal-file
  // mesh of the graphics file no reader would find them.
  const bool own_file = sw.NPRINT != 0 || sw.IVTK == 1;
  if (own_file) {
    IUNIT = open_step_file(u, sw, a.KKORAK);
    write_step_mesh(u, sw, a.mesh, IUNIT);
  }
  if (sw.IDEBUG > 0) u.write_list(SCREEN, {"STAGP1"});
  if (sw.IVTK == 1) {
    VTKPNT(u, a.GNODE, a.WSS, a.CCORD, a.mesh.CORD, a.mesh.NP, a.mesh.NETIP, IUNIT, a.mesh.NEL,
           a.mesh.NDIM, a.mesh.NET, a.PENALT);
    if (sw.INDLDL != 0) vtk_transport_fields(u, IUNIT, a);
  } else {
    dataset_velocities(u, IUNIT, sw, a);
    STAG57(u, a, IUNIT);
    for (const Scalar55& d : SCALARS) dataset_scalar(u, IUNIT, a, d);
    dataset_translations(u, IUNIT, sw, a);
  }
  // The step's file is whole now: it takes its name at once (in a run, at
  // the hand-over of its files), so that a run stopped later keeps it.
  if (own_file) close_step_file(u);
}

void STAGPF(Units& u, const Switches& sw, int& IUNIT, int KKORAK, const StepMesh& mesh) {
  if (sw.NPRINT == 0) return;
  IUNIT = open_step_file(u, sw, KKORAK);
  write_step_mesh(u, sw, mesh, IUNIT);
}

}  // namespace flowfe
