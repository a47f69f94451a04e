/*
 * Reads a run's universal results file line by line through a Units channel, treating each line
 * that is "-1" after leading spaces as a frame. After each opening frame, the next line's dataset
 * number sends control to the nodal reader (55), the element reader (57), or a skip to the closing
 * frame. Reader holds the open channel for its lifetime and turns any early end of file or
 * unreadable record into a failure naming the file and line. A later dataset of the same kind
 * overwrites an earlier one, so the last step in the file is what remains. Element pressures fall
 * back to corner averages after the file is closed.
 */
#include "tools/cli/results_file.hpp"

#include <array>
#include <span>
#include <string>

#include "core/units.hpp"
#include "tools/cli/cli.hpp"

namespace flowfe::cli {

namespace {

constexpr int IURES = 95;  // the results file while it is read

class Reader {
 public:
  Reader(Units& units, const std::filesystem::path& file) : u_(units), file_(file.string()) {
    u_.open_read(IURES, file_);
  }
  ~Reader() { u_.close(IURES); }

  // Returns false at end of file; line() is for records that must be present.
  bool next(std::string& line) { return u_.try_read_line(IURES, line); }
  std::string line() {
    std::string s;
    if (!next(s)) refuse("the file ends inside a dataset");
    return s;
  }
  [[noreturn]] void refuse(const std::string& what) {
    fail("results file " + file_ + " line " + std::to_string(u_.line_number(IURES)) + ": " +
         what);
  }
  // Reads `n` values of the targets' kinds from one line; false when the line
  // does not hold them.
  static bool parse(const std::string& s, std::span<const fio::Target> t) {
    // A malformed number counts as a mismatch rather than an error, so dataset_head can probe
    // lines of unknown content; fewer values than targets also fails.
    try {
      fio::ListReader reader(t);
      reader.feed(s);
      return reader.filled() == static_cast<int>(t.size());
    } catch (const fio::FormatError&) {
      return false;
    }
  }
  void values(const std::string& s, std::span<const fio::Target> t) {
    if (!parse(s, t)) refuse("expected " + std::to_string(t.size()) + " numbers: " + s);
  }

 private:
  Units& u_;
  std::string file_;
};

// The rest of the line must be exactly "-1", so "-10" or "-1 " is not a frame.
bool is_frame(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  return a != std::string::npos && s.compare(a, std::string::npos, "-1") == 0;
}

// The head of a dataset after its number: the title line, text lines, the
// data characteristics (six integers), the step record and the time record.
// Returns the characteristics.
std::array<int, 6> dataset_head(Reader& r, double& time) {
  r.line();  // the heading of the run
  std::array<int, 6> c{};
  const fio::Target t[] = {c[0], c[1], c[2], c[3], c[4], c[5]};
  // Skips the text lines, whose count varies, until one reads as six integers; reaching a frame
  // first means the head is malformed.
  for (;;) {
    const std::string s = r.line();
    if (is_frame(s)) r.refuse("a dataset without its data characteristics");
    if (Reader::parse(s, t)) break;
  }
  r.line();  // the step record
  const fio::Target tt[] = {time};
  r.values(r.line(), tt);
  return c;
}

void nodal_dataset(Reader& r, Results& res) {
  double time = 0.0;
  const std::array<int, 6> c = dataset_head(r, time);
  // c[3] is the data-type code and c[5] the values per node, taken as at least 1; with six values
  // a line, nval 9 gives (9+5)/6 = 2 lines, of which the second is skipped.
  const int code = c[3], nval = std::max(c[5], 1);
  const int nlines = (nval + 5) / 6;
  std::array<double, 6> v{};
  for (std::string s = r.line(); !is_frame(s); s = r.line()) {
    int n = 0;
    const fio::Target tn[] = {n};
    r.values(s, tn);
    if (n < 1 || n > res.NP)
      r.refuse("node " + std::to_string(n) + " is not a node of the deck's mesh (1 to " +
               std::to_string(res.NP) + ")");
    const std::string vals = r.line();
    for (int k = 1; k < nlines; ++k) r.line();
    // At most three values are used; code 13 reads one, and any other code leaves the line
    // unparsed, so its records are only checked for a valid node number.
    const int m = std::min(nval, 3);
    const fio::Target tv[] = {v[0], v[1], v[2]};
    if (code == 11 || code == 12 || code == 13) r.values(vals, std::span(tv, code == 13 ? 1 : m));
    RArr3 G = res.GNODE();
    if (code == 11)
      for (int k = 1; k <= m; ++k) G(2, k, n) = v[k - 1];
    else if (code == 12)
      for (int k = 1; k <= m; ++k) res.WSS()(k, n) = v[k - 1];
    else if (code == 13)
      G(2, 4, n) = v[0];
  }
  // The time is kept only from velocity datasets.
  if (code == 11) res.velocities = true, res.time = time;
  if (code == 12) res.shear = true;
  if (code == 13) res.pressures = true;
}

void element_dataset(Reader& r, Results& res) {
  double time = 0.0;
  dataset_head(r, time);
  for (std::string s = r.line(); !is_frame(s); s = r.line()) {
    // The second and fourth fields are read but unused; each of the n values is on a line of its
    // own.
    int e = 0, one = 0, n = 0, six = 0;
    const fio::Target te[] = {e, one, n, six};
    r.values(s, te);
    if (e < 1 || e > res.NET)
      r.refuse("element " + std::to_string(e) + " is not an element of the deck's mesh (1 to " +
               std::to_string(res.NET) + ")");
    if (n < 1) r.refuse("element " + std::to_string(e) + " has no values");
    double sum = 0.0, v = 0.0;
    const fio::Target tv[] = {v};
    for (int k = 0; k < n; ++k) {
      r.values(r.line(), tv);
      sum += v;
    }
    // For example, values 2, 4 and 6 give 4.
    res.epres[e - 1] = sum / n;
  }
  res.element_pressures = true;
}

}  // namespace

Results read_results(Units& units, const std::filesystem::path& file, int NP, IMat NEL, int NET) {
  Results res;
  res.NP = NP;
  res.NET = NET;
  // 22*NP = 2*11*NP matches the GNODE view, 3*NP the WSS view.
  res.gnode.assign(22 * static_cast<std::size_t>(NP), 0.0);
  res.wss.assign(3 * static_cast<std::size_t>(NP), 0.0);
  res.epres.assign(static_cast<std::size_t>(NET), 0.0);
  {
    Reader r(units, file);
    std::string s;
    // Lines outside a dataset are passed over until a frame opens one.
    while (r.next(s)) {
      if (!is_frame(s)) continue;
      int number = 0;
      const fio::Target tn[] = {number};
      r.values(r.line(), tn);
      if (number == 55) {
        nodal_dataset(r, res);
      } else if (number == 57) {
        element_dataset(r, res);
      } else {
        // Consumes the dataset through its closing frame, or to the end of the file.
        while (r.next(s) && !is_frame(s)) {
        }
      }
    }
  }
  // Only when no dataset 57 was read: the mean of level 2, field 4 at NEL(1..8,e), so eight
  // corners at 3.0 give 3.0.
  if (!res.element_pressures && res.pressures) {
    const RArr3 G = res.GNODE();
    for (int e = 1; e <= NET; ++e) {
      double sum = 0.0;
      for (int k = 1; k <= 8; ++k) sum += G(2, 4, NEL(k, e));
      res.epres[e - 1] = sum / 8.0;
    }
  }
  return res;
}

}  // namespace flowfe::cli
