/*
 * Moves an assembled system between profile or coordinate storage and files. The SKYPRF profile is
 * read through Profile's addresses and written either as a Harwell-Boeing text file, built up in
 * scratch units and read back, or as binary triplets. Coordinate arrays and a residual are filled
 * from triplet files. Binary values go out and come back as raw native-order bytes through put and
 * get, and every failure to open, read or write ends in file_failure, so each routine returns only
 * when it succeeds.
 */
#include "solvers/matrix_dumps.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/run_stop.hpp"
#include "core/units.hpp"
#include "solvers/sparse_solver.hpp"

namespace flowfe {

namespace {

// The SKYPRF profile: column (row) j holds rows (columns) top(j)..j.
struct Profile {
  // MAXA(j) is the 1-based address of column j's diagonal; maxa(0) = 0 stands for the address
  // before the first column.
  const std::int32_t* MAXA;
  int maxa(int j) const { return j == 0 ? 0 : MAXA[j - 1]; }
  // The height is the gap to the previous diagonal less one: with MAXA = {1, 3, 6}, top(3) = 3 - 2
  // = 1 and addr(1, 3) = 6 - 2 = 4. No 1-based address is 0, so 0 marks a term outside the profile
  // and tests false.
  int top(int j) const { return j - (maxa(j) - maxa(j - 1) - 1); }
  // Address of (i, j) with i <= j in AU, or of (j, i) in AL; 0 outside the profile.
  int addr(int i, int j) const { return i >= top(j) ? maxa(j) - (j - i) : 0; }
};

[[noreturn]] void file_failure(Units& units, const std::string& text) {
  units.write_list(SCREEN, {text});
  stop_run(text);
}

template <class T>
void put(std::ofstream& out, T v) {
  out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

template <class T>
bool get(std::ifstream& in, T& v) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&v), sizeof v));
}

// Rounds up: 17 items at 16 a line take 2 lines.
int lines_of(int items, int per_line) { return (items + per_line - 1) / per_line; }

// Reads back the first number of every line of a scratch file.
template <class T>
std::vector<T> read_back(Units& units, int iu, const char* layout, int count) {
  std::vector<T> v(static_cast<std::size_t>(count));
  // The unit was just written, so it is rewound to read from its first line.
  units.rewind(iu);
  for (T& x : v) units.read(iu, layout, {x});
  return v;
}

}  // namespace

void HBDUMP(Units& units, const double* AL, const double* AU, const double* RHS,
            const std::int32_t* MAXA, int NEQ) {
  constexpr int COL = 78, POINT = 79, VALUES = 80, HB = 81;
  units.open(COL, "COL.TXT");
  units.open(POINT, "POINT.TXT");
  units.open(VALUES, "VALUES.TXT");
  units.open(HB, "HB.TXT");
  const Profile p{MAXA};
  // kept counts the entries written so far, so kept + 1 is the 1-based pointer to the next
  // column's first entry.
  int kept = 0;
  auto keep = [&](int row, double v) {
    if (std::fabs(v) <= 1e-12) return;
    ++kept;
    units.write(COL, "(16I5)", {row});
    units.write(VALUES, "(1P,D20.12)", {v});
  };
  for (int j = 1; j <= NEQ; ++j) {
    units.write(POINT, "(16I5)", {kept + 1});
    for (int i = p.top(j); i <= j; ++i) keep(i, AU[p.addr(i, j) - 1]);
    // Column j's lower part: (r, j) with r > j lies in row r's profile in AL, at the address addr
    // gives for (j, r).
    for (int r = j + 1; r <= NEQ; ++r)
      if (const int a = p.addr(j, r)) keep(r, AL[a - 1]);
  }
  units.write(POINT, "(16I5)", {kept + 1});

  // The header needs the counts before the arrays, so the entries go to scratch files first and
  // are read back once their lengths are known.
  const auto pointers = read_back<int>(units, POINT, "(16I5)", NEQ + 1);
  const auto rows = read_back<int>(units, COL, "(16I5)", kept);
  const auto values = read_back<double>(units, VALUES, "(1P,D20.12)", kept);

  const int nptr = lines_of(NEQ + 1, 16), nind = lines_of(kept, 20), nval = lines_of(kept, 6),
            nrhs = lines_of(NEQ, 6);
  units.write(HB, "(A)",
              {"Jedan primer za HB format                                         SPARSKIT"});
  units.write(HB, "(5I14)", {nptr + nind + nval + nrhs, nptr, nind, nval, nrhs});
  units.write(HB, "('rua           ',5I14)", {NEQ, NEQ, kept});
  units.write(HB, "(A)", {"(16I5)          (20I4)          (6D12.6) (6D12.6)"});
  units.write(HB, "('F             ',I14,I14)", {1, 0});
  auto block = [&](const char* layout, auto const& v) {
    if (v.empty()) return;
    std::vector<fio::Item> items(v.begin(), v.end());
    units.write(HB, layout, items);
  };
  block("(16I5)", pointers);
  block("(20I4)", rows);
  block("(6D12.6)", values);
  block("(6D12.6)", std::vector<double>(RHS, RHS + (NEQ > 0 ? NEQ : 0)));
  for (int iu : {COL, POINT, VALUES, HB}) units.close(iu);
}

void MPSDMP(Units& units, const double* AU, const double* AL, const std::int32_t* MAXA, int NEQ,
            const double* RHS, const std::string& path) {
  struct Triplet {
    std::int32_t r, c;
    double v;
  };
  std::vector<Triplet> t;
  const Profile p{MAXA};
  // Row r takes its lower part from AL at columns c < r, then its upper part from AU, so the
  // triplets come out sorted by row, then column.
  for (int r = 1; r <= NEQ; ++r) {
    if (r > 1)
      for (int c = 1; c < r; ++c)
        if (const int a = p.addr(c, r); a && std::fabs(AL[a - 1]) > 1e-20)
          t.push_back({r, c, AL[a - 1]});
    for (int c = r; c <= NEQ; ++c) {
      const int a = p.addr(r, c);
      if (r == 1 && c == 1)
        t.push_back({1, 1, AU[a - 1]});
      else if (a && std::fabs(AU[a - 1]) > 1e-20)
        t.push_back({r, c, AU[a - 1]});
    }
  }
  // The default place is a shared directory: never write through a link
  // planted there.
  std::error_code ec;
  // is_symlink with an error code returns false when the path cannot be examined, as for a file
  // not yet there, so a new file is written.
  if (std::filesystem::is_symlink(path, ec))
    file_failure(units, "REFUSING TO WRITE THROUGH A LINK: " + path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) file_failure(units, "CANNOT OPEN " + path);
  put<std::int32_t>(out, NEQ);
  put<std::int32_t>(out, static_cast<std::int32_t>(t.size()));
  for (const Triplet& x : t) {
    put(out, x.r);
    put(out, x.c);
    put(out, x.v);
  }
  for (int i = 0; i < NEQ; ++i) put(out, RHS[i]);
  // Closing flushes the stream, so the check after it also covers the last writes.
  out.close();
  if (!out) file_failure(units, "CANNOT WRITE FILE " + path + ": " + std::strerror(errno));
}

void SPDUMP(Units& units, SparseSolver& s, int NZ) {
  std::ifstream in("Sparse.bin", std::ios::binary);
  if (!in) file_failure(units, "CANNOT OPEN Sparse.bin");
  const std::size_t n = NZ > 0 ? static_cast<std::size_t>(NZ) : 0;
  // The arrays only grow; a larger array keeps its entries past NZ.
  if (s.IRN.size() < n) s.IRN.resize(n);
  if (s.JCN.size() < n) s.JCN.resize(n);
  if (s.A.size() < n) s.A.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::int32_t r = 0, c = 0;
    double v = 0.0;
    if (!(get(in, r) && get(in, c) && get(in, v)))
      file_failure(units, "END OF FILE ON Sparse.bin");
    s.IRN[k] = r;
    s.JCN[k] = c;
    s.A[k] = v;
  }
}

void FULCMP(Units& units, std::span<const double> XSOL, int& N, std::span<double> RES) {
  std::ifstream in("FULLMATR.BIN", std::ios::binary);
  if (!in) file_failure(units, "CANNOT OPEN FULLMATR.BIN");
  std::int32_t n = 0, nz = 0;
  if (!(get(in, n) && get(in, nz))) file_failure(units, "END OF FILE ON FULLMATR.BIN");
  // The order is checked before RES is touched, so every index later accepted in 1..n fits both
  // spans.
  if (n < 0 || static_cast<std::size_t>(n) > RES.size() ||
      static_cast<std::size_t>(n) > XSOL.size())
    file_failure(units, "FULLMATR.BIN: ORDER " + std::to_string(n) + " DOES NOT FIT THE VECTORS");
  N = n;
  // Negating first and then adding each A(i, j) XSOL(j) leaves A XSOL - RES; repeated (i, j)
  // entries add up.
  for (int i = 0; i < n; ++i) RES[i] = -RES[i];
  for (std::int32_t k = 0; k < nz; ++k) {
    std::int32_t i = 0, j = 0;
    double a = 0.0;
    if (!(get(in, i) && get(in, j) && get(in, a)))
      file_failure(units, "END OF FILE ON FULLMATR.BIN");
    if (i < 1 || i > n || j < 1 || j > n)
      file_failure(units, "FULLMATR.BIN: ENTRY OUTSIDE THE MATRIX");
    RES[i - 1] += a * XSOL[j - 1];
  }
  constexpr int IU = 78;
  units.open(IU, "comparison.txt");
  for (int i = 1; i <= n; ++i) units.write(IU, "(I5,1P,D20.12)", {i, RES[i - 1]});
  units.close(IU);
}

}  // namespace flowfe
