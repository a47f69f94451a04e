// The motion items of the element group under the names the motion laws use,
// and the two quantities that the periodic laws share.
//
// The input stage fills the Motion record of the run switches once (element
// group card and the motion cards after it); the motion routines only read it.
#pragma once

#include <cmath>

#include "core/switches.hpp"

namespace flowfe {

// Read-only names for the fields of the Motion record (storage order).
struct MotionItems {
  explicit MotionItems(const Motion& m) : m_(m) {}
  double ALFJET() const { return m_.VMOT2; }   // direction of the profiles of mode 3, degrees
  double VJET1() const { return m_.VMOT4; }    // amplitude of profile 1 (mode 3)
  double VJET2() const { return m_.VMOT5; }    // amplitude of profile 2 (mode 3)
  double PHJET1() const { return m_.VMOT6; }   // phase of profile 1, degrees
  double PHJET2() const { return m_.VMOT7; }   // phase of profile 2, degrees
  int NJETN() const { return m_.KMOT1; }       // node count of each profile of mode 3
  double RREF() const { return m_.VMOT12; }    // reference radius of mode 5
  double RCIRC() const { return m_.RCIRC; }    // circle radius of mode 5
  double PCIRC() const { return m_.PCIRC; }    // pitch of the circle row of mode 5
  double XCIRC() const { return m_.XCIRC; }    // y of the first circle centre of mode 5
  double REWALL() const { return m_.VMOT16; }  // wall Reynolds number of mode 2
  double AMPL() const { return m_.AMPL; }      // pulsation amplitude
  double TPER() const { return m_.TPER; }      // period of the motion
  int NMOVE() const { return m_.KMOT4; }    // table entries (mode 1) / intervals per row (mode 2)
  int NCIRC() const { return m_.NCIRC; }    // circles of mode 5
  int ITABMD() const { return m_.KMOT6; }   // 1: mode 1 prescribes tabulated velocities
  int ISUBMD() const { return m_.ISUBMD; }  // sub-mode of mode 1
  int IMOTN() const { return m_.IMOTN; }    // motion mode

  // Angular frequency 2*pi/TPER.
  double omega() const { return 6.283185307179586 / m_.TPER; }
  // Pulsation coefficient c = (cbrt(1+AMPL) - 1)/(cbrt(1+AMPL) + 1): a factor
  // 1 + c*sin swings by the volume ratio 1 + AMPL over a cycle.
  double pulsation() const {
    const double q = std::cbrt(1.0 + m_.AMPL);
    return (q - 1.0) / (q + 1.0);
  }

 private:
  const Motion& m_;
};

}  // namespace flowfe
