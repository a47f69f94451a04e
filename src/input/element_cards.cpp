#include "input/element_cards.hpp"

#include <algorithm>
#include <vector>

#include "core/card_reader.hpp"
#include "core/switches.hpp"
#include "core/units.hpp"

namespace flowfe {

namespace {

// The element family NETIP reads its cards as: 22 reads as 2, 33 as 3.
int card_family(int netip) {
  if (netip == 22) return 2;
  if (netip == 33) return 3;
  return netip;
}

bool valid_ndim(int family, int ndim) {
  if (family == 2) return ndim == 4 || ndim == 9;
  if (family == 3) return ndim == 4 || ndim == 5 || ndim == 8 || ndim == 10 || ndim == 21;
  return false;
}

void read_motion_cards(Units& units, int iulaz, Motion& m) {
  if (m.IMOTN == 3) {
    Card a = RDCARD(units, iulaz);
    parse_card(units, iulaz, a, "(F10.3,I5,2F10.7,E10.3)",
               {m.TPER, m.KMOT3, m.VMOT17, m.VMOT18, m.VMOT8});
    Card b = RDCARD(units, iulaz);
    parse_card(units, iulaz, b, "(3F10.3,2I5,3F10.3)",
               {m.VMOT1, m.VMOT2, m.VMOT3, m.KMOT1, m.KMOT2, m.VMOT9, m.VMOT10, m.VMOT11});
    Card c = RDCARD(units, iulaz);
    parse_card(units, iulaz, c, "(4F10.3)", {m.VMOT4, m.VMOT5, m.VMOT6, m.VMOT7});
  } else if (m.IMOTN == 1 || m.IMOTN == 2 || m.IMOTN == 4 || m.IMOTN == 5) {
    Card a = RDCARD(units, iulaz);
    parse_card(units, iulaz, a, "(F10.3,6F10.7,I5)",
               {m.TPER, m.AMPL, m.VMOT12, m.RCIRC, m.VMOT13, m.VMOT14, m.VMOT15, m.ISUBMD});
    Card b = RDCARD(units, iulaz);
    parse_card(units, iulaz, b, "(2I5,2F10.7,F10.3,I5,2F10.7,2I5)",
               {m.KMOT4, m.NCIRC, m.PCIRC, m.XCIRC, m.VMOT16, m.KMOT3, m.VMOT17, m.VMOT18,
                m.KMOT5, m.KMOT6});
  }
}

}  // namespace

void RDGRUP(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  Card first = RDCARD(units, iulaz);
  parse_card(units, iulaz, first, "(I5,I10,7I5)",
             {d.NETIP, d.NET, d.INDAX, sw.IMOTN(), sw.group_field5});
  if (d.NETIP != 2 && d.NETIP != 3 && d.NETIP != 22 && d.NETIP != 33)
    input_fault(units, "ELEMENT GROUP", first.line,
                "ELEMENT TYPE NETIP = " + std::to_string(d.NETIP) + " IS NOT 2, 3, 22 OR 33");
  if (d.NET < 0)
    input_fault(units, "ELEMENT GROUP", first.line, "NEGATIVE NUMBER OF ELEMENTS NET");
  // The two-dimensional elements are defined for plane (0) and axisymmetric
  // (1) problems only; any other switch would leave their radius unset.
  if (d.NETIP == 2 && d.INDAX != 0 && d.INDAX != 1)
    input_fault(units, "ELEMENT GROUP", first.line,
                "AXISYMMETRY INDICATOR INDAX = " + std::to_string(d.INDAX) + " IS NOT 0 OR 1");
  read_motion_cards(units, iulaz, sw.motion);
  units.write(iizlaz,
              "(/,/,/,6X,'B A S I C   D A T A   F O R    E L E M E N T S',/,6X,53('-'),/,/,/,"
              "11X,'ELEMENT TYPE ................................... NETIP =',I5,/,16X,'EQ.2; "
              "ISOPARAM. 2D ELEMENT IN PLANE X-Y',/,16X,'EQ.3; ISOPARAM. 3D ELEMENT IN XYZ "
              "SPACE',/,/,11X,'NUMBER OF ELEMENTS ............................... NET =',I5,/,"
              "/,11X,'INDICATOR FOR AXISYMMETRIC ELEMENTS ............ INDAX =',I5,/,16X,'EQ.0; "
              "2D IN PLANE X-Y OR 3D IN XYZ SPACE',/,16X,'EQ.1; AXISYMMETRIC IN PLANE XY',/,/,/)",
              {d.NETIP, d.NET, d.INDAX});

  Card second = RDCARD(units, iulaz);
  int nmat2d = 0;
  parse_card(units, iulaz, second, "(3I5,D10.3)", {nmat2d, nmat2d, d.NP2DMX, d.PENALT});
  nmat2d = 1;
  if (d.NP2DMX == 0) d.NP2DMX = 4;
  if (!valid_ndim(card_family(d.NETIP), d.NP2DMX))
    input_fault(units, "SECOND ELEMENT GROUP", second.line,
                "NODES PER ELEMENT NP2DMX = " + std::to_string(d.NP2DMX) +
                    " DOES NOT FIT ELEMENT TYPE NETIP = " + std::to_string(d.NETIP) +
                    " (2: 4 OR 9; 3: 4, 5, 8, 10 OR 21)");
  units.write(iizlaz,
              "(6X,'I N P U T   D A T A   F O R   E L E M E N T S',/,6X,45('-'),/,/,/,11X,"
              "'TOTAL NUMBER OF MATERIAL ...................... NMAT2D =',I5,/,16X,'EQ.0; "
              "NMAT2D.EQ.1',/,/,11X,'NUMBER OF MATERIAL ............................ NMAT2D "
              "=',I5,/,16X,'EQ.0; NMAT2D.EQ.1',/,/,11X,'MAXIMUM NUMBER OF NODES PER ELEMENT "
              "........... NP2DMX =',I5,/,16X,'EQ.0; NP2DMX.EQ.4',/,16X,'EQ.4; FOUR NODES PER "
              "2D ELEMENT',/,16X,'EQ.9; NINE NODES PER 2D ELEMENT',/,16X,'EQ.8; EIGHT NODES PER "
              "3D ELEMENT',/,16X,'EQ.21; TWENTY-ONE NODES PER 3D ELEMENT',/,/,11X,'PENALTY "
              "FACTOR ................................ PENALT =',D10.3,/,/,/)",
              {nmat2d, nmat2d, d.NP2DMX, d.PENALT});
}

void NDESCD(int& ndim, int np2dmx, int& ndes, int netip) {
  ndim = np2dmx;
  const int family = card_family(netip);
  if (family == 2)
    ndes = 10 * ndim + 4;
  else if (family == 3)
    ndes = 10 * ndim + 8;
  else
    ndes = 0;
}

void RDELEM(Units& units, Work& work, int iulaz, int iizlaz, const InputData& d) {
  const int ndim = d.NDIM, net = d.NET, np = d.NP;
  const int family = card_family(d.NETIP);
  IMat NEL = imat(work, d.LNEL, ndim + 1, net);
  std::vector<int> v(static_cast<std::size_t>(ndim + 2), 0);
  auto targets = [&](int from, int to) {  // v[from..to]
    std::vector<fio::Target> t;
    for (int k = from; k <= to; ++k) t.emplace_back(v[static_cast<std::size_t>(k)]);
    return t;
  };
  for (int i = 1; i <= net; ++i) {
    int iel = 0;
    std::fill(v.begin(), v.end(), 0);
    Card c1 = RDCARD(units, iulaz);
    Card c2;
    bool two_cards = false;
    // v[1..ndim] node numbers, v[ndim+1] the type word (0 where none is read).
    if (family == 2) {
      std::vector<fio::Target> t{fio::Target(iel)};
      for (auto& x : targets(1, 5)) t.push_back(x);
      parse_card(units, iulaz, c1, "(11I10)", t);
      if (ndim >= 5) {
        c2 = RDCARD(units, iulaz);
        two_cards = true;
        parse_card(units, iulaz, c2, "(13I5)", targets(5, 9));
      }
    } else if (ndim == 4 || ndim == 8) {
      std::vector<fio::Target> t{fio::Target(iel)};
      for (auto& x : targets(1, ndim + 1)) t.push_back(x);
      parse_card(units, iulaz, c1, "(11I10)", t);
    } else if (ndim == 5 || ndim == 10) {
      std::vector<fio::Target> t{fio::Target(iel)};
      for (auto& x : targets(1, ndim)) t.push_back(x);
      parse_card(units, iulaz, c1, "(13I5)", t);
    } else {  // 21 nodes
      std::vector<fio::Target> t{fio::Target(iel)};
      for (auto& x : targets(1, 8)) t.push_back(x);
      parse_card(units, iulaz, c1, "(13I5)", t);
      c2 = RDCARD(units, iulaz);
      two_cards = true;
      parse_card(units, iulaz, c2, "(13I5)", targets(9, 21));
    }
    if (iel < 1 || iel > net)
      input_fault(units, "ELEMENT", c1.line, outside("ELEMENT NUMBER", iel, 1, net));
    for (int k = 1; k <= ndim; ++k) {
      const int node = v[static_cast<std::size_t>(k)];
      if (node < 1 || node > np) {
        const bool on_second = two_cards && ((family == 2 && k >= 5) || (family == 3 && k >= 9));
        input_fault(units, "ELEMENT", on_second ? c2.line : c1.line,
                    "ELEMENT " + std::to_string(iel) + ": " +
                        outside("NODE NUMBER", node, 1, np) + " (POSITION " +
                        std::to_string(k) + ")");
      }
    }
    // A 9-node element takes node 5 from its second card, and has no type word.
    const bool has_type = (family == 2 && ndim == 4) || (family == 3 && (ndim == 4 || ndim == 8));
    for (int k = 1; k <= ndim; ++k) NEL(k, iel) = v[static_cast<std::size_t>(k)];
    NEL(ndim + 1, iel) = has_type ? v[static_cast<std::size_t>(ndim + 1)] : 0;
  }

  units.write(iizlaz,
              "(6X,'D A T A   F O R   E L E M E N T S',/,6X,49('-'),/,/,/,6X,'ELEMENT NUMBER, "
              "NUMBER OF NODES PER ELEMENT',/)");
  for (int i = 1; i <= net; ++i) {
    std::vector<fio::Item> items{fio::Item(i)};
    if (family == 2) {
      for (int k = 1; k <= 5; ++k) items.emplace_back(NEL(k, i));
      units.write(iizlaz, "(11I10)", items);
      if (ndim > 4) {
        std::vector<fio::Item> second;
        for (int k = 5; k <= 9; ++k) second.emplace_back(NEL(k, i));
        units.write(iizlaz, "(13I5)", second);
      }
    } else {
      for (int k = 1; k <= ndim; ++k) items.emplace_back(NEL(k, i));
      units.write(iizlaz, "(11I10)", items);
      if (ndim > 8) {
        std::vector<fio::Item> second;
        for (int k = 9; k <= ndim; ++k) second.emplace_back(NEL(k, i));
        units.write(iizlaz, "(13I5)", second);
      }
    }
  }
}

void RDMATR(Units& units, int iulaz, int iizlaz, Switches& sw, InputData& d) {
  d.DENS = 0.0;
  d.INDAMI = 0;
  d.CONDUC = 0.0;
  d.SPECH = 0.0;
  d.GX = 0.0;
  d.GY = 0.0;
  d.AMI = 0.0;
  d.TETA0 = 0.0;
  Card c = RDCARD(units, iulaz);
  parse_card(units, iulaz, c, "(F10.2,2I5)", {d.DENS, d.INDAMI, sw.INDLDL});
  if (sw.INDLDL != 0) {
    Card p1 = RDCARD(units, iulaz);
    std::vector<fio::Target> t1, t2;
    for (int k = 1; k <= 9; ++k) t1.emplace_back(sw.PARLDL[static_cast<std::size_t>(k)]);
    for (int k = 10; k <= 19; ++k) t2.emplace_back(sw.PARLDL[static_cast<std::size_t>(k)]);
    parse_card(units, iulaz, p1, "(12E10.4)", t1);
    Card p2 = RDCARD(units, iulaz);
    parse_card(units, iulaz, p2, "(12E10.4)", t2);
  }
  units.write(iizlaz,
              "(6X,'D A T A   F O R   M A T E R I A L   C O N S T A N T S',/,6X,53('-'),/,/,/,"
              "11X,'DENSITY OF FLUID ........................... DENS = ',F10.2,/,/,11X,"
              "'INDICATOR FOR NON-NEWTONIAN FLUID ........ INDAMI = ',I5,/,16X,'EQ.0; DYNAMIC "
              "VISCOSITY IS CONSTANTS',/,16X,'EQ.1; GENERALIZED CASSON RELATION IS USED',/,/,/)",
              {d.DENS, d.INDAMI});
  if (d.INDFL == 0 || d.INDFL == 2) {
    Card k = RDCARD(units, iulaz);
    parse_card(units, iulaz, k, "(F10.2)", {d.CONDUC});
    units.write(iizlaz, "(11X,'CONDUCTION COEFFICIENT ................... CONDUC= ',D13.5,/,/)",
                {d.CONDUC});
    Card s = RDCARD(units, iulaz);
    parse_card(units, iulaz, s, "(F10.2)", {d.SPECH});
    units.write(iizlaz, "(11X,'SPEC. HEAT AT CONST. PRESSURE ............ SPECH = ',F10.2,/,/)",
                {d.SPECH});
  }
  Card g = RDCARD(units, iulaz);
  parse_card(units, iulaz, g, "(6D10.2)", {d.GX, d.GY, d.GZ, d.AMI, d.BETA, d.TETA0});
  units.write(iizlaz,
              "(11X,'GRAVITY ACCELERATION IN X DIRECTION ......... GX =',D10.2,/,/,11X,'GRAVITY "
              "ACCELERATION IN Y DIRECTION ......... GY =',D10.2,/,/,11X,'GRAVITY ACCELERATION "
              "IN Z DIRECTION ......... GZ =',D10.2,/,/,11X,'DYNAMIC VISCOSITY "
              ".......................... AMI =',D10.2,/,/,11X,'COEFFICIENT OF THERMAL "
              "EXPANSION .......... BETA =',D10.2,/,/,11X,'REFERENCE TEMPERATURE "
              ".................... TETA0 =',D10.2,/,/,/)",
              {d.GX, d.GY, d.GZ, d.AMI, d.BETA, d.TETA0});
}

}  // namespace flowfe
