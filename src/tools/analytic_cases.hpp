// Analytic test cases of one-dimensional verification runs: exact solutions of
// linear advection-diffusion and of the viscous Burgers equation, initial-value
// setters and printers of nodal values.  V is indexed by equation number.
#pragma once

#include "core/work.hpp"

namespace flowfe {

class Units;

// sin(2(x - t)) exp(-4t): the exact solution of u_t + u_x = u_xx.
double UEXADV(double x, double t);
// The Cole-Hopf solution of u_t + u u_x = u_xx.
double UEXBRG(double x, double t);
// Set GNODE(2,1,n) and V(ID(1,n)) at every node with ID(1,n) != 0.
void INIBRG(const RVec& V, const IMat& ID, int NP, const RMat& CORD, const RArr3& GNODE);
void INISTP(const RVec& V, const IMat& ID, int NP, const RMat& CORD, const RArr3& GNODE);
// x and the x velocity of every third node, (3(1P,E13.5)).
void PRTXU(Units& units, const RMat& CORD, const RArr3& GNODE, int NP, int iunit);
// The two velocity components of the nodes on three stations y = const.
void PRTSTA(Units& units, const RMat& CORD, const RVec& V, int NP, const IMat& ID, int iunit,
            double t);
void TSTNUL();

}  // namespace flowfe
