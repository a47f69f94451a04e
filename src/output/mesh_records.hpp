// The mesh as universal-file records on a graphics unit: the motion header,
// the nodes (dataset 15), the no-equation flags of every node (dataset 757),
// the elements (dataset 71) and, for solid meshes, the wall faces (a second
// dataset 71).  Written by the input stage once and again at the head of every
// per-step results file.
#pragma once

#include <cstdint>

namespace flowfe {

class Units;
struct Switches;

// Rewinds IUNIT, writes the motion header of the MOTION record (modes 1-5) and
// dataset 15 from CORD(3,NP).
void TGRAFC(Units& units, const Switches& sw, const double* CORD, int NP, int IUNIT);
// Dataset 757: flag k of a node is 1 when ID(k,node) is 0.
void TGRBFC(Units& units, const Switches& sw, int NP, int IUNIT, const std::int32_t* ID);
// Dataset 757 from the constraint codes ICODE(11,NP): flag k is 1 when the
// code is fixed (nonzero).  Per-step files use this form: the numbering left
// by the second pass of a step marks every flow field as fixed.
void TGRBFC_CODES(Units& units, const Switches& sw, int NP, int IUNIT, const std::int32_t* ICODE);
// Element dataset by NETIP (2: TGREL2; 3: every element, then TGRWAL; other
// types: nothing).  NEL has NDIMR + 1 words per element.
void TGRELE(Units& units, const std::int32_t* NEL, int NDIM, int NET, int IGROUP, int IUNIT,
            int NETIP, int NDIMR, const std::int32_t* NGPSI, int MAXSIL);
// Two-dimensional elements IFIRST..ILAST.
void TGREL2(Units& units, const std::int32_t* NEL, int NDIM, int IFIRST, int ILAST, int IUNIT,
            int NDIMR);
// Same as TGREL2; kept for callers of the older name.
void TGREL2C(Units& units, const std::int32_t* NEL, int NDIM, int IFIRST, int ILAST, int IUNIT,
             int NDIMR);
// The solid element block and the wall dataset, whatever NETIP is.
void TGREL3(Units& units, const std::int32_t* NEL, int NDIM, int NET, int IGROUP, int IUNIT,
            int NETIP, int NDIMR, const std::int32_t* NGPSI, int MAXSIL);
// Wall faces: NGPSI records with word 6 = 2, by element then record order;
// three-node triangles in a tetrahedral mesh (NDIM 4, 5, 10), else quadrilaterals.
void TGRWAL(Units& units, int NDIM, int NET, int IUNIT, const std::int32_t* NGPSI, int MAXSIL);
// Sets the header step count (KMOT3) from KSCBEG/KSCEND/KSCINC, scales VMOT17
// by KSCINC and returns the count.
int KSCCNT(Switches& sw);

}  // namespace flowfe
