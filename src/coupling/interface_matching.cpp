#include "coupling/interface_matching.hpp"

#include <cmath>

#include "core/run_state.hpp"
#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"
#include "coupling/interface_exchange.hpp"

namespace flowfe {

namespace {

constexpr int IUFSI_UNIT = 62, IUCHKF = 63, IUCHK = 64;

// Calls hit(k) for every fluid node k coincident with structural node j, for
// j = 1..NNSOLD in order and k ascending.
template <class Hit>
void match_nodes(const double* XSOLD, RMat CORD, int NNSOLD, int NP, Hit hit) {
  for (int j = 1; j <= NNSOLD; ++j)
    for (int k = 1; k <= NP; ++k) {
      bool same = true;
      for (int c = 1; c <= 3 && same; ++c)
        same = std::fabs(XSOLD[(j - 1) + static_cast<std::int64_t>(NNSOLD) * (c - 1)] -
                         CORD(c, k)) < 1e-10;
      if (same) hit(k);
    }
}

[[noreturn]] void image_too_short(Units& units, int IUIMG) {
  const char* layout = "(' FLUID WORK-ARRAY IMAGE ON UNIT',I4,' DOES NOT HOLD ITS ARRAYS')";
  units.write(SCREEN, layout, {IUIMG});
  stop_run("fluid image");
}

}  // namespace

void MTCHND(std::int32_t* FSILST, int& NOUT, const double* XSOLD, RMat CORD, int NNSOLD, int NP) {
  NOUT = 0;
  match_nodes(XSOLD, CORD, NNSOLD, NP, [&](int k) {
    FSILST[2 * NOUT] = k;
    FSILST[2 * NOUT + 1] = k;
    ++NOUT;
  });
}

int count_matches(const double* XSOLD, RMat CORD, int NNSOLD, int NP) {
  int count = 0;
  match_nodes(XSOLD, CORD, NNSOLD, NP, [&](int) { ++count; });
  return count;
}

void GETPTR(const std::int32_t* R, int& I1, int& I2, int& I3) {
  I1 = R[2];
  I2 = R[3];
  I3 = R[29];
}

void DMPSOL(Units& units, int IU, const double* XSOLD, const std::int32_t* IDSOL, int NNSOLD) {
  units.open_staged(IU, "CHECK");
  const std::int64_t n = NNSOLD;
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::int32_t* id = IDSOL + (i - 1);
    const double* x = XSOLD + (i - 1);
    units.write(IU, "(I5,1X,6I5,3F10.3)",
                {i, id[0], id[n], id[2 * n], id[3 * n], id[4 * n], id[5 * n], x[0], x[n],
                 x[2 * n]});
  }
  units.close(IU);
}

void DMPFLU(Units& units, int IU, RMat CORD, IMat ID, int NP) {
  units.open_staged(IU, "CHECKF");
  for (int i = 1; i <= NP; ++i)
    units.write(IU, "(I5,1X,5I5,3F10.3)",
                {i, ID(1, i), ID(2, i), ID(3, i), ID(4, i), ID(5, i), CORD(1, i), CORD(2, i),
                 CORD(3, i)});
  units.close(IU);
}

void MCHFSI(Units& units, Work& work, Switches& sw, std::int64_t LMAX, int IUIMG,
            std::int64_t NIMG) {
  InterfaceBlock& fsi = sw.fsi;
  const std::int64_t NTOT = work.ntot();
  const int NNSOLD = std::max(fsi.NNSOLD, 0);
  // The pair-list unit and the start of the structural node table.
  fsi.IUFSI = IUFSI_UNIT;
  fsi.IRSOLD = structural_table(work, fsi, 1) - 1;
  // 2, 3. Structural coordinates and equation table above LMAX.
  std::int64_t top = LMAX;
  const std::int64_t LIDSOL = WALLOC(units, top, 6LL * NNSOLD, 1, NTOT, IIZLAZ);
  const std::int64_t LXSOLD = WALLOC(units, top, 6LL * NNSOLD, 1, NTOT, IIZLAZ);
  double* XSOLD = work.reals(LXSOLD);
  std::int32_t* IDSOL = work.ints(LIDSOL);
  READDD(units, XSOLD, 3LL * NNSOLD, fsi.IUSOLD, fsi.IRSOLD, fsi.IRECL);
  IREADD(units, IDSOL, 6LL * NNSOLD, fsi.IUSOLD, fsi.IRSOLD, fsi.IRECL);
  // The structural nodes as read, for checking ("CHECK").
  DMPSOL(units, IUCHK, XSOLD, IDSOL, NNSOLD);
  // The fluid work-array image: image word w lies at WORK(LIMG + w - 1).
  units.rewind(IUIMG);
  const std::int64_t LIMG = WALLOC(units, top, NIMG, 2, NTOT, IIZLAZ);
  READD(units, work.reals(LIMG), NIMG, IUIMG);
  const std::int64_t words = 2 * NIMG, off = LIMG - 1;
  // Its control block, ID and CORD, which must lie inside the image.
  if (words < 3) image_too_short(units, IUIMG);
  const std::int64_t LINT = work.word(off + 3);
  if (LINT < 1 || LINT + 29 > words) image_too_short(units, IUIMG);
  int LID = 0, LCORD = 0, NPT = 0;
  GETPTR(work.ints(off + LINT), LID, LCORD, NPT);
  if (NPT < 0 || LID < 1 || LCORD < 1 || LCORD % 2 == 0 || LID + 11LL * NPT - 1 > words ||
      LCORD + 6LL * NPT - 1 > words)
    image_too_short(units, IUIMG);
  IMat ID = imat(work, off + LID, 11, NPT);
  RMat CORD = rmat(work, off + LCORD, 3, NPT);
  // The fluid nodes as read from the image, for checking ("CHECKF").
  DMPFLU(units, IUCHKF, CORD, ID, NPT);
  // The pair list, above the image.
  const int count = count_matches(XSOLD, CORD, NNSOLD, NPT);
  const std::int64_t LFSI = WALLOC(units, top, 2LL * count, 1, NTOT, IIZLAZ);
  MTCHND(work.ints(LFSI), sw.NFSI, XSOLD, CORD, NNSOLD, NPT);
  // The pair list written to "ZIZUVI", left open and not rewound.
  write_pair_list(units, work.ints(LFSI), sw.NFSI);
}

void write_pair_list(Units& units, const std::int32_t* FSILST, int NFSI) {
  units.open(IUFSI_UNIT, "ZIZUVI", Access::Unformatted, true);
  if (NFSI > 0) WRITED(units, reinterpret_cast<const double*>(FSILST), NFSI, IUFSI_UNIT);
}

}  // namespace flowfe
