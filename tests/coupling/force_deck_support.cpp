#include "force_deck_support.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "elements/geometry/hex_kernel.hpp"

namespace flowfe::test {

namespace {

std::string f(const char* layout, double v) {
  char b[64];
  std::snprintf(b, sizeof b, layout, v);
  return b;
}
std::string i(int w, long v) {
  char b[64];
  std::snprintf(b, sizeof b, "%*ld", w, v);
  return b;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr int QUAD[9][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {0, 1},
                            {-1, 0}, {0, -1}, {1, 0},   {0, 0}};

}  // namespace

std::string write_force_deck(const ForceDeck& d) {
  const bool solid = d.NETIP == 33;
  const int m = d.N == 9 ? 2 : 1;
  const int gx = m * d.nx + 1, gy = m * d.ny + 1, gz = solid ? d.nz + 1 : 1;
  const int NP = gx * gy * gz;
  const int NET = d.nx * d.ny * (solid ? d.nz : 1);
  auto node = [&](int a, int b, int c) { return 1 + a + gx * (b + gy * c); };
  std::vector<std::array<double, 3>> xyz(NP + 1);
  for (int c = 0; c < gz; ++c)
    for (int b = 0; b < gy; ++b)
      for (int a = 0; a < gx; ++a) {
        auto& p = xyz[node(a, b, c)];
        p[0] = d.lo[0] + (d.hi[0] - d.lo[0]) * a / (gx - 1);
        p[1] = d.lo[1] + (d.hi[1] - d.lo[1]) * b / (gy - 1);
        p[2] = solid ? d.lo[2] + (d.hi[2] - d.lo[2]) * c / (gz - 1) : 0.0;
      }
  std::ostringstream o;
  o << "FORCE EVALUATION TEST, NETIP " << d.NETIP << "\n" << i(5, 2) << "\n";
  // NP NGET NMATT NSTAC NPER NPRINT INDFL IPENAL IALE IBOUND IVTK
  o << i(10, NP) << i(5, 1) << i(5, 1) << i(5, 1) << i(5, 1) << i(5, 0) << i(5, 1) << i(5, 0)
    << i(5, 0) << i(5, 0) << i(5, 0) << "\n";
  // IALFA INDSC IFORM MAXIT EPSTA EPSTR METOD MBAND IFACT1 ISYMSK ISPARS
  o << i(5, 1) << i(5, 0) << i(5, 0) << i(5, 5) << f("%10.2E", 0.0) << f("%10.2E", 1e-6)
    << i(5, 1) << i(5, 0) << i(5, 0) << i(5, 0) << i(5, 0) << "\n";
  o << i(5, 1) << i(5, 0) << "\n";
  o << i(5, d.NKORP) << f("%10.3E", d.DT) << "\n";
  // Nodes: every field fixed.
  std::vector<std::string> pres;
  for (int n = 1; n <= NP; ++n) {
    o << n << " 1 1 1 1 1 1 1 1 1 1 1 " << f("%.12g", xyz[n][0]) << " " << f("%.12g", xyz[n][1])
      << " " << f("%.12g", xyz[n][2]) << "\n";
    const auto v = d.vel(xyz[n]);
    for (int k = 0; k < (solid ? 3 : 2); ++k)
      if (v[k] != 0.0) pres.push_back(std::to_string(n) + " " + std::to_string(k + 1) + " 1 " +
                                      f("%.15g", v[k]));
  }
  // Element group and elements.
  o << i(5, d.NETIP) << i(10, NET) << i(5, 0) << i(5, 0) << i(5, 0) << "\n";
  o << i(5, 1) << i(5, 1) << i(5, d.N) << " 0.000D+00\n";
  int e = 0;
  for (int ez = 0; ez < (solid ? d.nz : 1); ++ez)
    for (int ey = 0; ey < d.ny; ++ey)
      for (int ex = 0; ex < d.nx; ++ex) {
        std::vector<int> nodes;
        for (int a = 0; a < d.N; ++a) {
          if (solid) {
            const auto& r = HEX21_NODES[a];
            nodes.push_back(node(ex + (r[0] > 0), ey + (r[1] > 0), ez + (r[2] > 0)));
          } else {
            nodes.push_back(node(m * ex + (1 + QUAD[a][0]) * m / 2,
                                 m * ey + (1 + QUAD[a][1]) * m / 2, 0));
          }
        }
        o << i(10, ++e);
        const int first = solid ? d.N : 4;
        for (int a = 0; a < first; ++a) o << i(10, nodes[a]);
        o << i(10, 1) << "\n";
        if (!solid && d.N == 9) {
          for (int a = 4; a < 9; ++a) o << i(5, nodes[a]);
          o << "\n";
        }
      }
  // Material: density, then gravity, viscosity, expansion (fluid only).
  o << f("%10.2f", d.DENS) << i(5, 0) << i(5, 0) << "\n";
  o << f("%10.2E", 0.0) << f("%10.2E", 0.0) << f("%10.2E", 0.0) << f("%10.2E", d.AMI)
    << f("%10.2E", 0.0) << f("%10.2E", 0.0) << "\n";
  o << i(5, static_cast<long>(pres.size())) << i(5, 0) << "\n";
  for (const auto& p : pres) o << p << "\n";
  o << f("%10.3f", 0.0) << f("%10.3f", 0.0) << f("%10.3f", 0.0) << f("%10.3f", 0.0)
    << f("%10.3f", 0.0) << "\n";
  // One time function, 1 for all times.
  o << i(5, 1) << i(5, 2) << "\n" << i(5, 1) << i(5, 2) << "\n";
  o << f("%10.3E", 0.0) << f("%10.3E", 1.0) << "\n" << f("%10.3E", 1.0e6) << f("%10.3E", 1.0)
    << "\n";
  o << "STOP\n";
  return o.str();
}

DeckRun run_force_deck(const std::string& deck) {
  DeckRun r;
  std::string tmpl = (std::filesystem::temp_directory_path() / "flowfe-force-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(tmpl.data());
  std::ofstream(dir / "force.dat") << deck;
  std::ofstream(dir / "answers.txt") << "force.dat\n\n\n";
  const std::string cmd = "cd '" + dir.string() + "' && '" FLOWFE_BINARY
                          "' < answers.txt > screen.txt 2>&1";
  const int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.listing = slurp(dir / "force.lst");
  r.screen = slurp(dir / "screen.txt");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

}  // namespace flowfe::test
