// Reshaping of artery-mesh lines by Bezier curves.
#include "coupling/bezier_walls.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/units.hpp"

namespace flowfe {

namespace {

// T^I by repeated squaring; T^0 is 1 (also for T = 0).
double powi(double t, int i) {
  double r = 1.0;
  for (double b = t; i > 0; i >>= 1, b *= b)
    if (i & 1) r *= b;
  return r;
}

double speed(const RArr3& G, int n) {
  const double u = G(2, 1, n), v = G(2, 2, n), w = G(2, 3, n);
  return std::sqrt(u * u + v * v + w * w);
}

// What distinguishes the two variants in the step of one line.
struct LineRule {
  bool threshold = false;  // second variant
  double T0 = 0.0;         // speed threshold (0 in the first variant)
  int NLAYER = 0, NLAYS = 0;
};

// Mean, over the elements that list node `node`, of the element speed value
// (the sum of the node speeds times 0.125); false when no element lists it.
bool element_mean(const IMat& NEL, const RArr3& G, int NDIM, int NET, int node, double& mean) {
  double sum = 0.0;
  int count = 0;
  for (int e = 1; e <= NET; ++e) {
    bool has = false;
    for (int k = 1; k <= NDIM; ++k) has = has || NEL(k, e) == node;
    if (!has) continue;
    double v = 0.0;
    for (int k = 1; k <= NDIM; ++k) v += speed(G, NEL(k, e));
    sum += v * 0.125;
    ++count;
  }
  if (count == 0) return false;
  mean = sum / count;
  return true;
}

// (1 - (T0 - s_out) / (s_in - s_out)) / N: the part of a parameter interval
// beyond the last chosen node up to the threshold crossing; 0 when the two
// speeds are equal (no crossing can be placed).
double crossing(double T0, double s_in, double s_out, int N) {
  const double ds = s_in - s_out;
  if (ds == 0.0) return 0.0;
  return (1.0 - (T0 - s_out) / ds) / N;
}

void line_step(Units& units, const int* LIST, const IMat& NEL, const RArr3& G, const RMat& X,
               const RMat& XNEW, int N, int IUNIT, int NDIM, int NET, const LineRule& rule,
               std::vector<int>& chosen, std::vector<double>& xnew) {
  if (N < 2) return;  // a line of one node has no curve
  units.write_list(IUNIT, {"velocities: "});
  chosen.clear();
  for (int i = 1; i <= N; ++i) {
    const double s = speed(G, LIST[i - 1]);
    units.write_list(IUNIT, {"V= ", s, i, rule.T0});
    if (s >= rule.T0) chosen.push_back(LIST[i - 1]);
  }
  if (chosen.size() < 2) {
    for (int i = 1; i <= N; ++i) {
      double mean = 0.0;
      if (element_mean(NEL, G, NDIM, NET, LIST[i - 1], mean) && mean >= rule.T0)
        chosen.push_back(LIST[i - 1]);
    }
    if (chosen.size() < 2) return;
  }
  units.write_list(IUNIT, {"CHOOSEN NODES"});
  {
    std::vector<fio::Item> items(chosen.begin(), chosen.end());
    units.write_list(IUNIT, items);
  }

  double DU1 = 0.0, DU2 = 1.0;
  if (!rule.threshold) {
    if (static_cast<float>(rule.NLAYER) > static_cast<float>(rule.NLAYS) * 0.5f) {
      const int m = rule.NLAYER - rule.NLAYS + 8;
      DU1 = m * m * 0.004;
    }
  } else {
    const int a = LIST[0], b = LIST[N - 1], c = chosen.front(), d = chosen.back();
    const double f = a < c ? crossing(rule.T0, speed(G, c), speed(G, c - 1), N) : 0.0;
    const double g = d < b ? crossing(rule.T0, speed(G, d), speed(G, d + 1), N) : 0.0;
    DU1 = static_cast<double>(c - a) / (b - a) - f;
    DU2 = static_cast<double>(d - a) / (b - a) + g;
  }
  units.write_list(IUNIT, {"DU1= DU2= ", DU1, DU2});

  // All new positions from the control points before any node moves.
  xnew.assign(3 * static_cast<std::size_t>(N), 0.0);
  for (int j = 0; j <= N - 1; ++j) {
    const double t = DU1 + j * (DU2 - DU1) / (N - 1);
    for (int i = 0; i <= N - 1; ++i) {
      const double w = BERNST(i, N - 1, t);
      for (int k = 1; k <= 3; ++k) xnew[3 * j + k - 1] += w * X(k, LIST[i]);
    }
  }
  for (int j = 0; j <= N - 1; ++j)
    for (int k = 1; k <= 3; ++k) XNEW(k, LIST[j]) = xnew[3 * j + k - 1];
}

// The layers, patches and lines of the mesh, each line handed to the step.
void visit_lines(Units& units, const RArr3& G, const RMat& X, const RMat& XNEW, int NP,
                 const IMat& NEL, int NDIM, int NET, LineRule rule) {
  const BezierLayout lay = bezier_layout(NEL, NP);
  if (lay.NPLAY < 1 || lay.NBL < 2) return;
  const int NBL = lay.NBL;
  rule.NLAYS = lay.NLAYS;
  std::vector<int> list(NBL), chosen;
  std::vector<double> xnew;
  chosen.reserve(2 * NBL);
  for (int NLAYER = 1; NLAYER <= lay.NLAYS; ++NLAYER) {
    units.write_list(IUBEZ, {"NLAYER = ", NLAYER});
    rule.NLAYER = NLAYER;
    for (int P = 1; P <= 3; ++P) {
      units.write_list(IUBEZ, {"PATCH = ", P});
      for (int k = 0; k < lay.lines_in_patch(P); ++k) {
        const int first = lay.first_node(NLAYER, P, k);
        if (!lay.inside(first, NP)) continue;
        for (int i = 0; i < NBL; ++i) list[i] = first + i;
        line_step(units, list.data(), NEL, G, X, XNEW, NBL, IUBEZ, NDIM, NET, rule, chosen, xnew);
      }
    }
  }
}

}  // namespace

BezierLayout bezier_layout(const IMat& NEL, int NP) {
  BezierLayout lay;
  lay.NPLAY = NEL(1, 1) - NEL(5, 1);
  lay.NBL = NEL(8, 1) - NEL(5, 1);
  if (lay.NPLAY < 1 || lay.NBL < 2) return lay;
  const int NBL = lay.NBL;
  lay.NLAYS = NP / lay.NPLAY;
  lay.Y = 2 * NBL * NBL - (NBL - 1);
  lay.IPSTRT = {1, 2 * lay.Y - 2 - (NBL - 1), 4 * lay.Y - (NBL - 1) - (2 * NBL - 2) - 6};
  for (int NLAYER = 1; NLAYER <= lay.NLAYS; ++NLAYER)
    for (int P = 1; P <= 3; ++P)
      for (int k = 0; k < lay.lines_in_patch(P); ++k) {
        ++lay.lines;
        if (!lay.inside(lay.first_node(NLAYER, P, k), NP)) ++lay.clipped;
      }
  return lay;
}

double FACTRL(int N) {
  double f = 1.0;
  for (int i = 2; i <= N; ++i) f *= i;
  return f;
}

double BINOM(int N, int K) { return FACTRL(N) / (FACTRL(K) * FACTRL(N - K)); }

double BERNST(int I, int N, double T) { return BINOM(N, I) * powi(T, I) * powi(1.0 - T, N - I); }

void BEZLIN(Units& units, const int* LIST, const IMat& NEL, const RArr3& GNODE, const RMat& X,
            const RMat& XNEW, int N, double& ROUT, int IUNIT, int NDIM, int NET, int NLAYER,
            int NLAYS) {
  ROUT = 0.0;
  std::vector<int> chosen;
  std::vector<double> xnew;
  LineRule rule;
  rule.NLAYER = NLAYER;
  rule.NLAYS = NLAYS;
  line_step(units, LIST, NEL, GNODE, X, XNEW, N, IUNIT, NDIM, NET, rule, chosen, xnew);
}

void BEZTHR(Units& units, const int* LIST, const IMat& NEL, const RArr3& GNODE, const RMat& X,
            const RMat& XNEW, int N, double VTHR, int IUNIT, int NDIM, int NET) {
  std::vector<int> chosen;
  std::vector<double> xnew;
  LineRule rule;
  rule.threshold = true;
  rule.T0 = VTHR;
  line_step(units, LIST, NEL, GNODE, X, XNEW, N, IUNIT, NDIM, NET, rule, chosen, xnew);
}

void BEZDRV(Units& units, const RArr3& GNODE, const RMat& X, const RMat& XNEW, int NP,
            const IMat& NEL, int NDIM, int NET) {
  units.open_staged(IUBEZ, "ANG3D.TXT");
  visit_lines(units, GNODE, X, XNEW, NP, NEL, NDIM, NET, LineRule{});
  units.close(IUBEZ);
}

void BEZDRT(Units& units, const RArr3& GNODE, const RMat& X, const RMat& XNEW, int NP, int ISTEP,
            const IMat& NEL, int NDIM, int ITER, int NET) {
  if (ISTEP == 1 || ITER > 0) return;
  units.open_staged(IUBEZ, "ANG3D.TXT");
  double smin = 1e10, smax = -1e10;
  for (int n = 1; n <= NP; ++n) {
    smin = std::min(smin, speed(GNODE, n));
    smax = std::max(smax, speed(GNODE, n));
  }
  LineRule rule;
  rule.threshold = true;
  rule.T0 = smin + (smax - smin) * 0.02;
  visit_lines(units, GNODE, X, XNEW, NP, NEL, NDIM, NET, rule);
  units.close(IUBEZ);
}

}  // namespace flowfe
