/*
 * Writes a mesh, its motion data and its free-field flags as fixed-format blocks; frame opens each
 * block with -1 and its block number and closes it with -1. TGRAFC rewinds the unit and writes the
 * motion header and the node block, so it starts the file. TGRBFC or TGRBFC_CODES writes the flag
 * block. TGRELE writes the element blocks, through TGREL2 for the two-dimensional family or
 * through TGREL3 for solids followed by TGRWAL's surface records. Connectivity is read as NDIMR+1
 * words per element, and ID and ICODE as 11 words per node.
 */
#include "output/mesh_records.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

void frame(Units& units, int iunit, int value) { units.write(iunit, "(I6)", {value}); }

// One line per node gives the node number, 7 and 11 flags, with flag 1 where the node's word for
// that field is 0. Under TGRBFC that means a field without an equation.
void write_flags(Units& units, int NP, int IUNIT, const std::int32_t* a) {
  frame(units, IUNIT, -1);
  frame(units, IUNIT, 757);
  // A single integer goes under the 13-item layout, so the record holds just the 2.
  units.write(IUNIT, "(2I10,11I2)", {2});
  units.write_list(IUNIT, {" DOF SET         2"});
  std::vector<fio::Item> items;
  items.reserve(13);
  for (int i = 1; i <= NP; ++i) {
    items.clear();
    items.emplace_back(i);
    items.emplace_back(7);
    for (int k = 1; k <= 11; ++k) items.emplace_back(a[(k - 1) + 11 * (i - 1)] == 0 ? 1 : 0);
    units.write(IUNIT, "(2I10,11I2)", items);
  }
  frame(units, IUNIT, -1);
}

void element_record(Units& units, int iunit, int i, int d, int p, const std::vector<int>& nodes) {
  // The element header holds the element number, the two descriptors, 1, 1, 8 and the node count.
  // The nodes follow, eight to a line.
  units.write(iunit, "(8I10)", {i, d, p, 1, 1, 8, static_cast<int>(nodes.size())});
  std::vector<fio::Item> items(nodes.begin(), nodes.end());
  units.write(iunit, "(8I10)", items);
}

// The solid element block: every element of the mesh, whatever its type word.
void solid_block(Units& units, const std::int32_t* NEL, int NDIM, int NET, int IUNIT, int NDIMR) {
  // Descriptors 116 and 118 go round the element corner, mid-side, corner...;
  // the element's own lists hold the corners first.  Bricks: mid-sides 9-12
  // join 1-2, 2-3, 3-4, 4-1, 13-16 the same on the top face, 17-20 the
  // vertical edges.  Tetrahedra: mid-sides 5-10 join 1-2, 2-3, 1-3, 2-4, 3-4,
  // 1-4, and descriptor 118 wants c1, m12, c2, m23, c3, m31, m14, m24, m34, c4.
  static constexpr std::array<int, 20> brick20 = {1,  9,  2, 10, 3, 11, 4, 12, 17, 18,
                                                  19, 20, 5, 13, 6, 14, 7, 15, 8,  16};
  static constexpr std::array<int, 10> tet10 = {1, 5, 2, 6, 3, 7, 10, 8, 9, 4};
  frame(units, IUNIT, -1);
  frame(units, IUNIT, 71);
  std::vector<int> nodes;
  for (int i = 1; i <= NET; ++i) {
    const std::int32_t* row = NEL + static_cast<std::ptrdiff_t>(NDIMR + 1) * (i - 1);
    nodes.clear();
    // Any other NDIM keeps descriptors 19 and 115 and writes the first NDIM nodes as they stand.
    int d = 19, p = 115;
    if (NDIM == 20 || NDIM == 21) {
      d = 20;
      p = 116;
      // The 21st node of a 21-node brick is not written.
      for (int k : brick20) nodes.push_back(row[k - 1]);
    } else if (NDIM == 4 || NDIM == 5) {
      p = 111;  // linear tetrahedron; the fifth (centre) node is not written
      for (int k = 1; k <= 4; ++k) nodes.push_back(row[k - 1]);
    } else if (NDIM == 10) {
      p = 118;  // parabolic tetrahedron
      for (int k : tet10) nodes.push_back(row[k - 1]);
    } else {
      for (int k = 1; k <= NDIM; ++k) nodes.push_back(row[k - 1]);
    }
    element_record(units, IUNIT, i, d, p, nodes);
  }
  frame(units, IUNIT, -1);
}

}  // namespace

void TGRAFC(Units& units, const Switches& sw, const double* CORD, int NP, int IUNIT) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" TGRAFC"});
  units.rewind(IUNIT);
  const Motion& m = sw.motion;
  // IMOTN 1, 2, 4 and 5 share one header and IMOTN 3 has another. Any other value writes no
  // header, only the node block.
  if (m.IMOTN == 1 || m.IMOTN == 2 || m.IMOTN == 4 || m.IMOTN == 5) {
    units.write(IUNIT, "(3I5)", {1});
    units.write(IUNIT, "(5F10.7,2I5,F10.7,I5)",
                {m.VMOT12, m.RCIRC, m.VMOT13, m.VMOT14, m.VMOT15, m.KMOT4, m.NCIRC, m.PCIRC,
                 m.ISUBMD});
    units.write(IUNIT, "(F10.7,F10.3,F10.7,I5,2F10.3,E10.3,2I5)",
                {m.XCIRC, m.VMOT16, m.AMPL, m.KMOT3, m.VMOT17, m.TPER, m.VMOT18, m.KMOT5, 0});
    units.write(IUNIT, "(3I5)", {sw.KSCBEG, sw.KSCEND, sw.KSCINC});
  } else if (m.IMOTN == 3) {
    units.write(IUNIT, "(3I5)", {2});
    units.write(IUNIT, "(F10.3,I5,2F10.7,E10.3)", {m.TPER, m.KMOT3, m.VMOT17, m.VMOT18, m.VMOT8});
    units.write(IUNIT, "(3F10.7,2I5,3F10.7)",
                {m.VMOT1, m.VMOT2, m.VMOT3, m.KMOT1, m.KMOT2, m.VMOT9, m.VMOT10, m.VMOT11});
    units.write(IUNIT, "(4F10.7)", {m.VMOT4, m.VMOT5, m.VMOT6, m.VMOT7});
    units.write(IUNIT, "(3I5)", {sw.KSCBEG});
  }
  frame(units, IUNIT, -1);
  frame(units, IUNIT, 15);
  for (int i = 1; i <= NP; ++i) {
    const double* c = CORD + 3 * (i - 1);
    // Each node record is its number, 0, 0, 8 and its three coordinates; CORD is read three words
    // per node.
    units.write(IUNIT, "(4I10,3E13.5)", {i, 0, 0, 8, c[0], c[1], c[2]});
  }
  frame(units, IUNIT, -1);
}

void TGRBFC(Units& units, const Switches& sw, int NP, int IUNIT, const std::int32_t* ID) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" TGRBFC"});
  write_flags(units, NP, IUNIT, ID);
}

void TGRBFC_CODES(Units& units, const Switches& sw, int NP, int IUNIT,
                  const std::int32_t* ICODE) {
  if (sw.IDEBUG > 0) units.write_list(SCREEN, {" TGRBFC"});
  // A fixed code (nonzero) is a field without an equation: flag 1.
  std::vector<std::int32_t> free_marks(static_cast<std::size_t>(11) *
                                       static_cast<std::size_t>(NP));
  // A nonzero ICODE gives 0 here, which write_flags turns into 1. A fixed field is therefore
  // flagged 1 and a free one 0.
  for (std::size_t k = 0; k < free_marks.size(); ++k) free_marks[k] = ICODE[k] != 0 ? 0 : 1;
  write_flags(units, NP, IUNIT, free_marks.data());
}

void TGRELE(Units& units, const std::int32_t* NEL, int NDIM, int NET, int IGROUP, int IUNIT,
            int NETIP, int NDIMR, const std::int32_t* NGPSI, int MAXSIL) {
  // NETIP values other than 2 and 3 write nothing.
  if (NETIP == 2) {
    TGREL2(units, NEL, NDIM, 1, NET, IUNIT, NDIMR);
  } else if (NETIP == 3) {
    TGREL3(units, NEL, NDIM, NET, IGROUP, IUNIT, NETIP, NDIMR, NGPSI, MAXSIL);
  }
}

void TGREL3(Units& units, const std::int32_t* NEL, int NDIM, int NET, int, int IUNIT, int,
            int NDIMR, const std::int32_t* NGPSI, int MAXSIL) {
  solid_block(units, NEL, NDIM, NET, IUNIT, NDIMR);
  TGRWAL(units, NDIM, NET, IUNIT, NGPSI, MAXSIL);
}

void TGREL2(Units& units, const std::int32_t* NEL, int NDIM, int IFIRST, int ILAST, int IUNIT,
            int NDIMR) {
  frame(units, IUNIT, -1);
  frame(units, IUNIT, 71);
  std::vector<int> nodes;
  for (int i = IFIRST; i <= ILAST; ++i) {
    const std::int32_t* row = NEL + static_cast<std::ptrdiff_t>(NDIMR + 1) * (i - 1);
    nodes.clear();
    // Below 8 nodes only the four corners are written, with descriptors 27 and 44. With 8 or 9
    // nodes the corners and side middles are interleaved under descriptors 28 and 45, and a ninth
    // node is not written.
    if (NDIM < 8) {
      for (int k = 1; k <= 4; ++k) nodes.push_back(row[k - 1]);
      element_record(units, IUNIT, i, 27, 44, nodes);
    } else {
      static constexpr std::array<int, 8> order = {1, 5, 2, 6, 3, 7, 4, 8};
      for (int k : order) nodes.push_back(row[k - 1]);
      if (NDIM <= 9) {
        element_record(units, IUNIT, i, 28, 45, nodes);
      } else {
        // The record announces NDIM nodes but carries the eight of the
        // quadrilateral's outline.
        units.write(IUNIT, "(8I10)", {i, 27, 44, 1, 1, 8, NDIM});
        std::vector<fio::Item> items(nodes.begin(), nodes.end());
        units.write(IUNIT, "(8I10)", items);
      }
    }
  }
  frame(units, IUNIT, -1);
}

void TGREL2C(Units& units, const std::int32_t* NEL, int NDIM, int IFIRST, int ILAST, int IUNIT,
             int NDIMR) {
  TGREL2(units, NEL, NDIM, IFIRST, ILAST, IUNIT, NDIMR);
}

void TGRWAL(Units& units, int NDIM, int NET, int IUNIT, const std::int32_t* NGPSI, int MAXSIL) {
  // The wall records of every element in the order of the surface records:
  // a counting sort of the records by element number, one pass each way.
  std::vector<int> first(static_cast<std::size_t>(std::max(NET, 0)) + 2, 0);
  // A record belongs to element r[0] when its sixth word is 2 and r[0] is a valid element number;
  // all other records are left out. Each record is 8 words long.
  auto owner = [&](int j) {
    const std::int32_t* r = NGPSI + 8 * (j - 1);
    return r[5] == 2 && r[0] >= 1 && r[0] <= NET ? r[0] : 0;
  };
  for (int j = 1; j <= MAXSIL; ++j)
    if (const int i = owner(j)) ++first[static_cast<std::size_t>(i) + 1];
  // After the prefix sums, first[i] is where element i's records start. Example: NET = 2 and three
  // records owned by 2, 1 and 2 give counts 0, 0, 1, 2, prefix sums 0, 0, 1, 3 and the order 2, 1,
  // 3.
  for (std::size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  std::vector<int> records(static_cast<std::size_t>(first.back()));
  std::vector<int> next(first.begin(), first.end() - 1);
  // Records of one element keep their input order, because j rises.
  for (int j = 1; j <= MAXSIL; ++j)
    if (const int i = owner(j)) records[static_cast<std::size_t>(next[i]++)] = j;

  // A face of a tetrahedron is a three-node triangle, of a brick a quadrilateral.
  const bool triangles = NDIM == 4 || NDIM == 5 || NDIM == 10;
  frame(units, IUNIT, -1);
  frame(units, IUNIT, 71);
  for (int j : records) {
    const std::int32_t* r = NGPSI + 8 * (j - 1);
    if (triangles) {
      // The record number written is the owning element's number. The face nodes follow, from
      // words 2 to 4 for triangles or 2 to 5 for quadrilaterals.
      units.write(IUNIT, "(8I10)", {r[0], 27, 41, 1, 1, 8, 3});
      units.write(IUNIT, "(8I10)", {r[1], r[2], r[3]});
    } else {
      units.write(IUNIT, "(8I10)", {r[0], 27, 44, 1, 1, 8, 4});
      units.write(IUNIT, "(8I10)", {r[1], r[2], r[3], r[4]});
    }
  }
  frame(units, IUNIT, -1);
}

int KSCCNT(Switches& sw) {
  // Counts the steps from KSCBEG to KSCEND by KSCINC using integer division, and counts one when
  // the increment is 0. Example: 1 to 10 by 3 gives 9/3 + 1 = 4.
  const int count = sw.KSCINC != 0 ? (sw.KSCEND - sw.KSCBEG) / sw.KSCINC + 1 : 1;
  sw.motion.KMOT3 = count;
  // VMOT17 is multiplied by the increment on every call, so a second call scales it again.
  sw.motion.VMOT17 *= sw.KSCINC;
  return count;
}

}  // namespace flowfe
