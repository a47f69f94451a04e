// The self-similar flow between walls that move with the wall Reynolds
// number alpha (motion mode 2): a(t)^2 = a0^2 + 2 nu alpha t, the wall at
// x = a(t) moving with a' = nu alpha / a, a closed symmetry plane at z = 0
// (w = 0) and the flow leaving along z.  With eta = x / a,
//   u = -nu F(eta) / (a eta^j),   w = z nu G(eta) / a^2,   F' = eta^j G,
//   G'' + j G'/eta + F G'/eta^j - G^2 + alpha (2 G + eta G') + C = 0,
// j = 1 for the pipe (axisymmetric, x the radius), 0 for the plane channel
// (x across, 0 the mid-plane); F(0) = 0, G'(0) = 0, F(1) = -alpha, G(1) = 0.
// The Navier-Stokes equations hold exactly; the pressure is p0(x, t) - rho
// A(t) z^2 / 2 with C = A a^4 / nu^2.  Solved by shooting on G(0) and C.
#pragma once

#include <array>
#include <cmath>

namespace flowfe::testing {

class SelfSimilarWall {
 public:
  SelfSimilarWall(double alpha, bool pipe) : alpha_(alpha), j_(pipe ? 1 : 0) {
    // From the Stokes flow: G = c (1 - eta^2), c = -4 alpha (pipe) or -1.5 alpha.
    const double c = pipe ? -4.0 * alpha : -1.5 * alpha;
    std::array<double, 2> s{c, (pipe ? 4.0 : 2.0) * c};
    for (int it = 0; it < 50; ++it) {
      const std::array<double, 2> r = miss(s);
      if (std::fabs(r[0]) + std::fabs(r[1]) < 1e-12) break;
      // Newton on the two misses, the derivatives by differences.
      double J[2][2];
      for (int k = 0; k < 2; ++k) {
        std::array<double, 2> t = s;
        const double h = 1e-7 * (1.0 + std::fabs(s[k]));
        t[k] += h;
        const std::array<double, 2> q = miss(t);
        J[0][k] = (q[0] - r[0]) / h;
        J[1][k] = (q[1] - r[1]) / h;
      }
      const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
      s[0] -= (J[1][1] * r[0] - J[0][1] * r[1]) / det;
      s[1] -= (J[0][0] * r[1] - J[1][0] * r[0]) / det;
    }
    s_ = s;
  }
  // F and G at eta.
  double F(double eta) const { return at(s_, eta)[0]; }
  double G(double eta) const { return at(s_, eta)[1]; }
  // The velocities at (x, z) when the wall is at a, for viscosity nu.
  double u(double x, double a, double nu) const {
    const double eta = x / a;
    return -nu * F(eta) / (a * (j_ == 1 ? eta : 1.0));
  }
  double w(double x, double z, double a, double nu) const { return z * nu * G(x / a) / (a * a); }

 private:
  double alpha_;
  int j_;
  std::array<double, 2> s_{};
  static constexpr int STEPS = 4000;
  static constexpr double ETA0 = 1e-6;

  // (F, G, G') at eta0 from the series about the axis or mid-plane.
  std::array<double, 3> start(const std::array<double, 2>& s) const {
    const double g0 = s[0], c = s[1];
    const double b = (g0 * g0 - 2.0 * alpha_ * g0 - c) / (j_ == 1 ? 4.0 : 2.0);
    const double e = ETA0;
    return {j_ == 1 ? g0 * e * e / 2.0 : g0 * e, g0 + b * e * e, 2.0 * b * e};
  }
  std::array<double, 3> rate(const std::array<double, 3>& y, double eta) const {
    const double f = y[0], g = y[1], gp = y[2];
    const double ej = j_ == 1 ? eta : 1.0;
    const double gpp =
        -(j_ * gp / eta) - f * gp / ej + g * g - alpha_ * (2.0 * g + eta * gp) - c_;
    return {ej * g, gp, gpp};
  }
  std::array<double, 3> at(const std::array<double, 2>& s, double to) const {
    c_ = s[1];
    std::array<double, 3> y = start(s);
    const double h = (1.0 - ETA0) / STEPS;
    double eta = ETA0;
    for (int k = 0; k < STEPS && eta < to - 1e-14; ++k) {
      const double d = std::fmin(h, to - eta);
      std::array<double, 3> k1 = rate(y, eta), y2, y3, y4;
      for (int i = 0; i < 3; ++i) y2[i] = y[i] + 0.5 * d * k1[i];
      std::array<double, 3> k2 = rate(y2, eta + 0.5 * d);
      for (int i = 0; i < 3; ++i) y3[i] = y[i] + 0.5 * d * k2[i];
      std::array<double, 3> k3 = rate(y3, eta + 0.5 * d);
      for (int i = 0; i < 3; ++i) y4[i] = y[i] + d * k3[i];
      std::array<double, 3> k4 = rate(y4, eta + d);
      for (int i = 0; i < 3; ++i) y[i] += d / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
      eta += d;
    }
    return y;
  }
  std::array<double, 2> miss(const std::array<double, 2>& s) const {
    const std::array<double, 3> y = at(s, 1.0);
    return {y[0] + alpha_, y[1]};
  }
  mutable double c_ = 0.0;
};

}  // namespace flowfe::testing
