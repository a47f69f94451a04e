#include "coupling/interface_exchange.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "core/utilities.hpp"

namespace flowfe {

namespace {

constexpr int IUZFL = 61;               // unit of "ZFLUID"
constexpr int IUPAIR = 62;              // unit of the pair list "ZIZUVI"
constexpr int MAX_ZFLUID_NODE = 99999;  // the (I5) node field of "ZFLUID"
constexpr double COINCIDENT = 1e-10;    // coordinates closer than this coincide

// Components exchanged per node: two for the plane element types, three
// otherwise (the structural table has six degrees of freedom per node).
int components(int NETIP) { return (NETIP == 2 || NETIP == 22) ? 2 : 3; }

// The force triple of fluid node f: NODV(1..min(NETIP,3), f), then zeros; all
// zeros for a node number outside the mesh.
std::array<double, 3> force_of(RMat NODV, int NETIP, int NP, int f) {
  std::array<double, 3> buf{0.0, 0.0, 0.0};
  if (f < 1 || f > NP) return buf;
  const int n = std::min(NETIP, 3);
  for (int k = 1; k <= n; ++k) buf[k - 1] = NODV(k, f);
  return buf;
}

// A value of "ZFLUID" that its five-column field cannot hold: the message on
// the screen and the listing, then the run stops before the file is written.
[[noreturn]] void zfluid_overflow(Units& units, const std::string& what) {
  const std::string msg = "ZFLUID: " + what + " DOES NOT FIT ITS FIVE COLUMNS (-9999 TO 99999)";
  units.write_line(SCREEN, msg);
  if (units.is_open(56)) units.write_line(56, msg);
  stop_run(msg);
}

// Steps 3 to 5 of the force writers: "ZFLUID" rewritten from its start.
// `prev` (3 values per item, `nprev` items) gives the previous triples of
// WRZFLA, null for the plain writers.
void write_zfluid(Units& units, const std::int32_t* FSILST, int N, RMat NODV, int NETIP, int NP,
                  const double* prev, int nprev) {
  // The structural code reads the count and the node numbers in five columns:
  // a number that does not fit would reach it as asterisks.
  auto fits = [](long v) { return v >= -9999 && v <= 99999; };
  if (!fits(N)) zfluid_overflow(units, "THE NUMBER OF INTERFACE NODES " + std::to_string(N));
  for (int i = 0; i < N; ++i)
    if (!fits(FSILST[2 * i]))
      zfluid_overflow(units, "INTERFACE ITEM " + std::to_string(i + 1) + ": STRUCTURAL NODE " +
                                 std::to_string(FSILST[2 * i]));
  units.open(IUZFL, "ZFLUID", Access::Formatted, true);
  units.write(IUZFL, "(I5)", {N});
  const int n = std::min(NETIP, 3);
  for (int i = 0; i < N; ++i) {
    std::array<double, 3> buf = force_of(NODV, NETIP, NP, FSILST[2 * i + 1]);
    if (prev && i < nprev)
      for (int k = 0; k < n; ++k) buf[k] = (buf[k] + prev[3 * i + k]) / 2.0;
    units.write(IUZFL, "(I5,3D13.5)", {FSILST[2 * i], buf[0], buf[1], buf[2]});
  }
  units.close(IUZFL);
}

// Steps 6 to 8 of the node update.  row(i) is the structural node (row of
// IDSOL(NNSOLD,6)) of item i, 0 when it has none.
template <class RowOf>
void update_nodes(const std::int32_t* FSILST, int NFSI, RowOf row, const std::int32_t* IDSOL,
                  int NNSOLD, const double* VSOLD, const double* USOLD, int NQSOLD, RArr3 GNODE,
                  RMat CCORD, RMat CORD, int NP, int NETIP, int NSTAC) {
  const int nc = components(NETIP);
  for (int i = 1; i <= NFSI; ++i) {
    const int f = FSILST[2 * (i - 1) + 1];
    const int j = row(i);
    if (f < 1 || f > NP || j < 1 || j > NNSOLD) continue;
    for (int k = 1; k <= nc; ++k) {
      const int e = IDSOL[(j - 1) + static_cast<std::int64_t>(NNSOLD) * (k - 1)];
      if (e < 0 || e > NQSOLD) continue;
      const double d = e > 0 ? USOLD[e - 1] : 0.0;
      const double v = (e > 0 && NSTAC == 0) ? VSOLD[e - 1] : 0.0;
      CCORD(k, f) = CORD(k, f) + d;
      if (NSTAC == 0) GNODE(2, k, f) = v;
    }
  }
}

bool coincide(const double* XSOLD, int NNSOLD, int j, RMat CORD, int f) {
  for (int k = 1; k <= 3; ++k)
    if (!(std::fabs(XSOLD[(j - 1) + static_cast<std::int64_t>(NNSOLD) * (k - 1)] - CORD(k, f)) <
          COINCIDENT))
      return false;
  return true;
}

}  // namespace

std::int32_t structural_table(Work& work, const InterfaceBlock& fsi, int k) {
  const std::int64_t w = static_cast<std::int64_t>(k) * fsi.IXSOLD;
  if (w < 1 || w > work.ntot()) return 0;
  return work.word(w);
}

void WRZFLU(Units& units, Work& work, const Switches& sw, RMat NODV, int NETIP, int NP,
            std::int64_t& LMAX, std::int64_t NTOT, int IIZLAZ) {
  const int NFSI = sw.NFSI;
  const int IUFSI = sw.fsi.IUFSI;
  // 1, 2. The pair list, read from its start.
  const std::int64_t LFSI = WALLOC(units, LMAX, 2LL * NFSI, 1, NTOT, IIZLAZ);
  units.rewind(IUFSI);
  READD(units, work.reals(LFSI), NFSI, IUFSI);
  // 3 to 5. The force file.
  write_zfluid(units, work.ints(LFSI), NFSI, NODV, NETIP, NP, nullptr, 0);
}

void RDSOLD(Units& units, Work& work, Switches& sw, RArr3 GNODE, int NETIP, int NSTAC, double DT,
            RMat CCORD, RMat CORD, int NP, std::int64_t& LMAX, std::int64_t NTOT, int IIZLAZ) {
  (void)DT;
  InterfaceBlock& fsi = sw.fsi;
  const int NFSI = sw.NFSI;
  const int NNSOLD = std::max(fsi.NNSOLD, 0), NQSOLD = std::max(fsi.NQSOLD, 0);
  auto table = [&](int k) { return structural_table(work, fsi, k); };
  // Reservations.  The block of 9*NFSI words holds the structural node of
  // each item; the next two blocks stay unused.
  const std::int64_t LFSI = WALLOC(units, LMAX, 2LL * NFSI, 1, NTOT, IIZLAZ);
  const std::int64_t LROW = WALLOC(units, LMAX, 9LL * NFSI, 1, NTOT, IIZLAZ);
  WALLOC(units, LMAX, 6LL * NFSI, 1, NTOT, IIZLAZ);
  WALLOC(units, LMAX, 3LL * NP, 1, NTOT, IIZLAZ);
  const std::int64_t LVSOLD = WALLOC(units, LMAX, 2LL * NQSOLD, 1, NTOT, IIZLAZ);
  const std::int64_t LUSOLD = WALLOC(units, LMAX, 2LL * NQSOLD, 1, NTOT, IIZLAZ);
  double* VSOLD = work.reals(LVSOLD);
  double* USOLD = work.reals(LUSOLD);
  CLEAR(VSOLD, NQSOLD);
  CLEAR(USOLD, NQSOLD);
  // The pair list.
  units.rewind(fsi.IUFSI);
  READD(units, work.reals(LFSI), NFSI, fsi.IUFSI);
  const std::int32_t* FSILST = work.ints(LFSI);
  // Structural coordinates and, from the record after them, the equation
  // table.  Without that data set no item has a structural node.
  const std::int64_t LIDSOL = WALLOC(units, LMAX, 6LL * NNSOLD, 1, NTOT, IIZLAZ);
  const std::int64_t LXSOLD = WALLOC(units, LMAX, 6LL * NNSOLD, 1, NTOT, IIZLAZ);
  std::int32_t* IDSOL = work.ints(LIDSOL);
  double* XSOLD = work.reals(LXSOLD);
  const bool have_nodes = table(1) > 1;
  if (have_nodes) {
    fsi.IRSOLD = table(1) - 1;
    READDD(units, XSOLD, 3LL * NNSOLD, fsi.IUSOLD, fsi.IRSOLD, fsi.IRECL);
    IREADD(units, IDSOL, 6LL * NNSOLD, fsi.IUSOLD, fsi.IRSOLD, fsi.IRECL);
  }
  // Structural velocities.
  if (table(55) > 1) {
    fsi.IRSOLD = table(55) - 1;
    READDD(units, VSOLD, NQSOLD, fsi.IUSOLD, fsi.IRSOLD, fsi.IRECL);
  }
  // Structural displacements: steady, transient, or the selected vector.
  int entry = NSTAC != 0 ? 52 : 59;
  if (fsi.IDSEL == 0) entry = 87;
  if (table(entry) > 1) {
    fsi.IRSOLD = table(entry) - 1;
    READDD(units, USOLD, NQSOLD, fsi.IUSOLD, fsi.IRSOLD, fsi.IRECL);
  }
  // The structural node of each item: the one at the item's fluid reference
  // position (row i first, the order in which the matching lists them).
  std::int32_t* ROW = work.ints(LROW);
  for (int i = 1; i <= NFSI; ++i) {
    const int f = FSILST[2 * (i - 1) + 1];
    int j = 0;
    if (have_nodes && f >= 1 && f <= NP) {
      if (i <= NNSOLD && coincide(XSOLD, NNSOLD, i, CORD, f)) {
        j = i;
      } else {
        for (int r = 1; r <= NNSOLD && j == 0; ++r)
          if (coincide(XSOLD, NNSOLD, r, CORD, f)) j = r;
      }
    }
    ROW[i - 1] = j;
  }
  // 6 to 8. Move the interface nodes.
  update_nodes(
      FSILST, NFSI, [&](int i) { return ROW[i - 1]; }, IDSOL, NNSOLD, VSOLD, USOLD, NQSOLD, GNODE,
      CCORD, CORD, NP, NETIP, NSTAC);
}

void attach_pair_list(Units& units, Switches& sw, int NPT, int IIZLAZ) {
  if (!std::filesystem::exists("ZIZUVI")) return;
  auto refuse = [&](const char* layout, std::initializer_list<fio::Item> items) {
    units.write(SCREEN, layout, items);
    units.write(IIZLAZ, layout, items);
    units.close(IUPAIR);
    stop_run("ZIZUVI");
  };
  units.open_read(IUPAIR, "ZIZUVI", Access::Unformatted);
  // The items: eight bytes each, in records of at most 30000.
  std::int64_t bytes = 0;
  while (!units.at_end(IUPAIR))
    bytes += static_cast<std::int64_t>(units.read_record(IUPAIR, nullptr, 0));
  if (bytes % 8 != 0 || bytes / 8 > MAX_ZFLUID_NODE)
    refuse("(' ZIZUVI: ',I12,' BYTES ARE NOT A LIST OF AT MOST 99999 INTERFACE ITEMS')", {bytes});
  const std::int64_t n = bytes / 8;
  std::vector<double> items(static_cast<std::size_t>(n));
  units.rewind(IUPAIR);
  if (n > 0) READD(units, items.data(), n, IUPAIR);
  const auto* pairs = reinterpret_cast<const std::int32_t*>(items.data());
  for (std::int64_t i = 0; i < n; ++i)
    for (int k = 0; k < 2; ++k) {
      const std::int32_t node = pairs[2 * i + k];
      if (node < 1 || node > NPT || node > MAX_ZFLUID_NODE)
        refuse(
            "(' ZIZUVI ITEM',I6,', INTEGER',I2,': NODE',I12,' IS NOT A NODE OF THE MESH',"
            "' (1 TO',I6,') THAT ZFLUID CAN HOLD')",
            {i + 1, k + 1, node, std::min(NPT, MAX_ZFLUID_NODE)});
    }
  units.rewind(IUPAIR);
  sw.NFSI = static_cast<int>(n);
  sw.fsi.IUFSI = IUPAIR;
  const char* layout = "(' INTERFACE PAIR LIST ZIZUVI:',I6,' ITEMS (NFSI)')";
  units.write(SCREEN, layout, {sw.NFSI});
  units.write(IIZLAZ, layout, {sw.NFSI});
  if (n == 0) units.close(IUPAIR);
}

void WRZFLU(ElemCtx& c) {
  WRZFLU(*c.units, *c.work, *c.sw, c.NODV, c.NETIP(), c.NPT(), c.LMAX, c.NTOT, c.IIZLAZ());
}

void RDSOLD(ElemCtx& c) {
  RDSOLD(*c.units, *c.work, *c.sw, c.GNODE, c.NETIP(), c.NSTAC(), c.DT, c.CCORD, c.CORD, c.NPT(),
         c.LMAX, c.NTOT, c.IIZLAZ());
}

void WRZFLL(Units& units, const std::int32_t* FSILST, int N, RMat NODV, int NETIP, int NP) {
  write_zfluid(units, FSILST, N, NODV, NETIP, NP, nullptr, 0);
}

void WRZFLA(Units& units, const std::int32_t* FSILST, int N, RMat NODV, int NETIP, int NP) {
  // The previous triples, read in full before the file is rewritten.
  std::vector<double> prev;
  int nprev = 0;
  if (std::filesystem::exists("ZFLUID")) {
    units.open_read(IUZFL, "ZFLUID");
    std::string line;
    if (units.try_read_line(IUZFL, line)) {
      int count = 0;
      const fio::Target head[] = {count};
      units.parse_card(IUZFL, units.line_number(IUZFL), line, "(I5)", head);
      count = std::clamp(count, 0, std::max(N, 0));
      prev.assign(3 * static_cast<std::size_t>(count), 0.0);
      for (int i = 0; i < count && units.try_read_line(IUZFL, line); ++i, ++nprev) {
        int item = 0;
        const fio::Target rec[] = {item, prev[3 * i], prev[3 * i + 1], prev[3 * i + 2]};
        units.parse_card(IUZFL, units.line_number(IUZFL), line, "(I5,3D13.5)", rec);
      }
    }
    units.close(IUZFL);
  }
  write_zfluid(units, FSILST, N, NODV, NETIP, NP, prev.data(), nprev);
}

void MVFSIN(const std::int32_t* FSILST, RArr3 GNODE, const std::int32_t* IDSOL,
            const double* VSOLD, const double* USOLD, RMat CCORD, RMat CORD, int NFSI, int NNSOLD,
            int NQSOLD, int NETIP, int NSTAC, int NP) {
  update_nodes(
      FSILST, NFSI, [&](int i) { return i <= NNSOLD ? i : 0; }, IDSOL, NNSOLD, VSOLD, USOLD,
      NQSOLD, GNODE, CCORD, CORD, NP, NETIP, NSTAC);
}

}  // namespace flowfe
